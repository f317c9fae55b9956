!!ARBfp1.0
# One omni light per pixel: diffuse and specular from the normal map (unit 1), faded
# out towards the light's radius. Local 0 the light's colour, local 1 the specular colour.
PARAM lightColor = program.local[0];
PARAM specularColor = program.local[1];
PARAM shininess = { 16, 0, 0, 0 };
TEMP diffuse, n, l, h, d, s, fade;
TEX diffuse, fragment.texcoord[0], texture[0], 2D;
TEX n, fragment.texcoord[1], texture[1], 2D;
MAD n.xyz, n, 2, -1;
DP3 l.w, fragment.texcoord[2], fragment.texcoord[2];
RSQ l.w, l.w;
MUL l.xyz, fragment.texcoord[2], l.w;
DP3 h.w, fragment.texcoord[3], fragment.texcoord[3];
RSQ h.w, h.w;
MUL h.xyz, fragment.texcoord[3], h.w;
DP3_SAT d.x, n, l;
DP3_SAT s.x, n, h;
POW s.x, s.x, shininess.x;
DP3 fade.x, fragment.texcoord[4], fragment.texcoord[4];
SUB_SAT fade.x, 1, fade.x;
MUL d.xyz, diffuse, d.x;
MUL d.xyz, d, lightColor;
MAD d.xyz, specularColor, s.x, d;
MUL result.color.xyz, d, fade.x;
MOV result.color.w, diffuse.w;
END
