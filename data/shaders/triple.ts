!!NVts1.0
# The drug effect: the main picture, bound to units 1, 2 and 3, each stage reading its
# own set (the place and the two moving offsets, in pixels), a third of each.
StartConstants;
CONSTANT c0 = { 0.33333334, 0.33333334, 0.33333334, 0.33333334 };
EndConstants;
StartPrelimPass;
SampleMap t1, RECT;
SampleMap t2, RECT;
SampleMap t3, RECT;
EndPass;
StartOutputPass;
Combiner;
input.a = t1;
input.b = c0;
input.c = t2;
input.d = c0;
out = discard, discard, s0, none, none, false, false, false;
Combiner;
input.a = t3;
input.b = c0;
input.c = s0;
input.d = 0.invert;
out = discard, discard, s0, none, none, false, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = s0;
input.g = t1.a;
EndPass;
