// Stand-in for the error state and the compile trap until they land; removed then.
#include "DadU/Src/PendingErrorState.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "DadU/Src/Lexer.h"

// Builds a compile error's text from the lexer's position and keeps it in shared globals; while
// the number is nonzero, a new error is appended to the earlier message.
int scError_Number;
char scError_Message[1024];
char scError_Line[256];

void scCompileError(scLexer* lexer, const char*, int, int errorClass, const char* format,
                    ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const char* name = lexer ? lexer->fileName : "";
  const int line = lexer ? lexer->line + lexer->lineOffset + 1 : 0;
  std::string message;
  if (scError_Number != 0) message = std::string(scError_Message) + ",\n";
  char header[300];
  std::snprintf(header, sizeof header, "%.255s(%3d) Error :", name, line);
  message += header;
  message += text;
  scError_Number = errorClass;
  // Earlier errors come first, so past 1023 characters the newest text is cut.
  std::snprintf(scError_Message, sizeof scError_Message, "%.1023s", message.c_str());
  if (lexer && lexer->line >= 0 && lexer->line <= lexer->last)
    std::snprintf(scError_Line, sizeof scError_Line, "%s", lexer->lines[lexer->line]);
  else
    std::snprintf(scError_Line, sizeof scError_Line, "<unknown line>");
}
