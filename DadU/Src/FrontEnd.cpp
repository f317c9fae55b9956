// Compile errors of the front end: format, report on the current lexer, leave the compile.
#include "DadU/Src/FrontEnd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "DadU/Src/Lexer.h"

// Every failure here ends in scCompileError: scFailInternal words a broken invariant and passes it
// to scFail, which formats the text and adds the position from sclexWhere.
scLexer* scReportLexer;

scSourcePos sclexWhere() {
  const scLexer* lexer = scReportLexer ? scReportLexer : scCurrentLexer;
  if (!lexer) return scSourcePos{nullptr, 0, nullptr};
  const bool onLine = lexer->line >= 0 && lexer->line <= lexer->last;
  return scSourcePos{lexer->fileName, lexer->line + lexer->lineOffset + 1,
                     onLine ? lexer->lines[lexer->line] : nullptr};
}

void scFail(int errorClass, const char* format, ...) {
  char text[kErrorMessageSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Passed through "%s" because the formatted text may itself contain percent signs.
  scCompileError(sclexWhere(), __FILE__, __LINE__, errorClass, "%s", text);
}

void scFailInternal(const char* condition, const char* file, int line) {
  const char* slash = std::strrchr(file, '/');
  const char* base = slash ? slash + 1 : file;
  char tag[512];
  // The precision ends the name at its first dot, so "Src/Function.cpp" gives "Function".
  std::snprintf(tag, sizeof tag, " <%s> %.*s", condition,
                static_cast<int>(std::strcspn(base, ".")), base);
  scFail(kErrorInternal, "Internal compiler error%s (%d)", tag, line);
}
