!!ATIfs1.0
# The interpolated colour alone (the fog pass).
StartOutputPass;
MOV r0, color0;
EndPass;
