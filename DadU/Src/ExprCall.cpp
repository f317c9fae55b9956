// Calls: the actual parameters, the registers saved around a call, the parameter block
// and the call instruction for a function of this script (CALL, the caller pops) or a
// host function (CALLEX with its descriptor, the machine pops), and the result.
//
// The frame offset follows the real stack at every push and pop, so a local declared
// after a call in the same statement, or an argument built on the stack, lands where
// the machine puts it. Floating results travel in registers 0 and 1 as a double from
// script and host functions alike; a float function's result is read as that double.
#include <cstring>
#include <string>

#include "DadU/Src/Call.h"
#include "DadU/Src/Compiler.h"
#include "DadU/Src/Definition.h"
#include "DadU/Src/Expr.h"
#include "DadU/Src/ExprLocal.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpu.h"
#include "DadU/Src/Vcpucode.h"

namespace {

// Descriptor bits of CALLEX (the machine reads them too).
constexpr uint32_t kDescriptorVoid = 1u << 21;
constexpr uint32_t kDescriptorFloating = 1u << 26;
constexpr uint32_t kDescriptorOwner = 1u << 27;
constexpr int kDescriptorDispatcherShift = 28;

void Emit(scOp opcode, scValue* a, scValue* b) { scEmit(static_cast<uint32_t>(opcode), a, b); }

void GiveBackStack(int32_t bytes) {
  scState.frame_offset += bytes;
}

// The stack pointer moves down by bytes: the frame offset with it.
void TakeStack(int32_t bytes) {
  const int64_t offset = int64_t{scState.frame_offset} - bytes;
  if (offset < -kMaxTypeSize)
    scFail(kErrorExpression, "Stack of the function above %lld bytes", static_cast<long long>(kMaxTypeSize));
  scState.frame_offset = static_cast<int32_t>(offset);
}

int32_t SlotSize(int32_t size) { return scRoundUp4(size < 4 ? 4 : size); }

// The value to push for one parameter; returns the bytes its slot takes.
int32_t PushParameter(scValue* value, const scFormal* formal, int number, const char* functionName) {
  int kind = scvalGetValType(value);
  if (kind == valFLOAT) {
    scvalConvToDouble(value);
    kind = valDOUBLE;
  }
  if (kind == valPOINTER) ArrayToPointer(value);
  sciUseOperand(value);  // a string literal is pushed as its address
  if (!formal) {  // a variable argument keeps its own kind, char and short as an int
    if (kind == valCHAR || kind == valSHORT) scvalConvToInt(value);
    if (kind == valSTRUCT || kind == valSCRIPT || kind == valVOID)
      scFail(kErrorExpression, "Incompatible type for parameter %d to function %s", number, functionName);
    const int32_t slot = SlotSize(scvalSizeOf(value));
    Emit(scOp::PUSH, value, nullptr);
    scvalFreeValue(value);
    return slot;
  }
  const scTypeDesc& type = formal->symbol->type;
  if (sctypIsReference(&type)) {
    scvalGetAddress(value, 2);
    scvalPutToRegister(value, 1);
    Emit(scOp::PUSH, value, nullptr);
    scvalFreeValue(value);
    return 4;
  }
  const int formalKind = sctypGetValType(&type);
  if (formalKind == valSTRUCT || formalKind == valSCRIPT)
    scFail(kErrorExpression, "Passing a struct to function %s cannot be compiled yet", functionName);
  scValue target{};
  target.type = type;
  if (!scvalConvToType(value, &target))
    scFail(kErrorExpression, "Incompatible type for parameter %d to function %s", number, functionName);
  const int32_t slot = SlotSize(sctypSizeOf(&type));
  if (scvalSizeOf(value) != 8 && slot == 8) scvalConvToDouble(value);
  Emit(scOp::PUSH, value, nullptr);
  scvalFreeValue(value);
  return slot;
}

// Pushes the actuals last first, with the defaults of the parameters not given;
// returns the bytes pushed.
int32_t PushParameters(const scSymbolEntry* function, scActuals& actuals) {
  const std::vector<scFormal> formals = sciFormals(&function->type);
  std::vector<scValue> values;
  std::vector<const scFormal*> slots;
  size_t formalIndex = 0;
  bool isRest = false;
  for (scValue& actual : actuals) {
    if (!isRest && formalIndex < formals.size() && !formals[formalIndex].symbol) isRest = true;
    if (!isRest && formalIndex >= formals.size())
      scFail(kErrorExpression, "Too many parameters to function `%s'", function->name);
    values.push_back(actual);
    slots.push_back(isRest ? nullptr : &formals[formalIndex++]);
  }
  for (; formalIndex < formals.size() && formals[formalIndex].symbol; ++formalIndex) {
    SC_CHECK(formals[formalIndex].defaultValue, "scvalPushParameters:default");
    values.push_back(*formals[formalIndex].defaultValue);
    slots.push_back(&formals[formalIndex]);
  }
  int64_t bytes = 0;
  for (size_t i = values.size(); i-- > 0;) {
    const int32_t slot = PushParameter(&values[i], slots[i], static_cast<int>(i + 1), function->name);
    bytes += slot;
    TakeStack(slot);
    if (bytes > kMaxParameterBlock)
      scFail(kErrorExpression, "Parameters of %lld bytes to function `%s', at most %d",
             static_cast<long long>(bytes), function->name, kMaxParameterBlock);
  }
  return static_cast<int32_t>(bytes);
}

// CALL of a function of this script. A function without its body yet gets a chain of
// its call sites through their operands, which its definition patches.
void EmitScriptCall(scSymbolEntry* function) {
  scvcpuAlign();
  const int32_t at = scCode_Pos;
  scValue target;
  scvalMakeInt(&target, function->adr.address);
  Emit(scOp::CALL, &target, nullptr);
  if (function->adr.address < 0 && scState.discard_depth == 0) function->adr.address = -at;
}

void EmitHostCall(scSymbolEntry* function, scSymbolEntry* owner, int32_t bytes,
                  const scTypeDesc& result) {
  scvalAddImport(function, owner);
  uint32_t descriptor = static_cast<uint32_t>(bytes);
  const int kind = sctypGetValType(&result);
  if (kind == valVOID && !sctypIsReference(&result) && !(result.params && result.params[0]))
    descriptor |= kDescriptorVoid;
  if (!sctypIsReference(&result) && sctypIsFloating(kind)) descriptor |= kDescriptorFloating;
  if (owner) descriptor |= kDescriptorOwner;
  descriptor |= static_cast<uint32_t>(function->adr.val.i & 15) << kDescriptorDispatcherShift;
  scValue slot;
  scvalMakeInt(&slot, function->adr.address);
  scValue word;
  scvalMakeInt(&word, static_cast<int32_t>(descriptor));
  Emit(scOp::CALLEX, &slot, &word);
}

// The result of the call from register 0 (and 1) into a register of its own.
void PlaceResult(scValue* result, const scTypeDesc& type, int discard) {
  scTypeDesc unfolded = type;
  sctypUnfold(&unfolded);
  const int kind = sctypGetValType(&unfolded);
  const bool isReference = sctypIsReference(&unfolded);
  const bool isPlain = !(unfolded.params && unfolded.params[0]);
  *result = scValue{};
  result->type = unfolded;
  if (kind == valVOID && isPlain) {
    result->adr.flags = adrREGISTER;
    result->adr.address = 0;
    return;
  }
  if (!isReference && kind == valFLOAT) {
    result->type.flags = typPREDEFINED;
    result->type.main.index = valDOUBLE;
  }
  const bool isPair = !isReference && scvalSizeOf(result) == 8;
  const int reg = isPair ? scvalAllocRegisterPair(result) : scvalAllocRegister(result);
  result->adr.flags = adrREGISTER;
  result->adr.address = reg;
  if (!discard || isReference) {
    scValue from = *result;
    from.adr.address = 0;
    if (isReference) {
      scValue into = scvalIntRegister(reg);
      scValue word = scvalIntRegister(0);
      Emit(scOp::MOV, &into, &word);
    } else {
      Emit(scOp::MOV, result, &from);
    }
  }
  if (isReference) scvalDereference(result);
}

}  // namespace

scActuals scvalReadParameters() {
  SC_CHECK(sciIs("("), "scvalReadParameters:(");
  scActuals actuals;
  sciNext();
  while (!sciIs(")")) {
    if (actuals.size() == static_cast<size_t>(kMaxActualParameters))
      scFail(kErrorExpression, "More than %d parameters in a call", kMaxActualParameters);
    scValue value{};
    sciReadSubExp(1, &value, 1);
    actuals.push_back(value);
    if (sciIs(",")) {
      sciNext();
      continue;
    }
    if (!sciIs(")")) scFail(kErrorParse, "Parse error at %s", sciLexeme());
  }
  return actuals;
}

scSavedRegisters scvalSaveRegisters() {
  scSavedRegisters saved;
  for (int reg = 0; reg <= kLastFreeRegister; ++reg) {
    if (!scvalRegisters[reg]) continue;
    scValue value = scvalIntRegister(reg);
    Emit(scOp::PUSH, &value, nullptr);
    TakeStack(4);
    saved.registers.push_back(reg);
  }
  return saved;
}

void scvalRestoreRegisters(const scSavedRegisters& saved) {
  for (auto it = saved.registers.rbegin(); it != saved.registers.rend(); ++it) {
    scValue value = scvalIntRegister(*it);
    Emit(scOp::POP, &value, nullptr);
    GiveBackStack(4);
  }
}

void scvalCallFunction(scSymbolEntry* function, scValue* result, scSymbolEntry* owner,
                       scValue* thisValue, scActuals& actuals, int discard) {
  SC_CHECK(function, "scvalCallFunction:function");
  if (!sctypIsFunction(&function->type))
    scFail(kErrorExpression, "Symbol `%s' is not a function", function->name ? function->name : "");
  const scTypeDesc resultType = sciResultType(&function->type);
  scTypeDesc unfoldedResult = resultType;
  sctypUnfold(&unfoldedResult);
  const int resultKind = sctypGetValType(&unfoldedResult);
  if (!sctypIsReference(&unfoldedResult) && (resultKind == valSTRUCT || resultKind == valSCRIPT))
    scFail(kErrorExpression, "A struct result of `%s' cannot be compiled yet", function->name);
  int32_t bytes = PushParameters(function, actuals);
  if (owner) {
    // `this`: the address of a struct object, or the value of a pointer to one.
    SC_CHECK(thisValue, "scvalCallFunction:this");
    scValue object = *thisValue;
    if (scvalGetValType(&object) == valSTRUCT) scvalGetAddress(&object, 1);
    Emit(scOp::PUSH, &object, nullptr);
    scvalFreeValue(&object);
    TakeStack(4);
    bytes += 4;
  }
  if (function->adr.flags & adrIMPORT) {
    EmitHostCall(function, owner, bytes, resultType);
  } else {
    EmitScriptCall(function);
    if (bytes != 0) {
      scValue stack = scvalIntRegister(R_SP);
      scValue count;
      scvalMakeInt(&count, bytes);
      Emit(scOp::ADD, &stack, &count);
    }
  }
  GiveBackStack(bytes);
  PlaceResult(result, resultType, discard);
  result->sym = function;
}
