!!NVts1.0
# Shaft slices: the projected cube (unit 0) tinted by the noise (unit 1) in the shaft
# colour. The noise leaves the alpha alone, as shaft.fp does.
StartPrelimPass;
SampleMap t0, CUBE;
SampleMap t1, 2D;
EndPass;
StartOutputPass;
Combiner;
input.a = t0;
input.b = t1;
input.a.a = t0.a;
input.b.a = color0.a;
out = s0, discard, discard, none, none, false, false, false;
out.a = s0, discard, discard, none, none, false, false, false;
FinalCombiner;
input.a = s0;
input.b = color0;
input.c = 0;
input.d = 0;
input.g = s0.a;
EndPass;
