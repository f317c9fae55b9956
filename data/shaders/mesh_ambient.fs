!!ATIfs1.0
# Ambient: diffuse (unit 0) times light map (unit 1) times the ambient colour (c0).
StartOutputPass;
SampleMap r0, t0.str;
SampleMap r1, t1.str;
MUL r0.rgb, r0, r1;
MUL r0.rgb, r0, c0;
EndPass;
