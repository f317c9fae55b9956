!!ATIfs1.0
# The main picture's brightness (unit 0, a rectangle read in pixels with set 1; first
# pass) looks up the sepia ramp of unit 1.
StartConstants;
CONSTANT c7 = { 0.3, 0.59, 0.11, 0 };
EndConstants;
# Dot products write colour only: the alpha operations have no DOT3.
StartPrelimPass;
SampleMap r0, t1.str;
DOT3 r1.rgb, r0, c7;
EndPass;
StartOutputPass;
SampleMap r1, r1.str;
MOV r0, r1;
EndPass;
