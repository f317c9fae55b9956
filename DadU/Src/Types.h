// Type queries of the DadU compiler: the value kind a type produces, size and
// alignment (and so the layout of structures), references and functions, stepping from
// a pointer to what it points at, finding the structure behind a type name, dotted
// names, identifier checks, and rendering a type as C-like text for messages.
//
// The declaration reader builds the records (Symbols.h); everything here only queries
// them, except scvalGoDeeper and sctypUnfold, which rewrite the record they are given.
#pragma once

#include <cstdint>
#include <string>

#include "DadU/Src/Symbols.h"

struct scBaseType {
  const char* name;         // the reserved word; null ends the table
  int32_t size;             // bytes
  int32_t alignment;        // insisted alignment, 0 for none
  const char* messageName;  // how messages name the kind
};

// The base types in value-kind order, ended by a row with a null name.
extern const scBaseType scBaseTypes[];
constexpr int kBaseTypeCount = 9;

extern const char* const scKeywords[];
constexpr int kKeywordCount = 35;

// The largest object a script may declare. Sizes are computed in 64 bits and a type
// above this is refused, so an array of arrays can no longer wrap around 2^32 into a
// small size. The compile driver holds data and stack to the same bound.
constexpr int64_t kMaxTypeSize = int64_t{16} << 20;

// The compile's dictionaries: top-level struct, class, script and typedef names, and
// functions, globals and imports with the scopes of the function being compiled. The
// compile driver creates them; getStructMemberFromName searches scTypeDict.
extern scDictionary* scTypeDict;
extern scDictionary* scSymbolDict;

// The implicit `this`: a pointer to the struct whose body is being read or whose member
// function is being compiled (type.main and data both hold that struct; data is null
// outside). Its name and declarator are constant texts: never free them. The type
// reader saves the whole record around a body and restores it afterwards.
extern scSymbolEntry scThisSymbol;

int sctypGetValType(const scTypeDesc* type);
int32_t sctypSizeOf(const scTypeDesc* type);  // at most kMaxTypeSize, else a compile error
int sctypInsistsAlignment(const scTypeDesc* type);  // 0 (none), 2 or 4
int sctypIsReference(const scTypeDesc* type);
int sctypIsFunction(const scTypeDesc* type);
int scvalIsFloating(int kind);  // valFLOAT and valDOUBLE
inline int sctypIsFloating(int kind) { return scvalIsFloating(kind); }

// Replaces an unmodified named type by the type it names, until it is not one.
void sctypUnfold(scTypeDesc* type);
// One level down: drops a leading "*", "&" or "[N]" (a new tracked declarator string);
// a function type stays. Anything else is "Invalid operand to unary `*'".
void scvalGoDeeper(scTypeDesc* type);
// The struct symbol of a valSTRUCT type; null when the chain of names ends first.
scSymbolEntry* sctypGetStruct(const scTypeDesc* type);
// For "A.B.c": finds A among the type names and B among A's members, leaves "c" in
// name and B in *structure. A name without "." changes nothing. Returns 1.
int getStructMemberFromName(char* name, scSymbolEntry** structure);

const char* sctypValTypeName(int kind);
// The type as a C-like declaration ("int* p", "int a[10]", "int(*)(double)"), with the
// name when one is given; replaces the buffer's contents.
void scvalTypeOfStr(const scTypeDesc* type, const char* name, std::string* buffer);

// 1 when the text may name a symbol: not starting with a digit, and either an operator
// name ("operator+") or free of operator tokens, keywords and base-type names.
int scsIsValidName(const char* text);
inline int sclexIsIdentifier(const char* text) { return scsIsValidName(text); }
