!!ARBfp1.0
# Dynamic shadows: the base colour darkened by the shadow picture (unit 0) as far as the
# colour's alpha says (see shadow.vp); drawn with the modulate blend.
TEMP darkness;
TEX darkness, fragment.texcoord[0], texture[0], 2D;
SUB darkness, 1, darkness;
MAD result.color, -fragment.color.w, darkness, fragment.color;
END
