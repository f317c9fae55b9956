/*
 * Tests the preprocessor by feeding it script text and comparing the rewritten lines, or the error
 * message, with exact expectations. Text becomes a lexer through scppLinesFromText, scppRun
 * rewrites its lines in place, and a compile error leaves by a throw that a helper turns into a
 * message. One fixture serves includes from a header dictionary and an in-memory file table; the
 * other uses real files under a search folder. Both depend on the global file reader, so the
 * reader has to be set before a run.
 */
#include "DadU/Src/Preproc.h"

#include <map>
#include <string>

#include "DadU/Src/Dict.h"
#include "FrontEndFixture.h"
#include "core/ResourceList.h"
#include "core/TempFolder.h"

namespace {

// The map is static because the file reader is a plain function without a context argument;
// ReadTestFile and SetUp share it this way.
std::map<std::string, std::string>& Files() {
  static std::map<std::string, std::string> files;
  return files;
}

// Returning false stands for a missing file and ends in the "Unable to include file" error; an
// empty file would return true with no bytes.
bool ReadTestFile(const char* name, std::string* bytes) {
  const auto found = Files().find(name);
  if (found == Files().end()) return false;
  *bytes = found->second;
  return true;
}

// A text at a limit of the preprocessor, or one past it.
struct LimitCase {
  std::string text;
  const char* message;  // "" when the text is within the limit
  std::string kept;     // a piece of the result that shows the text was read to its end
  const char* why;
};

// Holds the headers and files the cases include. "Nested" includes "Instances", "Bad" fails on its
// second line and "Self" includes itself without end.
class PreprocTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    scHeaderDict = scDict_New();
    scDict_Add(scHeaderDict, "Instances", 0, 0, const_cast<char*>("int h;\nint g;"));
    scDict_Add(scHeaderDict, "Nested", 0, 0, const_cast<char*>("n1\n#include Instances\nn2"));
    scDict_Add(scHeaderDict, "Bad", 0, 0, const_cast<char*>("ok\n#bogus"));
    scDict_Add(scHeaderDict, "Self", 0, 0, const_cast<char*>("#include Self"));
    // The two files with odd bytes are built with an explicit length, since a string made from a
    // plain literal would end at the NUL in nul.h and lose everything after its first letter.
    Files() = {
        {"lib.h", "int lib;\r\n#define LIB 7\r\n"},
        {"cut.h", std::string("\xff\xe0 ok\nline2\x1a ignored\nnever", 27)},
        {"nul.h", std::string("a\0b\nc", 5)},
    };
    scppSetFileReader(ReadTestFile);
  }
  void TearDown() override {
    // Null puts back the reader that goes through the search list, so the in-memory files do not
    // leak into other tests.
    scppSetFileReader(nullptr);
    scHeaderDict = nullptr;
    FrontEndTest::TearDown();
  }

  // The rewritten lines, each in brackets.
  std::string Lines(const scLexer* lexer) {
    std::string out;
    // last is the index of the final line, not a count, so the loop includes it.
    for (int i = 0; i <= lexer->last; ++i) out += std::string("[") + lexer->lines[i] + "]";
    return out;
  }
  // A compile error throws out of scppRun before the lines are collected, so tests that may meet
  // one call this inside ErrorOf.
  std::string Run(const char* text) {
    scLexer* lexer = scppLinesFromText(text);
    scppRun(lexer);
    return Lines(lexer);
  }
  // Runs each text and compares the error exactly. The result is searched for the kept piece only
  // when no error is expected, because a failed run yields no lines.
  void ExpectLimitCases(const std::vector<LimitCase>& cases) {
    for (const LimitCase& c : cases) {
      std::string lines;
      EXPECT_EQ(ErrorOf([&] { lines = Run(c.text.c_str()); }), c.message) << c.why;
      if (*c.message == 0) {
        EXPECT_NE(lines.find(c.kept), std::string::npos) << c.why;
      }
    }
  }
};

struct PreprocCase {
  const char* text;
  const char* lines;
  const char* why;
};

// The end line " /**/ " of every text becomes three blanks once its comment is cut out.
TEST_F(PreprocTest, RewritesLines) {
  // Directives and joined call lines leave empty lines behind, so later lines keep their numbers.
  // DadU is a predefined macro and serves as the name that is defined; Q, R and X are not.
  // Arguments are put in one formal after another: for F(b,1) the body a+b first becomes " b +b",
  // and then both b are replaced by " 1 ", giving "  1  + 1 ".
  const PreprocCase cases[] = {
      {"#define X 1\nX+X", "[][1+1][   ]", "plain macro, directive line cut"},
      {"#define E\nE;", "[][ ;][   ]", "empty body stores one space"},
      {"#define F (a) a\nF", "[][(a) a][   ]", "a blank before ( means no parameters"},
      {"#define F(a,b) a+b\nF(x, y*2)", "[][ x +  y*2 ][   ]",
       "arguments keep a space on each side, blanks in the call add one"},
      {"#define F(a,b) a+b\nF(b,1)", "[][  1  + 1 ][   ]",
       "an argument spelling a later formal is replaced again"},
      {"#define G(a) a\nG(f(1,2))", "[][ f(1,2) ][   ]", "commas inside parentheses stay"},
      {"#define G(a) a\nG({1,2})", "[][ {1,2} ][   ]", "commas inside braces stay"},
      {"#define S(x) #x\nS(a \"b\")", "[][\"a \\\"b\\\"\"][   ]", "stringizing escapes quotes"},
      {"#define J(a,b) a##b\nJ(x,y)", "[][ xy ][   ]", "pasting joins"},
      {"#define Q(a) \"a\"\nQ(1)", "[][\"a\"][   ]", "no substitution inside literals"},
      {"#define A(x) x\nA(\n1\n)+1", "[][  1  +1][][][   ]", "a call over lines joins them"},
      {"#define L(a) \\\n a+1\nL(2)", "[][][ 2 +1][   ]", "a backslash continues a definition"},
      {"#define T 2\n#define U T*T\nU", "[][][2*2][   ]", "expansions are expanded again"},
      {"NULL MAXINT true false bool", "[(void*)0 (0x7fffffff) 1 0 int][   ]", "predefined macros"},
      {"c_import WAIT DadU", "[import(1) __vcpu(56) 94][   ]", "predefined macros"},
      {"\"NULL\" 'NULL' x", "[\"NULL\" 'NULL' x][   ]", "literals are never macros"},
      {"a /* c */ b", "[a   b][   ]", "one-line comment becomes a space"},
      {"a /* c\nd\ne */ b", "[a ][][ b][   ]", "comment over lines"},
      {"x // y\nz", "[x ][z][   ]", "line comment cut"},
      {"\"//\" /* it's */ y", "[\"//\"   y][   ]", "quotes inside a comment are no literal"},
      {"/* open", "[][ ]", "the end line closes an open comment"},
      {"#ifdef DadU\nyes\n#else\nno\n#endif", "[][yes][][][][   ]", "ifdef taken"},
      {"#ifndef DadU\nyes\n#else\nno\n#endif", "[][][][no][][   ]", "ifndef not taken"},
      {"#if defined DadU\nyes\n#endif", "[][yes][][   ]", "if defined"},
      {"#if !defined Q\nyes\n#endif", "[][yes][][   ]", "if not defined"},
      {"#ifdef Q\nA\n#elif DadU\nB\n#else\nC\n#endif", "[][][][B][][][][   ]", "elif taken"},
      {"#ifdef DadU\nA\n#elif DadU\nB\n#else\nC\n#endif", "[][A][][][][][][   ]",
       "elif after a taken branch is skipped"},
      {"#ifdef Q\nA\n#elif R\nB\n#else\nC\n#endif", "[][][][][][C][][   ]", "else after elifs"},
      {"#ifdef X\n#else\n#ifdef DadU\nin\n#else\nin2\n#endif\n#endif", "[][][][in][][][][][   ]",
       "nested block in a taken else"},
      {"#ifdef X\n#ifdef DadU\nin\n#else\nin2\n#endif\n#endif", "[][][][][][][][   ]",
       "an else inside a skipped block stays skipped"},
      {"#ifdef X\n#bogus\n#define NULL\n#endif", "[][][][][   ]",
       "skipped blocks ignore unknown directives and definitions"},
      {"#define Z 1\n#undef Z\nZ", "[][][Z][   ]", "undef"},
      {"#ifdef DadU\n#define Z 1\n#endif\nZ", "[][][][1][   ]", "definition in a taken block"},
      {"#title \"My Script\"\n#author Me\nx", "[][][x][   ]", "title and author lines cut"},
      {"a\n#include Instances\nb",
       "[a][#! 0 \"Instances\"][int h;][int g;][#! 2 \"!!_internal_Script\"][b][   ]",
       "header between line tags; the return tag names the directive's line"},
      {"#include Nested\nz",
       "[#! 0 \"Nested\"][n1][#! 0 \"Instances\"][int h;][int g;][#! 2 \"Nested\"][n2]"
       "[#! 1 \"!!_internal_Script\"][z][   ]",
       "nested include returns to the including header"},
      {"#include \"lib.h\"\nLIB", "[#! 0 \"lib.h\"][int lib;][][][#! 1 \"!!_internal_Script\"][7][   ]",
       "file include: CR cut, the last read adds an empty line"},
      {"#include \"Instances\"", "[#! 0 \"Instances\"][int h;][int g;][#! 1 \"!!_internal_Script\"][   ]",
       "registered headers come first for quoted names"},
      {"#include \"cut.h\"", "[#! 0 \"cut.h\"][\xff\xe0 ok][line2][#! 1 \"!!_internal_Script\"][   ]",
       "byte 255 is a letter; 26 ends the file"},
      {"#include \"nul.h\"", "[#! 0 \"nul.h\"][a][c][#! 1 \"!!_internal_Script\"][   ]",
       "a NUL cuts its line"},
  };
  for (const PreprocCase& c : cases) {
    std::string lines;
    // An unexpected error leaves lines empty, so its text is compared first and explains the
    // mismatch that follows.
    const std::string error = ErrorOf([&] { lines = Run(c.text); });
    EXPECT_EQ(error, "") << c.why;
    EXPECT_EQ(lines, c.lines) << c.why;
  }
}

struct ErrorCase {
  const char* text;
  const char* message;
  const char* why;
};

TEST_F(PreprocTest, ReportsErrorsWithTheirLine) {
  const ErrorCase cases[] = {
      {"#define NULL 1", "script(  1) Error :Macro `NULL' redefined", "predefined macros too"},
      {"\n#define A 1\n#define A 2", "script(  3) Error :Macro `A' redefined", "redefinition"},
      {"x #define", "script(  1) Error :Parse error at # directive", "# not first on its line"},
      {"#ifdef X\n#ifdef Y #z\n#endif\n#endif", "script(  2) Error :Parse error at # directive",
       "also in a skipped block"},
      {"#define +", "script(  1) Error :Parse error at  macro definition", "operator as a name"},
      {"#define", "script(  2) Error :Parse error at  macro definition",
       "the name runs into the end line"},
      {"#define F(a) a\nF x", "script(  2) Error :Macro `F' requires parameters", "no ("},
      {"#undef Y", "script(  1) Error :Undefining not defined macro", "undef unknown"},
      {"#if X", "script(  1) Error :Unknown #X directive", "if without defined"},
      {"#ifdef X\nq", "script(  4) Error :#endif missing after #if", "open block at the end"},
      {"#endif", "script(  1) Error :#endif without #if", "stray endif"},
      {"#else", "script(  1) Error :#else without #if", "stray else"},
      {"\n#elif X", "script(  2) Error :#elif without #if", "stray elif"},
      {"#bogus", "script(  1) Error :Undefined or invalid # directive", "unknown directive"},
      {"#include \"nofile\"", "script(  1) Error :Unable to include file `nofile'", "no file"},
      {"#include nothing", "script(  1) Error :Unable to include internal `nothing'",
       "no header"},
      {"#define F(a,b) a+b\nF(x)", "script(  2) Error :Too few parameters for macro `F'",
       "one argument short"},
      {"#define F(a,b) a+b\n\nF(1,2,3)", "script(  3) Error :Too many parameters for macro `F'",
       "one argument over"},
      {"#define F() 1\nF()", "script(  2) Error :Parse error at F", "empty parameter list"},
      {"#define F(a bb) a\nF(1)", "script(  2) Error :Parse error at bb",
       "a formal must end with one character"},
      {"#define F(a b) a\nF(1)", "script(  2) Error :Parse error at F",
       "a formal ending in neither comma nor parenthesis"},
      {"#define F(a) a\nF(1", "script(  4) Error :Parse error", "call runs off the end"},
      {"#define A A\nA", "script(  2) Error :Macro `A' expands to itself", "direct recursion"},
      {"#define A B\n#define B A\n\nA", "script(  4) Error :Macro `A' expands to itself",
       "recursion through another macro"},
      {"#define A A+A\nA", "script(  2) Error :Macro `A' expands to itself", "growing recursion"},
      {"#define F(x) F(x)\nF(1)", "script(  2) Error :Macro `F' expands to itself",
       "recursion with parameters"},
      {"#title \"T\"\n#bogus", "T(  2) Error :Undefined or invalid # directive",
       "errors after a title name it"},
      {"a\n#include Bad", "\"Bad\"(  2) Error :Undefined or invalid # directive",
       "errors in a header name it and its own line"},
      {"#include Self", "", "recursive include"},
  };
  for (const ErrorCase& c : cases) {
    std::string message = ErrorOf([&] { Run(c.text); });
    // The place named in this message depends on the depth reached, so only the limit's text is
    // looked for instead of the empty message in the table.
    if (std::string(c.text) == "#include Self") {
      EXPECT_NE(message.find("Includes nested deeper than 64 files"), std::string::npos) << message;
      continue;
    }
    EXPECT_EQ(message, c.message) << c.why;
    // The number is checked as well as the text, as callers can test it without reading the
    // message.
    EXPECT_EQ(scError_Number, 1) << c.why;
  }
}

TEST_F(PreprocTest, IncludesNestSixtyFourFilesDeepAndNoDeeper) {
  // A chain of headers: C1 includes C2, ... C65 includes C66, which ends it. Including
  // Cn opens 67 - n files inside one another.
  std::vector<std::string> texts;
  for (int i = 1; i <= 66; ++i)
    texts.push_back(i < 66 ? "#include C" + std::to_string(i + 1) : "int deepest;");
  // A second loop is used because the first must have filled the vector: growing it moves the
  // strings, and a data() pointer taken earlier would no longer be valid.
  for (int i = 1; i <= 66; ++i) {
    const std::string name = "C" + std::to_string(i);
    scDict_Add(scHeaderDict, name.c_str(), 0, 0, texts[i - 1].data());
  }
  ExpectLimitCases({
      {"#include C4", "", "[int deepest;]", "63 files"},
      {"#include C3", "", "[int deepest;]", "64 files, the most"},
      {"#include C2", "\"C65\"(  1) Error :Includes nested deeper than 64 files", "", "65 files"},
  });
}

TEST_F(PreprocTest, MacrosNest1024ExpansionsDeepAndNoDeeper) {
  // M1 expands to M2, ... and the last to 1: each name lies inside the text of the
  // expansion before it.
  const auto Chain = [](int macroCount) {
    std::string text;
    for (int i = 1; i <= macroCount; ++i) {
      text += "#define M" + std::to_string(i) + " ";
      text += i < macroCount ? "M" + std::to_string(i + 1) : std::string("1");
      text += "\n";
    }
    return text + "x = M1;";
  };
  ExpectLimitCases({
      {Chain(1024), "", "[x = 1;]", "1024 nested expansions, the most"},
      {Chain(1025), "script(1026) Error :Macro `M1025' expands to itself", "", "one more"},
  });
}

TEST_F(PreprocTest, ConditionalsNest256DeepAndNoDeeper) {
  // depth conditionals of the kinds in turn, each around the next, the text inside.
  const auto Nest = [](int depth) {
    // DadU is predefined and NOTHING is not, so all three openers are taken and the innermost text
    // is kept.
    static const char* const kOpen[] = {"#ifdef DadU\n", "#ifndef NOTHING\n", "#if defined DadU\n"};
    std::string text;
    for (int i = 0; i < depth; ++i) text += kOpen[i % 3];
    text += "x = 1;\n";
    for (int i = 0; i < depth; ++i) text += "#endif\n";
    return text;
  };
  ExpectLimitCases({
      {Nest(256), "", "[x = 1;]", "256 conditionals, the most"},
      {Nest(257), "script(257) Error :Conditionals nested deeper than 256 levels", "", "one more"},
      {Nest(256) + Nest(256), "", "[x = 1;]", "the count falls back at each #endif"},
      {"#ifdef NOTHING\n" + Nest(256) + "#endif\n", "script(257) Error :Conditionals nested deeper than 256 levels",
       "", "skipped text nests as deep: 257 with the one around it"},
  });
}

TEST_F(PreprocTest, AnElifChainOfAnyLengthNestsNothing) {
  // 10000 elif lines, of which the one naming a defined macro runs, or the else.
  const auto Chain = [](int taken) {
    // No elif has number 0, so Chain(0) leaves all of them untaken and reaches the else.
    std::string text = "#ifdef NOTHING\nx = 0;\n";
    for (int i = 1; i <= 10000; ++i)
      text += "#elif " + std::string(i == taken ? "DadU" : "NOTHING") + "\nx = " + std::to_string(i) + ";\n";
    return text + "#else\nx = -1;\n#endif\ny = 2;";
  };
  ExpectLimitCases({
      {Chain(1), "", "[x = 1;]", "the first elif"},
      {Chain(10000), "", "[x = 10000;]", "the last elif"},
      {Chain(0), "", "[x = -1;]", "none: the else"},
      {Chain(5000), "", "[y = 2;]", "the text after the chain"},
  });
  // ExpectLimitCases can only show that a piece is present, so the absence of the neighbouring
  // branches needs a run of its own.
  std::string lines;
  EXPECT_EQ(ErrorOf([&] { lines = Run(Chain(5000).c_str()); }), "");
  EXPECT_EQ(lines.find("[x = 4999;]"), std::string::npos) << "branches before the taken one are skipped";
  EXPECT_EQ(lines.find("[x = 5001;]"), std::string::npos) << "and after it";
}

TEST_F(PreprocTest, ExpandedLineHolds64KiBAndNoMore) {
  // W expands to 65535 characters; one or two parentheses before it make the line
  // 65536 or 65537 characters long.
  std::string body;
  // 32767 times two characters and the final 1 make 65535. The body is a sum of ones so that it
  // holds no names that could be expanded again.
  for (int i = 0; i < 32767; ++i) body += "1+";
  body += "1";
  const std::string define = "#define W " + body + "\n";
  // The length includes what stands before the macro: one parenthesis brings the line to exactly
  // 65536, a second to 65537. Going over is reported with the same message as recursion.
  ExpectLimitCases({
      {define + "(W", "", "][(" + body + "]", "65536 characters, the most"},
      {define + "((W", "script(  2) Error :Macro `W' expands to itself", "", "one more"},
  });
}

TEST_F(PreprocTest, TitleAndAuthorOutliveTheCompile) {
  Run("#title \"Level One\"\n#author Somebody\n");
  EXPECT_STREQ(scppTitle, "Level One");
  EXPECT_STREQ(scppAuthor, "Somebody");
  // Frees the tracked blocks of the first compile, so the title read below must live outside them.
  scMem_FreeAll();
  scMem_Forget();
  // Uses the lexer directly instead of Run, because its fileName is checked too: the kept title
  // must not become the name of a script that has none.
  scLexer* lexer = scppLinesFromText("x");
  scppRun(lexer);
  EXPECT_STREQ(scppTitle, "Level One") << "a script without a title keeps the last one";
  EXPECT_STREQ(lexer->fileName, "script");
}

TEST_F(PreprocTest, TitleNamesTheScriptForTheCompiler) {
  // The include comes after the title, so the check also shows that the script's name and offset
  // are back once the header has ended.
  scLexer* lexer = scppLinesFromText("#title Named\n#include Instances\nx");
  scppRun(lexer);
  EXPECT_STREQ(lexer->fileName, "Named");
  EXPECT_EQ(lexer->lineOffset, 0);
}

TEST_F(PreprocTest, LinesFromTextSplitsAtEveryLineEnd) {
  // The pair \r\n counts as one line end, \r and \n alone as one each, and two in a row give an
  // empty line. The end line still shows its comment because scppRun has not cut it yet.
  const scLexer* lexer = scppLinesFromText("a\r\nb\rc\n\nd");
  EXPECT_EQ(Lines(lexer), "[a][b][c][][d][ /**/ ]");
  // A null text is treated as an empty one and yields just the end line.
  EXPECT_EQ(Lines(scppLinesFromText(nullptr)), "[ /**/ ]");
}

TEST_F(PreprocTest, ManyMacrosOnOneLineAreNoRecursion) {
  std::string text = "#define R 1\n#define N(a) a\n";
  // Each round expands R twice and N once, so the line sees 9000 expansions. They stand side by
  // side and not inside one another, so the limit of 1024 nested ones must not stop them.
  for (int i = 0; i < 3000; ++i) text += "R,N(R),";
  scLexer* lexer = scppLinesFromText(text.c_str());
  EXPECT_EQ(ErrorOf([&] { scppRun(lexer); }), "");
  // One round turns "R,N(R)," into "1, 1 ,", six characters, so the first twelve show two rounds.
  EXPECT_EQ(std::string(lexer->lines[2]).substr(0, 12), "1, 1 ,1, 1 ,");
}

TEST_F(PreprocTest, LongLinesAndManyLinesGrow) {
  std::string text = "#define W " + std::string(9000, 'w').substr(0, 100) + "\n";
  for (int i = 0; i < 3000; ++i) text += "W W W W W W W W W W W W W W W W W W W W\n";
  scLexer* lexer = scppLinesFromText(text.c_str());
  scppRun(lexer);
  EXPECT_EQ(lexer->last, 3001);
  // Twenty expansions of 100 letters and the 19 blanks between them make 2019 characters.
  EXPECT_EQ(std::string(lexer->lines[3000]).size(), 20 * 100 + 19);
}

}  // namespace

namespace {

// Quoted includes through the game's search list, with a real folder.
class PreprocFileTest : public test::TempFolderTest {
 protected:
  // Builds a game folder with a search path in it and files inside and outside. The game folder is
  // set before the search path is added, since "scripts" is given relative to it.
  void SetUp() override {
    TempFolderTest::SetUp();
    scMem_Forget();
    scError_Clear();
    scCompilePhase = scPHASE_PREPROCESS;
    game = root / "game";
    std::filesystem::create_directories(game);
    core::GetResourceList().SetGameFolder(game.string());
    core::ResetResourceList(0);
    core::AddPath("scripts");
    // The folder and file names differ in case from the search path and from the include in the
    // test, so finding the file needs a search that ignores case.
    test::WriteFileBytes(game / "Scripts" / "Lib.H", "int lib;\n");
    test::WriteFileBytes(game / "Scripts" / "Empty.h", "");
    // This file really exists beside the game folder, so failing to include it shows that the path
    // was refused and not that the file was missing.
    test::WriteFileBytes(root / "secret.h", "int secret;\n");
    // Without a reader of the test's own, quoted includes go through the resource list set up
    // above.
    scppSetFileReader(nullptr);
  }
  // Undoes the global state in use here: search list, tracked blocks, current lexer and compile
  // phase. The lexer pointer is cleared along with the blocks so that no later test picks up a
  // lexer from this one.
  void TearDown() override {
    core::ResetResourceList(0);
    scMem_FreeAll();
    scCurrentLexer = nullptr;
    scCompilePhase = scPHASE_IDLE;
    TempFolderTest::TearDown();
  }
  // Returns the bracketed lines, or the error message when the compile traps, so a test can
  // compare either outcome with one string.
  std::string Run(const char* text) {
    try {
      scLexer* lexer = scppRun(scppLinesFromText(text));
      std::string out;
      for (int i = 0; i <= lexer->last; ++i) out += std::string("[") + lexer->lines[i] + "]";
      return out;
    } catch (const scCompileTrap&) {
      return scError_Message;
    }
  }
  std::filesystem::path game;
};

TEST_F(PreprocFileTest, IncludesFilesThroughTheSearchList) {
  // lib.h holds one line with a newline; the last read after it adds the empty line seen before
  // the return tag. An empty file shows the same with that one empty line alone.
  EXPECT_EQ(Run("#include \"lib.h\""),
            "[#! 0 \"lib.h\"][int lib;][][#! 1 \"!!_internal_Script\"][   ]")
      << "found by any case under a search folder";
  EXPECT_EQ(Run("#include \"empty.h\""), "[#! 0 \"empty.h\"][][#! 1 \"!!_internal_Script\"][   ]")
      << "an empty file is an empty text";
  EXPECT_EQ(Run("#include \"../secret.h\""),
            "script(  1) Error :Unable to include file `../secret.h'")
      << "nothing outside the game folder";
}

}  // namespace
