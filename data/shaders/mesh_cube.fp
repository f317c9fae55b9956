!!ARBfp1.0
# A projecting light per pixel: diffuse from the normal map (unit 1) times the projected
# picture (unit 3, a cube map), faded out towards the radius. Local 0 the light's colour.
PARAM lightColor = program.local[0];
TEMP diffuse, n, l, d, picture, fade;
TEX diffuse, fragment.texcoord[0], texture[0], 2D;
TEX n, fragment.texcoord[1], texture[1], 2D;
TEX picture, fragment.texcoord[3], texture[3], CUBE;
MAD n.xyz, n, 2, -1;
DP3 l.w, fragment.texcoord[2], fragment.texcoord[2];
RSQ l.w, l.w;
MUL l.xyz, fragment.texcoord[2], l.w;
DP3_SAT d.x, n, l;
DP3 fade.x, fragment.texcoord[4], fragment.texcoord[4];
SUB_SAT fade.x, 1, fade.x;
MUL d.xyz, diffuse, d.x;
MUL d.xyz, d, lightColor;
MUL d.xyz, d, picture;
MUL result.color.xyz, d, fade.x;
MOV result.color.w, diffuse.w;
END
