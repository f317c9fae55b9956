// The instruction encoder: the only writer of virtual CPU code.
//
// Two layers. scvcpuEncode writes one instruction from plain operand descriptions
// (register, immediate, memory with its base): alignment, packing of operand-less
// opcodes four to a word, the instruction and operand words, and jump targets made
// relative. scEmit, the compiler's entry, sits on top: it takes value records, picks
// the typed variant of the opcode (double, fixed, byte and word moves, unsigned) and
// loads operands into registers where the machine has no suitable form.
//
// Code goes into scCode at scCode_Pos. Each emission first cuts the buffer to the
// position, appends, and moves the position to the new end; to patch, the compiler
// sets the position back, emits, and restores position and length (the bytes beyond
// stay in the buffer).
#pragma once

#include <cstdint>

#include "DadU/Src/Memory.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Symbols.h"

extern scBuffer scCode;
extern int32_t scCode_Pos;

// A fresh code buffer (4090 bytes to start, tracked compile memory) at position 0.
void scvcpuBegin();

// One operand as the machine sees it. Kinds:
//  - register:          inRegister, reg; the register itself
//  - immediate:         words[0] (and words[1] for a double where the opcode takes one)
//  - memory:            inMemory, base, and the address part in reg (inRegister) or
//                       words[0]; base 0 with an immediate names an import slot
struct scvcpuOperand {
  bool inRegister;
  bool inMemory;
  uint8_t base;  // 0 absolute / import slot, 1 R_CONST, 2 R_DATA, 3 R_FRAME
  uint8_t reg;
  uint32_t words[2];
};

scvcpuOperand scvcpuRegister(int reg);
scvcpuOperand scvcpuImmediate(int32_t value);
scvcpuOperand scvcpuImmediateDouble(double value);
scvcpuOperand scvcpuMemory(int base, int32_t offset);        // [base + offset]
scvcpuOperand scvcpuMemoryAt(int base, int reg);             // [base + register]

// Writes one instruction of scOpTable's operand count (a and b may be null when the
// opcode takes fewer). A constant JMP target, and a constant JTRUE / JFALSE target, is
// an absolute code offset here and is stored relative to the end of the instruction.
void scvcpuEncode(scOp opcode, const scvcpuOperand* a, const scvcpuOperand* b);

// Aligns and appends one raw word (the statement boundary 0x12345600, __vcpu bytes).
void scvcpuEmitWord(uint32_t word);

// Pads the code with NOP bytes up to a multiple of 4.
void scvcpuAlign();

// One instruction with up to two operand values; scEmit (declared with the values in
// Vars.h) is this. An opcode whose low byte is 0 is a raw word. The values may be
// changed: converted, loaded into registers, a constant jump condition resolved.
void scvcpuEmit(uint32_t opcode, scValue* a, scValue* b);

// The opcode to encode for these operand values, or -1 when nothing is to be encoded
// (a jump never taken, or an operation already emitted through a register copy). May
// emit preparatory instructions (OPTIONS 1, loads, conversions).
int scvcpuSelect(int opcode, scValue* a, scValue* b);

// A value as an encoded operand: its memory area's base (mode & 3), its register, or
// its immediate (the area offset of a memory operand, else the constant's words).
scvcpuOperand scvcpuOperandOf(const scValue* value);

// The typed variants of an opcode: the double one (a code-generation error for an
// opcode without one) and the fixed-point one (the opcode itself when it has none).
scOp scvcpuDoubleOp(scOp opcode);
scOp scvcpuFixedOp(scOp opcode);
