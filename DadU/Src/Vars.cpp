// Value records: registers, addresses, references and constants.
//
// A register value of an 8-byte kind owns a pair: its register and the next. Floats
// live in registers as doubles; the loads here turn a float in memory into a pair.
#include "DadU/Src/Vars.h"

#include <cstring>
#include <string>

#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vcpu.h"

// Tracks where each operand of an expression lives and emits the instructions that move it. A
// record is filled from a symbol, a constant or a register; references and arrays are then turned
// into addresses, and scvalPutToRegister loads the result. Registers are claimed in scvalRegisters
// and stay taken until scvalFreeValue or a reset of the table, so a forgotten release uses up the
// pool. Instructions go out at the moment of the call, so the order of calls is the order of the
// generated code.
scValue* scvalRegisters[kRegisterCount];
scBuffer scConstArea;

namespace {

uint32_t Area(const scValue* value) { return value->adr.flags & adrAREA; }

// The value kind doubles as the index of a predefined type, so only kinds that have a row in
// scBaseTypes may be passed.
scTypeDesc BaseType(int kind) {
  scTypeDesc type{};
  type.flags = typPREDEFINED;
  type.main.index = kind;
  return type;
}

void Emit(scOp opcode, scValue* a, scValue* b) { scEmit(static_cast<uint32_t>(opcode), a, b); }

// The base register of a memory area, or -1 for an area reached through a register.
int BaseRegister(uint32_t area) {
  switch (area) {
    case areaCONST:
      return R_CONST;
    case areaDATA:
      return R_DATA;
    case areaFRAME:
      return R_FRAME;
    case areaCODE:
      return R_CODE;
    default:
      return -1;
  }
}

// The value becomes the offset of its object (or the register that holds its address)
// and, with a base register, base + offset in a register of its own.
void FormAddress(scValue* value, int base) {
  // Trace for an immediate offset of 12 in the frame: the record becomes the constant 12, a MOV
  // puts it in a fresh register, and an ADD of R_FRAME makes it the address.
  value->adr.val.i = value->adr.address;
  value->adr.val.words[1] = 0;
  value->adr.flags &= ~adrAREA;
  // An object reached through a register needs no code: with the area bits gone, the record
  // denotes that register, which already holds the address.
  if (base < 0) return;
  scvalPutToRegister(value, 1);
  scValue baseValue = scvalIntRegister(base);
  Emit(scOp::ADD, value, &baseValue);
}

// The word a location holds, read as a plain int (a reference's or import slot's
// address, whatever the type it leads to).
scValue AsWord(const scValue* value) {
  scValue word = *value;
  word.type = BaseType(valINT);
  return word;
}

// Claims a register only when it is free, so an existing owner is never replaced.
void Own(int reg, scValue* owner) {
  if (reg >= 0 && reg < kRegisterCount && !scvalRegisters[reg]) scvalRegisters[reg] = owner;
}

}  // namespace

int scvalAllocRegister(scValue* owner) {
  for (int reg = kFirstFreeRegister; reg <= kLastFreeRegister; ++reg) {
    if (!scvalRegisters[reg]) {
      scvalRegisters[reg] = owner;
      return reg;
    }
  }
  scFail(kErrorInternal, "Compiler error : expression too complex (register overuse)!");
}

int scvalAllocRegisterPair(scValue* owner) {
  // Stops one short of the last register so that reg + 1 is still one that may be handed out. A
  // pair may start at an odd number.
  for (int reg = kFirstFreeRegister; reg < kLastFreeRegister; ++reg) {
    if (!scvalRegisters[reg] && !scvalRegisters[reg + 1]) {
      scvalRegisters[reg] = owner;
      scvalRegisters[reg + 1] = owner;
      return reg;
    }
  }
  scFail(kErrorInternal, "Compiler error : expression too complex (register overuse)!");
}

void scvalFreeValue(scValue* value) {
  SC_CHECK(value, "scvalFreeValue:val");
  // Constants and objects at a fixed base hold no register, so there is nothing to give back.
  if (!(value->adr.flags & adrREGISTER)) return;
  const int reg = value->adr.address;
  if (reg < 0 || reg >= kRegisterCount) return;
  // The slot is cleared whoever is entered as its owner, so a copy of the record can release the
  // register just as well as the original.
  scvalRegisters[reg] = nullptr;
  // Only a value held in the pair owns the second register; an 8-byte object reached
  // through a register (area 4) holds one register, and freeing the next one as well
  // handed a live register of another value out again.
  if (Area(value) == areaNONE && reg + 1 < kRegisterCount && scvalSizeOf(value) == 8)
    scvalRegisters[reg + 1] = nullptr;
}

void scvalPutToRegister(scValue* value, int release) {
  const uint32_t flags = value->adr.flags;
  // scvalGetAddress clears adrADDRESS and then comes back here for the plain offset, so this
  // branch is entered once per value.
  if (flags & adrADDRESS) {
    scvalGetAddress(value, 3);
    return;
  }
  if (Area(value) == areaNONE) {
    if (flags & adrREGISTER) {
      const int reg = value->adr.address;
      // Below R_CODE the value is usable where it is and only needs its register marked as taken.
      // From R_CODE up it is copied, so that later instructions writing to the value leave the
      // machine's register alone.
      if (reg < R_CODE) {
        Own(reg, value);
        if (scvalSizeOf(value) == 8) Own(reg + 1, value);
        return;
      }
      scValue target = scvalIntRegister(scvalAllocRegister(value));
      Emit(scOp::MOV, &target, value);
      scvalMakeRegister(value, valINT, target.adr.address);
      return;
    }
    if (!(flags & adrIMMEDIATE)) return;
    const int kind = scvalGetValType(value);
    scValue target;
    if (kind == valDOUBLE)
      scvalMakeRegister(&target, valDOUBLE, scvalAllocRegisterPair(value));
    else
      scvalMakeRegister(&target, kind == valFIXED ? valFIXED : valINT, scvalAllocRegister(value));
    Emit(scOp::MOV, &target, value);
    // Only the location is taken over; the value keeps its own type, so a constant pointer remains
    // a pointer after the load.
    value->adr = target.adr;
    return;
  }
  // The import slot holds the address of the object. After this MOV the value is still in memory,
  // now reached through the new register; the object itself has not been loaded.
  if (flags & adrIMPORT) {
    scValue target = scvalIntRegister(scvalAllocRegister(value));
    scValue slot = AsWord(value);
    Emit(scOp::MOV, &target, &slot);
    value->adr.address = target.adr.address;
    value->adr.flags = adrREGISTER | areaREGISTER;
    value->adr.val.words[0] = value->adr.val.words[1] = 0;
    return;
  }
  const int kind = scvalGetValType(value);
  scValue loaded = *value;
  loaded.adr.flags = adrREGISTER;
  loaded.adr.val.words[0] = loaded.adr.val.words[1] = 0;
  scOp load = scOp::MOV;
  switch (kind) {
    case valINT:
    case valCHAR:
    case valFIXED:
    case valSHORT:
    case valPOINTER:
      loaded.adr.address = scvalAllocRegister(value);
      break;
    // Changes the type as well as the location: a 4-byte float comes back as an 8-byte double in a
    // pair, and later size checks depend on that.
    case valFLOAT:
      loaded.adr.address = scvalAllocRegisterPair(value);
      loaded.type = BaseType(valDOUBLE);
      load = scOp::FDBL;
      break;
    case valDOUBLE:
      loaded.adr.address = scvalAllocRegisterPair(value);
      break;
    default:
      scFailInternal("scvalPutToRegister:kind", __FILE__, __LINE__);
  }
  Emit(load, &loaded, value);
  // The old register is released after the new one was allocated and the load emitted, so the load
  // never has its address register handed to it as target. With release 0 the address register
  // stays claimed for further use by the caller.
  if (release) scvalFreeValue(value);
  *value = loaded;
}

void scvalGetAddress(scValue* value, int situation) {
  SC_CHECK(situation != 3 || (value->adr.flags & adrADDRESS),
           "scvalGetAddress:situ!=3||(val->adr.flags&adrADDRESS)");
  // A value in a register or a plain constant has no address; the situation only selects the
  // message.
  if (Area(value) == areaNONE) {
    static const char* const messages[] = {"Not a lvalue to unary &", "this is invalid(?)",
                                           "Invalid reference initializer",
                                           "Invalid ADDRESS value"};
    scFail(kErrorExpression, "%s", messages[situation & 3]);
  }
  const int base = BaseRegister(Area(value));
  if (situation == 3) {
    // The type already describes an address here, so only the flag goes. It must be cleared before
    // FormAddress, whose load would otherwise return to this function and fail for want of an
    // area.
    value->adr.flags &= ~adrADDRESS;
  } else {
    const char* params = value->type.params ? value->type.params : "";
    // The star is added before the address is formed, so the offset is loaded as a 4-byte pointer.
    // With the type of a double object the load would take a register pair.
    std::string pointer = std::string("*") + params;
    value->type.params = scMem_Strdup(pointer.c_str());
  }
  FormAddress(value, base);
}

void ArrayToPointer(scValue* value) {
  if (scvalGetValType(value) != valPOINTER || !value->sym) return;
  scTypeDesc unfolded = value->type;
  sctypUnfold(&unfolded);
  // A real pointer already holds an address as its value; only types such as arrays, which are
  // their storage, need one formed.
  if (unfolded.params && unfolded.params[0] == '*') return;
  FormAddress(value, BaseRegister(Area(value)));
  // The element type is given up here: the result is the bare address as an int.
  value->type = BaseType(valINT);
  SC_CHECK(scvalSizeOf(value) == 4, "ArrayToPointer:scvalSizeOf(val)==4");
}

void scvalDereference(scValue* value) {
  // sctypIsReference answers for a function's result, so functions are ruled out first; their own
  // location holds no reference to follow.
  if (sctypIsFunction(&value->type) || !sctypIsReference(&value->type)) return;
  scValue target = scvalIntRegister(scvalAllocRegister(value));
  scValue word = AsWord(value);
  Emit(scOp::MOV, &target, &word);
  scValue old = *value;
  scvalFreeValue(&old);
  value->adr.address = target.adr.address;
  value->adr.flags = adrREGISTER | areaREGISTER;
  value->adr.val.words[0] = value->adr.val.words[1] = 0;
  // Dropping the "&" makes the type match the new location, which is the object in memory behind
  // the register. Loading it is a separate step.
  scvalGoDeeper(&value->type);
}

int scvalGetValType(scValue* value) {
  if (!value) return valINT;
  sctypUnfold(&value->type);
  return sctypGetValType(&value->type);
}

int32_t scvalSizeOf(const scValue* value) { return sctypSizeOf(&value->type); }

int scvalIsValType(scValue* value, int kind) { return scvalGetValType(value) == kind; }

// The address of a string literal also carries adrIMMEDIATE, but its area is areaCONST, so it does
// not count as a constant.
int scvalIsImmediate(const scValue* value) {
  return (value->adr.flags & adrIMMEDIATE) && Area(value) == areaNONE;
}

int scvalIsImmediateOf(scValue* value, int kind) {
  return scvalIsImmediate(value) && scvalGetValType(value) == kind;
}

double scvalImmidiateValue(scValue* value) {
  switch (scvalGetValType(value)) {
    case valINT:
    case valCHAR:
    case valSHORT:
      return value->adr.val.i;
    // Fixed numbers keep 16 fraction bits: a stored 98304 is 98304 / 65536 = 1.5.
    case valFIXED:
      return value->adr.val.i / 65536.0;
    case valFLOAT:
      return value->adr.val.f;
    case valDOUBLE:
      return value->adr.val.d;
  }
  scFailInternal("scvalImmidiateValue:kind", __FILE__, __LINE__);
}

// Nothing is scaled here, so for valFIXED the number is the stored integer already, 98304 for 1.5.
// Integer kinds drop the fraction.
void scvalMakeImmediate(scValue* value, int kind, double number) {
  std::memset(value, 0, sizeof *value);
  value->adr.address = -1;
  value->adr.flags = adrIMMEDIATE;
  if (kind == valDOUBLE)
    value->adr.val.d = number;
  else if (kind == valFLOAT)
    value->adr.val.f = static_cast<float>(number);
  else
    value->adr.val.i = static_cast<int32_t>(number);
  value->type = BaseType(kind);
}

void scvalMakeInt(scValue* value, int32_t number) {
  scvalMakeImmediate(value, valINT, 0);
  value->adr.val.i = number;
}

scValue* scvalMakeIntConstant(scValue* value, int32_t number) {
  if (!value) value = static_cast<scValue*>(scMem_Alloc(sizeof(scValue)));
  scvalMakeInt(value, number);
  return value;
}

// Describes a register without claiming it; the entry in scvalRegisters comes from the allocators
// or from scvalPutToRegister.
void scvalMakeRegister(scValue* value, int kind, int reg) {
  std::memset(value, 0, sizeof *value);
  value->adr.address = reg;
  value->adr.flags = adrREGISTER;
  value->type = BaseType(kind);
}

// The record is a copy that may be changed freely, but its declarator string is still the symbol's
// and must not be edited in place. Setting sym matters to ArrayToPointer, which skips values
// without one.
void scvalFromSymbol(scValue* value, scSymbolEntry* symbol) {
  value->adr = symbol->adr;
  value->type = symbol->type;
  value->sym = symbol;
}

namespace {

// The offset of a stored string equal to text, or -1. A stored string begins at the
// start of the area and after every run of NUL bytes.
int32_t FindConstant(const char* text) {
  const int32_t length = scConstArea.length;
  const auto textBytes = static_cast<int32_t>(std::strlen(text)) + 1;
  if (length == 0 || length < textBytes) return -1;
  const char* data = reinterpret_cast<const char*>(scConstArea.data);
  // Empty text needs only a NUL byte, so the first one found will do: an area holding "ab" and its
  // NUL has length 3 and gives offset 2.
  if (textBytes == 1) return static_cast<int32_t>(strnlen(data, static_cast<size_t>(length) - 1));
  // The comparison includes the NUL, so "ab" does not match the start of "abc". With "ab" and "cd"
  // stored, a search for "cd" fails at 0, skips to the NUL at 2 and matches at 3.
  for (int32_t at = 0; at + textBytes <= length;) {
    if (std::memcmp(data + at, text, static_cast<size_t>(textBytes)) == 0) return at;
    while (at < length && data[at] != 0) ++at;
    while (at < length && data[at] == 0) ++at;
  }
  return -1;
}

}  // namespace

void scvalStringConstant(scValue* value, char* text) {
  int32_t offset = FindConstant(text);
  if (offset < 0) {
    offset = scConstArea.length;
    scBuf_AppendString(&scConstArea, text);
  }
  // The text is released only after the search and the append have read it; the caller must not
  // use it afterwards.
  scMem_Free(text);
  scvalMakeInt(value, offset);
  value->adr.address = offset;
  // The flags make the record stand for an address: loading an offset of 3 emits a MOV of 3 and an
  // ADD of R_CONST. They are set after scvalMakeInt, which clears the whole record.
  value->adr.flags = adrADDRESS | adrIMMEDIATE | areaCONST;
  value->type = BaseType(valCHAR);
  value->type.flags |= typCONST;
  value->type.params = scMem_Strdup("*");
}

void scvalCheckConst(const scValue* value) {
  if (value->type.flags & typCONST) scFail(kErrorExpression, "const value cannot change");
}
