!!ATIfs1.0
# The texture of unit 0 in the interpolated colour, projective (mirrors project theirs).
StartOutputPass;
SampleMap r0, t0.stq_dq;
MUL r0, r0, color0;
EndPass;
