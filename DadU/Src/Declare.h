// Declarations of DadU as the compiler reads them: the type that opens a declaration
// (base type, modifiers, a struct, script or typedef name, qualified names), the
// declarator around the declared name (pointers, references, array sizes, parameter
// lists, parentheses) and the names of operator member functions.
//
// A declarator becomes the declarator string of Symbols.h; a parameter list names one
// symbol record per parameter and one value record per default by their host address in
// lower-case hex, which Dict.cpp and Types.cpp read back. Struct, class and script
// bodies are read by the struct reader, not here.
#pragma once

#include "DadU/Src/Symbols.h"

// The type at the lexer, as a new nameless record (adr.address -1), with the lexer
// right behind the type; null when no type starts here, with the lexer anywhere: the
// caller saves its position before and restores it after a null.
scSymbolEntry* scsGetTypeDeli();

// A type and its declarator: a record with name and declarator string, or null when no
// type starts here.
scSymbolEntry* scsReadDeclaration();
// A new record of the given type's kind, flags and base with the declarator just read
// (int a, *b[2]: b gets the base type of a with a declarator of its own). Never null.
scSymbolEntry* scsReadDeclaratorOfType(const scTypeDesc* type);
// The declarator string (a new text), or null for none; the name read goes to *name.
// Stops before the first ",", ";", "{", ")" or "=" outside it, or before a "(" that
// opens no parameter list.
char* scsReadDeclarator(char** name);
// Called with "(" the current lexeme: the parameter-list text, or null with the lexer
// back before the "(" when the parenthesis opens no parameter list.
char* scsReadParameters();

// Called with `struct` or `class` the current lexeme and the type record of
// scsGetTypeDeli: reads the declaration with its body; the record becomes the named
// struct (typUSERDEFINED). A top-level struct enters scTypeDict when its name is read.
scSymbolEntry* scsReadStruct(scSymbolEntry* record);
// Called with `script` the current lexeme: a script declaration (the members of
// another compiled script as 4-byte slots from offset 12); as scsReadStruct otherwise.
scSymbolEntry* scsReadScript(scSymbolEntry* record);
// A nameless record of a struct or script type without a declarator: what a
// declaration of the struct alone leaves (struct S { ... };).
bool sciIsStructDeclaration(const scSymbolEntry* record);

// Called with the keyword `operator` the current lexeme: "operator+", "operator<<=",
// "operator[]", "operator()", "operator(int)", "operator(double)", "operator(char*)".
char* scsReadOperatorName();
