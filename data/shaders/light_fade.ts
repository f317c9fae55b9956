!!NVts1.0
# The fade of one omni light towards its radius into the alpha: v (the light vector over
# the radius) comes as 0.5 + 0.5 v on set 0, alpha = 1 - v.v, 0 beyond the radius. The
# light's pass then adds its light times this alpha.
StartPrelimPass;
PassTexCoord t0;
EndPass;
StartOutputPass;
Combiner;
input.a = t0.expand;
input.b = t0.expand;
out = s0, discard, discard, none, none, true, false, false;
FinalCombiner;
input.a = 0;
input.b = 0;
input.c = 0;
input.d = 0;
input.g = s0.b.invert;
EndPass;
