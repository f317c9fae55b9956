// The standard library of scripts: the header "stdlib" (`string`, `vector`, and the
// hash classes, which have no host functions) and the host functions of the `string`
// and `vector` members.
//
// A `string` is one script word, `cstr`: the script address of its text, or 0 for no
// text. Texts are blocks of the script space owned by their object and come from a
// small-block allocator of this library, not from the space's first-fit allocator:
// scripts make and drop many short texts. A `vector` is three doubles in script memory.
#pragma once

#include <cstdint>

// Registers the header and the 50 member functions (scInit does, once).
void scRegister_StdLib();

// Texts of the library, for tests: a new block holding text (0 when the space is
// full), its release (addresses that are no text of the library are left alone), and
// how many texts are alive.
uint32_t scStdLib_NewText(const char* text, uint32_t length);
void scStdLib_FreeText(uint32_t address);
uint32_t scStdLib_LiveTexts();
