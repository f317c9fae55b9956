!!ATIfs1.0
StartOutputPass;
MOV r0.gr, r1;
