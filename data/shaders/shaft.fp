!!ARBfp1.0
# Shaft slices: the projected cube (unit 0) through drifting noise (unit 1) in the
# shaft's colour.
TEMP picture, noise;
TEX picture, fragment.texcoord[0], texture[0], CUBE;
TEX noise, fragment.texcoord[1], texture[1], 2D;
MUL picture, picture, noise;
MUL result.color, picture, fragment.color;
END
