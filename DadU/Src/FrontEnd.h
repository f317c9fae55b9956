// Compile errors raised by the front end (lexer, preprocessor, types, values).
//
// Every error is reported through scCompileError on the current lexer and then leaves
// the compile at once; the compile entry catches it and frees the compile's memory.
#pragma once

#include "DadU/Src/Error.h"

struct scLexer;

// While the preprocessor reads a macro's own text with a lexer of its own, errors still
// name the source line: this is that source lexer then, null otherwise.
extern scLexer* scReportLexer;

// The position compile errors name: the file name and line the lexer shows (its line
// offset added) and the current line's text. Installed as scCompile_Where.
scSourcePos sclexWhere();

// Reports a compile error of the class (kError*) and leaves the compile.
[[noreturn]] void scFail(int errorClass, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// "Internal compiler error%s (%d)" with " <condition> file" and the source line.
[[noreturn]] void scFailInternal(const char* condition, const char* file, int line);

// Checks an invariant of the compiler itself; `tag` reads "function:condition".
#define SC_CHECK(condition, tag)                                   \
  do {                                                             \
    if (!(condition)) scFailInternal(tag, __FILE__, __LINE__);     \
  } while (0)

// Bounds the nesting of a recursive reader of the compiler, one count per Tag: past
// `limit` levels the compile fails with `format` (given the limit as its %d), so a text
// or a type that nests without end never runs the host's stack out. The failing level
// starts the count over; the levels the compile trap unwinds leave it at 0.
template <typename Tag>
class scNestingGuard {
 public:
  scNestingGuard(int limit, int errorClass, const char* format) {
    if (++depth_ > limit) {
      depth_ = 0;
      scFail(errorClass, format, limit);
    }
  }
  ~scNestingGuard() {
    if (depth_ > 0) --depth_;
  }
  scNestingGuard(const scNestingGuard&) = delete;
  scNestingGuard& operator=(const scNestingGuard&) = delete;

 private:
  static inline int depth_ = 0;
};
