!!ATIfs1.0
StartConstants;
CONSTANT c0 = { 1.0, 0.5, 0, -0.25 };
CONSTANT c1 = 0.5;
EndConstants;
StartOutputPass;
MOV r0, c0;
EndPass;
