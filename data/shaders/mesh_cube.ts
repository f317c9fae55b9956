!!NVts1.0
# A projecting light: diffuse from the normal map (unit 1) and the normalised light
# vector (unit 2) times the projected picture (unit 3); c0 the light's colour.
# No fade towards the light's radius here: the pass before this one wrote it into the
# alpha, and the setup adds this pass's light times that alpha.
StartPrelimPass;
SampleMap t0, 2D;
SampleMap t1, 2D;
SampleMap t2, CUBE;
SampleMap t3, CUBE;
EndPass;
StartOutputPass;
Combiner;
input.a = t1.expand;
input.b = t2.expand;
input.c = t0;
input.d = c0;
out = s0, s1, discard, none, none, true, false, false;
Combiner;
input.a = s0;
input.b = s1;
input.c = 0;
input.d = 0;
out = s0, discard, discard, none, none, false, false, false;
FinalCombiner;
input.a = s0;
input.b = t3;
input.c = 0;
input.d = 0;
input.g = t0.a;
EndPass;
