!!ARBfp1.0
# The screamer's effect: the main picture (unit 0, a rectangle read in pixels) drained
# towards its brightness by e_effect_param_0 (the primary colour, 0 .. 1).
TEMP picture, grey;
TEX picture, fragment.texcoord[1], texture[0], RECT;
DP3 grey, picture, { 0.3, 0.59, 0.11, 0 };
LRP result.color, fragment.color.primary, grey, picture;
END
