!!ATIfs1.0
# The main picture (unit 0, a rectangle texture read in pixels) as it was drawn.
StartOutputPass;
SampleMap r0, t1.str;
EndPass;
