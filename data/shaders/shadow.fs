!!ATIfs1.0
# Dynamic shadows: the base colour darkened by the shadow picture (unit 0) as far as the
# colour's alpha says (see shadow.vp).
StartOutputPass;
SampleMap r0, t0.str;
SUB r0, 1, r0;
MUL r0, r0, color0.a;
SUB r0, color0, r0;
EndPass;
