!!ATIfs1.0
# Shaft slices: the projected cube (unit 0) through the noise (unit 1) in the shaft colour.
StartOutputPass;
SampleMap r0, t0.str;
SampleMap r1, t1.str;
MUL r0, r0, r1;
MUL r0, r0, color0;
EndPass;
