!!NVts1.0
# Sepia: the brightness of the main picture (unit 1, a rectangle read in pixels; a dot
# product with c0) in the sepia tint of c1; the texture shaders cannot read the 1D ramp
# with the brightness, so the tint stands in.
StartConstants;
CONSTANT c0 = { 0.3, 0.59, 0.11, 0 };
CONSTANT c1 = { 1.0, 0.75, 0.5, 1 };
EndConstants;
StartPrelimPass;
SampleMap t1, RECT;
EndPass;
StartOutputPass;
Combiner;
input.a = t1;
input.b = c0;
out = s0, discard, discard, none, none, true, false, false;
FinalCombiner;
input.a = s0;
input.b = c1;
input.c = 0;
input.d = 0;
input.g = t1.a;
EndPass;
