!!NVts1.0
# The interpolated colour alone (the fog pass). GL wants at least one general combiner:
# it hands the colour on in spare 0.
StartOutputPass;
Combiner;
input.a = color0;
input.b = 0.invert;
out = s0, discard, discard, none, none, false, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = s0;
input.g = color0.a;
EndPass;
