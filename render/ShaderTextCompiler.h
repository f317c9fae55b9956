// What the fragment-stage text compilers ("!!ATIfs1.0", "!!NVts1.0") share beyond the
// scanner: the block structure of a text, the error report, the ";" after a statement
// and the CONSTANT statement's numbers. A language supplies its keyword table, whose
// ids 0..5 are the block keywords in the order of ShaderBlockKeyword, and its
// statements.
//
// A text is the header, then optionally a constants block, a preliminary pass, and the
// output pass, whose "EndPass;" ends it (nothing after it is read). States: 0 before the
// header, 1 after it, 2 in the constants, 3 after them, 4 in the preliminary pass, 5
// after it, 6 in the output pass, 7 after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "render/ShaderScanner.h"

namespace render {

enum ShaderBlockKeyword {
  kShaderHeader, kShaderStartConstants, kShaderStartPrelimPass, kShaderStartOutputPass,
  kShaderEndConstants, kShaderEndPass, kShaderBlockKeywordCount,
};

// One row of a table of named GL values (swizzles, mappings, scales, ...).
struct NamedValue {
  const char* name;
  uint32_t value;  // a GLenum
};

template <size_t n>
const NamedValue* FindValue(const NamedValue (&table)[n], std::string_view name) {
  for (const NamedValue& row : table) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

class ShaderTextCompiler {
 public:
  virtual ~ShaderTextCompiler() = default;

 protected:
  // Reads the text block by block and hands every other token of states 2, 4 and 6 to
  // Statement. After the header and after each statement's ";", when the text ends right
  // there or the output pass is over, OnTextEnd runs; then the output pass gives true and
  // anything else "Unexpected end of file".
  bool Run(const char* text, std::span<const ShaderKeyword> keywords);
  virtual bool Statement(int state) = 0;
  virtual void OnTextEnd() {}

  // "Parse error at line %d, pos %d: %s" into ShaderErrorText and the log; false.
  bool Fail(const char* message);
  bool ExpectSemicolon();
  // A token read in number mode with no letter, "_" or second "."; else error.
  bool ReadNumber(float& value, const char* error);
  // The rest of a CONSTANT statement after its keyword, without the ";":
  // "c"n "=" ("{" number "," number "," number "," number "}" | number)
  bool ReadConstant(int& constant, float values[4]);

  ShaderScanner scanner;
};

}  // namespace render
