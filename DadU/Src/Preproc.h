// The DadU preprocessor: loads texts into line arrays and rewrites them in place.
//
// It carries out the directives (title, author, define, undef, ifdef, ifndef, if, elif,
// else, endif, include), removes comments, expands macros, blanks the lines of skipped
// blocks and inserts included texts between line tags ("#! N \"name\": the next line is
// line N + 1 of that file"), which the compiler reads to name the right file and line in
// its errors. The compiler then reads the same lines again from the first one.
//
// Everything made here is compile-time memory and dies with the compile, except the
// title and author, which live as long as the language module and are not reset between
// compiles (a script without a title directive keeps the last script's title).
#pragma once

#include <cstdint>
#include <string>

#include "DadU/Src/Lexer.h"
#include "DadU/Src/Symbols.h"

// The title and author of the last script that set them (at most 127 characters).
extern char scppTitle[128];
extern char scppAuthor[128];

// Header texts registered by the host under a name, read by an include; each record
// keeps its text in `data`. Filled by the host interface; null until something is
// registered.
extern scDictionary* scHeaderDict;

// Reads a file named by a quoted include into `bytes`; false when it cannot. By default
// (and after setting null) files are read through the game's resource search list.
using scppFileReader = bool (*)(const char* name, std::string* bytes);
void scppSetFileReader(scppFileReader reader);
// The default reader: the file through core::ResourceFile, false when nothing supplies it.
bool scppReadResourceFile(const char* name, std::string* bytes);

constexpr int kMaxIncludeNesting = 64;  // files included inside one another

scLexer* scppNewLines();
// Splits a text at LF, CR and CRLF up to its NUL (null gives no lines), then appends the
// end line " /**/ ", which closes a block comment left open at the end of the text.
scLexer* scppLinesFromText(const char* text);
// Reads a file through the file reader; null when it cannot be read.
scLexer* scppLinesFromFile(const char* path);
void scppTrimEol(char* line);

// Defines the predefined macros and preprocesses the whole text; returns the same lines.
scLexer* scppRun(scLexer* lines);
// The main loop; calls itself for each conditional block. `lineBuffer` is scratch space.
scLexer* scppPreprocess(scLexer* lines, int inConditional, int skipping,
                        std::string* lineBuffer, scDictionary* macros, int firstCall);

// Expands the call of a macro with parameters: on entry the lexer stands just after the
// macro's name, on return after the ")" that closes the call. Returns a tracked text.
char* scppExpandMacro(scLexer* lexer, scSymbolEntry* macro);
// For "#": drops leading and trailing spaces and puts a backslash before each quote.
void scppEscapeString(std::string* text);
