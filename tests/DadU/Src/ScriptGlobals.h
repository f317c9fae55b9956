// Test support: global variables declared without the statement compiler. Declarations
// are read with the real declaration reader and placed one after another in the data
// area, as the declaration compiler will place them; functions are taken as host
// functions, which are never defined in the text. Used by the expression tests and the
// expression fuzz target.
#pragma once

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Types.h"

namespace scriptglobals {

inline void Place(scSymbolEntry* symbol) {
  if (sctypIsFunction(&symbol->type)) {
    symbol->adr.flags = adrIMPORT;
    scdicPushSymbol(scSymbolDict, symbol);
    return;
  }
  scState.data_top = scRoundUp4(scState.data_top);
  symbol->adr.address = scState.data_top;
  symbol->adr.flags = areaDATA | adrCONSTANT;
  const int64_t end = int64_t{scState.data_top} + sctypSizeOf(&symbol->type);
  if (end > kMaxTypeSize) scFail(kErrorDeclaration, "test: globals too large");
  scState.data_top = static_cast<int32_t>(end);
  scdicPushSymbol(scSymbolDict, symbol);
}

// Reads one declaration list ("int a, *b[2];") when one starts at the lexer; false with
// the lexer where it was when none does.
inline bool ReadDeclaration() {
  scLexPos start;
  sclexSavePos(scCurrentLexer, &start);
  scSymbolEntry* symbol = scsReadDeclaration();
  if (!symbol) {
    sclexRestorePos(&start);
    return false;
  }
  Place(symbol);
  const scTypeDesc base = symbol->type;
  for (sciNext(); sciIs(","); sciNext()) Place(scsReadDeclaratorOfType(&base));
  if (!sciIs(";")) scFail(kErrorParse, "test: `;' expected after a declaration");
  return true;
}

}  // namespace scriptglobals
