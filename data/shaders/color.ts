!!NVts1.0
# The interpolated colour alone (the fog pass).
StartOutputPass;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = color0;
input.g = color0.a;
EndPass;
