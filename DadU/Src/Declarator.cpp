// Declarators and parameter lists: the syntax around a declared name, turned into the
// declarator string of Symbols.h (read outermost first: int *a[3] is "[3]*", int
// (*fp)(int) is "*(list)").
//
// Texts grow as needed; a parameter list names its parameter records and default
// value records by their full host address in lower-case hex.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/Expr.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Memory.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpucode.h"

namespace {

// These lexemes belong to whatever encloses the declarator, so scsReadDeclarator steps back over
// the one it meets and leaves it for its caller.
bool EndsDeclarator() {
  return sciIs(",") || sciIs(";") || sciIs("{") || sciIs(")") || sciIs("=");
}

// The text holds only the address and owns nothing, so a record named this way has to stay
// allocated as long as the declarator string is in use.
std::string HexAddress(const void* record) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIxPTR, reinterpret_cast<uintptr_t>(record));
  return text;
}

[[noreturn]] void ParseErrorAt(const char* what) { scFail(kErrorParse, "Parse error at %s", what); }

// array-sizes = ( "[" constant-int-expression "]" )+, the first "[" current
std::string ReadArraySizes() {
  // Sizes are collected left to right and handed back as one piece: for a[2][3] the caller puts
  // "[2][3]" in front of its text, where inserting each size separately would reverse the
  // dimensions.
  std::string sizes;
  while (sciIs("[")) {
    sizes += '[';
    sciNext();
    if (sciIs("]")) scFail(kErrorParse, "[] is illegal in DadU. Sorry :-(");
    // An unchanged code position after the expression shows that it was folded completely and left
    // no instruction behind.
    const int32_t codeAt = scCode_Pos;
    scValue size{};
    sciReadSubExp(1, &size, 1);
    // A negative size used to pass here and read as a size of 0 digits later on.
    if (!scvalIsConstantOfKind(&size, valINT) || scCode_Pos != codeAt || size.adr.val.i < 0)
      scFail(kErrorDeclaration, "Constant integer array size expected");
    if (!sciIs("]")) scFail(kErrorDeclaration, "`]' expected instead of `%s'", sciLexeme());
    sizes += std::to_string(size.adr.val.i) + "]";
    sciNext();
  }
  // The loop has read one lexeme past the last "]"; stepping back lets the caller's next sciNext
  // deliver it again.
  sciBack();
  return sizes;
}

// A variable of struct type has the same value kind as the struct itself; only adrTYPE tells the
// type's own entry apart.
bool NamesStructType(const scSymbolEntry* symbol) {
  const int kind = sctypGetValType(&symbol->type);
  return (kind == valSTRUCT || kind == valSCRIPT) && (symbol->adr.flags & adrTYPE);
}

// A member name after "." or "::": "~" and a name, `operator` and its operator, or a name.
std::string ReadMemberName() {
  sciNext();
  if (sciIs("~")) {
    sciNext();
    if (!sclexIsIdentifier(sciLexeme())) ParseErrorAt(sciLexeme());
    return std::string("~") + sciLexeme();
  }
  if (sciIs("operator")) return scsReadOperatorName();
  if (!sclexIsIdentifier(sciLexeme())) ParseErrorAt(sciLexeme());
  return sciLexeme();
}

// qualified-name = name ( ("." | "::") member-name )+, the first "." current: the name
// becomes "Struct.member" (also for "::"), walking into nested structs.
void ReadQualifiedName(std::string* name) {
  scSymbolEntry* structure = scdicFind(scTypeDict->head, name->c_str());
  if (!structure) scFail(kErrorDeclaration, "Structure `%s' does not exist", name->c_str());
  if (!NamesStructType(structure)) scFail(kErrorDeclaration, "`%s' is not a structure", name->c_str());
  while (sciIs(".") || sciIs("::")) {
    // The previous member was no struct type, so nothing can be looked up inside it and a further
    // "." or "::" is an error.
    if (!structure) ParseErrorAt(sciLexeme());
    scSymbolEntry* members = structure->type.main.symbol;
    if (!members) scFail(kErrorDeclaration, "Structure `%s' was not fully specified", name->c_str());
    const std::string member = ReadMemberName();
    scSymbolEntry* found = scdicFind(members, member.c_str());
    if (!found)
      scFail(kErrorDeclaration, "`%s' is not a member of %s", member.c_str(),
             structure->name ? structure->name : "");
    *name += "." + member;
    const uint32_t kind = found->type.flags & typTYPE;
    // Only a nested struct type can be walked into. Any other member may still end the name, since
    // null matters only if another separator follows.
    structure = (kind == typSTRUCT || kind == typSCRIPT) && (found->adr.flags & adrTYPE) ? found
                                                                                          : nullptr;
    sciNext();
  }
  sciBack();
}

// References only at the outermost place or as a function's result.
void CheckReferences(const std::string& text) {
  // "&(list)", from int (&f)(int), is refused here. In the loop below, "(list)&" from int &f(int)
  // passes because the "&" follows ")", while "[3]&" from int &a[3] and "*&" from int &*p fail.
  if (!text.empty() && text[0] == '&' && text.find('(') != std::string::npos)
    scFail(kErrorDeclaration, "invalid reference");
  for (size_t at = 1; at < text.size(); ++at)
    if (text[at] == '&' && text[at - 1] != ')') scFail(kErrorDeclaration, "invalid reference");
}

// Parenthesised declarators and parameter lists nest the reader; a text of thousands of
// "(" would run the host's stack out long before any sensible declaration does.
constexpr int kMaxDeclaratorDepth = 256;

}  // namespace

// Null means that no type was found at the current lexeme, which scsReadParameters uses to tell a
// parameter list from something else in parentheses.
scSymbolEntry* scsReadDeclaration() {
  scSymbolEntry* symbol = scsGetTypeDeli();
  if (!symbol) return nullptr;
  symbol->type.params = scsReadDeclarator(&symbol->name);
  return symbol;
}

scSymbolEntry* scsReadDeclaratorOfType(const scTypeDesc* type) {
  auto* symbol = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
  // A negative address marks a function as not yet defined; sciCheckDefined reports those that
  // still have it at the end, imports excepted.
  symbol->adr.address = -1;
  symbol->type = *type;
  symbol->type.params = scsReadDeclarator(&symbol->name);
  return symbol;
}

// declarator = ( "*" | "&" )* ( name | "(" declarator ")" ) ( array-sizes | parameters )?
char* scsReadDeclarator(char** name) {
  // Nested parentheses recurse here directly and parameter lists by way of scsReadDeclaration, so
  // this one guard bounds both.
  const scNestingGuard<struct DeclaratorTag> guard(kMaxDeclaratorDepth, kErrorParse,
                                                   "Declarator nested deeper than %d levels");
  std::string text;
  std::string inner;
  bool hasInner = false;
  std::string readName;
  bool hasName = false;
  for (bool done = false; !done;) {
    sciNext();
    if (EndsDeclarator()) {
      sciBack();
      done = true;
    } else if (sciIs("*") || sciIs("&")) {
      // Each part goes in front of those already read, which puts the outermost first: int *a[3]
      // gives "*", then "[3]*".
      text.insert(0, sciLexeme());
    } else if (sciIs("[")) {
      text.insert(0, ReadArraySizes());
    } else if (sciIs("(")) {
      // Before a name, "(" opens a nested declarator; after one, it opens a parameter list. The
      // name may come from the nested declarator, as in (*fp)(int).
      if (!hasName) {
        if (hasInner) ParseErrorAt("`('");
        char* innerText = scsReadDeclarator(name);
        if (*name) {
          readName = *name;
          hasName = true;
        }
        inner = innerText ? innerText : "";
        scMem_Free(innerText);
        hasInner = true;
        sciNext();
        if (!sciIs(")")) ParseErrorAt("`)'");
      } else {
        // A null list means the parentheses hold no declarations. The "(" is then left to be read
        // again by the caller, and the declarator ends without a parameter part.
        if (char* list = scsReadParameters()) {
          sciBack();
          text.insert(0, list);
          scMem_Free(list);
        }
        done = true;
      }
    } else if (sciIs(".") || sciIs("::")) {
      if (!hasName) ParseErrorAt(sciLexeme());
      ReadQualifiedName(&readName);
    } else {
      if (sciIsPunctuation(static_cast<unsigned char>(sciLexeme()[0])) || hasName)
        ParseErrorAt(sciLexeme());
      if (sciIs("operator")) {
        char* operatorName = scsReadOperatorName();
        readName = operatorName;
        scMem_Free(operatorName);
      } else {
        readName = sciLexeme();
      }
      hasName = true;
    }
  }
  // The nested declarator binds closer to the name than what follows its ")", so it goes in front
  // last: for int (*fp)(int), "*" is put before "(list)".
  text.insert(0, inner);
  // A nested call may already have stored the name, and a qualified name may have extended it
  // since; the old block is freed before the final spelling replaces it. *name must therefore come
  // in null or as an scMem block.
  if (hasName) {
    scMem_Free(*name);
    *name = scMem_Strdup(readName.c_str());
  }
  if (text.empty()) return nullptr;
  CheckReferences(text);
  return scMem_Strdup(text.c_str());
}

// parameters = "(" ( parameter ( "," parameter )* ( "," "..." )? | "..." )? ")"
// parameter  = declaration ( "=" expression )?
char* scsReadParameters() {
  // The position is saved from before the "(", so that restoring it and reading once makes "("
  // current again.
  sciBack();
  scLexPos start;
  sclexSavePos(scCurrentLexer, &start);
  sciNext();
  // For (int a, int b = 2, ...) the text becomes "(A,B=D,...)", with A and B the hex addresses of
  // the parameter records and D that of the default value.
  std::string text = "(";
  std::vector<const scSymbolEntry*> parameters;
  bool sawEllipsis = false;
  for (;;) {
    sciNext();
    if (sciIs(")")) {
      text += ")";
      sciNext();
      return scMem_Strdup(text.c_str());
    }
    if (sawEllipsis) ParseErrorAt(sciLexeme());
    sciBack();
    if (sciIs("...")) {
      sciNext();
      text += "...";
      sawEllipsis = true;
      sciNext();
    } else {
      scLexPos before;
      sclexSavePos(scCurrentLexer, &before);
      scSymbolEntry* parameter = scsReadDeclaration();
      if (!parameter) {
        // Only the first entry may turn out to be no declaration, and the whole list is then given
        // back unread. After one parameter has been accepted, the same case is an error.
        if (parameters.empty()) {
          sclexRestorePos(&start);
          sciNext();
          sciBack();
          return nullptr;
        }
        // Going back and reading once more makes the message name the lexeme where the declaration
        // should have begun.
        sclexRestorePos(&before);
        sciNext();
        scFail(kErrorDeclaration, "Parameter declaration expected at %s", sciLexeme());
      }
      // Unnamed parameters are never compared. The message counts from 1, so a third parameter
      // repeating the first reports 1 and 3.
      for (size_t earlier = 0; parameter->name && earlier < parameters.size(); ++earlier) {
        const char* earlierName = parameters[earlier]->name;
        if (earlierName && std::strcmp(earlierName, parameter->name) == 0)
          scFail(kErrorDeclaration, "Parameters %d and %d has the same name '%s'",
                 static_cast<int>(earlier + 1), static_cast<int>(parameters.size() + 1),
                 parameter->name);
      }
      parameters.push_back(parameter);
      text += HexAddress(parameter);
      sciNext();
      if (sciIs("=")) {
        // Allocated rather than local, because the list text keeps its address after this function
        // returns.
        auto* defaultValue = static_cast<scValue*>(scMem_Alloc(sizeof(scValue)));
        const int32_t codeAt = scCode_Pos;
        sciNext();
        sciReadSubExp(1, defaultValue, 1);
        if (scCode_Pos != codeAt) scFail(kErrorDeclaration, "Invalid default initializer");
        text += "=" + HexAddress(defaultValue);
      }
    }
    if (sciIs(",")) {
      text += ",";
    } else if (sciIs(")")) {
      // Stepping back leaves the closing to the top of the loop, which reads the ")" again and
      // also handles an empty list.
      sciBack();
    } else {
      ParseErrorAt(sciLexeme());
    }
  }
}
