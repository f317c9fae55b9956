!!ARBfp1.0
# The picture's brightness looked up in the sepia ramp (unit 1).
TEMP picture, brightness;
TEX picture, fragment.texcoord[0], texture[0], 2D;
DP3 brightness.x, picture, { 0.3, 0.59, 0.11, 0 };
TEX result.color, brightness, texture[1], 1D;
END
