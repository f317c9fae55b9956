// Compile errors of the front end: format, report on the current lexer, leave the compile.
#include "DadU/Src/FrontEnd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "DadU/Src/Lexer.h"
#include "DadU/Src/PendingErrorState.h"

scLexer* scReportLexer;

void scFail(int errorClass, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  scCompileError(scReportLexer ? scReportLexer : scCurrentLexer, __FILE__, __LINE__, errorClass, "%s", text);
  throw scCompileTrap{};
}

void scFailInternal(const char* condition, const char* file, int line) {
  const char* slash = std::strrchr(file, '/');
  const char* base = slash ? slash + 1 : file;
  char tag[512];
  std::snprintf(tag, sizeof tag, " <%s> %.*s", condition,
                static_cast<int>(std::strcspn(base, ".")), base);
  scFail(errINTERNAL, "Internal compiler error%s (%d)", tag, line);
}
