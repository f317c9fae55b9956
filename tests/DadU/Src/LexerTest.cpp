/*
 * Checks how text is cut into lexemes, how skipped blanks and line breaks are counted, and how
 * unreading, taking the rest of a line and splicing behave. A text becomes the lines of a lexer,
 * which is made the current one and read by repeated sclexNext calls until one returns false. The
 * compile phase is a global that changes how escapes in literals come out, so it has to be set
 * before reading; the fixture starts each test in the preprocessing phase. Compile errors are
 * thrown, and ErrorOf turns them into messages to compare.
 */
#include "DadU/Src/Lexer.h"

#include <string>

#include "DadU/Src/Preproc.h"
#include "FrontEndFixture.h"

namespace {

class LexerTest : public FrontEndTest {
 protected:
  // With lineBreaks started at -1, the first lexeme of a text reports one line break, as if a line
  // had just begun.
  scLexer* Open(const char* text) {
    scLexer* lexer = scppLinesFromText(text);
    lexer->lineBreaks = -1;
    scCurrentLexer = lexer;
    return lexer;
  }
  // Every lexeme of the text, each followed by "|".
  std::string Lexemes(const char* text) {
    scLexer* lexer = Open(text);
    std::string out;
    while (sclexNext(lexer)) out += std::string(lexer->lexeme) + "|";
    return out;
  }
};

struct LexCase {
  const char* text;
  int phase;
  // A bar follows each lexeme, so an operator that contains a bar shows two in a row: x|=1 is
  // listed as x||=|1|.
  const char* lexemes;
  const char* why;
};

TEST_F(LexerTest, CutsTextIntoLexemes) {
  const int pre = scPHASE_PREPROCESS;
  const int comp = scPHASE_COMPILE;
  // Rows end in the comment marks of the end line, except where byte 26 stops the reading before
  // it. 1.5e-3 falls into three lexemes because a sign does not continue a word. Some literals are
  // split, as in "a\x01" "b", because a C++ hex escape would otherwise take the following b or c
  // as another digit.
  const LexCase cases[] = {
      {"x<<=1", pre, "x|<<=|1|/*|*/|", "three-character operator (the end line is a comment)"},
      {"x&=1", pre, "x|&=|1|/*|*/|", "and-assign is one token"},
      {"x|=1;x^=2", pre, "x||=|1|;|x|^=|2|/*|*/|", "or- and xor-assign are tokens"},
      {"a->*b", pre, "a|->|*|b|/*|*/|", "arrow then star"},
      {"}[", pre, "}|[|/*|*/|", "brace and bracket stay apart"},
      {"+=-", pre, "+=|-|/*|*/|", "three characters not in the table fall back to two"},
      {"**p", pre, "*|*|p|/*|*/|", "two stars are no token"},
      {"1.5 1.5e-3 a.b", pre, "1.5|1.5e|-|3|a|.|b|/*|*/|", "a dot continues a number only"},
      {"f(a...)", pre, "f|(|a|...|)|/*|*/|", "ellipsis made from two dots and one"},
      {"a..b", pre, "a|..|b|/*|*/|", "two dots stay two"},
      {"f(x);", pre, "f|(|x|)|;|/*|*/|", "parentheses and semicolon alone"},
      {"\"a b\" 'c'", pre, "\"a b\"|'c'|/*|*/|", "literals are whole lexemes"},
      {"\"ab\ncd\"", pre, "\"ab\ncd\"|/*|*/|", "a literal broken over lines holds a line feed"},
      {"\"a\\\"b\"", pre, "\"a\\\"b\"|/*|*/|", "preprocessing keeps escapes as written"},
      {"\"a\\\"b\"", comp, "\"a\"b\"|/*|*/|", "compiling turns escapes into characters"},
      {"\"ab\\\ncd\"", comp, "\"ab\\\ncd\"|/*|*/|",
       "a backslash at a line end keeps the rest of the literal"},
      {"\"ab\\\ncd\"", pre, "\"ab\\\ncd\"|/*|*/|", "the same while preprocessing"},
      {"\"\\n\\t\\r\\\\\\'\\q\"", comp, "\"\n\t\r\\'\\q\"|/*|*/|", "known escapes and an unknown one"},
      {"\xe0\xff", pre, "\xe0|\xff|/*|*/|", "every high byte is a lexeme"},
      {"a\x1a b", pre, "a|", "byte 26 ends the text"},
      {"a\x01" "b\x7f" "c", pre, "a|b|c|/*|*/|", "stray control characters are blanks"},
      {"a//b", pre, "a|//|b|/*|*/|", "line comment token"},
      {"x<<y>=z", pre, "x|<<|y|>=|z|/*|*/|", "two-character operators"},
      {"::[]##", pre, "::|[]|##|/*|*/|", "scope, empty brackets, paste"},
      {"", pre, "/*|*/|", "empty text has the end line only"},
  };
  for (const LexCase& c : cases) {
    scCompilePhase = c.phase;
    EXPECT_EQ(Lexemes(c.text), c.lexemes) << c.why;
  }
}

TEST_F(LexerTest, LineBreaksAndBlanksDescribeWhatWasSkipped) {
  scLexer* lexer = Open("a  b\n\n  c");
  ASSERT_TRUE(sclexNext(lexer));
  EXPECT_EQ(lexer->lineBreaks, 1) << "first lexeme of a text";
  ASSERT_TRUE(sclexNext(lexer));
  EXPECT_STREQ(lexer->lexeme, "b");
  EXPECT_EQ(lexer->lineBreaks, 0);
  EXPECT_EQ(lexer->blanks, 2);
  EXPECT_EQ(lexer->lexemeStart, 3);
  ASSERT_TRUE(sclexNext(lexer));
  EXPECT_STREQ(lexer->lexeme, "c");
  EXPECT_EQ(lexer->line, 2);
  EXPECT_EQ(lexer->lineBreaks, 2);
}

TEST_F(LexerTest, WordsStopAt127Characters) {
  const std::string ok(127, 'w');
  EXPECT_EQ(ErrorOf([&] { Lexemes(ok.c_str()); }), "");
  // The leading line puts the long word on the second line, so the number in the message is
  // checked as well. The message quotes the 127 characters that fit.
  const std::string tooLong = "x\n" + std::string(128, 'w');
  EXPECT_EQ(ErrorOf([&] { Lexemes(tooLong.c_str()); }),
            "script(  2) Error :Too long lexema " + std::string(127, 'w'));
  EXPECT_EQ(scError_Number, 1);
  // A number is a word too; its point counts as one of the characters.
  const std::string number = "1." + std::string(125, '0');
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Lexemes(number.c_str()), number + "|/*|*/|"); }), "");
  EXPECT_EQ(ErrorOf([&] { Lexemes((number + "0").c_str()); }),
            "script(  1) Error :Too long lexema " + number);
}

TEST_F(LexerTest, LongLiteralsAreKeptWhole) {
  // The limit of 127 characters holds for words only; a literal of 5002 characters with its quotes
  // comes back complete.
  const std::string literal = "\"" + std::string(5000, 'q') + "\"";
  EXPECT_EQ(Lexemes(literal.c_str()), literal + "|/*|*/|");
}

TEST_F(LexerTest, UnterminatedLiteralIsAnError) {
  // The literal runs through the end line of the text, so the error stands past it.
  EXPECT_EQ(ErrorOf([&] { Lexemes("x\n\"abc"); }),
            "script(  4) Error :End of file reached inside string definition");
  // In this phase a backslash takes the next character with it. Here that is byte 26, the end of
  // the text, and the escape must not carry the reading past it.
  scCompilePhase = scPHASE_COMPILE;
  EXPECT_EQ(ErrorOf([&] { Lexemes("\"abc\\\x1a"); }),
            "script(  1) Error :End of file reached inside string definition");
}

TEST_F(LexerTest, UnreadGivesTheSameLexemeAgain) {
  scLexer* lexer = Open("alpha <<= beta");
  ASSERT_TRUE(sclexNext(lexer));
  ASSERT_TRUE(sclexNext(lexer));
  EXPECT_STREQ(lexer->lexeme, "<<=");
  // If the second call stepped back further, alpha would come next. It has no effect, and <<= is
  // given once more.
  sclexUnread(lexer);
  sclexUnread(lexer);  // one level only
  ASSERT_TRUE(sclexNext(lexer));
  EXPECT_STREQ(lexer->lexeme, "<<=");
  ASSERT_TRUE(sclexNext(lexer));
  EXPECT_STREQ(lexer->lexeme, "beta");
}

TEST_F(LexerTest, RestOfLineSqueezesAndJoins) {
  scLexer* lexer = Open("a  b \\\nc\nnext");
  // Squeezing turns a run of blanks into one and joins the next line at the backslash. Reading
  // then goes on behind the joined line.
  EXPECT_STREQ(sclexRestOfLine(lexer, 1), "a b c");
  ASSERT_TRUE(sclexNext(lexer));
  EXPECT_STREQ(lexer->lexeme, "next");

  // The two blanks inside the literal stay. The text after the backslash is left out, and the
  // result ends in a line feed in place of the join.
  lexer = Open("a \"x  y\" \\ dropped\nc");
  EXPECT_STREQ(sclexRestOfLine(lexer, 0), "a \"x  y\" \n") << "without squeeze a backslash ends it";

  lexer = Open("x  y // note");
  EXPECT_STREQ(sclexRestOfLine(lexer, 1), "x y ");
  ASSERT_TRUE(sclexNext(lexer));
  EXPECT_STREQ(lexer->lexeme, "//") << "the comment stays in the line";
}

TEST_F(LexerTest, SpliceJoinsPrefixInsertAndRest) {
  std::string out;
  // The insert replaces positions 2 up to but not including 4: "ab" stays in front, "ef" follows.
  // The output is overwritten, so the same string can be used again below.
  sclexSplice(&out, "abcdef", "XY", 2, 4);
  EXPECT_EQ(out, "abXYef");
  // Position 4 lies past the end of a text of 3 characters, so there is no rest to append and
  // nothing is read beyond the line.
  sclexSplice(&out, "abc", "Z", 1, 4);
  EXPECT_EQ(out, "aZ") << "nothing after a used-up line";
}

}  // namespace
