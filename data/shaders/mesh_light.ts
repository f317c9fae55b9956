!!NVts1.0
# One omni light: the normal map (unit 1) against the light and half vectors normalised
# by the normalisation cube (units 2 and 3); c0 the light's colour, c1 the specular.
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
input.c = t1.expand;
input.d = t3.expand;
out = s0, s1, discard, none, none, true, true, false;
Combiner;
input.a = s1;
input.b = s1;
input.c = s0;
input.d = t0;
out = s1, s0, discard, none, none, false, false, false;
Combiner;
input.a = s1;
input.b = s1;
input.c = s0;
input.d = c0;
out = s1, s0, discard, none, none, false, false, false;
Combiner;
input.a = s1;
input.b = s1;
out = s1, discard, discard, none, none, false, false, false;
FinalCombiner;
input.a = s1;
input.b = c1;
input.c = 0;
input.d = s0;
input.g = t0.a;
EndPass;
