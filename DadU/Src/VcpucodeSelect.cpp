// The value half of the encoder: from the compiler's value records to the opcode the
// machine has for them, then to plain operands for scvcpuEncode.
//
// The machine's arithmetic works on 32-bit words and doubles. Narrower or other kinds
// reach it through the variants and loads chosen here: chars and shorts in memory are
// read and written with CMOV and WMOV, floats are held in registers as doubles and
// written back with DFLT, fixed-point values take FIXMUL and FIXDIV, and an unsigned
// operand puts OPTIONS 1 before the instructions that have an unsigned form.
#include <cstring>

#include "DadU/Src/Error.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpucode.h"

namespace {

[[noreturn]] void CodeGenerationError(const char* format, scOp opcode) {
  scCompileError(scCurrentSourcePos(), __FILE__, __LINE__, kErrorCodeGeneration, format,
                 scOpName(int(opcode)));
}

bool IsInMemory(const scValue* value) { return (value->adr.flags & adrAREA) != 0; }
bool IsAddress(const scValue* value) { return (value->adr.flags & adrADDRESS) != 0; }

bool IsUnsigned(scValue* value) {
  scvalGetValType(value);  // unfolds a named type, so its flags are the real ones
  return (value->type.flags & typUNSIGNED) != 0;
}

bool HasUnsignedForm(scOp opcode) {
  switch (opcode) {
    case scOp::DIV: case scOp::CMPG: case scOp::CMPL: case scOp::CMPNG: case scOp::CMPNL:
    case scOp::MOD: case scOp::SHR:
      return true;
    default:
      return false;
  }
}

bool TakesOperandsAsTheyAre(scOp opcode) {
  switch (opcode) {
    case scOp::IDBL: case scOp::DINT: case scOp::FDBL: case scOp::DFLT: case scOp::DFIX:
    case scOp::FIXDBL: case scOp::CMOV: case scOp::WMOV:
      return true;
    default:
      return false;
  }
}

bool IsDoubleCompare(scOp opcode) {
  return opcode >= scOp::DCMPE && opcode <= scOp::DCMPNL;
}

// A register copy of a memory value; the caller frees it.
scValue RegisterCopy(const scValue* value) {
  scValue copy = *value;
  scvalPutToRegister(&copy, 0);
  return copy;
}

// A destination in memory that the machine cannot compute on directly (a char, a
// short, a float): the operation runs on a register copy, and the result is stored
// back with the given move.
void EmitThroughRegister(scOp opcode, scValue* a, scValue* b, scOp storeBack) {
  scValue copy = RegisterCopy(a);
  scvcpuEmit(uint32_t(opcode), &copy, b);
  if (storeBack == scOp::DFLT && scvalGetValType(&copy) != valDOUBLE) {
    scvalConvToFloat(&copy);
    storeBack = scOp::MOV;
  }
  scvcpuEmit(uint32_t(storeBack), a, &copy);
  scvalFreeValue(&copy);
}

int SelectOne(scOp opcode, scValue* a) {
  if (IsAddress(a)) {
    if (opcode != scOp::PUSH) CodeGenerationError("Code generation error for %s with ADDRESS value", opcode);
    return int(scOp::PUSHADR);
  }
  const int kind = scvalGetValType(a);
  if (IsInMemory(a) && (kind == valSHORT || kind == valCHAR)) scvalPutToRegister(a, 1);
  if (scvalSizeOf(a) == 8) {
    if (opcode == scOp::PUSH) return int(scOp::DPUSH);
    if (opcode == scOp::NEG) return int(scOp::DNEG);
    CodeGenerationError("Code generation error for %s with double", opcode);
  }
  return int(opcode);
}

// a is a register (or a constant): the usual destination of arithmetic.
int SelectIntoRegister(scOp opcode, scValue* a, scValue* b) {
  const int bKind = scvalGetValType(b);
  if (IsInMemory(b) && (bKind == valSHORT || bKind == valCHAR)) {
    const scOp sizedMove = bKind == valSHORT ? scOp::WMOV : scOp::CMOV;
    if (opcode == scOp::MOV) return int(sizedMove);
    scvalPutToRegister(b, 1);
  }
  const int aKind = scvalGetValType(a);
  if (aKind == valFIXED) {
    scvalConvToFixed(b);
    opcode = scvcpuFixedOp(opcode);
  } else if (aKind == valINT && scvalGetValType(b) == valFIXED) {
    scvalConvToFixed(a);
    opcode = scvcpuFixedOp(opcode);
  }
  if (IsInMemory(b) && scvalGetValType(b) == valFLOAT) scvalPutToRegister(b, 1);
  if (scvalIsFloating(scvalGetValType(a)) || scvalIsFloating(scvalGetValType(b))) {
    scvalConvToDouble(a);
    scvalConvToDouble(b);
    opcode = scvcpuDoubleOp(opcode);
    if (IsDoubleCompare(opcode)) {
      // The result is the integer 0 or 1 in the first register of the pair.
      a->adr.flags = adrREGISTER;
      a->type = scTypeDesc{};
    }
  }
  return int(opcode);
}

int SelectIntoMemory(scOp opcode, scValue* a, scValue* b) {
  switch (scvalGetValType(a)) {
    case valCHAR:
    case valSHORT: {
      const scOp sizedMove = scvalGetValType(a) == valCHAR ? scOp::CMOV : scOp::WMOV;
      if (opcode == scOp::MOV) {
        scvalConvToInt(b);
        return int(sizedMove);
      }
      EmitThroughRegister(opcode, a, b, sizedMove);
      return -1;
    }
    case valFIXED:
      scvalConvToFixed(b);
      return int(scvcpuFixedOp(opcode));
    case valFLOAT: {
      if (opcode != scOp::MOV) {
        EmitThroughRegister(opcode, a, b, scOp::DFLT);
        return -1;
      }
      const int bKind = scvalGetValType(b);
      if (scvalIsImmediate(b)) {
        scvalConvToFloat(b);  // the constant becomes float bits: a plain MOV stores them
        return int(scOp::MOV);
      }
      if (bKind == valFLOAT) return int(scOp::MOV);
      scvalConvToDouble(b);
      return int(scOp::DFLT);
    }
    case valDOUBLE:
      scvalConvToDouble(b);
      return int(scvcpuDoubleOp(opcode));
    default:
      return int(opcode);
  }
}

int SelectTwo(scOp opcode, scValue* a, scValue* b) {
  if (IsAddress(a) || IsAddress(b)) {
    CodeGenerationError("Code generation error for %s with ADDRESS value", opcode);
  }
  // Asked before the operands are converted, which can drop their unsigned type.
  const bool isUnsigned = HasUnsignedForm(opcode) && (IsUnsigned(a) || IsUnsigned(b));
  if (TakesOperandsAsTheyAre(opcode)) return int(opcode);
  if ((opcode == scOp::JTRUE || opcode == scOp::JFALSE) && scvalIsImmediate(a)) {
    // A constant condition: the jump is taken always or never.
    const bool isTaken = (a->adr.val.i != 0) == (opcode == scOp::JTRUE);
    if (!isTaken) return -1;
    *a = *b;
    return int(scOp::JMP);
  }
  const int selected =
      IsInMemory(a) ? SelectIntoMemory(opcode, a, b) : SelectIntoRegister(opcode, a, b);
  // OPTIONS 1 stays set until an instruction with an unsigned form takes it: it goes
  // right before one, never before the double or fixed variant an operand turned the
  // opcode into (nor before a store-back, whose operation had its own).
  if (isUnsigned && selected >= 0 && HasUnsignedForm(static_cast<scOp>(selected))) {
    scValue one;
    scvalMakeInt(&one, 1);
    scvcpuEmit(uint32_t(scOp::OPTIONS), &one, nullptr);
  }
  return selected;
}

}  // namespace

int scvcpuSelect(int opcode, scValue* a, scValue* b) {
  const scOp op = static_cast<scOp>(opcode);
  switch (scOpTable[opcode].operandCount) {
    case 0: return opcode;
    case 1: return SelectOne(op, a);
    default: return SelectTwo(op, a, b);
  }
}

scvcpuOperand scvcpuOperandOf(const scValue* value) {
  scvcpuOperand operand{};
  const uint32_t area = value->adr.flags & adrAREA;
  operand.inMemory = area != 0;
  operand.base = static_cast<uint8_t>(area & 3);
  operand.inRegister = (value->adr.flags & adrREGISTER) != 0;
  operand.reg = static_cast<uint8_t>(value->adr.address);
  if (operand.inMemory) {
    operand.words[0] = static_cast<uint32_t>(value->adr.address);  // the offset in the area
  } else {
    std::memcpy(operand.words, value->adr.val.words, sizeof(operand.words));  // the constant
  }
  return operand;
}

void scvcpuEmit(uint32_t opcode, scValue* a, scValue* b) {
  scCode.length = scCode_Pos;
  if ((opcode & 0xFF) == 0) {
    scvcpuEmitWord(opcode);
    return;
  }
  if (opcode >= uint32_t(kOpcodeCount)) {
    scCompileError(scCurrentSourcePos(), __FILE__, __LINE__, kErrorCodeGeneration,
                   "Code generation error %s", "for more than 2 opcodes");
  }
  const int selected = scvcpuSelect(static_cast<int>(opcode), a, b);
  if (selected < 0) return;
  const scOp op = static_cast<scOp>(selected);
  const int count = scOpTable[selected].operandCount;
  const scvcpuOperand first = count >= 1 ? scvcpuOperandOf(a) : scvcpuOperand{};
  const scvcpuOperand second = count >= 2 ? scvcpuOperandOf(b) : scvcpuOperand{};
  scvcpuEncode(op, count >= 1 ? &first : nullptr, count >= 2 ? &second : nullptr);
  // The machine's WMOV zero-extends; a signed short read into a register takes its
  // sign with a shift up and an arithmetic shift down, or short s = -1 read 65535.
  if (op == scOp::WMOV && !first.inMemory && first.inRegister && !IsUnsigned(b)) {
    scValue reg;
    scvalMakeRegister(&reg, valINT, a->adr.address);
    scValue sixteen;
    scvalMakeInt(&sixteen, 16);
    scvcpuEmit(uint32_t(scOp::SHL), &reg, &sixteen);
    scvcpuEmit(uint32_t(scOp::SHR), &reg, &sixteen);
  }
}

void scEmit(uint32_t opcode, scValue* a, scValue* b) { scvcpuEmit(opcode, a, b); }
