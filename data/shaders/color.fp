!!ARBfp1.0
# The interpolated colour alone (the fog pass).
MOV result.color, fragment.color;
END
