!!ARBfp1.0
# The drug effect: the main picture (unit 0, a rectangle read in pixels) at its place
# (set 1) and at the two moving offsets (sets 2 and 3), a third of each.
TEMP picture, left, right;
TEX picture, fragment.texcoord[1], texture[0], RECT;
TEX left, fragment.texcoord[2], texture[0], RECT;
TEX right, fragment.texcoord[3], texture[0], RECT;
ADD picture, picture, left;
ADD picture, picture, right;
MUL result.color, picture, 0.33333334;
END
