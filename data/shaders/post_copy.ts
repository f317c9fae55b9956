!!NVts1.0
# The main picture (unit 0, a rectangle texture read in pixels) as it was drawn.
StartPrelimPass;
SampleMap t0, RECT;
EndPass;
StartOutputPass;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = t0;
input.g = t0.a;
EndPass;
