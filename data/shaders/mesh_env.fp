!!ARBfp1.0
# Reflection: the environment cube map (unit 0) along the reflected ray of set 0, in the
# interpolated colour (the material's specular colour).
TEMP reflection;
TEX reflection, fragment.texcoord[0], texture[0], CUBE;
MUL result.color, reflection, fragment.color;
END
