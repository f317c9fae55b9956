!!ATIfs1.0
# One omni light: the normal map (unit 1) against the light and half vectors normalised
# by the normalisation cube (units 2 and 3); c0 the light's colour, c1 the specular.
# Eight instructions are all a pass has: the radius fade is left to the other paths.
# Dot products write colour only: the alpha operations have no DOT3.
StartOutputPass;
SampleMap r0, t0.str;
SampleMap r1, t1.str;
SampleMap r2, t2.str;
SampleMap r3, t3.str;
DOT3 r2.rgb.sat, r1.bias.2x, r2.bias.2x;
DOT3 r3.rgb.sat, r1.bias.2x, r3.bias.2x;
MUL r3, r3, r3;
MUL r3, r3, r3;
MUL r3, r3, r3;
MUL r2.rgb, r2, r0;
MUL r2.rgb, r2, c0;
MAD r0.rgb, r3, c1, r2;
EndPass;
