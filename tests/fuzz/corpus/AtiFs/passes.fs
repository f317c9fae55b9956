!!ATIfs1.0
# two passes
StartPrelimPass;
SampleMap r0, t0.str;
SampleMap r1, t1.stq_dq;
DOT3 r2.sat, r0.bias.2x, r1.bias.2x;
EndPass;
StartOutputPass;
PassTexCoord r3, r2.str;
MAD r0.rgb.2x.sat, r3.neg, c0.a, color0.comp;
LERP r0.a, color1, 0, 1;
EndPass;
