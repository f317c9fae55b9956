!!ATIfs1.0
# Glow: the main picture (unit 0, a rectangle read in pixels with set 1) plus the small
# copy (unit 1) times the primary colour, plus the secondary colour (colour channels
# only: the secondary colour has no alpha operation).
StartOutputPass;
SampleMap r0, t1.str;
SampleMap r1, t0.str;
MAD r0, r1, color0, r0;
ADD r0.rgb, r0, color1;
EndPass;
