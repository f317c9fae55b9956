!!ATIfs1.0
# A projecting light: diffuse from the normal map (unit 1) and the normalised light
# vector (unit 2) times the projected picture (unit 3); c0 the light's colour.
# Dot products write colour only: the alpha operations have no DOT3.
StartOutputPass;
SampleMap r0, t0.str;
SampleMap r1, t1.str;
SampleMap r2, t2.str;
SampleMap r3, t3.str;
DOT3 r2.rgb.sat, r1.bias.2x, r2.bias.2x;
MUL r0.rgb, r0, r2;
MUL r0.rgb, r0, c0;
MUL r0.rgb, r0, r3;
EndPass;
