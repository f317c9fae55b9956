!!ATIfs1.0
# The screamer's effect: the main picture (unit 0, a rectangle read in pixels with set
# 1) drained towards its brightness by the primary colour (e_effect_param_0).
StartConstants;
CONSTANT c7 = { 0.3, 0.59, 0.11, 0 };
EndConstants;
StartOutputPass;
SampleMap r0, t1.str;
DOT3 r1.rgb, r0, c7;
LERP r0.rgb, color0, r1, r0;
EndPass;
