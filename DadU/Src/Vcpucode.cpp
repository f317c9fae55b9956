// The bit-level half of the encoder: instruction words, immediates, packing and
// alignment. The choice of opcode from value types is in VcpucodeSelect.cpp.
#include "DadU/Src/Vcpucode.h"

#include <cassert>
#include <cstring>

#include "DadU/Src/Error.h"

// Encodes instructions into one shared code buffer, scCode, as the decoder will read them back.
// The operand builders describe a register, constant or memory place, and scvcpuEncode turns an
// opcode and such operands into an instruction word followed by the operand words. Writing starts
// at scCode_Pos, not at the buffer's length, so each emitter first sets the length to that
// position and afterwards stores the new end in it. scvcpuBegin must run before anything is
// emitted.
scBuffer scCode = {nullptr, 0, 0};
int32_t scCode_Pos = 0;

namespace {

constexpr uint8_t kNopByte = uint8_t(scOp::NOP);

bool IsConstant(const scvcpuOperand& operand) { return !operand.inRegister && !operand.inMemory; }

void AppendImmediate(const scvcpuOperand& operand, bool isWide) {
  scBuf_AppendInt(&scCode, static_cast<int32_t>(operand.words[0]));
  if (isWide) scBuf_AppendInt(&scCode, static_cast<int32_t>(operand.words[1]));
}

// Fills an unfinished word of packed opcodes with NOPs, since the decoder reads operand
// instructions from word offsets. A lone ENTER before a MOV becomes ENTER, NOP, NOP, NOP.
void PadToWord() {
  while (scCode.length % 4 != 0) scBuf_Append(&scCode, 1, &kNopByte);
}

void EncodeOne(scOp opcode, scvcpuOperand a) {
  const scOpInfo& info = scOpTable[int(opcode)];
  // A constant target is stored relative to the end of the instruction, 8 bytes on: word and
  // displacement. A JMP at offset 16 to 40 stores 40 - 24 = 16. Targets in registers or memory
  // stay as they are.
  if (opcode == scOp::JMP && IsConstant(a)) a.words[0] -= static_cast<uint32_t>(scCode.length + 8);
  uint32_t word = uint32_t(opcode);
  if (a.inMemory) word |= (1u | uint32_t(a.base & 3) << 2) << 8;
  if (a.inRegister) word |= (2u << 8) | uint32_t(a.reg) << 16;
  scBuf_AppendInt(&scCode, static_cast<int32_t>(word));
  // A double op's memory operand still takes one word, its displacement; only a constant takes
  // two.
  if (!a.inRegister) AppendImmediate(a, info.immediateWords == 2 && !a.inMemory);
}

void EncodeTwo(scOp opcode, const scvcpuOperand& a, scvcpuOperand b) {
  const scOpInfo& info = scOpTable[int(opcode)];
  uint32_t word = uint32_t(opcode);
  if (a.inMemory) word |= 0x40u | uint32_t(a.base & 3) << 9;
  if (b.inMemory) word |= 0x80u | uint32_t(b.base & 3) << 13;
  if (a.inRegister) word |= 0x100u | uint32_t(a.reg) << 16;
  if (b.inRegister) word |= 0x1000u | uint32_t(b.reg) << 24;
  scBuf_AppendInt(&scCode, static_cast<int32_t>(word));
  if (!a.inRegister) AppendImmediate(a, false);
  if ((opcode == scOp::JTRUE || opcode == scOp::JFALSE) && IsConstant(b)) {
    // The length already covers the instruction word and any word of operand a, so only the
    // displacement's own 4 bytes remain to be added. This must therefore come after a is appended.
    b.words[0] -= static_cast<uint32_t>(scCode.length + 4);
  }
  if (!b.inRegister) AppendImmediate(b, info.immediateWords == 2 && !b.inMemory);
}

}  // namespace

void scvcpuBegin() {
  scBuf_Init(&scCode, 4090);
  scCode_Pos = 0;
}

scvcpuOperand scvcpuRegister(int reg) {
  return {true, false, 0, static_cast<uint8_t>(reg), {0, 0}};
}

scvcpuOperand scvcpuImmediate(int32_t value) {
  return {false, false, 0, 0, {static_cast<uint32_t>(value), 0}};
}

scvcpuOperand scvcpuImmediateDouble(double value) {
  scvcpuOperand operand{false, false, 0, 0, {0, 0}};
  std::memcpy(operand.words, &value, 8);
  return operand;
}

scvcpuOperand scvcpuMemory(int base, int32_t offset) {
  return {false, true, static_cast<uint8_t>(base & 3), 0, {static_cast<uint32_t>(offset), 0}};
}

// With both flags set, the register number goes into the instruction word and no displacement word
// follows.
scvcpuOperand scvcpuMemoryAt(int base, int reg) {
  return {true, true, static_cast<uint8_t>(base & 3), static_cast<uint8_t>(reg), {0, 0}};
}

void scvcpuEncode(scOp opcode, const scvcpuOperand* a, const scvcpuOperand* b) {
  // Moving scCode_Pos back thus drops the code after it.
  scCode.length = scCode_Pos;
  switch (scOpTable[int(opcode)].operandCount) {
    case 0:
      // Operand-less opcodes share a word: no alignment before them.
      scBuf_Append(&scCode, 1, &opcode);
      break;
    case 1:
      assert(a);
      PadToWord();
      EncodeOne(opcode, *a);
      break;
    default:
      assert(a && b);
      PadToWord();
      EncodeTwo(opcode, *a, *b);
      break;
  }
  scCode_Pos = scCode.length;
}

void scvcpuEmitWord(uint32_t word) {
  scCode.length = scCode_Pos;
  PadToWord();
  scBuf_AppendInt(&scCode, static_cast<int32_t>(word));
  scCode_Pos = scCode.length;
}

void scvcpuAlign() {
  scCode.length = scCode_Pos;
  PadToWord();
  scCode_Pos = scCode.length;
}

scOp scvcpuDoubleOp(scOp opcode) {
  switch (opcode) {
    case scOp::MOV: return scOp::DMOV;
    case scOp::ADD: return scOp::DADD;
    case scOp::SUB: return scOp::DSUB;
    case scOp::MUL: return scOp::DMUL;
    case scOp::DIV: return scOp::DDIV;
    case scOp::CMPE: return scOp::DCMPE;
    case scOp::CMPG: return scOp::DCMPG;
    case scOp::CMPL: return scOp::DCMPL;
    case scOp::CMPNG: return scOp::DCMPNG;
    case scOp::CMPNL: return scOp::DCMPNL;
    default:
      scCompileError(scCurrentSourcePos(), __FILE__, __LINE__, kErrorCodeGeneration,
                     "Invalid `%s' operand for floating", scOpName(int(opcode)));
  }
}

scOp scvcpuFixedOp(scOp opcode) {
  switch (opcode) {
    case scOp::MUL: return scOp::FIXMUL;
    case scOp::DIV: return scOp::FIXDIV;
    default: return opcode;
  }
}
