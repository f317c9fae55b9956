// Value records of the expression compiler: where an operand lives (a register, a
// memory area with an offset, or a constant known while compiling), the allocation of
// the virtual CPU's general registers to intermediate results, and the operations that
// move values into registers, take addresses, turn arrays into addresses, follow
// references, make constants and convert between the numeric kinds.
//
// Instructions go out through the encoder (scEmit), which reads the same records to
// choose its operand forms. Every operation fills or changes a record the caller owns.
#pragma once

#include <cstdint>

#include "DadU/Src/Memory.h"
#include "DadU/Src/Symbols.h"

// The owner of each of the 256 registers, null when free. Registers 2..239 are handed
// out; 0 and 1 carry function results and 240..255 are the machine's own. The statement
// compiler clears the table before each expression statement and saves and restores it
// around expressions nested in other constructs.
constexpr int kRegisterCount = 256;
constexpr int kFirstFreeRegister = 2;
constexpr int kLastFreeRegister = 239;
extern scValue* scvalRegisters[kRegisterCount];

// The constant area of the compile (string literals, start images of locals). The
// compile driver initialises it and copies it into the image.
extern scBuffer scConstArea;

// The encoder's entry: one instruction with up to two operand values (defined with the
// encoder). An opcode whose low byte is 0 is a raw word.
void scEmit(uint32_t opcode, scValue* a, scValue* b);

int scvalAllocRegister(scValue* owner);      // "expression too complex" when none is free
int scvalAllocRegisterPair(scValue* owner);  // r and r + 1
void scvalFreeValue(scValue* value);
// Makes the value live in a register of its own; `release` frees the registers of its
// old location (a register holding its address).
void scvalPutToRegister(scValue* value, int release);
// The value's address instead of the value. Situations: 0 unary "&", 1 "this", 2 the
// initialiser of a reference, 3 a value that stands for its address (adrADDRESS).
void scvalGetAddress(scValue* value, int situation);
void ArrayToPointer(scValue* value);
void scvalDereference(scValue* value);  // a reference becomes what it refers to

int scvalGetValType(scValue* value);  // unfolds a named type in place; null gives valINT
int32_t scvalSizeOf(const scValue* value);
int scvalIsValType(scValue* value, int kind);
int scvalIsImmediate(const scValue* value);  // a constant: adrIMMEDIATE and no memory
int scvalIsImmediateOf(scValue* value, int kind);
double scvalImmidiateValue(scValue* value);
inline int scvalIsConstant(const scValue* value) { return scvalIsImmediate(value); }
inline int scvalIsConstantOfKind(scValue* value, int kind) {
  return scvalIsImmediateOf(value, kind);
}

void scvalMakeImmediate(scValue* value, int kind, double number);
void scvalMakeInt(scValue* value, int32_t number);
// As scvalMakeInt; a null record is allocated (compile-time memory) and returned.
scValue* scvalMakeIntConstant(scValue* value, int32_t number);
void scvalMakeRegister(scValue* value, int kind, int reg);
// A register as a plain int operand (a base register, the stack pointer, a result).
inline scValue scvalIntRegister(int reg) {
  scValue value;
  scvalMakeRegister(&value, valINT, reg);
  return value;
}
void scvalFromSymbol(scValue* value, scSymbolEntry* symbol);
// Puts the text (a tracked block, freed here) into the constant area unless it is
// there already; the value becomes its address there, typed const char*.
void scvalStringConstant(scValue* value, char* text);
void scvalCheckConst(const scValue* value);  // "const value cannot change"
inline void scvalTrace(const char*, const scValue*) {}

// Numeric conversions: constants are folded in place, anything else gets one
// conversion instruction into a new register (the old registers are not released).
void scvalConvToInt(scValue* value);
void scvalConvToFixed(scValue* value);
void scvalConvToFloat(scValue* value);
void scvalConvToDouble(scValue* value);
// Converts a to b's kind for an assignment or a parameter: 1 when done or not needed
// (same kind, int and pointer), 0 when no rule applies.
int scvalConvToTypeOf(scValue* a, scValue* b);
inline int scvalConvToType(scValue* a, scValue* b) { return scvalConvToTypeOf(a, b); }
// When neither is in memory and one is a double, the other becomes a double too.
void scvalPromoteToDouble(scValue* a, scValue* b);
// When both are constants and exactly one is a double, the other becomes a double.
void scvalUnifyConstants(scValue* a, scValue* b);
// The explicit cast to the type of `target`.
void scvalCast(scValue* value, scSymbolEntry* target);
