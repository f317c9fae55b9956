// Formatting of the error state. Every write is a bounded append at the end of the
// message: the first 1023 characters of an overlong message survive, later text is
// dropped, and nothing is ever written past the buffer.
#include "DadU/Src/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "DadU/Src/Instance.h"

int scError_Number = 0;
char scError_Message[kErrorMessageSize] = "";
char scError_Line[kErrorLineSize] = "";
scSourcePos (*scCompile_Where)() = nullptr;

namespace {

void AppendV(const char* format, va_list args) {
  const size_t used = std::strlen(scError_Message);
  if (used + 1 >= sizeof(scError_Message)) return;
  std::vsnprintf(scError_Message + used, sizeof(scError_Message) - used, format, args);
}

void Append(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Append(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendV(format, args);
  va_end(args);
}

// A new error starts a fresh message while the number is 0, else it continues the old
// one after ",\n".
void BeginMessage() {
  if (scError_Number != 0) {
    Append(",\n");
  } else {
    scError_Message[0] = '\0';
  }
}

}  // namespace

void scCompileError(const scSourcePos& where, const char* srcFile, int srcLine, int number,
                    const char* format, ...) {
  (void)srcFile;
  (void)srcLine;
  BeginMessage();
  Append("%s(%3d) Error", where.name ? where.name : "", where.line);
  Append(" :");
  scError_Number = number;
  va_list args;
  va_start(args, format);
  AppendV(format, args);
  va_end(args);
  std::snprintf(scError_Line, sizeof(scError_Line), "%s",
                where.lineText ? where.lineText : "<unknown line>");
  throw scCompileTrap{number};
}

void scRuntimeError(const char* format, ...) {
  BeginMessage();
  Append("Runtime error ");
  const scInstance* running = scCurrent_Instance;
  if (!running) {
    Append(" in :");
  } else {
    const char* title = scGet_Instance_Title(running);
    if (!title) title = "";
    if (running->parent) {
      Append(" in `%s'(%d):", title, running->forkId);
    } else {
      Append(" in `%s':", title);
    }
  }
  if (scError_Number != kErrorPriority) scError_Number = kErrorRuntime;
  va_list args;
  va_start(args, format);
  AppendV(format, args);
  va_end(args);
}

scSourcePos scCurrentSourcePos() {
  return scCompile_Where ? scCompile_Where() : scSourcePos{nullptr, 0, nullptr};
}

void scError_Clear() {
  scError_Number = 0;
  scError_Message[0] = '\0';
  scError_Line[0] = '\0';
}
