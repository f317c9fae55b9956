// The "!!ATIfs1.0" compiler over a recording GL: what it calls for each statement, and
// each error with its text, line and position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileText.h"
#include "RecordingGl.h"
#include "TestFolder.h"
#include "core/Log.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderScanner.h"
#include "render/ShaderSetup.h"

namespace {

using Calls = std::vector<std::string>;

// A whole program around the statements of an output pass.
std::string OutputPass(const std::string& statements) {
  return "!!ATIfs1.0\r\nStartOutputPass;\r\n" + statements + "EndPass;\r\n";
}

// Gives each test a recording GL and a log in a folder of its own. The folder is a member, so it
// exists before SetUp opens the log in it and lasts until the test is over.
class AtiFragmentShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::OpenLog(folder.path.c_str());
    recgl::Install();
  }
  TestFolder folder{"korvel-atifs"};
};

struct Row {
  // Owns its text, because many rows build the program with OutputPass and the result would
  // otherwise be gone before the loop reads it.
  std::string text;
  bool isCompiled;
  const char* error;  // the message after "Parse error at line L, pos P: "
  // An empty list in a failing row makes no claim that nothing was called; the recorded calls are
  // then simply not compared.
  Calls calls;        // checked when the compile succeeds or when given
  const char* reason;
};

TEST_F(AtiFragmentShaderTest, StatementsCallTheShaderEntriesOrStopWithTheirError) {
  // A recorded arithmetic call lists the operation, the destination, for colour also its mask, and
  // the destination modifier bits. Then come three items for each source: name, replication or a
  // dash for none, and modifier bits. So MUL r1.rgb.2x.sat is one Color call whose 0x41 combines
  // the scale and the saturation, and r1.neg.2x gives that source 0x5. A mask of colour letters
  // drops the Alpha call, the mask a drops the Color call, and no mask makes both, colour first.
  const Row rows[] = {
      {"!!ATIfs1.0\r\nStartConstants;\r\nCONSTANT c0 = { 1.0, 0.5, 0, -0.25 };\r\nCONSTANT c1 = 0.5;\r\n"
       "EndConstants;\r\nStartOutputPass;\r\nMOV r0, c0;\r\nEndPass;",
       true, "",
       {"Constant c0 1 0.5 0 -0.25", "Constant c1 0.5 0.5 0.5 0.5", "Color MOV r0 rgb 0x0 c0 - 0x0",
        "Alpha MOV r0 0x0 c0 - 0x0"},
       "braces give four components, one number all four; no mask: colour and alpha"},
      {OutputPass("MOV r0.a, c0;\r\n"), true, "", {"Alpha MOV r0 0x0 c0 - 0x0"}, "mask a: the alpha operation only"},
      {OutputPass("MUL r1.rgb.2x.sat, r0, r2;\r\n"), true, "", {"Color MUL r1 rgb 0x41 r0 - 0x0 r2 - 0x0"},
       "scale then sat: one colour operation with both bits"},
      {OutputPass("MAD r0.rb.half, r1.neg.2x, c7.a, color0.comp.bias;\r\nLERP r2, color1, 0, 1;\r\n"), true, "",
       {"Color MAD r0 rb 0x8 r1 - 0x5 c7 a 0x0 color0 - 0xA", "Color LERP r2 rgb 0x0 color1 - 0x0 0 - 0x0 1 - 0x0",
        "Alpha LERP r2 0x0 color1 - 0x0 0 - 0x0 1 - 0x0"},
       "source modifiers combine; replication; colour, zero and one"},
      {OutputPass("SampleMap r0, t0.str;\r\nPassTexCoord r1, r0.stq_dq;\r\n"), true, "",
       {"SampleMap r0 t0 str", "PassTexCoord r1 r0 stq_dq"}, "texture statements"},
      {OutputPass("MOV r0, c0;\r\n") + "garbage that is never read", true, "", {"Color MOV r0 rgb 0x0 c0 - 0x0",
       "Alpha MOV r0 0x0 c0 - 0x0"}, "nothing after the output pass is read"},
      {"!!ATIfs1.0\r\nStartPrelimPass;\r\nSampleMap r0, t0.str;\r\nEndPass;\r\nStartOutputPass;\r\n"
       "MOV r0, r0;\r\nEndPass;", true, "",
       {"SampleMap r0 t0 str", "Color MOV r0 rgb 0x0 r0 - 0x0", "Alpha MOV r0 0x0 r0 - 0x0"}, "two passes"},

      {OutputPass("MUL r1.rgb.2x.sat, r0, t0;\r\n"), false, "Source2 register or constant name expected", {},
       "t0 is no arithmetic source"},
      {OutputPass("MOV r0.sat.2x, r1;\r\n"), false, "Destination modificator already specified", {},
       "a scale after sat"},
      {OutputPass("MOV r0.2x.4x, r1;\r\n"), false, "Destination modificator already specified", {}, "two scales"},
      {OutputPass("MOV r0.sat.sat, r1;\r\n"), false, "'sat' already specified", {}, "sat twice"},
      {OutputPass("MOV r0.gr, r1;\r\n"), false, "Destination modificator or mask expected", {}, "letters out of order"},
      {OutputPass("MOV r0.rgb.a, r1;\r\n"), false, "Destination mask already specified", {}, "two masks"},
      {OutputPass("MOV c0, r1;\r\n"), false, "Destination register name expected", {}, "a constant as destination"},
      {OutputPass("MOV r0 c0;\r\n"), false, "',' expected", {}, "no comma after the destination"},
      {OutputPass("ADD r0, r1 r2;\r\n"), false, "',' expected", {}, "no comma between sources"},
      {OutputPass("MOV r0, c0\r\n"), false, "';' expected", {}, "no semicolon after the last source"},
      {OutputPass("MOV r0, r1.neg.neg;\r\n"), false, "Source1 modificator already specified", {}, "neg twice"},
      {OutputPass("ADD r0, r1, r2.r.g;\r\n"), false, "Source2 replication mask already specified", {}, "two replications"},
      {OutputPass("MAD r0, r1, r2, r3.x;\r\n"), false, "Source3 modificator or mask expected", {}, "unknown suffix"},
      {OutputPass("FOO r0, r1;\r\n"), false, "Unknown command", {}, "no such operation"},
      {OutputPass("SampleMap r0,t0.str;\r\n"), false, "Source texture or register name expected", {},
       "the t after the comma is consumed unread"},
      {OutputPass("SampleMap c0, t0.str;\r\n"), false, "Destination register name expected", {}, "texture destination"},
      {OutputPass("SampleMap r0 t0.str;\r\n"), false, "',' expected", {}, "texture comma"},
      {OutputPass("SampleMap r0, t0 str;\r\n"), false, "'.' expected", {}, "texture point"},
      {OutputPass("SampleMap r0, t0.xyz;\r\n"), false, "Swizzle name expected", {}, "unknown swizzle"},
      {"!!ATIfs1.0\r\nStartConstants;\r\nMOV r0, c0;\r\n", false, "'CONSTANT' keyword expected", {}, "constants only"},
      {"!!ATIfs1.0\r\nStartConstants;\r\nCONSTANT x0 = 1;\r\n", false, "Constant name expected", {}, "constant name"},
      {"!!ATIfs1.0\r\nStartConstants;\r\nCONSTANT c0 1;\r\n", false, "'=' expected", {}, "no ="},
      {"!!ATIfs1.0\r\nStartConstants;\r\nCONSTANT c0 = { 1, 2x, 3, 4 };\r\n", false, "Float number expected", {},
       "a letter in a braced number"},
      {"!!ATIfs1.0\r\nStartConstants;\r\nCONSTANT c0 = { 1, 2.0.0, 3, 4 };\r\n", false, "Float number expected", {},
       "two points in a number"},
      {"!!ATIfs1.0\r\nStartConstants;\r\nCONSTANT c0 = { 1, 2 3, 4 };\r\n", false, "',' expected", {}, "no comma"},
      {"!!ATIfs1.0\r\nStartConstants;\r\nCONSTANT c0 = { 1, 2, 3, 4 ;\r\n", false, "'}' expected", {}, "no brace"},
      {"!!ATIfs1.0\r\nStartConstants;\r\nCONSTANT c0 = abc;\r\n", false, "Float number or '{' expected", {},
       "neither a number nor a brace"},
      {"foo", false, "Header expected", {}, "no header"},
      {"!!ATIfs1.0\r\nEndPass;\r\n", false, "End pass unexpected", {}, "EndPass before a pass"},
      {"!!ATIfs1.0\r\nEndConstants;\r\n", false, "End constants unexpected", {}, "EndConstants first"},
      {"!!ATIfs1.0\r\nStartPrelimPass;\r\nEndPass;\r\nStartConstants;\r\n", false, "Constants unexpected", {},
       "constants after a pass"},
      {"!!ATIfs1.0\r\nStartPrelimPass;\r\nEndPass;\r\nStartPrelimPass;\r\n", false, "Prelim pass unexpected", {},
       "a second preliminary pass"},
      {OutputPass("StartOutputPass;\r\n"), false, "Output pass unexpected", {}, "an output pass inside one"},
      {"!!ATIfs1.0\r\nStartOutputPass\r\n", false, "';' expected", {}, "a block keyword needs its semicolon"},
      {"!!ATIfs1.0\r\nStartPrelimPass;\r\nEndPass;", false, "Unexpected end of file", {},
       "the text ends right at a semicolon"},
      {"!!ATIfs1.0\r\nStartPrelimPass;\r\nEndPass;\r\n", false, "Start block expected", {},
       "a line break after it: the empty token"},
      {"!!ATIfs1.0", false, "Unexpected end of file", {}, "the header alone"},
      {"", false, "Header expected", {}, "an empty text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // The recorded calls and the error text are globals that outlive a row. Both are emptied so
    // that a row is judged only by what its own compile leaves.
    recgl::recorded.clear();
    render::ShaderErrorText[0] = '\0';
    // The compile runs before the message is put together, so a failure prints the error text of
    // this row.
    EXPECT_EQ(render::parseAtiFs(row.text.c_str()), row.isCompiled) << render::ShaderErrorText;
    const std::string error = render::ShaderErrorText;
    if (row.isCompiled) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(recgl::recorded, row.calls);
    } else {
      // The colon and blank in front tie the match to the start of the message. Without them, an
      // expected text such as "Header expected" would also match a longer message that merely ends
      // that way. The line and position in between are left to the next test.
      const std::string suffix = std::string(": ") + row.error;
      EXPECT_TRUE(error.starts_with("Parse error at line ") && error.ends_with(suffix)) << error;
      if (!row.calls.empty()) {
        EXPECT_EQ(recgl::recorded, row.calls);
      }
    }
  }
}

// Positions: the line and column after the last token read; only CR LF ends a line, and
// the first character of a line is read at column 2.
TEST_F(AtiFragmentShaderTest, ErrorsNameTheLineAndColumnOfTheScanner) {
  const struct {
    const char* text;
    const char* error;
    const char* reason;
  } rows[] = {
      {"foo", "Parse error at line 1, pos 5: Header expected", "f at 2, o at 3 and 4, the end at 5"},
      {"!!ATIfs1.0\r\nStartOutputPass;\r\nMOV r0.gr, r1;\r\n",
       "Parse error at line 3, pos 11: Destination modificator or mask expected",
       "M at 2 after the line break; the comma after gr at 11"},
      {"!!ATIfs1.0\nStartOutputPass;\n# a comment\nMOV r0, c0;\nEndPass;\n",
       "Parse error at line 1, pos 63: Unknown command",
       "line feeds alone: the comment runs to the end (61 characters, the zero read at 63) on line 1"},
      {"!!ATIfs1.0\r\nStartPrelimPass;\r\nEndPass;", "Parse error at line 3, pos 10: Unexpected end of file",
       "the end right after the semicolon"},
  };
  // Each row fails with a different text, so a message left over from the row before could not
  // pass, and nothing has to be cleared between rows.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    EXPECT_FALSE(render::parseAtiFs(row.text));
    EXPECT_STREQ(render::ShaderErrorText, row.error);
  }
  // The log file lies in the folder that SetUp handed to OpenLog. The text searched for is that of
  // the last row.
  EXPECT_NE(ReadText(folder.path / "log.out").find("Parse error at line 3, pos 10: Unexpected end of file"),
            std::string::npos)
      << "every parse error is logged";
}

TEST_F(AtiFragmentShaderTest, AGlErrorAfterAStatementFailsTheCompile) {
  // The recording GL now reports an error. The parser itself accepts r9 as a register name, so the
  // failure can come only from the check of the GL error after the statement.
  recgl::errorOnCall = GL_INVALID_VALUE;
  EXPECT_FALSE(render::parseAtiFs(OutputPass("MOV r9, c0;\r\n").c_str()));
  EXPECT_TRUE(std::string(render::ShaderErrorText).ends_with(": gl error")) << render::ShaderErrorText;
  // MOV without a mask makes a Color and an Alpha call, and the error is looked up once after the
  // pair, not between them.
  EXPECT_EQ(recgl::recorded.size(), 2u) << "both operations were called before the check";
}

TEST(ShaderScannerTest, AWordStopsAtThirtyTwoLettersAndTheLastOneStartsTheNextToken) {
  // A named string, so that the text the scanner is given stays alive for as long as the scanner
  // is used.
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 40
  render::ShaderScanner scanner;
  scanner.Reset(letters.c_str(), {});
  scanner.blockState = 1;
  // After Reset the scanner needs this call before the first ReadToken. It brings in the first
  // character and does not drop it: the token below starts with a.
  scanner.SkipCharacter();
  scanner.ReadToken();
  // The first token is a to z and then A to F, 26 + 6 = 32 letters.
  EXPECT_EQ(scanner.Token(), letters.substr(0, 32));
  scanner.ReadToken();
  // Index 31 is the F that already ended the first token. The second token starts with it again
  // and has the 9 letters F to N, so a long word is split with one letter in both parts.
  EXPECT_EQ(scanner.Token(), letters.substr(31)) << "letters 32 to 40";
  scanner.ReadToken();
  // With the text used up, ReadToken gives an empty token, and callers have to ask IsAtEnd to know
  // that the text is over.
  EXPECT_EQ(scanner.Token(), "");
  EXPECT_TRUE(scanner.IsAtEnd());
  scanner.SkipCharacter();  // past the end: the scanner stays on the terminating zero
  scanner.ReadToken();
  EXPECT_EQ(scanner.Token(), "");
}

TEST(ShaderScannerTest, NumberModeTakesTheFirstCharacterWhateverItIs) {
  const struct {
    const char* text;
    const char* token;
    // Kept apart from the value: a malformed token still yields the number it starts with, as
    // 1.5.2 gives 1.5 and 2x gives 2. A lone brace is the opposite case, not malformed but with
    // the value 0, so a caller has to look at the token as well. The empty text counts as
    // malformed.
    bool isMalformed;
    float value;
  } rows[] = {
      {"-0.25 ", "-0.25", false, -0.25f}, {"{ 1", "{", false, 0.0f},  {"1.5.2,", "1.5.2", true, 1.5f},
      {"2x;", "2x", true, 2.0f},          {".5}", ".5", false, 0.5f}, {"", "", true, 0.0f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // A new scanner for each row, so neither the malformed flag nor a token carries over.
    render::ShaderScanner scanner;
    scanner.Reset(row.text, {});
    scanner.SkipCharacter();
    // The argument turns on number mode. The token then runs on through letters and further
    // points, which is how 2x and 1.5.2 come out whole, and stops before the blank, comma,
    // semicolon or closing brace that follows in the rows.
    scanner.ReadToken(true);
    EXPECT_EQ(scanner.Token(), row.token);
    EXPECT_EQ(scanner.IsNumberMalformed(), row.isMalformed);
    EXPECT_FLOAT_EQ(scanner.NumberValue(), row.value);
  }
}

}  // namespace
