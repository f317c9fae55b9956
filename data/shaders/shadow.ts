!!NVts1.0
# Dynamic shadows: the base colour darkened by the shadow picture (unit 0) as far as the
# colour's alpha says (see shadow.vp): (1 - picture) times minus alpha, plus the base.
StartPrelimPass;
SampleMap t0, 2D;
EndPass;
StartOutputPass;
Combiner;
input.a = t0.invert;
input.b = color0.signed_negate.a;
input.c = color0;
input.d = 0.invert;
out = discard, discard, s0, none, none, false, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = s0;
input.g = color0.a;
EndPass;
