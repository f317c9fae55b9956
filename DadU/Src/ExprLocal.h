// What the two halves of the expression compiler share: the binary levels
// (ExprBinary.cpp) and the unary, postfix and primary levels (ExprUnary.cpp).
#pragma once

#include <cstdint>

#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Symbols.h"

// Levels 13 (unary), 14 (postfix) and 15 (primary).
int sciReadUnaryLevel(int level, scValue* value, int need);

void sciExprEmit(scOp opcode, scValue* a, scValue* b);
bool sciIsStruct(scValue* value);
// A constant that equals number; false for non-numeric constants (pointers).
bool sciConstantIs(scValue* value, double number);
// An address value (a string literal) becomes its address in a register, so an
// instruction can take it.
void sciUseOperand(scValue* value);
// "Invalid operand%s to %s": plural "s" for binary and assignment operators.
[[noreturn]] void sciInvalidOperands(const char* plural, const char* operatorText);
