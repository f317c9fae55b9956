// Declarations with what follows their declarators: each declared name is placed (the
// global data, the stack frame or the code), entered in the symbol dictionary, and its
// initialiser, function body or default stack reservation compiled.
//
// Global variables take 4-aligned offsets from data_top (0..3 are never used); locals
// take frame offsets downwards, each rounded to 4 bytes; static locals take data_top
// unrounded and sit at the tail of the dictionary, so they outlive their function's
// scope. Struct objects (constructors) come with the call compiler.
#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Call.h"
#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/Definition.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpu.h"
#include "DadU/Src/Vcpucode.h"

namespace {

constexpr uint32_t kDataFlags = adrCONSTANT | areaDATA;    // 10
constexpr uint32_t kFrameFlags = adrCONSTANT | areaFRAME;  // 11
constexpr uint32_t kCodeFlags = adrCONSTANT | areaCODE;    // 13

void Emit(scOp opcode, scValue* a, scValue* b) { scEmit(static_cast<uint32_t>(opcode), a, b); }

bool IsStatic(const scSymbolEntry* symbol) { return (symbol->type.flags & typSTATIC) != 0; }

void Unlink(scDictionary* dictionary, scSymbolEntry* record) {
  for (scSymbolEntry** link = &dictionary->head; *link; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      return;
    }
  }
}

int32_t GrowData(int32_t offset, int32_t size) {
  const int64_t end = int64_t{offset} + size;
  if (end > kMaxTypeSize)
    scFail(kErrorDeclaration, "Global data of %lld bytes, at most %lld", static_cast<long long>(end),
           static_cast<long long>(kMaxTypeSize));
  return static_cast<int32_t>(end);
}

// Where the variable lives (the table of placements above).
void PlaceVariable(void* inside, scSymbolEntry* symbol) {
  const int32_t size = sctypSizeOf(&symbol->type);
  if (!inside) {
    if (IsStatic(symbol))
      scFail(kErrorDeclaration, "Global symbol `%s' declared as static", symbol->name);
    symbol->adr.address = scRoundUp4(scState.data_top);
    scState.data_top = GrowData(symbol->adr.address, size);
    symbol->adr.flags = kDataFlags;
  } else if (IsStatic(symbol)) {
    symbol->adr.address = scState.data_top;
    scState.data_top = GrowData(scState.data_top, size);
    symbol->adr.flags = kDataFlags;
  } else {
    const int64_t offset = int64_t{scState.frame_offset} - scRoundUp4(size);
    if (offset < -kMaxTypeSize)
      scFail(kErrorDeclaration, "Locals of %lld bytes, at most %lld", static_cast<long long>(-offset),
             static_cast<long long>(kMaxTypeSize));
    scState.frame_offset = static_cast<int32_t>(offset);
    symbol->adr.address = scState.frame_offset;
    symbol->adr.flags = kFrameFlags;
  }
}

// An automatic local without an initialiser: a word starts as 0, anything else keeps
// what the stack held.
void ReserveLocal(const scSymbolEntry* symbol) {
  const int32_t size = sctypSizeOf(&symbol->type);
  if (size == 4) {
    scValue zero;
    scvalMakeInt(&zero, 0);
    Emit(scOp::PUSH, &zero, nullptr);
    return;
  }
  scValue stack;
  scvalMakeRegister(&stack, valINT, R_SP);
  scValue bytes;
  scvalMakeInt(&bytes, scRoundUp4(size));
  Emit(scOp::SUB, &stack, &bytes);
}

// A function declarator: an earlier declaration with the same parameters gives its
// address (the chain of calls made before the body) and is replaced.
int32_t EnterFunction(scSymbolEntry* symbol, bool isFirst) {
  if (!isFirst) scFail(kErrorDeclaration, "Forbidden function declaration");
  int32_t chain = -1;
  if (scSymbolEntry* earlier = scsFindSameFunction(scSymbolDict->head, symbol)) {
    if (earlier->adr.address >= 0) scFail(kErrorDeclaration, "Symbol `%s' already defined", symbol->name);
    chain = earlier->adr.address;
    Unlink(scSymbolDict, earlier);
    scdicFreeSymbol(earlier);
  }
  scdicPushSymbol(scSymbolDict, symbol);
  symbol->adr.address = chain;
  symbol->adr.flags = kCodeFlags;
  return chain;
}

// The member function that `S::f` or `S.f` defines: the member's own record is used
// from here on.
scSymbolEntry* MemberFunction(scSymbolEntry* structure, scSymbolEntry* symbol) {
  if (symbol->owner == structure) return symbol;  // defined in the struct's body
  scSymbolEntry* member = scsFindSameFunction(structure->type.main.symbol, symbol);
  if (!member)
    scFail(kErrorDeclaration, "Function %s is not a member of %s", symbol->name,
           structure->name ? structure->name : "");
  if (member->adr.flags & adrIMPORT)
    scFail(kErrorDeclaration, "What? You want to define function `%s'? It's already imported!", member->name);
  if (member->adr.address >= 0) scFail(kErrorDeclaration, "Symbol `%s' already defined", member->name);
  return member;
}

// A struct object after its declarator: the constructor that takes the arguments in
// parentheses, or the one without arguments when there is one. A static local's
// default construction runs once, in the initialisation code.
void Construct(void* inside, scSymbolEntry* symbol) {
  scSymbolEntry* const structure = sctypGetStruct(&symbol->type);
  SC_CHECK(structure, "sciReadDefinition:_this");
  scValue object{};
  scvalFromSymbol(&object, symbol);
  if (sciIs("(")) {
    scActuals actuals = scvalReadParameters();
    sciNext();
    scSymbolEntry* constructor = scsFindFunction(structure->name, structure->type.main.symbol, nullptr,
                                                 actuals, "Constructor `%s' couldn't be found.%s");
    if (!constructor) scFail(kErrorExpression, "Unable to find suitable constructor for initialization");
    scValue result{};
    scvalCallFunction(constructor, &result, structure, &object, actuals, 1);
    return;
  }
  if (!sciIs(";") && !sciIs(",")) scFail(kErrorParse, "Parse error at %s", sciLexeme());
  scActuals none;
  scSymbolEntry* constructor = scsFindFunction(structure->name, structure->type.main.symbol, nullptr, none, nullptr);
  if (!constructor) return;
  const bool isOnce = inside && IsStatic(symbol);
  scValue jump{};
  const int32_t jumpAt = isOnce ? sciEmitJump(uint32_t(scOp::JMP), &jump) : -1;
  if (isOnce) sciInitChain(1);
  scValue result{};
  scvalCallFunction(constructor, &result, structure, &object, none, 1);
  if (!isOnce) return;
  sciInitChain(0);
  scvcpuAlign();
  sciPatchJump(jumpAt, uint32_t(scOp::JMP), &jump, scCode_Pos);
}

}  // namespace

scTypeDesc sciResultType(const scTypeDesc* function) {
  scTypeDesc result = *function;
  if (!sctypIsFunction(function)) return result;
  const char* close = std::strchr(function->params, ')');
  SC_CHECK(close, "sciResultType:close");
  result.params = close[1] ? scMem_Strdup(close + 1) : nullptr;
  return result;
}

std::vector<scFormal> sciFormals(const scTypeDesc* function) {
  std::vector<scFormal> formals;
  if (!sctypIsFunction(function)) return formals;
  const char* at = function->params + 1;
  if (*at == ')') return formals;
  for (;;) {
    scFormal formal{nullptr, nullptr};
    if (std::strncmp(at, "...", 3) == 0) {
      at += 3;
    } else {
      formal.symbol = static_cast<scSymbolEntry*>(scdicReadHexAddress(&at));
      if (*at == '=') {
        ++at;
        formal.defaultValue = static_cast<scValue*>(scdicReadHexAddress(&at));
      }
    }
    formals.push_back(formal);
    if (*at == ',') {
      ++at;
      continue;
    }
    if (*at != ')') scFail(kErrorInternal, "Internal compiler error(1)");
    return formals;
  }
}

std::vector<scSymbolEntry*> sciParameters(const scTypeDesc* function) {
  std::vector<scSymbolEntry*> parameters;
  for (const scFormal& formal : sciFormals(function)) parameters.push_back(formal.symbol);
  return parameters;
}

void sciReadDefinition(void* inside, scSymbolEntry* symbol, scSymbolEntry* structure) {
  const scTypeDesc base = symbol->type;
  for (bool isFirst = true;; isFirst = false) {
    if (!isFirst) symbol = scsReadDeclaratorOfType(&base);
    if (!symbol->name) {
      // struct S { ... }; declares the struct alone.
      if (!isFirst || !sciIsStructDeclaration(symbol))
        scFail(kErrorDeclaration, "Declaration of anonymous variable");
      sciNext();
      if (sciIs(";") || sciIs("}")) return;
      scFail(kErrorParse, "Parse error at %s", sciLexeme());
    }
    if (std::strchr(symbol->name, '.')) getStructMemberFromName(symbol->name, &structure);
    const bool isFunction = sctypIsFunction(&symbol->type);
    int32_t chain = -1;
    if (isFunction && structure) {
      if (!isFirst) scFail(kErrorDeclaration, "Forbidden function declaration");
      symbol = MemberFunction(structure, symbol);
      chain = symbol->adr.address;
    } else if (isFunction) {
      chain = EnterFunction(symbol, isFirst);
    } else {
      PlaceVariable(inside, symbol);
      if (IsStatic(symbol) && inside)
        scdicAppendSymbol(scSymbolDict, symbol);
      else
        scdicPushSymbol(scSymbolDict, symbol);
    }
    const bool isLocal = inside && !isFunction && !IsStatic(symbol);
    if (isLocal) {
      // Every local counts towards the stack, initialised or not.
      const int64_t wanted = int64_t{4} * sctypSizeOf(&symbol->type);
      if (wanted > scState.stack_size) scState.stack_size = static_cast<int32_t>(wanted);
    }

    sciNext();
    if (sciIs("=")) {
      sciReadInitialization(isLocal ? 1 : 0, symbol);
    } else if (sciIs("{")) {
      sciReadFunctionBody(inside, symbol, chain, structure);
    } else if (!isFunction) {
      if (sctypIsReference(&symbol->type)) scFail(kErrorDeclaration, "reference without initializer");
      const int kind = sctypGetValType(&symbol->type);
      if (isLocal) ReserveLocal(symbol);
      if (kind == valSTRUCT) {
        Construct(inside, symbol);
      } else if (!sciIs(";") && !sciIs(",")) {
        scFail(kErrorParse, "Parse error at %s", sciLexeme());
      }
    }
    if (isLocal) {
      // Temporaries of this declarator below the local go back before the next one.
      std::memset(scvalRegisters, 0, sizeof scvalRegisters);
      sciReleaseTemporaries(symbol->adr.address);
    }
    if (sciIs(";") || sciIs("}")) return;
    if (!sciIs(",")) scFail(kErrorParse, "Parse error at %s", sciLexeme());
  }
}
