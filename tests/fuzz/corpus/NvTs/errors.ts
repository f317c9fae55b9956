!!NVts1.0
StartOutputPass;
Combiner;
input.e = s0;
out.x = 0, 3x;