// Function bodies, the places of parameters in the frame, and the end of scopes.
//
// Frame of a script function, from the frame pointer: locals below 0, the caller's
// frame at 0, the return address at 4, then the hidden result pointer of a struct
// result, `this` of a member function and the parameters in order, each at least 4
// bytes. A body is preceded by a close of the initialisation chain and followed by a
// resume, so top-level code between bodies stays one run.
#include <cstring>
#include <string>

#include "DadU/Src/Call.h"
#include "DadU/Src/Compiler.h"
#include "DadU/Src/Definition.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpucode.h"

namespace {

constexpr uint32_t kFrameFlags = adrCONSTANT | areaFRAME;

void EmitPlain(scOp opcode) { scEmit(static_cast<uint32_t>(opcode), nullptr, nullptr); }

bool IsStatic(const scSymbolEntry* symbol) { return (symbol->type.flags & typSTATIC) != 0; }

// CALLs emitted before the body store the previous link of the chain as their operand;
// each is rewritten to call the body.
void PatchEarlierCalls(int32_t chain, int32_t bodyStart) {
  while (chain != -1) {
    const int32_t at = -chain;
    SC_CHECK(at >= 0 && at + 8 <= scCode.length, "sciReadFunctionBody:chain");
    int32_t next;
    std::memcpy(&next, scCode.data + at + 4, 4);
    scValue target;
    scvalMakeInt(&target, bodyStart);
    sciEmitAt(at, static_cast<uint32_t>(scOp::CALL), &target, nullptr);
    chain = next;
  }
}

// Static locals keep their data under a name no later lookup can find.
void HideStatics(scSymbolEntry* from, const char* functionName) {
  for (scSymbolEntry* symbol = from; symbol; symbol = symbol->next) {
    if (!IsStatic(symbol) || !symbol->name || symbol->name[0] == '%') continue;
    const std::string hidden = std::string("%STATIC:") + functionName + "-" + symbol->name;
    scMem_Free(symbol->name);
    symbol->name = scMem_Strdup(hidden.c_str());
  }
}

}  // namespace

void sciPlaceParameters(scSymbolEntry* function, scSymbolEntry* structure, int enter) {
  function->param_size = 0;
  int32_t next = 8;
  const scTypeDesc result = sciResultType(&function->type);
  if (!sctypIsReference(&result) && sctypGetValType(&result) == valSTRUCT) {
    if (!scThisSymbol.data) {
      scThisSymbol.adr.address = 12;
      scThisSymbol.adr.flags = kFrameFlags;
    }
    next += 4;
  }
  if (structure) {
    function->param_size += 4;
    if (enter) {
      scThisSymbol.adr.address = next;
      scThisSymbol.adr.flags = kFrameFlags;
      scThisSymbol.type.main.symbol = structure;
      scThisSymbol.data = structure;
      scdicPushSymbol(scSymbolDict, &scThisSymbol);
    }
    next += 4;
  }
  int number = 0;
  for (scSymbolEntry* parameter : sciParameters(&function->type)) {
    ++number;
    if (!parameter) continue;
    const int32_t size = scRoundUp4(sctypSizeOf(&parameter->type) < 4 ? 4 : sctypSizeOf(&parameter->type));
    if (int64_t{next} + size > kMaxTypeSize)
      scFail(kErrorDeclaration, "Parameters of `%s' take more than %lld bytes", function->name,
             static_cast<long long>(kMaxTypeSize));
    function->param_size += size;
    parameter->adr.address = next;
    parameter->adr.flags = kFrameFlags;
    next += size;
    if (!enter) continue;
    if (!parameter->name)
      scFail(kErrorExpression, "Parameter %d to function '%s' is anonymous", number, function->name);
    scdicPushSymbol(scSymbolDict, parameter);
  }
}

void sciReadFunctionBody(void* inside, scSymbolEntry* function, int32_t chain,
                         scSymbolEntry* structure) {
  if (!sctypIsFunction(&function->type))
    scFail(kErrorDeclaration, "Invalid variable `%s' initialization!", function->name);
  if (inside) scFail(kErrorDeclaration, "Function '%s'in function definition", function->name);
  sciInitChain(0);
  scvcpuAlign();
  const int32_t bodyStart = scCode_Pos;
  PatchEarlierCalls(chain, bodyStart);

  function->adr.address = bodyStart;
  function->param_size = 0;
  scState.function_mark = scSymbolDict->head;
  const int32_t outerFrameOffset = scState.frame_offset;  // of the initialisation code
  scState.frame_offset = 0;
  EmitPlain(scOp::ENTER);
  sciPlaceParameters(function, structure, 1);
  scSymbolEntry* const afterParameters = scSymbolDict->head;
  scState.current_function = function;

  sciReadBlock(function);

  scThisSymbol.type.main.symbol = nullptr;
  scThisSymbol.data = nullptr;
  for (scSymbolEntry* symbol = scSymbolDict->head; symbol && symbol != scState.function_mark;
       symbol = symbol->next) {
    if (IsStatic(symbol)) {
      scState.function_mark = symbol;
      break;
    }
    scsymCountAndDestruct(symbol);
  }
  HideStatics(scState.function_mark, function->name);
  scState.current_function = nullptr;
  EmitPlain(scOp::LEAVE);
  EmitPlain(scOp::RET);
  scState.frame_offset = outerFrameOffset;  // LEAVE gave the function's stack back
  sciInitChain(1);

  // Locals are freed; `this` and the parameters belong to the function's declarator.
  scdicPopTo(scSymbolDict, afterParameters, scdicFreeSymbol);
  scSymbolDict->head = scState.function_mark;
}

void scsymCountAndDestruct(scSymbolEntry* symbol) {
  const int64_t size = scRoundUp4(sctypSizeOf(&symbol->type));
  scState.scope_size = static_cast<int32_t>(scState.scope_size + size);
  if (scSymbolEntry* destructor = sciDestructorOf(symbol)) {
    scValue object{};
    scvalFromSymbol(&object, symbol);
    scActuals none;
    scValue result{};
    scvalCallFunction(destructor, &result, sctypGetStruct(&symbol->type), &object, none, 1);
  }
}

scSymbolEntry* sciDestructorOf(const scSymbolEntry* symbol) {
  // Only objects: a function returning a struct, an import or a prototype has none.
  const uint32_t area = symbol->adr.flags & adrAREA;
  if (area != areaDATA && area != areaFRAME) return nullptr;
  if (symbol->adr.flags & (adrIMPORT | adrTYPE)) return nullptr;
  if (sctypIsFunction(&symbol->type) || sctypIsReference(&symbol->type)) return nullptr;
  if (sctypGetValType(&symbol->type) != valSTRUCT) return nullptr;
  scSymbolEntry* const structure = sctypGetStruct(&symbol->type);
  SC_CHECK(structure && structure->name, "scsymCountAndDestruct:_this");
  const std::string name = std::string("~") + structure->name;
  if (!scdicFind(structure->type.main.symbol, name.c_str())) return nullptr;
  scActuals none;
  scSymbolEntry* destructor = scsFindFunction(name.c_str(), structure->type.main.symbol, nullptr, none, nullptr);
  SC_CHECK(destructor, "scsymCountAndDestruct:fsym");
  return destructor;
}
