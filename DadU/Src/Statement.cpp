// Statements. Until the statement compiler is in, a text may hold no statement at all:
// a declaration is refused as one that cannot be compiled yet, and anything else is the
// parse error a top-level expression gets.
#include <string>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/FrontEnd.h"

void sciReadStatement(void*) {
  sciNext();
  const std::string first = sciLexeme();
  sciBack();
  if (!sciIsPunctuation(static_cast<unsigned char>(first[0]))) {
    if (const scSymbolEntry* symbol = scsReadDeclaration())
      scFail(kErrorDeclaration, "Declaration of `%s' cannot be compiled yet",
             symbol->name ? symbol->name : "");
  }
  scFail(kErrorParse, "Parse error at %s", first.c_str());
}
