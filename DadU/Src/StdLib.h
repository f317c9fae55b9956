// The standard library of scripts: the header "stdlib" (`string`, `vector`, and the
// hash classes, which have no host functions) and the host functions of the `string`
// and `vector` members.
//
// A `string` is one script word, `cstr`: the script address of its text, or 0 for no
// text. Texts are blocks of the small-block allocator (SmallBlocks.h) owned by their
// object; an operation that makes a text builds it in a new block before it releases
// the old one, so a string given its own text keeps it. A `vector` is three doubles.
#pragma once

// Registers the header and the 50 member functions (scInit does, in its order).
void scRegister_StdLib();
