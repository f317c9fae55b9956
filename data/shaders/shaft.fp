!!ARBfp1.0
# Shaft slices: the projected cube (unit 0) tinted by drifting noise (unit 1) in the
# shaft's colour. The noise colours the slice but leaves its alpha, the slice's share
# of the shaft, alone: its alpha too would thin the shaft to half.
TEMP picture, noise;
TEX picture, fragment.texcoord[0], texture[0], CUBE;
TEX noise, fragment.texcoord[1], texture[1], 2D;
MUL picture.xyz, picture, noise;
MUL result.color, picture, fragment.color;
END
