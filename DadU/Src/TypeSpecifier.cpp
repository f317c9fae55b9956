// The type that opens a declaration: modifiers, then a base type, a type name (possibly
// qualified with "::" or "."), or a constructor or destructor name.
//
// A null result is every caller's test for "no declaration starts here", so a name that
// is no type is stepped back over and its record freed. The lexer stands right behind
// the type on success: the next lexeme is the declarator's first.
#include <cstring>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Memory.h"
#include "DadU/Src/Types.h"

namespace {

constexpr int kLongIndex = 1;
constexpr int kVoidIndex = valVOID;

scSymbolEntry* NewTypeRecord() {
  auto* record = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
  record->adr.address = -1;
  return record;
}

// The modifiers in any order and number; `signed` sets no bit but forbids `unsigned`.
// Leaves the first lexeme that is no modifier current.
uint32_t ReadModifiers(bool* sawSigned) {
  uint32_t flags = 0;
  for (bool took = true; took;) {
    took = true;
    if (sciIs("static")) {
      flags |= typSTATIC;
    } else if (sciIs("const")) {
      flags |= typCONST;
    } else if (sciIs("unsigned")) {
      if (*sawSigned) scFail(kErrorDeclaration, "Declare both signed and unsigned?");
      flags |= typUNSIGNED;
    } else if (sciIs("signed")) {
      if (flags & typUNSIGNED) scFail(kErrorDeclaration, "Declare both signed and unsigned?");
      *sawSigned = true;
    } else if (sciIs("register")) {
      flags |= typREGISTER;
    } else {
      took = false;
    }
    if (took) sciNext();
  }
  return flags;
}

int BaseTypeIndex(const char* name) {
  for (int index = 0; scBaseTypes[index].name; ++index)
    if (std::strcmp(scBaseTypes[index].name, name) == 0) return index;
  return -1;
}

// A struct or script that names a type, as "::" and "." require on their left.
bool NamesStructType(const scSymbolEntry* symbol) {
  const int kind = sctypGetValType(&symbol->type);
  return (kind == valSTRUCT || kind == valSCRIPT) && (symbol->adr.flags & adrTYPE);
}

// The first member of the struct or script a type symbol names.
scSymbolEntry* MembersOf(scSymbolEntry* symbol) {
  if ((symbol->type.flags & typTYPE) == typUSERDEFINED && symbol->type.main.symbol)
    return MembersOf(symbol->type.main.symbol);
  return symbol->type.main.symbol;
}

// A type name inside the body of `current`: a nested struct or script, or the struct's
// own name. Null for anything else.
scSymbolEntry* BodyTypeName(scSymbolEntry* current) {
  scSymbolEntry* member = scdicFind(MembersOf(current), sciLexeme());
  if (member && (member->adr.flags & adrTYPE)) return member;
  if (current->name && sciIs(current->name)) return current;
  return nullptr;
}

// A constructor or destructor: back to the type name, typed void, for the declarator
// reader to read the name.
scSymbolEntry* ConstructorType(scSymbolEntry* record, const scLexPos& typeName) {
  sclexRestorePos(&typeName);
  sciNext();
  record->type.flags = 0;
  record->type.main.index = kVoidIndex;
  sciBack();
  return record;
}

// qualified = type-name ( ("::" | ".") member )*, the first lexeme after the type name
// current: a member becomes the type; the struct's own name or "~" is a constructor or
// destructor. Leaves the lexer behind the type.
scSymbolEntry* ReadQualifiedType(scSymbolEntry* record, const scLexPos& typeName) {
  while (sciIs("::") || sciIs(".")) {
    sciNext();
    scSymbolEntry* structure = record->type.main.symbol;
    if (!NamesStructType(structure))
      scFail(kErrorDeclaration, "`%s' is not a structure", structure->name ? structure->name : "");
    if (sciIs("~") || (structure->name && sciIs(structure->name)))
      return ConstructorType(record, typeName);
    scSymbolEntry* member = scdicFind(MembersOf(structure), sciLexeme());
    if (!member)
      scFail(kErrorDeclaration, "`%s' is not a member of %s", sciLexeme(),
             structure->name ? structure->name : "");
    record->type.main.symbol = member;
    sciNext();
  }
  sciBack();
  return record;
}

}  // namespace

// type = modifiers* ( base-type | modifiers-only | type-name ( ("::" | ".") member )* )
scSymbolEntry* scsGetTypeDeli() {
  scSymbolEntry* record = NewTypeRecord();
  sciNext();
  if (sciIsPunctuation(static_cast<unsigned char>(sciLexeme()[0]))) {
    scMem_Free(record);
    return nullptr;
  }
  if (sciIs("struct") || sciIs("class")) return scsReadStruct(record);
  if (sciIs("script")) return scsReadScript(record);
  if (sciIs("union")) scFail(kErrorDeclaration, "Sorry.Unions not implemented yet");
  if (sciIs("enum")) scFail(kErrorDeclaration, "Sorry.Enums not implemented yet");

  bool sawSigned = false;
  const uint32_t modifiers = ReadModifiers(&sawSigned);
  record->type.flags = modifiers;
  sciBack();
  scLexPos typeName;
  sclexSavePos(scCurrentLexer, &typeName);
  sciNext();

  const int index = BaseTypeIndex(sciLexeme());
  if (index >= 0) {
    if (index == kLongIndex)
      scFail(kErrorDeclaration,
             "Type long is a 64bit long, yet not supported. \n(if you need 32-bit long, use "
             "int instead)");
    record->type.main.index = index;
    if ((modifiers & typUNSIGNED) && index != valINT && index != valCHAR && index != valSHORT)
      scFail(kErrorDeclaration, "Only char,short and int can be unsigned");
    return record;
  }
  if ((modifiers & typUNSIGNED) || sawSigned) {
    record->type.main.index = valINT;
    sciBack();
    return record;
  }

  // Inside a struct body its nested types and its own name come first.
  scSymbolEntry* current = scThisSymbol.data ? scThisSymbol.type.main.symbol : nullptr;
  scSymbolEntry* named = current ? BodyTypeName(current) : nullptr;
  const bool isOwnName = named && named == current;
  if (!named) named = scdicFind(scTypeDict->head, sciLexeme());
  if (!named) {
    sciBack();
    scMem_Free(record);
    return nullptr;
  }
  record->type.flags = typUSERDEFINED | modifiers;
  record->type.main.symbol = named;
  sciNext();
  if (isOwnName && sciIs("(")) return ConstructorType(record, typeName);

  return ReadQualifiedType(record, typeName);
}
