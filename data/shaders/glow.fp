!!ARBfp1.0
# Glow: the main picture (unit 0, a rectangle read in pixels) plus the small copy
# (unit 1, 0..1) times the primary colour (1, e_glow_mul, e_glow_mul), plus the
# secondary colour (e_glow_add).
TEMP picture, glow;
TEX picture, fragment.texcoord[1], texture[0], RECT;
TEX glow, fragment.texcoord[0], texture[1], 2D;
MAD picture, glow, fragment.color.primary, picture;
ADD result.color, picture, fragment.color.secondary;
END
