// Initialisers of variable definitions.
//
// Globals and static locals get their start values from the data-init table of the
// image: a literal entry with the variable's bytes, followed by relocation and copy
// entries for values known only when an instance is made (a string's address, another
// global, a host variable). Automatic locals are made by code: a scalar is pushed, an
// array is copied from a start image in the constant area, after which code stores the
// elements that are not constants.
//
// Every element and member is written at its ordinary place (element i at i times the
// element size, padding zero), whatever nests inside it: the bytes are collected at
// offsets counted from the variable's start.
#include <cstdlib>
#include <cstring>
#include <string>

#include "DadU/Src/Call.h"
#include "DadU/Src/Compiler.h"
#include "DadU/Src/Definition.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/Expr.h"
#include "DadU/Src/ExprLocal.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpu.h"
#include "DadU/Src/Vcpucode.h"

namespace {

// Kinds of data-init entries after the offset word: a positive count is a literal.
constexpr int32_t kEntryConstPointer = -2;
constexpr int32_t kEntryGlobalCopy = -3;
constexpr int32_t kEntryEngineCopy = -4;

void Emit(scOp opcode, scValue* a, scValue* b) { scEmit(static_cast<uint32_t>(opcode), a, b); }

void AppendWord(std::string* out, int32_t word) { out->append(reinterpret_cast<const char*>(&word), 4); }

struct InitReader {
  int local;               // an automatic local: bytes are its start image
  scSymbolEntry* symbol;   // the variable
  std::string bytes;       // the variable's bytes, from its start
  std::string entries;     // relocation and copy entries of a global
};

bool IsString(const char* lexeme) { return lexeme[0] == '"'; }

// The text of a string literal without its quotes (escapes already turned into characters).
std::string StringText() {
  const std::string lexeme = sciLexeme();
  return lexeme.size() >= 2 ? lexeme.substr(1, lexeme.size() - 2) : std::string();
}

void PadTo(InitReader* reader, int64_t offset) {
  if (int64_t(reader->bytes.size()) < offset)
    reader->bytes.append(static_cast<size_t>(offset - int64_t(reader->bytes.size())), '\0');
}

bool IsPlainChar(const scTypeDesc& type) {
  return sctypGetValType(&type) == valCHAR && !(type.params && type.params[0]);
}

// The value in the kind of the target (int, char and short as int).
void ConvertTo(scValue* value, const scTypeDesc& target) {
  switch (sctypGetValType(&target)) {
    case valINT:
    case valCHAR:
    case valSHORT:
    case valLONG:
      scvalConvToInt(value);
      return;
    case valFIXED:
      scvalConvToFixed(value);
      return;
    case valFLOAT:
      scvalConvToFloat(value);
      return;
    case valDOUBLE:
      scvalConvToDouble(value);
      return;
    case valPOINTER:
      ArrayToPointer(value);
      if (scvalGetValType(value) != valPOINTER) scFail(kErrorDeclaration, "Illegal initializer");
      return;
    default:
      scFail(kErrorDeclaration, "Initializing `%s' of this type cannot be compiled yet", "");
  }
}

void WriteConstant(InitReader* reader, const scValue& value, int32_t size) {
  if (sctypGetValType(&value.type) == valDOUBLE)
    reader->bytes.append(reinterpret_cast<const char*>(&value.adr.val.d), 8);
  else
    reader->bytes.append(reinterpret_cast<const char*>(&value.adr.val.i), size > 4 ? 4 : size);
}

// A scalar at offset of a global, a static local or an element of an automatic local.
void ReadScalar(InitReader* reader, const scTypeDesc& type, int32_t offset) {
  const int32_t size = sctypSizeOf(&type);
  const int32_t codeAt = scCode_Pos;
  scValue value{};
  sciReadSubExp(1, &value, 1);
  ConvertTo(&value, type);
  PadTo(reader, offset);
  if (scvalIsConstant(&value)) {
    WriteConstant(reader, value, size);
    return;
  }
  const int32_t destination = reader->symbol->adr.address + offset;
  if (reader->local) {
    // The element is stored by code that runs after the start image is copied.
    sciUseOperand(&value);
    scValue slot{};
    slot.adr.flags = adrCONSTANT | areaFRAME;
    slot.adr.address = destination;
    slot.type = type;
    Emit(scOp::MOV, &slot, &value);
    scvalFreeValue(&value);
    // Struct temporaries of this element go back before the next one, as a
    // statement's do: a brace list inside a loop must not drift the stack.
    sciReleaseTemporaries(reader->symbol->adr.address);
    reader->bytes.append(static_cast<size_t>(size), '\0');
    return;
  }
  const scSymbolEntry* source = value.sym;
  const bool isHostVariable = source && (source->adr.flags & adrIMPORT) &&
                              !sctypIsFunction(&source->type) && source->adr.address >= 0;
  const uint32_t area = value.adr.flags & adrAREA;
  if (isHostVariable && !(value.adr.flags & adrADDRESS)) {
    // Only the load of the slot was emitted: the copy happens at instance creation.
    scCode_Pos = scCode.length = codeAt;
    AppendWord(&reader->entries, destination);
    AppendWord(&reader->entries, kEntryEngineCopy);
    AppendWord(&reader->entries, source->adr.address);
    AppendWord(&reader->entries, size);
  } else if (scCode_Pos != codeAt) {
    scFail(kErrorDeclaration, "Illegal initializer");
  } else if ((value.adr.flags & adrADDRESS) && area == areaCONST) {
    AppendWord(&reader->entries, destination);
    AppendWord(&reader->entries, kEntryConstPointer);
    AppendWord(&reader->entries, value.adr.address);
  } else if (area == areaDATA && !(value.adr.flags & (adrREGISTER | adrADDRESS))) {
    AppendWord(&reader->entries, destination);
    AppendWord(&reader->entries, kEntryGlobalCopy);
    AppendWord(&reader->entries, value.adr.address);
    AppendWord(&reader->entries, size);
  } else {
    scFail(kErrorDeclaration, "Illegal initializer");
  }
  reader->bytes.append(static_cast<size_t>(size), '\0');
}

void ReadDirect(InitReader* reader, scTypeDesc type, int32_t offset, bool isNested);

// What may start the initialiser of a scalar (unfolded type): no braces for a pointer,
// a string only for a char pointer; struct objects come with the call compiler.
void CheckScalarStart(const scTypeDesc& type, const scSymbolEntry* symbol) {
  const int kind = sctypGetValType(&type);
  if (kind == valSTRUCT || kind == valSCRIPT)
    scFail(kErrorDeclaration, "Initializing the struct `%s' cannot be compiled yet", symbol->name);
  if (!type.params || type.params[0] != '*') return;
  if (sciIs("{")) scFail(kErrorDeclaration, "Don't use {} in initialization of pointer.");
  scTypeDesc pointee = type;
  scvalGoDeeper(&pointee);
  if (IsString(sciLexeme()) && !IsPlainChar(pointee))
    scFail(kErrorDeclaration, "Illegal array initialization with string");
}

// array = string | "{" initializer ( "," initializer )* ","? "}"
void ReadArray(InitReader* reader, const scTypeDesc& type, int32_t offset, bool isNested) {
  const int32_t count = static_cast<int32_t>(std::strtol(type.params + 1, nullptr, 10));
  scTypeDesc element = type;
  scvalGoDeeper(&element);
  const int32_t elementSize = sctypSizeOf(&element);
  const int64_t end = int64_t{offset} + int64_t{count} * elementSize;
  if (IsString(sciLexeme())) {
    if (!IsPlainChar(element)) scFail(kErrorDeclaration, "Illegal array initialization with string");
    const std::string text = StringText();
    if (int64_t(text.size()) + 1 > int64_t{count})
      scFail(kErrorDeclaration, "String too long to initialize `%s'", reader->symbol->name);
    PadTo(reader, offset);
    reader->bytes.append(text.c_str(), text.size() + 1);
    // A whole automatic array receives only the string's bytes.
    if (isNested || !reader->local) PadTo(reader, end);
    sciNext();
    return;
  }
  if (!sciIs("{")) scFail(kErrorParse, "Parse error at %s", sciLexeme());
  for (int32_t index = 0; index < count; ++index) {
    sciNext();
    ReadDirect(reader, element, static_cast<int32_t>(offset + int64_t{index} * elementSize), true);
    if (index + 1 < count && !sciIs(",")) scFail(kErrorParse, "Parse error at %s", sciLexeme());
  }
  if (count == 0) sciNext();
  else if (sciIs(",")) sciNext();
  if (!sciIs("}")) scFail(kErrorParse, "Parse error at %s", sciLexeme());
  PadTo(reader, end);
  sciNext();
}

// struct-list = "{" initializer ( "," initializer )* ","? "}": the data members in
// declaration order, each at its own offset; padding and the rest stay zero.
void ReadStructList(InitReader* reader, const scTypeDesc& type, int32_t offset) {
  scSymbolEntry* const structure = sctypGetStruct(&type);
  SC_CHECK(structure, "sciReadInitialization:struct");
  bool isFirst = true;
  sciNext();
  for (scSymbolEntry* member = structure->type.main.symbol; member; member = member->next) {
    if (sctypIsFunction(&member->type) || (member->adr.flags & adrTYPE)) continue;
    if (sciIs("}")) break;
    if (!isFirst) {
      if (!sciIs(",")) scFail(kErrorDeclaration, "`,' expected instead of `%s'", sciLexeme());
      sciNext();
      if (sciIs("}")) break;
    }
    isFirst = false;
    ReadDirect(reader, member->type, offset + member->adr.address, true);
  }
  if (sciIs(",")) sciNext();
  if (!sciIs("}")) scFail(kErrorDeclaration, "`}' expected instead of `%s'", sciLexeme());
  PadTo(reader, int64_t{offset} + sctypSizeOf(&type));
  sciNext();
}

// One initialiser of type at offset; the current lexeme is its first, and the one after
// it on return.
void ReadDirect(InitReader* reader, scTypeDesc type, int32_t offset, bool isNested) {
  scTypeDesc named = type;  // a struct is found through its name
  sctypUnfold(&type);
  const char* params = type.params ? type.params : "";
  if (params[0] == '[') {
    ReadArray(reader, type, offset, isNested);
    return;
  }
  if (sctypGetValType(&type) == valSTRUCT && sciIs("{")) {
    ReadStructList(reader, named, offset);
    return;
  }
  CheckScalarStart(type, reader->symbol);
  ReadScalar(reader, type, offset);
}

scValue IntRegister(int reg) {
  scValue value;
  scvalMakeRegister(&value, valINT, reg);
  return value;
}

void MoveInt(int reg, int32_t number) {
  scValue target = IntRegister(reg);
  scValue source;
  scvalMakeInt(&source, number);
  Emit(scOp::MOV, &target, &source);
}

// MOV reg, number: emitted with a stand-in number, written over once the number is
// known. The encoding keeps its length, as an immediate is always a whole word.
struct PendingMove {
  int32_t at;
  int32_t end;
  int reg;
};

PendingMove EmitPendingMove(int reg) {
  scvcpuAlign();
  PendingMove move{scCode_Pos, 0, reg};
  MoveInt(reg, 0);
  move.end = scCode_Pos;
  return move;
}

void CompleteMove(const PendingMove& move, int32_t number) {
  const int32_t end = scCode_Pos;
  scCode_Pos = move.at;
  MoveInt(move.reg, number);
  const int32_t patchedEnd = scCode_Pos;
  scCode_Pos = scCode.length = end;
  SC_CHECK(patchedEnd == move.end, "sciReadInitialization:patch");
}

// An automatic array: its start image goes to the constant area and is copied into the
// frame; code made for elements that are not constants runs after the copy. The copy
// is emitted first, with the image's length and place written in once the elements are
// read: element code stays where it was compiled, so the call sites it chains to later
// definitions keep their positions, and it is compiled with the local's stack already
// taken (its temporaries go below it).
void InitializeLocalArray(scSymbolEntry* symbol) {
  const PendingMove length = EmitPendingMove(R_COPYLEN);
  const int32_t size = sctypSizeOf(&symbol->type);
  scValue stack = IntRegister(R_SP);
  scValue bytes;
  scvalMakeInt(&bytes, scRoundUp4(size));
  Emit(scOp::SUB, &stack, &bytes);
  const int sourceRegister = scvalAllocRegister(nullptr);
  scValue source = IntRegister(sourceRegister);
  const PendingMove place = EmitPendingMove(sourceRegister);
  scValue constants = IntRegister(R_CONST);
  Emit(scOp::ADD, &source, &constants);
  source.adr.flags = adrREGISTER | areaREGISTER;
  scValue target{};
  scvalFromSymbol(&target, symbol);
  Emit(scOp::COPY, &target, &source);
  scvalFreeValue(&source);
  scvcpuAlign();

  scState.frame_offset = symbol->adr.address;
  InitReader reader{1, symbol, {}, {}};
  ReadDirect(&reader, symbol->type, 0, false);
  scvcpuAlign();
  if (int64_t(reader.bytes.size()) > size) scFailInternal("sciReadInitialization:size", __FILE__, __LINE__);
  const int32_t imageOffset = scConstArea.length;
  scBuf_Append(&scConstArea, static_cast<int32_t>(reader.bytes.size()), reader.bytes.data());
  CompleteMove(length, static_cast<int32_t>(reader.bytes.size()));
  CompleteMove(place, imageOffset);
}

// Once the initialiser is read the local takes the stack top. Temporaries the
// initialiser made lie where the local was to be: the local goes below them, and a
// record of their size in the scope keeps their stack until the scope gives it back.
void PlaceBelowTemporaries(scSymbolEntry* symbol, int32_t stackTop) {
  if (scState.frame_offset < stackTop) {
    auto* cover = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
    cover->name = scMem_Strdup("%temporaries");
    cover->adr.address = scState.frame_offset;
    cover->adr.flags = adrCONSTANT | areaFRAME;
    cover->type.main.index = valCHAR;
    cover->type.params = scMem_Strdup(("[" + std::to_string(stackTop - scState.frame_offset) + "]").c_str());
    scdicPushSymbol(scSymbolDict, cover);
  }
  symbol->adr.address = scState.frame_offset - scRoundUp4(sctypSizeOf(&symbol->type));
}

// An automatic scalar is made by pushing its value.
void InitializeLocalScalar(scSymbolEntry* symbol, int32_t stackTop) {
  scTypeDesc type = symbol->type;
  sctypUnfold(&type);
  CheckScalarStart(type, symbol);
  scValue value{};
  sciReadSubExp(1, &value, 1);
  ConvertTo(&value, type);
  sciUseOperand(&value);
  PlaceBelowTemporaries(symbol, stackTop);
  Emit(scOp::PUSH, &value, nullptr);
  scvalFreeValue(&value);
}

// The struct variable built from the value: by the constructor that takes it (its copy
// constructor or a class conversion), else copied byte for byte from a struct of its
// type.
void BuildStruct(scSymbolEntry* symbol, scValue* value) {
  scSymbolEntry* const structure = sctypGetStruct(&symbol->type);
  SC_CHECK(structure, "sciReadInitialization:struct");
  scValue object{};
  scvalFromSymbol(&object, symbol);
  if (scSymbolEntry* constructor = scsFindConverter(structure, *value)) {
    scActuals one{*value};
    scValue ignored{};
    scvalCallFunction(constructor, &ignored, structure, &object, one, 1);
    return;
  }
  if (scvalGetValType(value) != valSTRUCT || !sctypSameType(&symbol->type, &value->type))
    scFail(kErrorDeclaration, "invalid initializer for `%s'", symbol->name);
  sciCopyStructTo(&object, value, sctypSizeOf(&symbol->type));
}

// An automatic struct from a value: its stack is reserved below the value's
// temporaries, then it is built.
void InitializeLocalStruct(scSymbolEntry* symbol, int32_t stackTop) {
  scValue value{};
  sciReadSubExp(1, &value, 1);
  PlaceBelowTemporaries(symbol, stackTop);
  scValue stack = scvalIntRegister(R_SP);
  scValue bytes;
  scvalMakeInt(&bytes, scRoundUp4(sctypSizeOf(&symbol->type)));
  Emit(scOp::SUB, &stack, &bytes);
  scState.frame_offset = symbol->adr.address;
  BuildStruct(symbol, &value);
}

// A global or static struct from a value: code of the initialisation run (a static
// local's is moved there, so the function steps over it).
void InitializeStaticStruct(scSymbolEntry* symbol) {
  const bool isInFunction = scState.current_function != nullptr;
  scValue jump{};
  const int32_t jumpAt = isInFunction ? sciEmitJump(uint32_t(scOp::JMP), &jump) : -1;
  if (isInFunction) sciInitChain(1);
  scValue value{};
  sciReadSubExp(1, &value, 1);
  BuildStruct(symbol, &value);
  if (!isInFunction) return;
  sciInitChain(0);
  scvcpuAlign();
  sciPatchJump(jumpAt, uint32_t(scOp::JMP), &jump, scCode_Pos);
}

void InitializeReference(int local, scSymbolEntry* symbol) {
  if (!local) scFail(kErrorDeclaration, "invalid initialization of reference `%s'", symbol->name);
  scTypeDesc target = symbol->type;
  scvalGoDeeper(&target);
  scValue value{};
  sciReadSubExp(1, &value, 1);
  if (scvalGetValType(&value) != sctypGetValType(&target))
    scFail(kErrorDeclaration, "types do not match for initialization of reference `%s'", symbol->name);
  scvalGetAddress(&value, 2);
  PlaceBelowTemporaries(symbol, symbol->adr.address + 4);
  Emit(scOp::PUSH, &value, nullptr);
  scvalFreeValue(&value);
}

}  // namespace

void sciReadInitialization(int local, scSymbolEntry* symbol) {
  if (sctypIsFunction(&symbol->type))
    scFail(kErrorDeclaration, "Declaring function `%s' with `='", symbol->name);
  sciNext();
  std::memset(scvalRegisters, 0, sizeof scvalRegisters);
  if (sctypIsReference(&symbol->type)) {
    const int32_t placed = symbol->adr.address;
    if (local) scState.frame_offset = placed + 4;
    InitializeReference(local, symbol);
    if (local) scState.frame_offset = symbol->adr.address;
    return;
  }
  if (local) {
    // The initialiser is read with the frame offset at the real stack top, so the
    // temporaries it makes are placed where the machine puts them.
    const int32_t stackTop = symbol->adr.address + scRoundUp4(sctypSizeOf(&symbol->type));
    scState.frame_offset = stackTop;
    scTypeDesc type = symbol->type;
    sctypUnfold(&type);
    const bool isStruct = sctypGetValType(&type) == valSTRUCT;
    if ((type.params && type.params[0] == '[') || (isStruct && sciIs("{"))) {
      InitializeLocalArray(symbol);
    } else if (isStruct) {
      InitializeLocalStruct(symbol, stackTop);
    } else {
      InitializeLocalScalar(symbol, stackTop);
    }
    scState.frame_offset = symbol->adr.address;
    return;
  }
  scTypeDesc unfolded = symbol->type;
  sctypUnfold(&unfolded);
  if (sctypGetValType(&unfolded) == valSTRUCT && !(unfolded.params && unfolded.params[0]) && !sciIs("{")) {
    InitializeStaticStruct(symbol);
    return;
  }
  InitReader reader{0, symbol, {}, {}};
  ReadDirect(&reader, symbol->type, 0, true);
  const int32_t size = sctypSizeOf(&symbol->type);
  if (int64_t(reader.bytes.size()) != size) scFailInternal("sciReadInitialization:bytes", __FILE__, __LINE__);
  if (size == 0) return;  // a literal of 0 bytes would end the table
  scbufAppendWord(&scState.initTable, symbol->adr.address);
  scbufAppendWord(&scState.initTable, size);
  scBuf_Append(&scState.initTable, size, reader.bytes.data());
  scBuf_Append(&scState.initTable, static_cast<int32_t>(reader.entries.size()), reader.entries.data());
}
