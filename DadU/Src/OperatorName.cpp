// Names of operator member functions: the keyword `operator` and the operator's
// characters without spaces, as the operator calls look them up.
#include <cstring>
#include <string>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Memory.h"

namespace {

bool IsOneOf(const char* text, const char* const* list) {
  for (; *list; ++list)
    if (std::strcmp(text, *list) == 0) return true;
  return false;
}

[[noreturn]] void InvalidOperator() { scFail(kErrorDeclaration, "invalid operator function"); }

// Reads the next lexeme, which must be `text`.
void Expect(const char* text) {
  sciNext();
  if (!sciIs(text)) InvalidOperator();
}

}  // namespace

// operator-name = one- or two-character operator | "<<=" | ">>=" | "[" "]"
//               | "(" [ "int" | "double" | "char" "*" ] ")"
char* scsReadOperatorName() {
  static const char* const kOperators[] = {
      "!",  "%",  "&",  "*",  "+",  "-",  "/",  "<",  "=",  ">",  "^",  "|",  "~",  "==",
      "<=", ">=", "+=", "-=", "/=", "*=", "%=", "++", "--", "!=", "<<", ">>", "[]", "^=",
      "&=", "|=", "<<=", ">>=", nullptr};
  sciNext();
  std::string name = "operator";
  if (IsOneOf(sciLexeme(), kOperators)) {
    name += sciLexeme();
  } else if (sciIs("(")) {
    sciNext();
    if (sciIs(")")) {
      name += "()";
    } else if (sciIs("int") || sciIs("double")) {
      name += std::string("(") + sciLexeme() + ")";
      Expect(")");
    } else if (sciIs("char")) {
      Expect("*");
      Expect(")");
      name += "(char*)";
    } else {
      InvalidOperator();
    }
  } else if (sciIs("[")) {
    Expect("]");
    name += "[]";
  } else {
    InvalidOperator();
  }
  return scMem_Strdup(name.c_str());
}
