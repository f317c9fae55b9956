!!NVts1.0
# Reflection: the environment cube map (unit 0) along the reflected ray of set 0, in the
# interpolated colour (the material's specular colour).
StartPrelimPass;
SampleMap t0, CUBE;
EndPass;
StartOutputPass;
Combiner;
input.a = t0;
input.b = color0;
out = s0, discard, discard, none, none, false, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = s0;
input.g = color0.a;
EndPass;
