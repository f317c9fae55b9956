!!NVts1.0
# Ambient: diffuse (unit 0) times light map (unit 1) times the ambient colour (c0).
StartPrelimPass;
SampleMap t0, 2D;
SampleMap t1, 2D;
EndPass;
StartOutputPass;
Combiner;
input.a = t0;
input.b = t1;
out = s0, discard, discard, none, none, false, false, false;
FinalCombiner;
input.a = s0;
input.b = c0;
input.c = 0;
input.d = 0;
input.g = t0.a;
EndPass;
