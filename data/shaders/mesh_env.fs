!!ATIfs1.0
# Reflection: the environment cube map (unit 0) along the reflected ray of set 0, in the
# interpolated colour (the material's specular colour).
StartOutputPass;
SampleMap r0, t0.str;
MUL r0, r0, color0;
EndPass;
