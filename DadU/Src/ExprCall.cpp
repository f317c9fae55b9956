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
#include "DadU/Src/Dict.h"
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
constexpr uint32_t kDescriptorOtherInstance = 1u << 25;
constexpr uint32_t kDescriptorOwner = 1u << 27;
constexpr int kDescriptorStructShift = 22;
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

// A struct value copied byte for byte to a new stack top of its rounded size.
void PushStructCopy(scValue* value, const scTypeDesc& type) {
  const int32_t size = sctypSizeOf(&type);
  scValue stack = scvalIntRegister(R_SP);
  scValue bytes;
  scvalMakeInt(&bytes, scRoundUp4(size));
  Emit(scOp::SUB, &stack, &bytes);
  TakeStack(scRoundUp4(size));
  sciCopyStruct(scState.frame_offset, value, size);
}

// A struct parameter by value: built in place by a constructor that takes the value
// (its copy constructor, or a class conversion), else copied byte for byte.
void PushStructParameter(scValue* value, const scTypeDesc& type, int number, const char* functionName) {
  scSymbolEntry* const structure = scsStructOf(&type);
  SC_CHECK(structure, "scvalPushParameters:struct");
  if (scsFindConverter(structure, *value)) {
    scsDoClassCast(structure, value, 0);
    return;
  }
  if (scvalGetValType(value) != valSTRUCT || !sctypSameType(&type, &value->type))
    scFail(kErrorExpression, "Incompatible type for parameter %d to function %s", number, functionName);
  PushStructCopy(value, type);
}

// Pushes one parameter and moves the frame offset with it; returns the bytes its slot
// takes.
int32_t PushParameter(scValue* value, const scFormal* formal, int number, const char* functionName) {
  const int32_t before = scState.frame_offset;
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
    TakeStack(slot);
    return slot;
  }
  const scTypeDesc& type = formal->symbol->type;
  scTypeDesc unfolded = type;
  if (sctypIsReference(&type)) {
    scvalGoDeeper(&unfolded);
    // A struct of another type goes through a class conversion into a temporary.
    if (sctypGetValType(&unfolded) == valSTRUCT && !sctypSameType(&unfolded, &value->type) &&
        !scsDoClassCast(scsStructOf(&unfolded), value, 1))
      scFail(kErrorExpression, "Incompatible type for parameter %d to function %s", number, functionName);
    scvalGetAddress(value, 2);
    scvalPutToRegister(value, 1);
    Emit(scOp::PUSH, value, nullptr);
    scvalFreeValue(value);
    TakeStack(4);
    return 4;
  }
  const int formalKind = sctypGetValType(&type);
  if (formalKind == valSCRIPT)
    scFail(kErrorExpression, "Passing a script object to function %s cannot be compiled yet", functionName);
  if (formalKind == valSTRUCT) {
    PushStructParameter(value, type, number, functionName);
    return before - scState.frame_offset;
  }
  scValue target{};
  target.type = type;
  if (!scvalConvToType(value, &target))
    scFail(kErrorExpression, "Incompatible type for parameter %d to function %s", number, functionName);
  const int32_t slot = SlotSize(sctypSizeOf(&type));
  Emit(scOp::PUSH, value, nullptr);
  scvalFreeValue(value);
  TakeStack(slot);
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
    bytes += PushParameter(&values[i], slots[i], static_cast<int>(i + 1), function->name);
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

// The struct-result kind of a descriptor: 2 to 5 for structs of 1, 2, 4 and 8 bytes,
// which come back in registers, 1 for any other size (through the hidden pointer).
uint32_t StructResultKind(const scTypeDesc& result) {
  switch (sctypSizeOf(&result)) {
    case 1: return 2;
    case 2: return 3;
    case 4: return 4;
    case 8: return 5;
    default: return 1;
  }
}

void EmitHostCall(scSymbolEntry* function, scSymbolEntry* owner, int32_t bytes,
                  const scTypeDesc& result) {
  scvalAddImport(function, owner);
  uint32_t descriptor = static_cast<uint32_t>(bytes);
  if (!sctypIsReference(&result) && sctypGetValType(&result) == valSTRUCT)
    descriptor |= StructResultKind(result) << kDescriptorStructShift;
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

// CALLEX of a function of another instance: its slot in the script object and the
// block size with bit 25; a floating result also sets bit 26, so both result registers
// come back.
void EmitOtherInstanceCall(const scSymbolEntry* function, int32_t bytes, const scTypeDesc& result) {
  uint32_t descriptor = static_cast<uint32_t>(bytes) | kDescriptorOtherInstance;
  if (!sctypIsReference(&result) && sctypIsFloating(sctypGetValType(&result))) descriptor |= kDescriptorFloating;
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
    saved.slots.push_back(scState.frame_offset);
  }
  saved.frameOffset = scState.frame_offset;
  return saved;
}

void scvalRestoreRegisters(const scSavedRegisters& saved) {
  const bool isOnTop = scState.frame_offset == saved.frameOffset;
  for (size_t i = saved.registers.size(); i-- > 0;) {
    scValue value = scvalIntRegister(saved.registers[i]);
    if (isOnTop) {
      Emit(scOp::POP, &value, nullptr);
      GiveBackStack(4);
    } else {
      scValue slot{};
      slot.adr.address = saved.slots[i];
      slot.adr.flags = adrCONSTANT | areaFRAME;
      Emit(scOp::MOV, &value, &slot);
    }
  }
}

int32_t scvalNewTemporary(scValue* value, const scTypeDesc& type, int keep) {
  const int32_t size = sctypSizeOf(&type);
  const int32_t rounded = scRoundUp4(size);
  if (rounded == 4) {
    scValue zero;
    scvalMakeInt(&zero, 0);
    Emit(scOp::PUSH, &zero, nullptr);
  } else if (rounded > 0) {
    scValue stack = scvalIntRegister(R_SP);
    scValue bytes;
    scvalMakeInt(&bytes, rounded);
    Emit(scOp::SUB, &stack, &bytes);
  }
  TakeStack(rounded);
  auto* symbol = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
  symbol->adr.address = scState.frame_offset;
  symbol->adr.flags = adrCONSTANT | areaFRAME;
  symbol->type = type;
  *value = scValue{};
  value->adr = symbol->adr;
  value->type = type;
  value->sym = symbol;
  if (!keep) scdicPushSymbol(scState.temporaries, symbol);
  return size;
}

void sciCopyStruct(int32_t frameOffset, scValue* value, int32_t size) {
  scValue destination{};
  destination.adr.address = frameOffset;
  destination.adr.flags = adrCONSTANT | areaFRAME;
  destination.type = value->type;
  sciCopyStructTo(&destination, value, size);
}

void sciCopyStructTo(scValue* destination, scValue* value, int32_t size) {
  scValue length = scvalIntRegister(R_COPYLEN);
  scValue bytes;
  scvalMakeInt(&bytes, size);
  Emit(scOp::MOV, &length, &bytes);
  Emit(scOp::COPY, destination, value);
  scvalFreeValue(value);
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
  if (!sctypIsReference(&unfoldedResult) && resultKind == valSCRIPT)
    scFail(kErrorExpression, "A script object result of `%s' cannot be compiled yet", function->name);
  const bool isStructResult = !sctypIsReference(&unfoldedResult) && resultKind == valSTRUCT;
  scValue resultObject{};
  if (isStructResult) scvalNewTemporary(&resultObject, resultType, 0);
  int32_t bytes = PushParameters(function, actuals);
  // A member of a script declaration lives in another instance, reached through the
  // script object; it takes no `this`.
  const bool isScriptCall = owner && (owner->type.flags & typTYPE) == typSCRIPT;
  // A member of a struct declared inside a script lives in that script's instance too;
  // without the script object it cannot be reached.
  for (const scSymbolEntry* outer = owner ? owner->owner : nullptr; outer && !isScriptCall; outer = outer->owner)
    if ((outer->type.flags & typTYPE) == typSCRIPT)
      scFail(kErrorExpression, "Invalid script '%s' access", outer->name ? outer->name : "");
  if (owner && !isScriptCall) {
    // `this`: the address of a struct object, or the value of a pointer to one.
    SC_CHECK(thisValue, "scvalCallFunction:this");
    scValue object = *thisValue;
    if (scvalGetValType(&object) == valSTRUCT) scvalGetAddress(&object, 1);
    Emit(scOp::PUSH, &object, nullptr);
    scvalFreeValue(&object);
    TakeStack(4);
    bytes += 4;
  }
  if (isStructResult) {
    // The hidden result pointer: the temporary the callee builds its result in.
    scValue address = resultObject;
    scvalGetAddress(&address, 1);
    Emit(scOp::PUSH, &address, nullptr);
    scvalFreeValue(&address);
    TakeStack(4);
    bytes += 4;
  }
  if (isScriptCall) {
    SC_CHECK(thisValue, "scvalCallFunction:script");
    if (!thisValue->sym) scFail(kErrorExpression, "Invalid script '%s' access", owner->name ? owner->name : "");
    scValue address = *thisValue;
    scvalGetAddress(&address, 1);
    Emit(scOp::PUSH, &address, nullptr);
    scvalFreeValue(&address);
    TakeStack(4);
    bytes += 4;
  }
  if (bytes > kMaxParameterBlock)
    scFail(kErrorExpression, "Parameters of %lld bytes to function `%s', at most %d",
           static_cast<long long>(bytes), function->name, kMaxParameterBlock);
  if (isScriptCall) {
    EmitOtherInstanceCall(function, bytes, resultType);
  } else if (function->adr.flags & adrIMPORT) {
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
  if (isStructResult) {
    *result = resultObject;
    return;
  }
  PlaceResult(result, resultType, discard);
  result->sym = function;
}
