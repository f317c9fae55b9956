/*
 * Checks a fragment-stage text against a table of block rules and hands what lies inside the
 * blocks to the derived class. Run loops over the tokens: a block keyword moves the scanner's
 * blockState on, and another token goes to Statement in states 2, 4 and 6. The readers share one
 * scanner and its current token, so they must be called in the order of the text. The first error
 * is recorded by Fail, whose false passes up and ends the run.
 */
#include "render/ShaderTextCompiler.h"

#include <cstdint>

#include "core/Log.h"
#include "render/ShaderSetup.h"

namespace render {
namespace {

// The block keywords: the states each is allowed in, the state it leads to, and the
// error otherwise.
struct BlockRule {
  uint8_t allowedStates;  // bit per state
  // Entries for states outside allowedStates are 0 fillers; Run tests the bit before it reads one.
  int8_t nextState[8];    // by the state it was met in
  const char* error;
};

// Indexed by keyword id, so the rows keep the order of ShaderBlockKeyword. The last row takes
// state 4 to 5 and state 6 to 7.
constexpr BlockRule kBlockRules[kShaderBlockKeywordCount] = {
    {1 << 0, {1}, "Header unexpected"},
    {1 << 1, {0, 2}, "Constants unexpected"},
    {1 << 1 | 1 << 3, {0, 4, 0, 4}, "Prelim pass unexpected"},
    {1 << 1 | 1 << 3 | 1 << 5, {0, 6, 0, 6, 0, 6}, "Output pass unexpected"},
    {1 << 2, {0, 0, 3}, "End constants unexpected"},
    {1 << 4 | 1 << 6, {0, 0, 0, 0, 5, 0, 7}, "End pass unexpected"},
};

}  // namespace

bool ShaderTextCompiler::Fail(const char* message) {
  SetShaderErrorText("Parse error at line %d, pos %d: %s", scanner.Line(), scanner.Column(), message);
  WriteLog(ShaderErrorText);
  return false;
}

bool ShaderTextCompiler::ExpectSemicolon() {
  scanner.ReadToken();
  return scanner.TokenIs(";") || Fail("';' expected");
}

bool ShaderTextCompiler::ReadNumber(float& value, const char* error) {
  scanner.ReadToken(true);
  if (scanner.IsNumberMalformed()) return Fail(error);
  value = scanner.NumberValue();
  return true;
}

bool ShaderTextCompiler::ReadConstant(int& constant, float values[4]) {
  scanner.ReadToken();
  constant = RegisterNumber(scanner.Token(), 'c');
  if (constant < 0) return Fail("Constant name expected");
  scanner.ReadToken();
  if (!scanner.TokenIs("=")) return Fail("'=' expected");
  // Read in number mode because a number may stand here; "{" is tested before the number check.
  scanner.ReadToken(true);
  if (scanner.TokenIs("{")) {
    for (int i = 0; i < 4; ++i) {
      if (!ReadNumber(values[i], "Float number expected")) return false;
      scanner.ReadToken();
      if (i < 3 && !scanner.TokenIs(",")) return Fail("',' expected");
      if (i == 3 && !scanner.TokenIs("}")) return Fail("'}' expected");
    }
    return true;
  }
  if (scanner.IsNumberMalformed()) return Fail("Float number or '{' expected");
  // A single number fills all four components: "c1 = 0.5" gives 0.5 four times.
  values[0] = values[1] = values[2] = values[3] = scanner.NumberValue();
  return true;
}

bool ShaderTextCompiler::Run(const char* text, std::span<const ShaderKeyword> keywords) {
  scanner.Reset(text, keywords);
  for (;;) {
    scanner.SkipCharacter();  // the character after the header or a ";", unread
    scanner.ReadToken();
    const int id = scanner.Kind() == ShaderTokenKind::Keyword ? scanner.KeywordId() : -1;
    const int state = scanner.blockState;
    if (id >= 0 && id < kShaderBlockKeywordCount) {
      const BlockRule& rule = kBlockRules[id];
      if (!(rule.allowedStates & (1 << state))) return Fail(rule.error);
      scanner.blockState = rule.nextState[state];
      // The header alone has no ";" after it.
      if (id != kShaderHeader && !ExpectSemicolon()) return false;
    } else if (state == 0) {
      return Fail("Header expected");
    } else if (state == 1 || state == 3 || state == 5) {
      return Fail("Start block expected");
    } else if (!Statement(state)) {
      return false;
    }
    // State 7 never reaches the rule lookup, as the loop ends here.
    if (scanner.blockState == 7 || scanner.IsAtEnd()) {
      OnTextEnd();
      return scanner.blockState == 7 || Fail("Unexpected end of file");
    }
  }
}

}  // namespace render
