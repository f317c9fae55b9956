!!ARBfp1.0
# Ambient: the diffuse map times the light map times the ambient colour (local 0, the
# scene's ambient with the level light map's colour at the object).
PARAM ambient = program.local[0];
TEMP diffuse, lightMap;
TEX diffuse, fragment.texcoord[0], texture[0], 2D;
TEX lightMap, fragment.texcoord[1], texture[1], 2D;
MUL diffuse.xyz, diffuse, lightMap;
MUL result.color.xyz, diffuse, ambient;
MOV result.color.w, diffuse.w;
END
