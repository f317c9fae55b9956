!!ARBfp1.0
# The main picture's brightness (unit 0, a rectangle read in pixels) looked up in the
# sepia ramp (unit 1).
TEMP picture, brightness;
TEX picture, fragment.texcoord[1], texture[0], RECT;
DP3 brightness.x, picture, { 0.3, 0.59, 0.11, 0 };
TEX result.color, brightness, texture[1], 1D;
END
