!!NVts1.0
# Glow: the main picture (unit 1, a rectangle read in pixels) plus the small copy
# (unit 0, 0..1) times the primary colour, plus the secondary colour (the final
# combiner's spare 0 plus secondary).
StartPrelimPass;
SampleMap t0, 2D;
SampleMap t1, RECT;
EndPass;
StartOutputPass;
Combiner;
input.a = t0;
input.b = color0;
input.c = t1;
input.d = 0.invert;
out = discard, discard, s0, none, none, false, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = s0color1;
input.g = t1.a;
EndPass;
