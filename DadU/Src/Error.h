// The error state of the script language: one process-wide number, message and line
// that the host reads after compiling or calling. Two formatters fill it:
// scCompileError for errors found while compiling (it leaves the compile through the
// compile trap) and scRuntimeError for errors while creating, calling or running
// instances (it returns; the caller stops as it must).
//
// Messages accumulate, separated by ",\n", until someone sets scError_Number back to
// 0: the compile entry, a call and a launch do, and the virtual CPU around each host
// call. The message never grows past its buffer; what does not fit is dropped.
#pragma once

#include <cstdint>

// 0 no error; compile errors by class; runtime errors 101 and 102.
constexpr int kErrorParse = 1;
constexpr int kErrorDeclaration = 2;
constexpr int kErrorCodeGeneration = 3;
constexpr int kErrorExpression = 4;
constexpr int kErrorConversion = 5;
constexpr int kErrorInternal = 255;
constexpr int kErrorRuntime = 101;
constexpr int kErrorPriority = 102;
// A host-call dispatcher refused its call (the message is written); the machine stops
// the run with it as a runtime error. Other errors a host function leaves behind (a
// callback into a running script it handled) do not stop the caller.
constexpr int kErrorHostRefused = 103;

constexpr int kErrorMessageSize = 1024;  // at most 1023 characters and the NUL
constexpr int kErrorLineSize = 256;      // at most 255 characters and the NUL

extern int scError_Number;
extern char scError_Message[kErrorMessageSize];
extern char scError_Line[kErrorLineSize];

// Where a compile error is: the name and line number the lexer shows (the line
// offset already added, counted from 1) and the text of the current source line.
// name null reads as "", lineText null stores "<unknown line>".
struct scSourcePos {
  const char* name;
  int line;
  const char* lineText;
};

// The position of the compile in progress, for errors raised where no lexer is at hand
// (the instruction encoder). The lexer installs it for the compile; null gives an
// empty name, line 0 and "<unknown line>".
extern scSourcePos (*scCompile_Where)();
scSourcePos scCurrentSourcePos();

// The compile trap: the one exception type of the script language. scCompileError
// throws it from anywhere inside a compile; only the compile entry catches it, frees
// the compile's memory (scMem_FreeAll) and returns no image. The state is already
// filled when it is thrown; number repeats scError_Number for convenience.
struct scCompileTrap {
  int number;
};

// Formats a compile error into the state and throws scCompileTrap. srcFile and
// srcLine name the place in the compiler's own code (__FILE__, __LINE__); they are
// kept for debugging and not printed. Never call outside a compile.
[[noreturn]] void scCompileError(const scSourcePos& where, const char* srcFile, int srcLine,
                                 int number, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Formats a runtime error into the state: "Runtime error in `title':" (with the fork
// number for a fork) and the text. Sets the number to 101 unless it is 102. Returns.
void scRuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Clears the number, the message and the line (the message is only replaced once the
// number is 0 anyway; tests and the host start from a clean state with it).
void scError_Clear();
