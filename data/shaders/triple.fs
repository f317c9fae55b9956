!!ATIfs1.0
# The drug effect: the main picture, bound to units 0, 1 and 2, read at its place (set 1)
# and at the two moving offsets (sets 2 and 3), a third of each.
StartConstants;
CONSTANT c7 = { 0.33333334, 0.33333334, 0.33333334, 0.33333334 };
EndConstants;
StartOutputPass;
SampleMap r0, t1.str;
SampleMap r1, t2.str;
SampleMap r2, t3.str;
MUL r0, r0, c7;
MAD r0, r1, c7, r0;
MAD r0, r2, c7, r0;
EndPass;
