// The groups after `import` and the import table of the image.
//
// An entry is the import name (NUL, padded to 4), a slot that instance creation fills
// with the registered value (a host variable's script address or a function's binding
// number), and the parameter-block size (-1 for a variable). A symbol gets its entry the
// first time code uses it; its address becomes the slot's offset in the table.
#include <cctype>
#include <cstring>
#include <string>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Definition.h"
#include "DadU/Src/Expr.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpu.h"
#include "DadU/Src/Vcpucode.h"

namespace {

// The lexemes of a name group joined up to the ")" that closes it; parentheses inside
// are counted, so "operator=(int)" is one name.
std::string ReadImportName() {
  std::string name;
  int depth = 0;
  for (bool isFirst = true; depth > 0 || !sciIs(")"); isFirst = false) {
    if (!isFirst && (scCurrentLexer->blanks > 0 || scCurrentLexer->lineBreaks > 0))
      scFail(kErrorDeclaration,
             "Import name cannot contain spaces nor new-line characters (possibly thou hast ')' "
             "omited)");
    if (sciIs("(")) ++depth;
    if (sciIs(")")) --depth;
    name += sciLexeme();
    sciNext();
  }
  return name;
}

int ReadDispatcher() {
  const std::string lexeme = sciLexeme();
  const int32_t codeAt = scCode_Pos;
  scValue number{};
  sciReadSubExp(1, &number, 1);
  if (!scvalIsConstantOfKind(&number, valINT) || scCode_Pos != codeAt)
    scFail(kErrorDeclaration, "Constant integer expected instead of %s", sciLexeme());
  const int32_t value = number.adr.val.i;
  if (value < 0 || value >= kDispatcherCount)
    scFail(kErrorDeclaration, "The number %d exceeded the maximum number (%d) of dispatchers", value,
           kDispatcherCount);
  return value;
}

// Whether the table already holds an entry of this name.
bool HasEntry(const std::string& name) {
  const scBuffer& table = scState.imports;
  int32_t at = 0;
  while (at < table.length) {
    const char* entry = reinterpret_cast<const char*>(table.data + at);
    const size_t length = strnlen(entry, static_cast<size_t>(table.length - at));
    if (name == std::string(entry, length)) return true;
    at += scRoundUp4(static_cast<int32_t>(length) + 1) + 8;
  }
  return false;
}

}  // namespace

int scvalReadImport(char** name) {
  *name = nullptr;
  bool hasDispatcher = false;
  int dispatcher = 0;
  sciNext();  // import
  sciNext();
  sciBack();
  while (sciIs("(")) {
    sciNext();
    sciNext();
    if (std::isdigit(static_cast<unsigned char>(sciLexeme()[0]))) {
      if (hasDispatcher) scFail(kErrorDeclaration, "Dispatcher descriptor repeated more than once");
      dispatcher = ReadDispatcher();
      hasDispatcher = true;
    } else {
      if (*name) scFail(kErrorDeclaration, "Function already has an import name '%s'", *name);
      *name = scMem_Strdup(ReadImportName().c_str());
    }
    if (!sciIs(")")) scFail(kErrorDeclaration, "`)' expected instead of `%s'", sciLexeme());
    sciNext();
    sciBack();
  }
  return dispatcher;
}

void scvalAddImport(scSymbolEntry* symbol, scSymbolEntry* structure) {
  if (!(symbol->adr.flags & adrIMPORT) || symbol->adr.address != -1) return;
  std::string name = symbol->import_name ? symbol->import_name : symbol->name;
  if (structure) {
    const scSymbolEntry* typeName = structure;
    while (typeName && !(typeName->adr.flags & adrTYPENAME) &&
           (typeName->type.flags & typTYPE) == typUSERDEFINED)
      typeName = typeName->type.main.symbol;
    if (typeName && typeName->name) name = std::string(typeName->name) + "." + name;
  }
  if (HasEntry(name))
    scFail(kErrorDeclaration, "Duplicate import name '%s' for symbol '%s'", name.c_str(), symbol->name);
  scBuf_AppendString(&scState.imports, name.c_str());
  scBuf_Align4(&scState.imports);
  symbol->adr.address = scState.imports.length;
  scbufAppendWord(&scState.imports, 0);
  scbufAppendWord(&scState.imports, sctypIsFunction(&symbol->type) ? symbol->param_size : -1);
}
