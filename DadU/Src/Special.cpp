// The statements the statement compiler reads itself: import (a host function or
// variable bound by name when an instance is made), export (a name the host may look
// up), typedef, secured (task switches held off), fork and __vcpu (raw code bytes).
#include <cstring>
#include <string>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/Definition.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/Expr.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpucode.h"

namespace {

constexpr uint32_t kImportFlags = adrIMPORT | areaREGISTER;  // 0x24
constexpr size_t kMaxExportName = 1023;

void Emit(scOp opcode, scValue* a, scValue* b) { scEmit(static_cast<uint32_t>(opcode), a, b); }

[[noreturn]] void ParseErrorAt(const char* lexeme) { scFail(kErrorParse, "Parse error at %s", lexeme); }

// An import of a function takes the place of its prototype.
void ReplacePrototype(scSymbolEntry* import) {
  scSymbolEntry* earlier = scdicFind(scSymbolDict->head, import->name);
  if (!earlier) return;
  if (earlier->adr.flags & adrIMPORT)
    scFail(kErrorParse, "Function `%s' previously declared as imported", import->name);
  if (earlier->adr.address != -1) scFail(kErrorParse, "Symbol `%s' already defined", import->name);
  scdicRemoveSymbol(scSymbolDict, import->name);
  scdicFreeSymbol(earlier);
}

std::string ReadExportPart() {
  sciNext();
  if (!sclexIsIdentifier(sciLexeme()))
    scFail(kErrorDeclaration, "Invalid identifier `%s' in declaration", sciLexeme());
  return sciLexeme();
}

}  // namespace

// import = "import" ( "(" ( number | name ) ")" )* declaration ";"
void sciReadImport(void* inside) {
  if (inside) sciNext();  // the error names the line of `import'
  if (inside) scFail(kErrorDeclaration, "Illegal import declaration inside a function");
  char* hostName = nullptr;
  const int dispatcher = scvalReadImport(&hostName);
  scLexPos start;
  sclexSavePos(scCurrentLexer, &start);
  scSymbolEntry* symbol = scsReadDeclaration();
  if (!symbol) {
    sclexRestorePos(&start);
    sciNext();
    scFail(kErrorDeclaration, "Invalid import declaration at `%s'", sciLexeme());
  }
  symbol->import_name = hostName;
  sciNext();
  if (!sciIs(";")) {
    sciBack();
    scFail(kErrorDeclaration, "`;' expected after import declaration");
  }
  symbol->adr.flags = kImportFlags;
  symbol->adr.val.i = dispatcher;
  symbol->param_size = 0;
  if (!symbol->name) scFail(kErrorDeclaration, "Declaration of anonymous variable");
  if (!sclexIsIdentifier(symbol->name))
    scFail(kErrorDeclaration, "Invalid identifier `%s' in declaration", symbol->name);
  if (sctypIsFunction(&symbol->type)) {
    sciPlaceParameters(symbol, nullptr, 0);
    ReplacePrototype(symbol);
  }
  symbol->adr.address = -1;
  scdicPushSymbol(scSymbolDict, symbol);
}

// export = "export" name ( ( "." | "::" ) name )* ";"
void sciReadExport() {
  sciNext();  // export
  std::string name = ReadExportPart();
  sciNext();
  while (sciIs(".") || sciIs("::")) {
    name += ".";
    name += ReadExportPart();
    sciNext();
  }
  if (name.size() > kMaxExportName)
    scFail(kErrorDeclaration, "Export name longer than %d characters", static_cast<int>(kMaxExportName));
  if (!scdicFind(scState.export_list->head, name.c_str()))
    scdicAddSymbol(scState.export_list, name.c_str(), 0, 0, nullptr);
  if (!sciIs(";")) ParseErrorAt(sciLexeme());
}

// typedef = "typedef" declaration ";"
void sciReadTypedef() {
  sciNext();  // typedef
  sciNext();
  sciBack();
  scSymbolEntry* symbol = scsReadDeclaration();
  if (!symbol) scFail(kErrorDeclaration, "not a type in type definition");
  // typedef struct S { ... }; names nothing: S itself is known from its declaration.
  if (!symbol->name && sciIsStructDeclaration(symbol)) {
    sciNext();
    if (!sciIs(";")) ParseErrorAt(sciLexeme());
    return;
  }
  if (!symbol->name) scFail(kErrorDeclaration, "type name not specified in type definition");
  if (!sclexIsIdentifier(symbol->name))
    scFail(kErrorDeclaration, "invalid identifier `%s' in declaration", symbol->name);
  if (scdicFind(scTypeDict->head, symbol->name))
    scFail(kErrorDeclaration, "duplicate definition `%s'", symbol->name);
  scdicPushSymbol(scTypeDict, symbol);
  sciNext();
  if (!sciIs(";")) ParseErrorAt(sciLexeme());
}

// secured = "secured" statement: CLI, the statement, STI.
void sciReadSecured(void* inside) {
  Emit(scOp::CLI, nullptr, nullptr);
  sciNext();  // secured
  sciNext();
  sciBack();
  sciReadStatement(inside);
  sciNext();
  sciBack();
  Emit(scOp::STI, nullptr, nullptr);
}

// fork = "fork" ( "(" variable ")" )? statement
// Compiled as FORK v, L; the statement; FORK -1, -1; L: the copy runs the statement and
// ends, the instance itself goes on at L.
void sciReadFork(void* inside) {
  sciNext();  // fork
  sciNext();
  scValue variable{};
  if (sciIs("(")) {
    sciReadTopExpression(&variable, 1);
    if ((variable.adr.flags & adrAREA) == areaNONE)
      scFail(kErrorExpression, "Invalid lvalue in assignment");
    if (scvalGetValType(&variable) != valINT) scFail(kErrorExpression, "int variable required in fork");
    if (!sciIs(")")) ParseErrorAt(sciLexeme());
    sciNext();
  } else {
    scvalMakeRegister(&variable, valINT, 0);
  }
  scvcpuAlign();
  const int32_t forkAt = scCode_Pos;
  scValue target;
  scvalMakeInt(&target, 0);
  scValue forkVariable = variable;
  Emit(scOp::FORK, &forkVariable, &target);
  sciBack();
  sciReadStatement(inside);
  sciNext();
  sciBack();
  scValue end;
  scvalMakeInt(&end, -1);
  scValue endTarget;
  scvalMakeInt(&endTarget, -1);
  Emit(scOp::FORK, &end, &endTarget);
  scvcpuAlign();
  scvalMakeInt(&target, scCode_Pos);
  forkVariable = variable;
  sciEmitAt(forkAt, static_cast<uint32_t>(scOp::FORK), &forkVariable, &target);
}

// vcpu = "__vcpu" "(" constant ( "," constant )* ")" ";"
// The bytes go in unaligned where the code stands; NOPs align the code afterwards.
void sciReadVcpu() {
  sciNext();  // __vcpu
  sciNext();
  if (!sciIs("(")) ParseErrorAt(sciLexeme());
  scCode.length = scCode_Pos;
  do {
    sciNext();
    std::memset(scvalRegisters, 0, sizeof scvalRegisters);
    scValue value{};
    const int32_t before = scCode_Pos;
    sciReadSubExp(1, &value, 1);
    if (!scvalIsConstantOfKind(&value, valINT) || scCode_Pos != before)
      scFail(kErrorParse, "__vcpu requires constants as parameters");
    const uint8_t byte = static_cast<uint8_t>(value.adr.val.i);
    scBuf_Append(&scCode, 1, &byte);
    scCode_Pos = scCode.length;
    if (!sciIs(",") && !sciIs(")")) ParseErrorAt(sciLexeme());
  } while (sciIs(","));
  sciNext();
  if (!sciIs(";")) ParseErrorAt(sciLexeme());
  scvcpuAlign();
}
