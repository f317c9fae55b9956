// Symbol dictionaries: singly linked chains of symbol records, newest first.
//
// The compiler keeps its type names and its other symbols in two of them and opens and
// closes scopes by saving the head and popping back to it; member lists of structs and
// scripts are the same chains without a cell. The preprocessor keeps its macros and the
// host its registrations in dictionaries too. Searches are linear from the head, which
// makes the innermost scope cheapest and gives shadowing for free.
#pragma once

#include <cstdint>

#include "DadU/Src/Symbols.h"

scDictionary* scdicNew();
void scdicPushSymbol(scDictionary* dictionary, scSymbolEntry* record);
void scdicAppendSymbol(scDictionary* dictionary, scSymbolEntry* record);
// A new zeroed record at the head with a copy of name; returns it.
scSymbolEntry* scdicAddSymbol(scDictionary* dictionary, const char* name, int32_t address,
                              uint32_t typeFlags, void* data);
void scdicRemoveSymbol(scDictionary* dictionary, const char* name);  // not freed
scSymbolEntry* scdicFind(scSymbolEntry* first, const char* name);
scSymbolEntry* scdicTop(const scDictionary* dictionary);
// Releases records newest first until the head is `base` (null pops all). `release` is
// called on the record while it is still the head and may free it.
void scdicPopTo(scDictionary* dictionary, scSymbolEntry* base,
                void (*release)(scSymbolEntry* record));
// Frees the record, its name, its declarator string and the parameter and default
// records written in that string.
void scdicFreeSymbol(scSymbolEntry* record);
// Reads one lower-case hex address of a parameter list (a parameter or default record);
// the text moves past it. Anything else is an internal compile error.
void* scdicReadHexAddress(const char** text);
// Frees every record and its name, then the cell; declarator strings stay.
void scdicFree(scDictionary* dictionary);

// The names the preprocessor and the host interface use.
inline scDictionary* scDict_New() { return scdicNew(); }
inline scSymbolEntry* scDict_Add(scDictionary* dictionary, const char* name, int32_t word,
                                 uint32_t flags, void* text) {
  return scdicAddSymbol(dictionary, name, word, flags, text);
}
inline scSymbolEntry* scDict_Find(scSymbolEntry* first, const char* name) {
  return scdicFind(first, name);
}
inline void scDict_Unlink(scDictionary* dictionary, const char* name) {
  scdicRemoveSymbol(dictionary, name);
}
inline void scDict_Free(scDictionary* dictionary) { scdicFree(dictionary); }
