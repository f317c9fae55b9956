// Type queries over the declarator strings of Symbols.h.
//
// A declarator string is read from the left, outermost first; the queries walk it with a
// pointer and fall through to the base (kind and main) when it is used up. Parameter
// lists hold no parentheses of their own (their items are hex addresses), so skipping
// one is a search for the next ")".
#include "DadU/Src/Types.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Lexer.h"
#include "DadU/Src/Memory.h"

// Answers what kind of value a type yields, how many bytes it takes, how it aligns and how it
// reads as text, and screens names against the reserved words. When the base is a named type, the
// walks re-enter the public query, so the declarator of the named type counts too and each
// re-entry adds a level to the shared depth guard. Struct layout joins the queries: the size of a
// struct asks for the alignment and size of its members, and alignment looks through arrays to
// their element. Value kinds index the base-type table directly, so the order of its rows must
// follow the kinds.
const scBaseType scBaseTypes[] = {
    {"int", 4, 4, "int"},
    {"long", 8, 0, "union or enum"},
    {"char", 1, 0, "char"},
    {"fixed", 4, 0, "fixed"},
    {"float", 4, 4, "float"},
    {"double", 8, 4, "double"},
    {"short", 2, 2, "short"},
    {"register", 4, 0, "union or enum"},
    {"void", 0, 0, "void"},
    {nullptr, 0, 0, nullptr},
};

const char* const scKeywords[] = {
    "if",     "else",    "for",     "while",     "switch",   "case",     "return",
    "do",     "typedef", "struct",  "union",     "enum",     "register", "const",
    "sizeof", "break",   "default", "unsigned",  "signed",   "static",   "this",
    "class",  "public",  "private", "protected", "operator", "new",      "delete",
    "import", "export",  "secured", "inherit",   "__vcpu",   "typeof",   "script",
};
// Other units see the array without its length and have only kKeywordCount to bound a loop, so the
// two must change together.
static_assert(sizeof scKeywords / sizeof scKeywords[0] == kKeywordCount);

scDictionary* scTypeDict;
scDictionary* scSymbolDict;

namespace {
char thisName[] = "this";
char thisDeclarator[] = "*";
}  // namespace

// The base symbol starts out null. Size and kind stop at the "*" and answer without it, but
// rendering the type goes on to the base and fails its check until main is set.
scSymbolEntry scThisSymbol = {
    {-1, 0, {0}}, thisName, nullptr, 0, {typUSERDEFINED, thisDeclarator, {0}},
    nullptr,      nullptr,  nullptr,
};

namespace {

// Named types and nested structs are followed by recursion; a struct that holds itself
// (struct S { S s; }) would recurse without end.
constexpr int kMaxTypeDepth = 256;

// One level of the type walks below.
class DepthGuard : public scNestingGuard<struct TypeWalkTag> {
 public:
  // Queries call one another, so one step of a type may use more than one level: the alignment
  // query holds a guard while it asks for the value kind, which takes a second.
  DepthGuard()
      : scNestingGuard(kMaxTypeDepth, kErrorDeclaration,
                       "Type nested deeper than %d levels (does it contain itself?)") {}
};

// A null params means the same as an empty declarator; mapping it to "" lets the walks read the
// first character without a test.
const char* Params(const scTypeDesc* type) { return type->params ? type->params : ""; }

uint32_t Kind(const scTypeDesc* type) { return type->flags & typTYPE; }

// Past the ")" of the parameter list that starts at `at`.
const char* SkipParamList(const char* at) {
  const char* close = std::strchr(at, ')');
  SC_CHECK(close, "SkipParamList:close");
  return close + 1;
}

// Past the "]" of the bracket that starts at `at`.
const char* SkipBracket(const char* at) {
  const char* close = std::strchr(at, ']');
  SC_CHECK(close, "SkipBracket:close");
  return close + 1;
}

// For a predefined type the index is the value kind itself. A named type is asked through
// sctypGetValType, so a typedef of "*" over int gives valPOINTER and not valINT.
int BaseKind(const scTypeDesc* type) {
  switch (Kind(type)) {
    case typPREDEFINED:
      SC_CHECK(type->main.index >= 0 && type->main.index < kBaseTypeCount, "sctypGetValType:main");
      return static_cast<int>(type->main.index);
    case typUSERDEFINED:
      SC_CHECK(type->main.symbol, "sctypGetValType:main");
      return sctypGetValType(&type->main.symbol->type);
    case typSTRUCT:
      return valSTRUCT;
    case typSCRIPT:
      return valSCRIPT;
  }
  scFailInternal("sctypGetValType:kind", __FILE__, __LINE__);
}

// References and parameter lists are looked through: "&" over int gives valINT, and a function
// gives the kind of its result, so "(...)*" gives valPOINTER. Callers that must tell these apart
// ask sctypIsReference or sctypIsFunction as well.
int KindAt(const scTypeDesc* type, const char* at) {
  if (*at == '&') return KindAt(type, at + 1);
  if (*at == '(') return KindAt(type, SkipParamList(at));
  if (*at == '*' || *at == '[') return valPOINTER;
  return BaseKind(type);
}

// Applied after each step that adds or multiplies, which keeps every intermediate size small
// enough for 64 bits. A size of exactly kMaxTypeSize still passes.
int64_t CheckedSize(int64_t size) {
  if (size > kMaxTypeSize)
    scFail(kErrorDeclaration, "Type too large (more than %lld bytes)",
           static_cast<long long>(kMaxTypeSize));
  return size;
}

// Methods and nested type names sit in the member list but occupy no bytes of the object.
bool TakesNoRoom(const scSymbolEntry* member) {
  return sctypIsFunction(&member->type) || (member->adr.flags & adrTYPENAME);
}

// Each member is padded to its own alignment, and the end is rounded to the alignment of the first
// entry in the list, not to the largest one. With char, int, char the offsets run 1, 4, 8, 9 and
// the size stays 9, because char insists on nothing; with int, char the end 5 is rounded to 8.
int64_t StructSize(const scTypeDesc* type) {
  const scSymbolEntry* first = type->main.symbol;
  int64_t offset = 0;
  for (const scSymbolEntry* member = first; member; member = member->next) {
    if (TakesNoRoom(member)) continue;
    const int alignment = sctypInsistsAlignment(&member->type);
    if (alignment != 0 && offset % alignment != 0) offset += alignment - offset % alignment;
    offset = CheckedSize(offset + sctypSizeOf(&member->type));
  }
  const int alignment = first ? sctypInsistsAlignment(&first->type) : 0;
  if (alignment != 0 && offset % alignment != 0) offset += alignment - offset % alignment;
  return CheckedSize(offset);
}

int64_t SizeAt(const scTypeDesc* type, const char* at) {
  // A reference, a function and a pointer each count as one 4-byte address, whatever follows in
  // the declarator.
  if (*at == '&' || *at == '(' || *at == '*') return 4;
  if (*at == '[') {
    // An array without a length counts as an address too, so its element is not measured.
    if (at[1] == ']') return 4;
    int64_t count = 0;
    // The count sticks at kMaxTypeSize + 1, so a very long run of digits cannot overflow and still
    // ends up above the limit.
    for (const char* digit = at + 1; *digit >= '0' && *digit <= '9'; ++digit)
      count = std::min<int64_t>(count * 10 + (*digit - '0'), kMaxTypeSize + 1);
    // The rest of the declarator is the element, so dimensions multiply from the inside out:
    // "[10][3]" over short is 10 * (3 * 2) = 60. Both factors are near 2^24 at most, so the
    // product fits in 64 bits before it is checked.
    const int64_t element = SizeAt(type, SkipBracket(at));
    return CheckedSize(element == 0 ? 0 : std::min(count, kMaxTypeSize + 1) * element);
  }
  switch (Kind(type)) {
    case typPREDEFINED:
      SC_CHECK(type->main.index >= 0 && type->main.index < kBaseTypeCount, "sctypSizeOf:main");
      return scBaseTypes[type->main.index].size;
    case typUSERDEFINED:
      SC_CHECK(type->main.symbol, "sctypSizeOf:main");
      return sctypSizeOf(&type->main.symbol->type);
    // A script takes 12 bytes plus 4 for each member that is not a type name, functions included,
    // unlike a struct. Three such members give 24.
    case typSCRIPT: {
      int64_t size = 12;
      for (const scSymbolEntry* member = type->main.symbol; member; member = member->next)
        if (!(member->adr.flags & adrTYPENAME)) size += 4;
      return CheckedSize(size);
    }
    case typSTRUCT:
      return StructSize(type);
  }
  scFail(kErrorInternal, "internal compiler error");
}

// Clearing the caller's name marks it as placed, so it is written once even when several brackets
// or parameter lists follow. No space is added after a star, because the name then joins it
// directly.
void AppendPendingName(std::string* declarator, const char** name, bool starInFront) {
  if (!*name) return;
  if (!starInFront) *declarator += ' ';
  *declarator += *name;
  *name = nullptr;
}

// "(item,item,...)": each parameter's type without its name, or "...".
void RenderParams(const char** at, std::string* out) {
  const char* item = *at + 1;
  *out += '(';
  bool first = true;
  // Stops at ")" or at the end of the string, and the caller's pointer is moved past the ")" only
  // if there is one.
  while (*item && *item != ')') {
    if (!first) *out += ',';
    first = false;
    if (std::strncmp(item, "...", 3) == 0) {
      *out += "...";
      item += 3;
    } else {
      char* end = nullptr;
      // An item is the address of a live parameter symbol written in hex, so a declarator string
      // has meaning only inside the running process and while those symbols exist.
      const auto bits = std::strtoull(item, &end, 16);
      SC_CHECK(end != item, "scvalTypeOfStr:param");
      std::string param;
      scvalTypeOfStr(&reinterpret_cast<scSymbolEntry*>(static_cast<uintptr_t>(bits))->type, nullptr,
                     &param);
      *out += param;
      item = end;
      // A second hex number after "=" is stepped over and does not appear in the text.
      if (*item == '=') {
        std::strtoull(item + 1, &end, 16);
        item = end;
      }
    }
    if (*item == ',') ++item;
  }
  *out += ')';
  *at = *item ? item + 1 : item;
}

void RenderBase(const scTypeDesc* type, const char* name, std::string* out) {
  switch (Kind(type)) {
    case typPREDEFINED:
      *out = sctypValTypeName(static_cast<int>(type->main.index));
      break;
    case typUSERDEFINED: {
      const scSymbolEntry* named = type->main.symbol;
      SC_CHECK(named, "scvalTypeOfStr:main");
      // A named struct is written by name without visiting its members; any other named type is
      // replaced by the text of what it names, so a typedef of a pointer to int reads "int*".
      if ((named->adr.flags & adrTYPENAME) && Kind(&named->type) == typSTRUCT)
        *out = std::string("struct ") + (named->name ? named->name : "");
      else
        scvalTypeOfStr(&named->type, nullptr, out);
      break;
    }
    // Members are listed by name without their types, as in "struct{a;b;}", so the text needs no
    // recursion into them.
    case typSTRUCT:
    case typSCRIPT:
      *out = Kind(type) == typSTRUCT ? "struct{" : "script{";
      for (const scSymbolEntry* member = type->main.symbol; member; member = member->next)
        if (!(member->adr.flags & adrTYPENAME))
          *out += std::string(member->name ? member->name : "") + ";";
      *out += "}";
      return;
    default:
      scFailInternal("scvalTypeOfStr:kind", __FILE__, __LINE__);
  }
  if (name) *out += std::string(" ") + name;
}

}  // namespace

int sctypGetValType(const scTypeDesc* type) {
  SC_CHECK(type, "sctypGetValType:type");
  const DepthGuard guard;
  return KindAt(type, Params(type));
}

// The narrowing cast loses nothing, since SizeAt refuses any total above kMaxTypeSize.
int32_t sctypSizeOf(const scTypeDesc* type) {
  SC_CHECK(type, "sctypSizeOf:type");
  const DepthGuard guard;
  return static_cast<int32_t>(SizeAt(type, Params(type)));
}

int sctypInsistsAlignment(const scTypeDesc* type) {
  SC_CHECK(type, "sctypInsistsAlignment:type");
  const DepthGuard guard;
  switch (sctypGetValType(type)) {
    case valINT:
    case valFLOAT:
    case valDOUBLE:
    case valSCRIPT:
      return 4;
    case valSHORT:
      return 2;
    case valPOINTER: {
      // A typedef of a pointer has no declarator of its own: look at what it names.
      scTypeDesc element = *type;
      // Works on a copy of the record, because unfolding and going deeper both rewrite what they
      // are given.
      sctypUnfold(&element);
      SC_CHECK(element.params && element.params[0], "sctypInsistsAlignment:params");
      if (element.params[0] == '*') return 4;
      // A function returning a pointer (a method listed first in a struct) aligns as its
      // result: going deeper leaves a function as it is, so it would never end.
      if (element.params[0] == '(') {
        element.params = const_cast<char*>(SkipParamList(element.params));
        return sctypInsistsAlignment(&element);
      }
      // Only an array or a reference is left here. Dropping one layer and asking again leads to
      // the element: "[10]" over short becomes short and gives 2.
      scvalGoDeeper(&element);
      return sctypInsistsAlignment(&element);
    }
    case valSTRUCT: {
      // A struct's own type (as a value holds it once unfolded) starts at its first
      // member already; a named one is found through its name.
      const scSymbolEntry* first = nullptr;
      if (Kind(type) == typSTRUCT)
        first = type->main.symbol;
      else if (const scSymbolEntry* structure = sctypGetStruct(type))
        first = structure->type.main.symbol;
      // A struct aligns as the first entry of its list does, and an empty one insists on nothing.
      return first ? sctypInsistsAlignment(&first->type) : 0;
    }
    default:
      return 0;
  }
}

int sctypIsReference(const scTypeDesc* type) {
  SC_CHECK(type, "sctypIsReference:type");
  const DepthGuard guard;
  const char* at = Params(type);
  // A function answers for its result, which may be a named type without a declarator.
  if (*at == '(') at = SkipParamList(at);
  if (*at == '&') return 1;
  if (*at) return 0;
  // Only a type with no declarator left looks behind its name; a "*" or "[" in front has already
  // answered 0.
  if (Kind(type) == typUSERDEFINED && type->main.symbol)
    return sctypIsReference(&type->main.symbol->type);
  return 0;
}

// Looks at the type's own declarator only, so a typedef that names a function type answers 0
// unless it is unfolded first.
int sctypIsFunction(const scTypeDesc* type) {
  SC_CHECK(type, "sctypIsFunction:type");
  return Params(type)[0] == '(';
}

int scvalIsFloating(int kind) { return kind == valFLOAT || kind == valDOUBLE; }

void sctypUnfold(scTypeDesc* type) {
  // Stops at the first declarator, because replacing the record then would lose the "*" or "[N]"
  // that applies to the name. The depth check ends a chain of names that leads back to itself.
  for (int depth = 0; Params(type)[0] == 0 && Kind(type) == typUSERDEFINED && type->main.symbol;
       ++depth) {
    SC_CHECK(depth < kMaxTypeDepth, "sctypUnfold:depth");
    *type = type->main.symbol->type;
  }
}

void scvalGoDeeper(scTypeDesc* type) {
  if (sctypIsFunction(type)) return;
  // A typedef of a pointer carries its "*" in the named type, so it must be unfolded before there
  // is a layer to drop.
  sctypUnfold(type);
  const char* at = Params(type);
  const char* rest = nullptr;
  if (*at == '*' || *at == '&')
    rest = at + 1;
  else if (*at == '[')
    rest = SkipBracket(at);
  if (!rest) scFail(kErrorExpression, "Invalid operand%s to %s", "", "unary `*' (not a pointer)");
  // Copied records share their declarator string, so the shorter one is a new block and the old
  // text stays as it was for the others.
  type->params = scMem_Strdup(rest);
}

scSymbolEntry* sctypGetStruct(const scTypeDesc* type) {
  SC_CHECK(sctypGetValType(type) == valSTRUCT, "sctypGetStruct:valSTRUCT");
  // A struct's own type (a named type unfolded) leads to its first member, whose
  // owner is the struct.
  if (Kind(type) == typSTRUCT) return type->main.symbol ? type->main.symbol->owner : nullptr;
  scSymbolEntry* symbol = Kind(type) == typPREDEFINED ? nullptr : type->main.symbol;
  for (int depth = 0; symbol; ++depth) {
    SC_CHECK(depth < kMaxTypeDepth, "sctypGetStruct:depth");
    // Only a symbol that is a type name and holds the struct itself ends the search; variables and
    // typedefs on the way are followed through their base.
    if ((symbol->adr.flags & adrTYPENAME) && (Kind(&symbol->type) & typSTRUCT)) return symbol;
    if (Kind(&symbol->type) == typPREDEFINED) return nullptr;
    symbol = symbol->type.main.symbol;
  }
  return nullptr;
}

int getStructMemberFromName(char* name, scSymbolEntry** structure) {
  scSymbolEntry* list = scTypeDict ? scTypeDict->head : nullptr;
  // The name is shortened in place, so it must be a writable buffer. "A.B.c" becomes "B.c" with
  // A's members as the next list, then "c" with *structure left at B.
  while (char* dot = std::strchr(name, '.')) {
    const std::string part(name, dot);
    scSymbolEntry* found = scdicFind(list, part.c_str());
    SC_CHECK(found, "getStructMemberFromName:found");
    *structure = found;
    // Source and target overlap, which needs memmove, and the extra byte carries the terminating
    // NUL along.
    std::memmove(name, dot + 1, std::strlen(dot + 1) + 1);
    const uint32_t kind = Kind(&found->type);
    const bool holdsMembers =
        (found->adr.flags & adrTYPENAME) && (kind == typSTRUCT || kind == typSCRIPT);
    list = holdsMembers ? found->type.main.symbol : nullptr;
  }
  return 1;
}

// Kinds 0 to 8 match the rows of scBaseTypes; pointer, struct and script follow as 9 to 11.
const char* sctypValTypeName(int kind) {
  static const char* const names[] = {"int",   "union or enum", "char",   "fixed",
                                      "float", "double",        "short",  "union or enum",
                                      "void",  "pointer",       "struct", "script"};
  return kind >= 0 && kind < 12 ? names[kind] : "?";
}

void scvalTypeOfStr(const scTypeDesc* type, const char* name, std::string* buffer) {
  SC_CHECK(type && buffer, "scvalTypeOfStr:type&&buffer");
  const DepthGuard guard;
  const char* at = Params(type);
  if (*at == 0) {
    RenderBase(type, name, buffer);
    return;
  }
  scTypeDesc base = *type;
  base.params = nullptr;
  std::string text;
  RenderBase(&base, nullptr, &text);
  std::string declarator;
  bool starInFront = false;
  // Stars go to the front and brackets or parameter lists to the back, so the text grows outwards
  // from the name. "[10]*" over int with the name a gives " a[10]", then "* a[10]", and the result
  // is "int* a[10]".
  while (*at) {
    if (*at == '*' || *at == '&') {
      declarator.insert(declarator.begin(), *at++);
      starInFront = true;
    } else if (*at == '[') {
      AppendPendingName(&declarator, &name, starInFront);
      const char* end = SkipBracket(at);
      declarator.append(at, end);
      at = end;
    } else if (*at == '(') {
      AppendPendingName(&declarator, &name, starInFront);
      // Without the parentheses the parameter list would bind to the name before the star. "*"
      // followed by a parameter list gives "*p", then "(*p)", then "(*p)(double)".
      if (starInFront) declarator = "(" + declarator + ")";
      RenderParams(&at, &declarator);
    } else {
      scFailInternal("scvalTypeOfStr:params", __FILE__, __LINE__);
    }
  }
  // The name is still pending when the declarator held only stars or "&", as in "int* p".
  if (name) declarator += std::string(" ") + name;
  *buffer = text + declarator;
}

int scsIsValidName(const char* text) {
  if (*text >= '0' && *text <= '9') return 0;
  // Must come before the token scan, which would reject "operator+" for the "+" it contains.
  if (std::strncmp(text, "operator", 8) == 0) return 1;
  // A token is refused anywhere in the text, while keywords and base types must match the whole of
  // it, so "iffy" is a valid name.
  for (int i = 0; i < scTokenCount; ++i)
    if (std::strstr(text, scTokenTable[i])) return 0;
  for (const char* keyword : scKeywords)
    if (std::strcmp(text, keyword) == 0) return 0;
  // The count stops short of the closing row, whose null name must not reach strcmp.
  for (int i = 0; i < kBaseTypeCount; ++i)
    if (std::strcmp(text, scBaseTypes[i].name) == 0) return 0;
  return 1;
}
