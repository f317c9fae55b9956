!!NVts1.0
# Glow: the picture (unit 0) plus the small copy (unit 1) times the primary colour, plus
# the secondary colour (the final combiner's spare 0 plus secondary).
StartPrelimPass;
SampleMap t0, 2D;
SampleMap t1, 2D;
EndPass;
StartOutputPass;
Combiner;
input.a = t1;
input.b = color0;
input.c = t0;
input.d = 0.invert;
out = discard, discard, s0, none, none, false, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = s0color1;
input.g = t0.a;
EndPass;
