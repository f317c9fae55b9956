!!ATIfs1.0
# Shaft slices: the projected cube (unit 0) tinted by the noise (unit 1) in the shaft
# colour. The noise leaves the alpha alone, as shaft.fp does.
StartOutputPass;
SampleMap r0, t0.str;
SampleMap r1, t1.str;
MUL r0.rgb, r0, r1;
MUL r0.rgb, r0, color0;
MUL r0.a, r0, color0;
EndPass;
