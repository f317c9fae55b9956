// The DadU lexer over an array of source lines.
//
// A line's NUL is read once like any character and counts as a blank, so a lexeme never
// spans two lines except inside literals. Past the last line every read gives kLexEnd,
// and so does a byte 26 inside a line, which ends the text early as it always has.
#include "DadU/Src/Lexer.h"

#include <cstring>

#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Memory.h"

scLexer* scCurrentLexer;
int scCompilePhase;
int scInComment;

const char* const scTokenTable[] = {
    "<<=", ">>=", "..", "\\\\", "##", "\\'", "\\\"", "->", "||", "&&", "//", "/*", "*/", "+=",
    "-=",  "/=",  "*=", "%=",   "&=", "|=",  "^=",   ">>", "<<", "==", "!=", "<=", ">=", "++",
    "--",  "[]",  "::", "!",    "~",  "{",   "}",    "[",  "]",  "(",  ")",  "*",  "+",  "-",
    "/",   "%",   "&",  "|",    ".",  "\"",  "'",    ";",  "?",  ":",  "#",
};
const int scTokenCount = static_cast<int>(sizeof scTokenTable / sizeof scTokenTable[0]);

namespace {

constexpr int32_t kLexemeStartCapacity = 128;

const unsigned char* CurrentLine(const scLexer* lexer) {
  return reinterpret_cast<const unsigned char*>(lexer->lines[lexer->line]);
}

// Lexemes returned at once, without a look at the token table.
bool IsSingleCharLexeme(int c) {
  return c == ';' || c == '"' || c == '\'' || c == '(' || c == ')' || c >= 0x80;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

bool InTokenTable(const char* text, size_t length) {
  for (int i = 0; i < scTokenCount; ++i) {
    if (std::strlen(scTokenTable[i]) == length && std::memcmp(scTokenTable[i], text, length) == 0)
      return true;
  }
  return false;
}

void EnsureLexemeRoom(scLexer* lexer, int64_t bytes) {
  if (lexer->lexeme && bytes <= lexer->lexemeCapacity) return;
  int64_t capacity = kLexemeStartCapacity;
  while (capacity < bytes) capacity *= 2;
  // One byte in front of the lexeme stays free for the compiler.
  char* storage = lexer->lexeme ? lexer->lexeme - 1 : nullptr;
  storage = static_cast<char*>(storage ? scMem_Realloc(storage, capacity + 1)
                                       : scMem_Alloc(capacity + 1));
  lexer->lexeme = storage + 1;
  lexer->lexemeCapacity = static_cast<int32_t>(capacity);
}

// Appends to a lexeme being built.
void PushLexemeChar(scLexer* lexer, int32_t* length, int c) {
  EnsureLexemeRoom(lexer, int64_t{*length} + 2);
  lexer->lexeme[(*length)++] = static_cast<char>(c);
  lexer->lexeme[*length] = 0;
}

// Collects a string or character literal that began with `quote` (already the lexeme).
void ReadLiteral(scLexer* lexer, int quote) {
  int32_t length = 1;
  const bool compiling = scCompilePhase == scPHASE_COMPILE;
  for (;;) {
    int c = sclexGetChar(lexer);
    if (c == '\\') {
      int d = sclexGetChar(lexer);
      // A backslash at a line end keeps the line end as a LF, as the literal stores any
      // other: the line's NUL stored in the lexeme would cut the rest of the literal off.
      if (d == 0 || d == '\r' || d == '\n') d = '\n';
      if (d == kLexEnd && compiling)
        scFail(kErrorParse, "End of file reached inside string definition");
      if (compiling && d == 'n')
        c = '\n';
      else if (compiling && d == 'r')
        c = '\r';
      else if (compiling && d == 't')
        c = '\t';
      else if (compiling && (d == '\\' || d == '"' || d == '\''))
        c = d;
      else {
        PushLexemeChar(lexer, &length, '\\');
        c = d;
      }
      PushLexemeChar(lexer, &length, c);
      continue;
    }
    if (c == kLexEnd) scFail(kErrorParse, "End of file reached inside string definition");
    if (c == 0 || c == '\r' || c == '\n') {
      PushLexemeChar(lexer, &length, '\n');
      continue;
    }
    PushLexemeChar(lexer, &length, c);
    if (c == quote) return;
  }
}

}  // namespace

int sclexIsBlank(int c) {
  // Control characters other than 26 (the end of a text) count as blanks too: before,
  // a stray one gave an empty lexeme without advancing and the reader never ended.
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0 || (c < 0x20 && c != kLexEnd) ||
         c == 0x7F;
}

int sclexIsOperatorChar(int c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5E) ||
         c == 0x60 || (c >= 0x7B && c <= 0x7E);
}

int sclexGetChar(scLexer* lexer) {
  if (lexer->line <= lexer->last && lexer->column > 0 &&
      CurrentLine(lexer)[lexer->column - 1] == 0) {
    ++lexer->line;
    lexer->column = 0;
    ++lexer->lineBreaks;
  }
  if (lexer->line > lexer->last) return kLexEnd;
  return CurrentLine(lexer)[lexer->column++];
}

void sclexUngetChar() {
  scLexer* lexer = scCurrentLexer;
  if (lexer->column < 2 && lexer->line != 0) {
    --lexer->line;
    --lexer->lineBreaks;
    lexer->column = static_cast<int32_t>(std::strlen(lexer->lines[lexer->line])) + 1;
  } else if (lexer->column > 0) {
    --lexer->column;
  }
}

int sclexSkipBlanks(scLexer* lexer) {
  lexer->lineBreaks = lexer->lineBreaks == -1 ? 1 : 0;
  lexer->blanks = 0;
  for (;;) {
    const int c = sclexGetChar(lexer);
    if (c == kLexEnd) return 0;
    ++lexer->blanks;
    if (!sclexIsBlank(c)) {
      --lexer->blanks;
      sclexUngetChar();
      return 1;
    }
  }
}

int sclexReadRaw(scLexer* lexer) {
  EnsureLexemeRoom(lexer, kLexemeStartCapacity);
  lexer->lexeme[0] = 0;
  if (!sclexSkipBlanks(lexer)) return 0;
  const int c = sclexGetChar(lexer);
  if (c == kLexEnd) return 0;
  lexer->lexemeStart = lexer->column - 1;
  int32_t length = 0;
  if (IsSingleCharLexeme(c)) {
    PushLexemeChar(lexer, &length, c);
    return 1;
  }
  if (!sclexIsOperatorChar(c)) {
    sclexUngetChar();
    for (;;) {
      const int w = sclexGetChar(lexer);
      const bool inWord = (w > 0x20 && w < 0x7F && !sclexIsOperatorChar(w)) ||
                          (w == '.' && IsDigit(static_cast<unsigned char>(lexer->lexeme[0])));
      if (!inWord) break;
      if (length >= kLexWordMax) scFail(kErrorParse, "Too long lexema %s", lexer->lexeme);
      PushLexemeChar(lexer, &length, w);
    }
    sclexUngetChar();
    return 1;
  }
  const int c2 = sclexGetChar(lexer);
  if (!sclexIsOperatorChar(c2)) {
    sclexUngetChar();
    PushLexemeChar(lexer, &length, c);
    return 1;
  }
  const int c3 = sclexGetChar(lexer);
  const char three[3] = {static_cast<char>(c), static_cast<char>(c2), static_cast<char>(c3)};
  if (sclexIsOperatorChar(c3) && InTokenTable(three, 3)) {
    for (const char t : three) PushLexemeChar(lexer, &length, static_cast<unsigned char>(t));
    return 1;
  }
  sclexUngetChar();
  if (InTokenTable(three, 2)) {
    PushLexemeChar(lexer, &length, c);
    PushLexemeChar(lexer, &length, c2);
    return 1;
  }
  sclexUngetChar();
  PushLexemeChar(lexer, &length, c);
  return 1;
}

int sclexNext(scLexer* lexer) {
  sclexSavePos(lexer, &lexer->saved);
  if (!sclexReadRaw(lexer)) return 0;
  const char* lexeme = lexer->lexeme;
  if ((lexeme[0] == '"' || lexeme[0] == '\'') && lexeme[1] == 0 && !scInComment) {
    ReadLiteral(lexer, lexeme[0]);
  } else if (std::strcmp(lexeme, "..") == 0) {
    if (sclexGetChar(lexer) == '.')
      sclexSetLexeme(lexer, "...", 3);
    else
      sclexUngetChar();
  }
  return 1;
}

void sclexSavePos(scLexer* lexer, scLexPos* position) {
  position->lexer = lexer;
  position->line = lexer->line;
  position->column = lexer->column;
}

void sclexRestorePos(const scLexPos* position) {
  position->lexer->line = position->line;
  position->lexer->column = position->column;
}

void sclexSetPos(scLexer* lexer, int32_t line, int32_t column) {
  lexer->line = line;
  lexer->column = column;
}

void sclexUnread(scLexer* lexer) { sclexSetPos(lexer, lexer->saved.line, lexer->saved.column); }

char* sclexRestOfLine(scLexer* lexer, int squeeze) {
  if (lexer->line > lexer->last) return scMem_Strdup("");
  if (lexer->column > 0 && CurrentLine(lexer)[lexer->column - 1] == 0) return scMem_Strdup("");
  std::string text;
  int previous = ' ';
  for (;;) {
    int c = sclexGetChar(lexer);
    if (c == 0 || c == '\r' || c == '\n' || c == kLexEnd) break;
    if (c == '\\') {
      // The rest of the line after a backslash is dropped.
      const int32_t length = static_cast<int32_t>(std::strlen(lexer->lines[lexer->line]));
      lexer->column = length + 1;
      if (!squeeze) {
        text += '\n';
        break;
      }
      // The joined line break is a blank like any other: squeezed into a run.
      if (!sclexIsBlank(previous)) text += ' ';
      previous = ' ';
      continue;
    }
    if (c == '"' || c == '\'') {
      const int quote = c;
      text += static_cast<char>(c);
      for (;;) {
        c = sclexGetChar(lexer);
        if (c == 0 || c == '\r' || c == '\n' || c == kLexEnd) break;
        text += static_cast<char>(c);
        if (c == quote) break;
      }
      if (c != quote) break;
      previous = c;
      continue;
    }
    if (c == '/') {
      const int d = sclexGetChar(lexer);
      if (d == '/') {
        sclexUngetChar();
        sclexUngetChar();
        break;
      }
      sclexUngetChar();
    }
    if (squeeze && sclexIsBlank(c)) {
      if (!sclexIsBlank(previous)) text += ' ';
    } else {
      text += static_cast<char>(c);
    }
    previous = c;
  }
  return scMem_Strdup(text.c_str());
}

void sclexSplice(std::string* out, const char* line, const char* insert, int32_t n, int32_t m) {
  out->assign(line, static_cast<size_t>(n));
  out->append(insert);
  if (m > 0 && line[m - 1] == 0) return;
  out->append(line + m);
}

void sclexSetLexeme(scLexer* lexer, const char* text, int64_t length) {
  EnsureLexemeRoom(lexer, length + 1);
  std::memcpy(lexer->lexeme, text, static_cast<size_t>(length));
  lexer->lexeme[length] = 0;
}
