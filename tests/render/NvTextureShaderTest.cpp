// The "!!NVts1.0" compiler over a recording GL: the reset it records first, what each
// statement records, the combiner count at the end, and each error with its text, line
// and position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileText.h"
#include "RecordingGl.h"
#include "TestFolder.h"
#include "core/Log.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"

namespace {

using Calls = std::vector<std::string>;

// Units 0..3, then per general combiner four inputs and two outputs, then five final
// inputs.
constexpr size_t kResetCallCount = 4 + 8 * 6 + 5;

std::string Prelim(const std::string& statements) {
  return "!!NVts1.0\r\nStartPrelimPass;\r\n" + statements + "EndPass;\r\n";
}
std::string Output(const std::string& statements) {
  return "!!NVts1.0\r\nStartOutputPass;\r\n" + statements + "EndPass;\r\n";
}
std::string General(const std::string& statements) { return Output("Combiner;\r\n" + statements); }
// Opens the final combiner with no general one before it, so a program built this way that
// compiles records a combiner count of 0.
std::string Final(const std::string& statements) { return Output("FinalCombiner;\r\n" + statements); }

// Gives each test a log in its own temporary folder and a GL that writes down calls as strings in
// place of drawing. A test compiles a program text, then compares the strings, the error text or
// the log with what it expects.
class NvTextureShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::OpenLog(folder.path.c_str());
    recgl::Install();
  }
  // What the compile recorded after the reset.
  Calls AfterReset() const {
    // The reset is 4 + 48 + 5 = 57 calls. With fewer recorded, the iterator below would start past
    // the end, so a marker that no row expects is returned and the comparison fails with a
    // readable text.
    if (recgl::recorded.size() < kResetCallCount) return {"too few calls"};
    return Calls(recgl::recorded.begin() + kResetCallCount, recgl::recorded.end());
  }
  TestFolder folder{"korvel-nvts"};
};

// One program and its outcome. The compiler records while it parses and takes nothing back on an
// error, so a failing row lists the calls made before the error and not an empty list by default.
struct Row {
  std::string text;
  const char* error;  // "" when the compile succeeds, else the message after the position
  Calls calls;        // everything recorded after the reset
  const char* reason;
};

TEST_F(NvTextureShaderTest, StatementsRecordTheirStateOrStopWithTheirError) {
  // An input call reads as stage, portion, variable, source, mapping and component; an output call
  // ends in its three flags as digits, so "true, false, false" becomes 100. The combiner count
  // comes last, on success and on "Unexpected end of file", but not after the other errors.
  // Constants, texture statements and outputs are recorded before their semicolon is checked, so a
  // missing one still leaves the call. An input is different: "input.a = s0 s1;" stops at the
  // semicolon check with nothing recorded.
  const Row rows[] = {
      {"!!NVts1.0\r\nStartConstants;\r\nCONSTANT c1 = { 1.0, 0.5, 0, -0.25 };\r\nCONSTANT c0 = 0.5;\r\n"
       "EndConstants;\r\nStartOutputPass;\r\nFinalCombiner;\r\nEndPass;",
       "", {"CombinerConstant c1 1 0.5 0 -0.25", "CombinerConstant c0 0.5 0.5 0.5 0.5", "CombinerCount 0"},
       "constants; an output pass with only the final combiner counts 0"},
      {Prelim("SampleMap t0, 2D;\r\n") + "StartOutputPass;\r\nFinalCombiner;\r\nEndPass;\r\n", "",
       {"TexEnv t0 operation 2D", "CombinerCount 0"}, "a sample map on unit 0"},
      {Prelim("SampleMap t3,CUBE;\r\nPassTexCoord t2;\r\n") + "StartOutputPass;\r\nFinalCombiner;\r\nEndPass;", "",
       {"TexEnv t3 operation CUBE", "TexEnv t2 operation pass", "CombinerCount 0"},
       "no character is skipped after a comma"},
      {Prelim("TexOp t1, dot, t0;\r\nTexOp t2, offset_2d, t1, expand;\r\nTexOp t3,dependent_rgb_cube,t2,unsigned;\r\n") +
           "StartOutputPass;\r\nFinalCombiner;\r\nEndPass;",
       "",
       {"TexEnv t1 operation dot", "TexEnv t1 previous t0", "TexEnv t1 mapping unsigned",
        "TexEnv t2 operation offset_2d", "TexEnv t2 previous t1", "TexEnv t2 mapping expand",
        "TexEnv t3 operation dependent_rgb_cube", "TexEnv t3 previous t2", "TexEnv t3 mapping unsigned",
        "CombinerCount 0"},
       "operation, previous texture and the mapping, unsigned by default"},
      {Prelim("TexOp t1, dot_affine_depth_replace, t0 # the mapping follows\r\n, expand;\r\n") +
           "StartOutputPass;\r\nFinalCombiner;\r\nEndPass;",
       "",
       {"TexEnv t1 operation dot_affine_depth_replace", "TexEnv t1 previous t0", "TexEnv t1 mapping expand",
        "CombinerCount 0"},
       "blanks and comments before the optional comma"},
      {Output("Combiner;\r\nCombiner;\r\nFinalCombiner;\r\n"), "", {"CombinerCount 2"}, "two general combiners"},
      {General("input.a = t0.expand;\r\ninput.b.a = c0.a;\r\ninput.c.b = 0.invert.g;\r\ninput.d = fog;\r\n"), "",
       {"Input stage0 rgb A t0 expand rgb", "Input stage0 a B c0 unsigned a", "Input stage0 b C 0 invert g",
        "Input stage0 rgb D fog unsigned rgb", "CombinerCount 1"},
       "the first letter names the variable, the next the portion"},
      {General("input.a = color0.expand_negate;\r\ninput.b = color1.bias;\r\ninput.c = s1.bias_negate;\r\n"
               "input.d = c1.signed.b;\r\nCombiner;\r\ninput.a = s0.r.signed_negate;\r\n"),
       "",
       {"Input stage0 rgb A color0 expand_negate rgb", "Input stage0 rgb B color1 bias rgb",
        "Input stage0 rgb C s1 bias_negate rgb", "Input stage0 rgb D c1 signed b",
        "Input stage1 rgb A s0 signed_negate r", "CombinerCount 2"},
       "every mapping; suffixes in either order; the second combiner is stage 1"},
      {General("input.r.a = s0;\r\n"), "", {"Input stage0 r A s0 unsigned rgb", "CombinerCount 1"},
       "a portion letter first, then the variable"},
      {General("out = s0, discard, discard, none, none, true, false, false;\r\n"
               "out.a = s1, c0, t2, 2x, dec_half, false, true, true;\r\nout = color0, color1, fog, 4x, none, "
               "false, false, false;\r\nout = discard, discard, s0, half, none, false, false, false;\r\n"),
       "",
       {"Output stage0 rgb s0 discard discard none none 100", "Output stage0 a s1 c0 t2 2x dec_half 011",
        "Output stage0 rgb color0 color1 fog 4x none 000", "Output stage0 rgb discard discard s0 half none 000",
        "CombinerCount 1"},
       "outputs, scales, bias and the three flags"},
      {Final("input.a = ef;\r\ninput.b = s0color1.a;\r\ninput.e = s0;\r\ninput.f = t1.invert;\r\ninput.g = s0.a;\r\n"),
       "",
       {"FinalInput A ef unsigned rgb", "FinalInput B s0color1 unsigned a", "FinalInput E s0 unsigned rgb",
        "FinalInput F t1 invert rgb", "FinalInput G s0 unsigned a", "CombinerCount 0"},
       "e, f, g and the final sources in the final combiner"},
      {General("input.a = t0;\r\n") + "anything after the output pass", "",
       {"Input stage0 rgb A t0 unsigned rgb", "CombinerCount 1"}, "nothing after the output pass is read"},

      {"!!NVts1.0\r\nStartOutputPass;\r\nCombiner;\r\ninput.a = t0;", "Unexpected end of file", {"Input stage0 rgb A t0 unsigned rgb", "CombinerCount 1"},
       "the text stops right after a semicolon: the count is recorded"},
      {"!!NVts1.0\r\nStartOutputPass;\r\nCombiner;\r\ninput.a = t0;\r\n", "'input' or 'out' expected", {"Input stage0 rgb A t0 unsigned rgb"},
       "a line break after it: the empty token, no count"},
      {"!!NVts1.0\r\nStartOutputPass;\r\n", "Combiner expected", {}, "the empty token before the first combiner"},
      {"!!NVts1.0\r\nStartOutputPass;", "Unexpected end of file", {"CombinerCount 0"}, "ends at the block's ';'"},
      {"!!NVts1.0", "Unexpected end of file", {"CombinerCount 0"}, "the header alone"},
      {"", "Header expected", {}, "an empty text"},
      {"!!ATIfs1.0\r\n", "Header expected", {}, "the other language"},
      {"!!NVts1.0\r\nStartConstants;\r\n", "'CONSTANT' keyword expected", {}, "the empty token in constants"},
      {"!!NVts1.0\r\nStartPrelimPass;\r\n", "Unknown texture operation", {}, "the empty token in a prelim pass"},
      {"!!NVts1.0\r\nEndPass;\r\n", "End pass unexpected", {}, "EndPass before a pass"},
      {"!!NVts1.0\r\n!!NVts1.0\r\n", "Start block expected", {},
       "past the header \"!\" ends a word: a second header is no keyword"},
      {"!!NVts1.0\r\nEndConstants;\r\n", "End constants unexpected", {}, "EndConstants first"},
      {Prelim("") + "StartConstants;\r\n", "Constants unexpected", {}, "constants after a pass"},
      {Prelim("") + "StartPrelimPass;\r\n", "Prelim pass unexpected", {}, "a second prelim pass"},
      {General("StartOutputPass;\r\n"), "Output pass unexpected", {}, "an output pass inside one"},
      {"!!NVts1.0\r\nFinalCombiner;\r\n", "Start block expected", {}, "a statement outside a block"},
      {"!!NVts1.0\r\nStartOutputPass\r\n", "';' expected", {}, "a block keyword needs its semicolon"},

      {"!!NVts1.0\r\nStartConstants;\r\nCONSTANT s0 = 1;\r\n", "Constant name expected", {}, "constant name"},
      {"!!NVts1.0\r\nStartConstants;\r\nCONSTANT c0 1;\r\n", "'=' expected", {}, "no ="},
      {"!!NVts1.0\r\nStartConstants;\r\nCONSTANT c0 = { 1, 2x, 3, 4 };\r\n", "Float number expected", {},
       "a letter in a braced number"},
      {"!!NVts1.0\r\nStartConstants;\r\nCONSTANT c0 = { 1, 2 3, 4 };\r\n", "',' expected", {}, "constant comma"},
      {"!!NVts1.0\r\nStartConstants;\r\nCONSTANT c0 = { 1, 2, 3, 4 ;\r\n", "'}' expected", {}, "no brace"},
      {"!!NVts1.0\r\nStartConstants;\r\nCONSTANT c0 = abc;\r\n", "Float number or '{' expected", {},
       "neither a number nor a brace"},
      {"!!NVts1.0\r\nStartConstants;\r\nCONSTANT c0 = 1\r\n", "';' expected", {"CombinerConstant c0 1 1 1 1"},
       "recorded before the semicolon is read"},

      {Prelim("MOV t0, 2D;\r\n"), "Unknown texture operation", {}, "no texture statement"},
      {Prelim("Combiner;\r\n"), "Unknown texture operation", {}, "a combiner statement in a prelim pass"},
      {Prelim("SampleMap r0, 2D;\r\n"), "Destination texture name expected", {}, "destination"},
      {Prelim("SampleMap t0 2D;\r\n"), "',' expected", {}, "comma after the destination"},
      {Prelim("SampleMap t0, 4D;\r\n"), "Sample map type expected", {}, "no such target"},
      {Prelim("SampleMap t0, 2D\r\n"), "';' expected", {"TexEnv t0 operation 2D"}, "semicolon"},
      {Prelim("PassTexCoord t0, 2D;\r\n"), "';' expected", {"TexEnv t0 operation pass"}, "PassTexCoord takes no more"},
      {Prelim("TexOp t1, dot_4d, t0;\r\n"), "Texture operation name expected", {}, "no such operation"},
      {Prelim("TexOp t1, dot t0;\r\n"), "',' expected", {}, "comma after the operation"},
      {Prelim("TexOp t1, dot, c0;\r\n"), "Previous texture name expected", {}, "previous texture"},
      {Prelim("TexOp t1, dot, t0, signed;\r\n"), "Unsigned RGBA expand mode expected", {}, "only two mappings"},
      {Prelim("TexOp t1, dot, t0 expand;\r\n"), "';' expected",
       {"TexEnv t1 operation dot", "TexEnv t1 previous t0", "TexEnv t1 mapping unsigned"},
       "only a comma starts the mapping"},

      {Output("FinalCombiner;\r\nCombiner;\r\n"), "Combiner unexpected", {}, "a combiner after the final one"},
      {Output("FinalCombiner;\r\nFinalCombiner;\r\n"), "Final combiner unexpected", {}, "the final combiner twice"},
      {Output("input.a = s0;\r\n"), "Combiner expected", {}, "an input before any combiner"},
      {Output("out = s0, s1, discard, none, none, false, false, false;\r\n"), "Combiner expected", {},
       "an out before any combiner"},
      {General("output = s0;\r\n"), "'input' or 'out' expected", {}, "an unknown statement"},
      {General("input = s0;\r\n"), "Destination register not specified", {}, "no suffix"},
      {General("input.r = s0;\r\n"), "Destination register not specified", {}, "a portion only"},
      {General("input.a s0;\r\n"), "'.' or '=' expected", {}, "neither a point nor ="},
      {General("input.e = s0;\r\n"), "Destination register or mask expected", {}, "e is no variable here"},
      {General("input.ab = s0;\r\n"), "Destination register or mask expected", {}, "one letter only"},
      {General("input.a.r.g = s0;\r\n"), "Destination mask already specified", {}, "two portions"},
      {Final("input.a.a = s0;\r\n"), "Can't use destination mask in final combiner", {}, "no portion there"},
      {General("input.a = ef;\r\n"), "Source register or constant name expected", {}, "ef in a general combiner"},
      {General("input.a = s0color1;\r\n"), "Source register or constant name expected", {}, "s0color1 too"},
      {General("input.a = discard;\r\n"), "Source register or constant name expected", {}, "discard is no source"},
      {General("input.a = s0.expand.invert;\r\n"), "Source modificator already specified", {}, "two mappings"},
      {General("input.a = s0.a.b;\r\n"), "Source color mask already specified", {}, "two components"},
      {General("input.a = s0.x;\r\n"), "Source modificator or color mask expected", {}, "unknown suffix"},
      {General("input.a = s0 s1;\r\n"), "';' expected", {}, "semicolon after the source"},
      {Final("out = s0, discard, discard, none, none, false, false, false;\r\n"), "Can't use output in final combiner",
       {}, "no out in the final combiner"},
      {Final("out.a = s0, s1, discard, 2x, none, false, false, false;\r\n"), "Can't use output in final combiner",
       {}, "with a portion either"},
      {General("out.x = s0, s1, discard, none, none, false, false, false;\r\n"), "Destination mask expected", {},
       "no portion letter"},
      {General("out.a.a = s0, s1, discard, none, none, false, false, false;\r\n"), "Destination mask already specified",
       {}, "two portions"},
      {General("out s0, s1, discard, none, none, false, false, false;\r\n"), "'.' or '=' expected", {}, "no ="},
      {General("out = 0, s1, discard, none, none, false, false, false;\r\n"),
       "AB destination register or constant name expected", {}, "zero is no output"},
      {General("out = s0, ef, discard, none, none, false, false, false;\r\n"),
       "CD destination register or constant name expected", {}, "CD output"},
      {General("out = s0, s1, x, none, none, false, false, false;\r\n"),
       "ABCD destination register or constant name expected", {}, "sum output"},
      {General("out = s0 s1, discard, none, none, false, false, false;\r\n"), "',' expected", {}, "a comma"},
      {General("out = s0, s1, discard, 3x, none, false, false, false;\r\n"), "Destination scale expected", {},
       "no such scale"},
      {General("out = s0, s1, discard, none, inc_half, false, false, false;\r\n"), "Destination bias expected", {},
       "no such bias"},
      {General("out = s0, s1, discard, none, none, false, yes, false;\r\n"), "Boolean expected", {}, "a flag"},
      {General("out = s0, s1, discard, none, none, false, false false;\r\n"), "',' expected", {}, "flag comma"},
      {General("out = s0, s1, discard, none, none, false, false, false\r\n"), "';' expected",
       {"Output stage0 rgb s0 s1 discard none none 000"}, "semicolon after the flags"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // SetUp runs once for the whole table, not once per row. AfterReset skips a fixed number of
    // calls from the beginning, so each row has to start with an empty recording.
    recgl::Install();
    // The error text is a global buffer that still holds the message of an earlier row. Clearing
    // it keeps an old message from passing for the one this row should produce.
    render::ShaderErrorText[0] = '\0';
    const bool isCompiled = render::CompileNvTextureShader(row.text.c_str());
    const std::string error = render::ShaderErrorText;
    // An empty expected error means the compile has to succeed. The compiler's own text is printed
    // on a mismatch, which tells why a program that should be valid was refused.
    EXPECT_EQ(isCompiled, row.error[0] == '\0') << error;
    if (row.error[0] != '\0') {
      // The colon and blank tie the match to the start of the message. Without them "'=' expected"
      // would also accept "'.' or '=' expected", which ends in the same words. The line and column
      // between the two matched ends are not checked here; ErrorsNameTheLineAndColumnOfTheScanner
      // covers them.
      const std::string suffix = std::string(": ") + row.error;
      EXPECT_TRUE(error.starts_with("Parse error at line ") && error.ends_with(suffix)) << error;
    }
    // The whole list is compared, in order and for failing rows too, so an extra call after an
    // error is caught as well as a lost one.
    EXPECT_EQ(AfterReset(), row.calls);
    // Texture state goes to the selected unit, and the reset alone visits units 0 to 3. Unit 0 has
    // to be selected again on failure as well as success, or later texture calls would change the
    // wrong unit.
    EXPECT_EQ(recgl::activeUnit, static_cast<GLenum>(GL_TEXTURE0_ARB)) << "unit 0 is selected again";
  }
}

TEST_F(NvTextureShaderTest, EveryCompileFirstResetsUnitsAndCombiners) {
  // The text fails at the header, so no statement is reached and whatever was recorded comes from
  // the reset alone.
  EXPECT_FALSE(render::CompileNvTextureShader("foo"));
  // This has to stop the test on a mismatch, since the iterator ranges below are only valid with
  // exactly 57 calls.
  ASSERT_EQ(recgl::recorded.size(), kResetCallCount) << "the reset comes before the header is read";
  const Calls& calls = recgl::recorded;
  // The units are switched off first. A unit that the new program does not mention would otherwise
  // keep the operation of the program compiled before it.
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4),
            (Calls{"TexEnv t0 operation none", "TexEnv t1 operation none", "TexEnv t2 operation none",
                   "TexEnv t3 operation none"}));
  // Stage s takes the six calls from 4 + 6 * s up to 10 + 6 * s. Stage 7 covers 46 to 51, which
  // leaves 52 to 56 for the final combiner.
  for (int stage = 0; stage < 8; ++stage) {
    SCOPED_TRACE(stage);
    const std::string name = "stage" + std::to_string(stage);
    // The four inputs are reset for the rgb portion alone, while the outputs are reset for both
    // rgb and alpha. The order within a stage is part of the check.
    const Calls expected = {"Input " + name + " rgb A 0 unsigned rgb", "Input " + name + " rgb B 0 unsigned rgb",
                            "Input " + name + " rgb C 0 unsigned rgb", "Input " + name + " rgb D 0 unsigned rgb",
                            "Output " + name + " rgb discard discard discard none none 000",
                            "Output " + name + " a discard discard discard none none 000"};
    EXPECT_EQ(Calls(calls.begin() + 4 + stage * 6, calls.begin() + 10 + stage * 6), expected);
  }
  // The final combiner is reset through A, B, C, D and G, with no call for E or F. G is the one
  // that reads the alpha component; the others read rgb.
  EXPECT_EQ(Calls(calls.end() - 5, calls.end()),
            (Calls{"FinalInput A 0 unsigned rgb", "FinalInput B 0 unsigned rgb", "FinalInput C 0 unsigned rgb",
                   "FinalInput D 0 unsigned rgb", "FinalInput G 0 unsigned a"}));
}

// Positions: the line and column after the last token read, as in the ATI language.
TEST_F(NvTextureShaderTest, ErrorsNameTheLineAndColumnOfTheScanner) {
  // Here the full text is compared, position included. The first character of these lines counts
  // as column 2, so the column is the zero-based index plus 2: in "input.a = t0;" the semicolon
  // has index 12 and column 14, and the end of the text comes at 15.
  const struct {
    std::string text;
    const char* error;
    const char* reason;
  } rows[] = {
      {General("input.e = s0;\r\n"), "Parse error at line 4, pos 9: Destination register or mask expected",
       "i at 2, the e read up to the blank at 9"},
      {Prelim("TexOp t1, dot, t0, signed;\r\n"), "Parse error at line 3, pos 27: Unsigned RGBA expand mode expected",
       "the ; after signed at 27"},
      {"!!NVts1.0\r\nStartOutputPass;\r\nCombiner;\r\ninput.a = t0;", "Parse error at line 4, pos 15: Unexpected end of file", "the end right after ;"},
      {"!!NVts1.0\r\nStartOutputPass;\r\n", "Parse error at line 3, pos 2: Combiner expected",
       "the end is read at column 2 of the last line"},
  };
  // The recording and the error text are not reset between these rows. The calls are not looked
  // at, and the four expected messages all differ, so one left from the row before cannot match.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    EXPECT_FALSE(render::CompileNvTextureShader(row.text.c_str()));
    EXPECT_STREQ(render::ShaderErrorText, row.error);
  }
  // The message looked for is that of the last row. The log has not been closed at this point, so
  // the line must have reached the file by the time the compile returned.
  EXPECT_NE(ReadText(folder.path / "log.out").find("Parse error at line 3, pos 2: Combiner expected"),
            std::string::npos)
      << "every parse error is logged";
}

TEST_F(NvTextureShaderTest, WithoutCombinerEntriesTheCompileRefusesAndRecordsNothing) {
  // A single missing entry point is enough for the refusal, as when a driver lacks
  // GL_NV_register_combiners; the other entries stay in place.
  render::gl.CombinerInputNV = nullptr;
  // The program itself is valid, since an output pass may hold just the final combiner, so the
  // failure can only come from the missing entry.
  EXPECT_FALSE(render::CompileNvTextureShader(Output("FinalCombiner;\r\n").c_str()));
  // An empty list means that the entry points are tested before the reset; otherwise the texture
  // unit calls that open it would show up here.
  EXPECT_TRUE(recgl::recorded.empty());
  EXPECT_STRNE(render::ShaderErrorText, "");
}

}  // namespace
