!!NVts1.0
# The main picture (unit 1, a rectangle texture read in pixels) as it was drawn. GL
# wants at least one general combiner: it hands the picture on in spare 0.
StartPrelimPass;
SampleMap t1, RECT;
EndPass;
StartOutputPass;
Combiner;
input.a = t1;
input.b = 0.invert;
out = s0, discard, discard, none, none, false, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = s0;
input.g = t1.a;
EndPass;
