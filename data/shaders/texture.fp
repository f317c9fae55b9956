!!ARBfp1.0
# The texture of unit 0 in the interpolated colour. The lookup is projective, so the
# mirrors' projected pictures use it too; every other caller hands on q = 1.
TEMP t;
TXP t, fragment.texcoord[0], texture[0], 2D;
MUL result.color, t, fragment.color;
END
