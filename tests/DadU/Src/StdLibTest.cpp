// The standard library through compiled scripts, for what the corpus cannot see: the
// texts a script leaves alive, numbers at the edges of a 32-bit long, the longest text,
// and texts a script pointed elsewhere.
#include "DadU/Src/StdLib.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "DadU/Src/SmallBlocks.h"
#include "tests/DadU/Src/HostFixture.h"

namespace {

class StdLibTest : public HostTest {};

// The expected 11 doesn't depend on n. The text a + b + "abc" has at least 6 characters, so sub(1,
// 3) yields 3 and the "x" makes c 4 long. The copy d grows by the 3 of a to 7, and 4 + 7 = 11.
TEST_F(StdLibTest, StringsLeaveNoTextsBehind) {
  scInstance* instance = Create(Compile("#include stdlib\n"
                                        "export f;\n"
                                        "int f(int n) {\n"
                                        "  string a(\"abc\"); string b(n);\n"
                                        "  string c = a + b; c += a; c = c.sub(1, 3) + \"x\";\n"
                                        "  string d; d = c; d = d; d.insert(1, a);\n"
                                        "  return c.length() + d.length();\n"
                                        "}\n"));
  ASSERT_NE(instance, nullptr);
  // Counted after Create, so that blocks the instance itself holds belong to the baseline and only
  // texts left over by the calls can change it.
  const uint32_t live = scSmall_LiveCount();
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(scCall_Instance(instance, scGet_Symbol(instance, "f"), scArgBlock().Int(i)), 11);
  EXPECT_EQ(scSmall_LiveCount(), live) << "every text was released with its string";
}

// Each row is pasted into a script of its own as a string literal, so a row's text must not
// contain characters that would end or escape the literal.
TEST_F(StdLibTest, ToIntReadsAsA32BitLongWithBaseZero) {
  struct Row {
    const char* text;
    int32_t expected;
    const char* reason;
  };
  const Row rows[] = {
      {"2147483647", INT32_MAX, "the largest long"},
      {"2147483648", INT32_MAX, "one past it saturates"},
      {"-2147483648", INT32_MIN, "the smallest long"},
      {"-2147483649", INT32_MIN, "one below it saturates"},
      {"0xFFFFFFFF", INT32_MAX, "hexadecimal past the long saturates, it does not wrap"},
      {"0x7fffffff", INT32_MAX, "hexadecimal"},
      {"-0x10", -16, "a signed hexadecimal"},
      {"  42", 42, "leading blanks"},
      {"08", 0, "a leading 0 reads octal: 8 is no octal digit"},
      {"+7z", 7, "a plus sign and a tail"},
      {"", 0, "empty"},
  };
  for (const Row& row : rows) {
    const std::string text = std::string("#include stdlib\nexport f;\nint f() { string s(\"") + row.text +
                             "\"); return s.toInt(); }\n";
    EXPECT_EQ(Call(text, "f"), row.expected) << row.reason;
  }
}

TEST_F(StdLibTest, TextsStopAtSixteenMebibytes) {
  scInstance* instance = Create(Compile("#include stdlib\n"
                                        "export f;\n"
                                        "int f(int doublings) {\n"
                                        "  string s(\"0123456789abcdef\"); int i;\n"
                                        "  for (i = 0; i < doublings; i = i + 1) s += s;\n"
                                        "  return s.length();\n"
                                        "}\n"));
  ASSERT_NE(instance, nullptr);
  const int32_t f = scGet_Symbol(instance, "f");
  // The 16 characters doubled 20 times give 16777216 bytes, exactly the limit, and must still
  // succeed without an error.
  EXPECT_EQ(scCall_Instance(instance, f, scArgBlock().Int(20)), 16 << 20);
  EXPECT_EQ(scError_Number, 0) << scError_Message;
  // One doubling more asks for 33554432 bytes. The call must fail with the size in its message, so
  // its return value is ignored.
  scCall_Instance(instance, f, scArgBlock().Int(21));
  EXPECT_NE(scError_Number, 0);
  EXPECT_NE(std::string(scError_Message).find("A text of 33554432 bytes is too long"), std::string::npos)
      << scError_Message;
}

// A script may point cstr at its own data; the library reads it, replaces it and never
// releases it (it is no text of the library).
TEST_F(StdLibTest, ForeignTextIsReadButNeverReleased) {
  const uint32_t live = scSmall_LiveCount();
  // The return value tells which step failed. Appending "!" must build a new text and leave
  // buffer[2] at 0, while del shifts "hi" to "i" inside the buffer itself. The explicit destructor
  // call comes before cstr is pointed at the buffer again, because the text made by += would
  // otherwise lose its last pointer and stay alive. Clearing cstr at the end leaves the final
  // destructor nothing to release.
  EXPECT_EQ(Call("#include stdlib\n"
                 "char buffer[8];\n"
                 "export f;\n"
                 "int f() {\n"
                 "  buffer[0] = 'h'; buffer[1] = 'i'; buffer[2] = 0;\n"
                 "  string s; s.cstr = buffer;\n"
                 "  if (s.length() != 2) return 1;\n"
                 "  s += \"!\";\n"
                 "  if (buffer[2] != 0 || s.length() != 3) return 2;\n"
                 "  s.~string();\n"
                 "  s.cstr = buffer;\n"
                 "  s.del(0, 1);\n"
                 "  if (buffer[0] != 'i') return 3;\n"
                 "  s.cstr = 0;\n"
                 "  return 0;\n"
                 "}\n",
                 "f"),
            0);
  // The baseline was taken before Call, so small blocks used for compiling and running must be
  // back as well.
  EXPECT_EQ(scSmall_LiveCount(), live);
}

}  // namespace
