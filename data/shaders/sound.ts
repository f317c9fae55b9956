!!NVts1.0
# The screamer's effect: the main picture (unit 1, a rectangle read in pixels) drained
# towards its brightness (a dot product with c0) by the primary colour, which carries
# e_effect_param_0 in every channel.
StartConstants;
CONSTANT c0 = { 0.3, 0.59, 0.11, 0 };
EndConstants;
StartPrelimPass;
SampleMap t1, RECT;
EndPass;
StartOutputPass;
Combiner;
input.a = t1;
input.b = c0;
out = s1, discard, discard, none, none, true, false, false;
Combiner;
input.a = s1;
input.b = color0;
input.c = t1;
input.d = color0.invert;
out = discard, discard, s0, none, none, false, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = s0;
input.g = t1.a;
EndPass;
