// Numeric conversions and explicit casts between int, fixed (16.16), float and double;
// char and short widen to int.
//
// A constant is folded in place. Anything else gets one conversion instruction into a
// register allocated for the result (IDBL, DINT, FDBL, DFLT, DFIX, FIXDBL, or a shift
// by 16 between int and fixed); the registers it was in come back when the statement
// is done.
#include <cmath>
#include <cstdint>

#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"

namespace {

void Emit(scOp opcode, scValue* a, scValue* b) { scEmit(static_cast<uint32_t>(opcode), a, b); }

void SetBaseType(scValue* value, int kind) {
  value->type.flags = typPREDEFINED;
  value->type.params = nullptr;
  value->type.main.index = kind;
}

bool IsBaseType(const scValue* value) {
  return (value->type.flags & typTYPE) == typPREDEFINED &&
         (!value->type.params || !value->type.params[0]);
}

bool IsIntLike(int kind) { return kind == valINT || kind == valCHAR || kind == valSHORT; }

// Truncation toward zero as the x86 conversion does it: a result out of the int range,
// and NaN, give INT_MIN instead of undefined behaviour.
int32_t TruncateToInt(double number) {
  if (!(number > -2147483649.0 && number < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(number);
}

// Folds a constant to `kind`; the value's type must be a base type.
void FoldConstant(scValue* value, int from, int to) {
  SC_CHECK(IsBaseType(value), "scvalConv:basetype");
  auto& val = value->adr.val;
  double number = 0;
  if (IsIntLike(from))
    number = val.i;
  else if (from == valFIXED)
    number = val.i / 65536.0;
  else if (from == valFLOAT)
    number = val.f;
  else if (from == valDOUBLE)
    number = val.d;
  else
    scFailInternal("scvalConv:kind", __FILE__, __LINE__);
  val.words[0] = val.words[1] = 0;
  switch (to) {
    case valINT:
      // fixed shifts right arithmetically, which floors, where a division would not.
      val.i = from == valFIXED ? static_cast<int32_t>(std::floor(number)) : TruncateToInt(number);
      break;
    case valFIXED:
      val.i = IsIntLike(from)
                  ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(number)) << 16)
                  : TruncateToInt(number * 65536.0);
      break;
    case valFLOAT:
      val.f = static_cast<float>(number);
      break;
    case valDOUBLE:
      val.d = number;
      break;
  }
  SetBaseType(value, to);
}

// The value goes into a new register (a pair for double) of `kind` through `opcode`.
void ConvertInto(scValue* value, scOp opcode, int kind) {
  scValue target;
  const int reg = kind == valDOUBLE ? scvalAllocRegisterPair(value) : scvalAllocRegister(value);
  scvalMakeRegister(&target, kind, reg);
  Emit(opcode, &target, value);
  *value = target;
}

// Shifts a value by 16 in its own register: int to fixed (SHL) or fixed to int (SHR).
void Shift16(scValue* value, scOp opcode, int kind) {
  SC_CHECK(IsBaseType(value), "scvalConv:basetype");
  scvalPutToRegister(value, 1);
  // Shifted as a plain int: a fixed operand would have the encoder scale the 16 too.
  SetBaseType(value, valINT);
  scValue sixteen;
  scvalMakeInt(&sixteen, 16);
  Emit(opcode, value, &sixteen);
  SetBaseType(value, kind);
}

void IllegalConversion(const char* to) {
  scFail(kErrorConversion, "Illegal type conversion %s", to);
}

}  // namespace

void scvalConvToInt(scValue* value) {
  const int kind = scvalGetValType(value);
  if (kind == valINT || kind == valPOINTER) return;
  if (scvalIsImmediate(value)) return FoldConstant(value, kind, valINT);
  switch (kind) {
    case valCHAR:
    case valSHORT:
      scvalPutToRegister(value, 1);
      SetBaseType(value, valINT);
      return;
    case valFIXED:
      return Shift16(value, scOp::SHR, valINT);
    case valFLOAT:
      scvalPutToRegister(value, 1);
      return ConvertInto(value, scOp::DINT, valINT);
    case valDOUBLE:
      return ConvertInto(value, scOp::DINT, valINT);
  }
  IllegalConversion(" to int");
}

void scvalConvToFixed(scValue* value) {
  const int kind = scvalGetValType(value);
  if (kind == valFIXED) return;
  if (scvalIsImmediate(value)) return FoldConstant(value, kind, valFIXED);
  switch (kind) {
    case valINT:
    case valCHAR:
    case valSHORT:
      return Shift16(value, scOp::SHL, valFIXED);
    case valFLOAT:
      scvalPutToRegister(value, 1);
      return ConvertInto(value, scOp::DFIX, valFIXED);
    case valDOUBLE:
      return ConvertInto(value, scOp::DFIX, valFIXED);
  }
  // Reported like the other conversions: before, a struct or pointer passed for a fixed
  // went on as it was, typed as whatever it had been.
  IllegalConversion(" to fixed");
}

void scvalConvToFloat(scValue* value) {
  const int kind = scvalGetValType(value);
  if (kind == valFLOAT) return;
  if (scvalIsImmediate(value)) return FoldConstant(value, kind, valFLOAT);
  if (IsIntLike(kind) || kind == valFIXED) {
    scvalConvToDouble(value);
    return ConvertInto(value, scOp::DFLT, valFLOAT);
  }
  if (kind == valDOUBLE) return ConvertInto(value, scOp::DFLT, valFLOAT);
  IllegalConversion(" to float");
}

void scvalConvToDouble(scValue* value) {
  const int kind = scvalGetValType(value);
  if (kind == valDOUBLE) return;
  // Only numbers fold: a constant pointer (NULL) is refused like any other pointer.
  const bool isNumber = IsIntLike(kind) || kind == valFIXED || kind == valFLOAT;
  if (isNumber && scvalIsImmediate(value)) return FoldConstant(value, kind, valDOUBLE);
  switch (kind) {
    case valCHAR:
    case valSHORT:
      scvalConvToInt(value);
      return ConvertInto(value, scOp::IDBL, valDOUBLE);
    case valINT:
      return ConvertInto(value, scOp::IDBL, valDOUBLE);
    case valFIXED:
      return ConvertInto(value, scOp::FIXDBL, valDOUBLE);
    case valFLOAT:
      return ConvertInto(value, scOp::FDBL, valDOUBLE);
  }
  IllegalConversion(" to double");
}

int scvalConvToTypeOf(scValue* a, scValue* b) {
  const int from = scvalGetValType(a);
  const int to = scvalGetValType(b);
  if (from == to || (from == valINT && to == valPOINTER) || (from == valPOINTER && to == valINT))
    return 1;
  switch (to) {
    case valINT:
    case valCHAR:
    case valSHORT:
      scvalConvToInt(a);
      return 1;
    case valFIXED:
      scvalConvToFixed(a);
      return 1;
    case valFLOAT:
      scvalConvToFloat(a);
      return 1;
    case valDOUBLE:
      scvalConvToDouble(a);
      return 1;
  }
  return 0;
}

void scvalPromoteToDouble(scValue* a, scValue* b) {
  if ((a->adr.flags & adrAREA) || (b->adr.flags & adrAREA)) return;
  if (scvalGetValType(a) == valDOUBLE)
    scvalConvToDouble(b);
  else if (scvalGetValType(b) == valDOUBLE)
    scvalConvToDouble(a);
}

void scvalUnifyConstants(scValue* a, scValue* b) {
  if (!scvalIsImmediate(a) || !scvalIsImmediate(b)) return;
  const bool aDouble = scvalGetValType(a) == valDOUBLE;
  const bool bDouble = scvalGetValType(b) == valDOUBLE;
  if (aDouble && !bDouble)
    scvalConvToDouble(b);
  else if (bDouble && !aDouble)
    scvalConvToDouble(a);
}

void scvalCast(scValue* value, scSymbolEntry* target) {
  const int from = scvalGetValType(value);
  const int to = sctypGetValType(&target->type);
  const bool isUnsigned = (target->type.flags & typUNSIGNED) != 0;
  if (isUnsigned) value->type.flags |= typUNSIGNED;
  if (from == to) {
    value->type = target->type;
    return;
  }
  const bool fromNumber = from == valINT || from == valCHAR || from == valFIXED ||
                          from == valFLOAT || from == valDOUBLE;
  switch (to) {
    case valINT:
      if (from == valPOINTER) {
        // The address as an int: typed int, so a call chooses its int overloads.
        ArrayToPointer(value);
        value->type = target->type;
        break;
      }
      if (fromNumber && from != valINT) {
        scvalConvToInt(value);
        break;
      }
      scFail(kErrorExpression, "Illegal cast %s", "");
    case valFIXED:
    case valFLOAT:
    case valDOUBLE:
      if (!fromNumber) scFail(kErrorExpression, "Illegal cast %s", "");
      if (to == valFIXED)
        scvalConvToFixed(value);
      else if (to == valFLOAT)
        scvalConvToFloat(value);
      else
        scvalConvToDouble(value);
      break;
    case valPOINTER:
      if (scvalIsFloating(from))
        scFail(kErrorExpression, "Illegal cast %s", "from floating to pointer");
      if (scvalSizeOf(value) != 4) scFail(kErrorExpression, "Illegal cast %s", "to pointer");
      value->type = target->type;
      return;
    default:
      scFail(kErrorExpression, "Illegal cast %s", "");
  }
  if (isUnsigned) value->type.flags |= typUNSIGNED;
}
