/*
 * Checks how compile and runtime errors are written into the shared globals scError_Message,
 * scError_Number and scError_Line. scCompileError leaves by throwing scCompileTrap, so it is
 * called inside a try block and the globals are read afterwards; scRuntimeError returns to its
 * caller. Both append to a message that is already there, so scError_Clear has to run before whole
 * texts are compared: SetUp does it once per test, and loops that compare whole messages repeat
 * it.
 */
#include "DadU/Src/Error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DadU/Src/Instance.h"

namespace {

class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { scError_Clear(); }
  void TearDown() override { scCurrent_Instance = nullptr; }
};

// Runs scCompileError and returns the number the trap carried.
int CompileError(const scSourcePos& where, int number, const char* text) {
  try {
    // The text is passed through %s, so a percent sign in it is not taken as a conversion.
    scCompileError(where, __FILE__, __LINE__, number, "%s", text);
  } catch (const scCompileTrap& trap) {
    return trap.number;
  }
  ADD_FAILURE() << "scCompileError returned";
  return -1;
}

TEST_F(ErrorTest, CompileErrorFormatsNameLineAndText) {
  const scSourcePos where{"N", 7, "int x = ;"};
  EXPECT_EQ(CompileError(where, kErrorParse, "Parse error"), kErrorParse);
  EXPECT_STREQ(scError_Message, "N(  7) Error :Parse error");
  EXPECT_EQ(scError_Number, kErrorParse);
  EXPECT_STREQ(scError_Line, "int x = ;");
}

TEST_F(ErrorTest, SecondCompileErrorAppendsAndReplacesLineAndNumber) {
  CompileError({"a.scr", 3, "first"}, kErrorDeclaration, "one");
  CompileError({"b.scr", 1234, nullptr}, kErrorInternal, "two");
  // The line number is padded to three places but not cut, so 3 gives two blanks and 1234 widens
  // the field. The message grows by a comma and a newline, while number and line text hold the
  // latest error only.
  EXPECT_STREQ(scError_Message, "a.scr(  3) Error :one,\nb.scr(1234) Error :two");
  EXPECT_EQ(scError_Number, kErrorInternal);
  EXPECT_STREQ(scError_Line, "<unknown line>");
}

TEST_F(ErrorTest, CompileErrorLineIsCutAt255Characters) {
  for (const size_t length : {255, 256, 400}) {  // 255 characters fit with the NUL
    const std::string longLine(length, 'x');
    // The message is not cleared between the rounds and grows, which does not matter here: only
    // scError_Line is compared, and each call replaces it.
    CompileError({"s", 1, longLine.c_str()}, kErrorParse, "long");
    EXPECT_EQ(scError_Line, std::string(255, 'x')) << length;
  }
}

TEST_F(ErrorTest, RuntimeErrorWithoutInstance) {
  scRuntimeError("Unresolved reference to `%s'", "Foo");
  EXPECT_STREQ(scError_Message, "Runtime error  in :Unresolved reference to `Foo'");
  EXPECT_EQ(scError_Number, kErrorRuntime);
}

TEST_F(ErrorTest, RuntimeErrorKeepsPriorityNumberAndAccumulates) {
  // The number set beforehand must outlast the call: scRuntimeError otherwise stores
  // kErrorRuntime, but leaves kErrorPriority in place.
  scError_Number = kErrorPriority;
  std::strcpy(scError_Message, "old");
  scRuntimeError("Priority violation!");
  EXPECT_STREQ(scError_Message, "old,\nRuntime error  in :Priority violation!");
  EXPECT_EQ(scError_Number, kErrorPriority);
}

TEST_F(ErrorTest, MessageOf1023CharactersIsKeptWholeAndMoreIsCut) {
  const std::string prefix = "Runtime error  in :";
  for (const size_t length : {1023, 1024}) {
    scError_Clear();
    // The prefix has 19 characters, so 1023 leaves room for 1004 letters and fills the buffer up
    // to its NUL. With 1024 there are 1005 letters and the last is dropped, which is why both
    // rounds expect the same text.
    scRuntimeError("%s", std::string(length - prefix.size(), 'z').c_str());
    EXPECT_EQ(scError_Message, prefix + std::string(1023 - prefix.size(), 'z')) << length;
    scRuntimeError("later");
    EXPECT_EQ(std::strlen(scError_Message), size_t{kErrorMessageSize - 1}) << "a full message takes no more";
  }
}

TEST_F(ErrorTest, MessageNeverOverrunsItsBuffer) {
  const std::string chunk(300, 'y');
  // Each call brings 319 characters and, after the first, a separator of two. Three calls make
  // 961, so the fourth has 60 left after its separator and is cut; the remaining six add nothing.
  for (int i = 0; i < 10; ++i) scRuntimeError("%s", chunk.c_str());
  EXPECT_EQ(std::strlen(scError_Message), size_t{kErrorMessageSize - 1});
  EXPECT_EQ(std::strncmp(scError_Message, "Runtime error  in :yyy", 22), 0);
}

// The shared compile-error formats, as the compiler's parts fill them.
TEST_F(ErrorTest, SharedCompileErrorFormats) {
  struct Case {
    int number;
    const char* format;
    const char* first;
    const char* second;
    const char* expected;
  };
  const Case cases[] = {
      {kErrorParse, "Parse error at %s", "}", nullptr, "s(  1) Error :Parse error at }"},
      {kErrorExpression, "Invalid operand%s to %s", "s", "binary +",
       "s(  1) Error :Invalid operands to binary +"},
      {kErrorConversion, "Illegal cast %s", "from struct to int", nullptr,
       "s(  1) Error :Illegal cast from struct to int"},
      {kErrorConversion, "Illegal type conversion %s", "to double", nullptr,
       "s(  1) Error :Illegal type conversion to double"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    try {
      scCompileError({"s", 1, "x"}, __FILE__, __LINE__, c.number, c.format, c.first, c.second);
    } catch (const scCompileTrap&) {
    }
    EXPECT_STREQ(scError_Message, c.expected);
    EXPECT_EQ(scError_Number, c.number);
  }
  scError_Clear();
  try {
    scCompileError({"s", 1, "x"}, __FILE__, __LINE__, kErrorInternal, "Internal compiler error%s (%d)",
                   " <scsRead:lexeq> Parser", 12);
  } catch (const scCompileTrap&) {
  }
  EXPECT_STREQ(scError_Message, "s(  1) Error :Internal compiler error <scsRead:lexeq> Parser (12)");
}

// The runtime texts the host API raises (instance creation and calls); the machine's
// own texts are produced by the machine tests.
TEST_F(ErrorTest, HostApiRuntimeTexts) {
  struct Case {
    const char* format;
    const char* argument;
    const char* expected;
  };
  const Case cases[] = {
      {"Unresolved reference to `%s'", "Foo", "Runtime error  in :Unresolved reference to `Foo'"},
      {"Invalid instance!%s", "", "Runtime error  in :Invalid instance!"},
      {"Instance already running!%s", "", "Runtime error  in :Instance already running!"},
      {"Function not found in `%s'!", "Untitled", "Runtime error  in :Function not found in `Untitled'!"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    scRuntimeError(c.format, c.argument);
    EXPECT_STREQ(scError_Message, c.expected);
    EXPECT_EQ(scError_Number, kErrorRuntime);
  }
}

TEST_F(ErrorTest, CompileWhereFallsBackToAnUnknownPosition) {
  scCompile_Where = nullptr;
  const scSourcePos where = scCurrentSourcePos();
  EXPECT_EQ(where.name, nullptr);
  EXPECT_EQ(CompileError(where, kErrorCodeGeneration, "x"), kErrorCodeGeneration);
  EXPECT_STREQ(scError_Message, "(  0) Error :x");
  EXPECT_STREQ(scError_Line, "<unknown line>");
}

}  // namespace
