!!NVts1.0
# The texture of unit 0 in the interpolated colour; a 2D texture shader divides by q,
# so the mirrors' projected pictures use it too.
StartPrelimPass;
SampleMap t0, 2D;
EndPass;
StartOutputPass;
Combiner;
input.a = t0;
input.b = color0;
input.a.a = t0.a;
input.b.a = color0.a;
out = s0, discard, discard, none, none, false, false, false;
out.a = s0, discard, discard, none, none, false, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = s0;
input.g = s0.a;
EndPass;
