!!ARBfp1.0
# The main picture (unit 0, a rectangle texture read in pixels) as it was drawn.
TEX result.color, fragment.texcoord[1], texture[0], RECT;
END
