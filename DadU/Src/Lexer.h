// The DadU lexer: cuts source lines into lexemes for both passes of a compile.
//
// It reads an array of source lines rather than a character stream, so the preprocessor
// can replace, blank and insert whole lines while it reads; the compiler then reads the
// rewritten lines again from the first one. Directives, comments and macros are the
// preprocessor's business (Preproc.h); this file only cuts text.
//
// Everything here is compile-time memory (Memory.h) and lives for one compile.
#pragma once

#include <cstdint>
#include <string>

struct scLexer;

// A reading position, copied by value.
struct scLexPos {
  scLexer* lexer;
  int32_t line;
  int32_t column;
};

constexpr int kLexWordMax = 127;  // characters in a word or number lexeme
constexpr int kLexEnd = 26;       // what sclexGetChar returns past the last line

struct scLexer {
  char** lines;         // NUL-terminated texts without CR or LF; tracked
  int32_t line;         // index of the current line
  int32_t column;       // index of the next character in it
  int32_t last;         // index of the last line, -1 for none
  int32_t capacity;     // slots in `lines`
  char fileName[256];   // shown in compile errors: "script", the title, or a line tag's
  int32_t lineOffset;   // added to line + 1 for the line number of compile errors
  // The current lexeme. Words stop at kLexWordMax characters; string and character
  // literals are kept whole, so the text grows as a literal needs. One byte in front
  // (lexeme[-1]) is free for the compiler to prefix a character.
  char* lexeme;
  int32_t lexemeCapacity;  // bytes usable from `lexeme`, its NUL included
  int32_t lexemeStart;     // column of the lexeme's first character
  int32_t blanks;          // characters skipped before the lexeme, line ends included
  int32_t lineBreaks;      // line ends crossed before the lexeme; -1 at a text's start
  scLexPos saved;          // where the last sclexNext began, for sclexUnread
};

// Compile phases, set by the compile driver.
enum : int { scPHASE_IDLE = 0, scPHASE_PREPROCESS = 1, scPHASE_COMPILE = 2 };

// Global state of the one compile: the lexer both passes read (sclexUngetChar works on
// it), the phase, and the flag the preprocessor raises while it skips a block comment.
extern scLexer* scCurrentLexer;
extern int scCompilePhase;
extern int scInComment;

int sclexIsBlank(int c);
int sclexIsOperatorChar(int c);

int sclexGetChar(scLexer* lexer);  // next character; kLexEnd past the last line
void sclexUngetChar();             // one character back on scCurrentLexer
int sclexSkipBlanks(scLexer* lexer);  // 1 with a non-blank waiting, 0 at the end
int sclexReadRaw(scLexer* lexer);     // one raw lexeme; 0 at the end of the text
int sclexNext(scLexer* lexer);        // a lexeme with literals and "..."; 0 at the end
void sclexSavePos(scLexer* lexer, scLexPos* position);
void sclexRestorePos(const scLexPos* position);
void sclexSetPos(scLexer* lexer, int32_t line, int32_t column);
void sclexUnread(scLexer* lexer);  // back to where the last sclexNext began
inline void sclexBack(scLexer* lexer) { sclexUnread(lexer); }
// The rest of the current line as a tracked text. With squeeze, blank runs become one
// space and a backslash joins the next line; without, a backslash ends the text with LF.
char* sclexRestOfLine(scLexer* lexer, int squeeze);
inline char* sclexReadRestOfLine(scLexer* lexer, int squeeze) {
  return sclexRestOfLine(lexer, squeeze);
}

// out = the first n characters of line, insert, then line from column m (nothing of line
// after m when the character at m - 1 is the line's NUL).
void sclexSplice(std::string* out, const char* line, const char* insert, int32_t n, int32_t m);

// Sets the lexeme text (used when a pass rewrites it); grows the field as needed.
void sclexSetLexeme(scLexer* lexer, const char* text, int64_t length);

// The operator lexemes, longest first; the one-character rows matter to scsIsValidName.
extern const char* const scTokenTable[];
extern const int scTokenCount;
