// Formatting of a script's variadic block: each conversion takes its own bytes, texts
// are checked, and what would read or write outside the block is refused.
#include "DadU/Src/Format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Error.h"
#include "DadU/Src/ScriptSpace.h"
#include "core/Log.h"

namespace {

// A block as a script pushes it.
class Block {
 public:
  // The block is packed: each call appends the raw bytes of its value with no alignment. In
  // Int(4).Int(9).Int(1).Double(1.25) the double therefore starts at byte 12, and the reader has
  // to take it from there.
  Block& Int(int32_t value) { return Append(&value, 4); }
  Block& Double(double value) { return Append(&value, 8); }
  Block& Long(int64_t value) { return Append(&value, 8); }
  // The result points into this block's own vector, so it holds only while the block lives and
  // nothing more is appended. A temporary block lasts until the end of the full expression, which
  // covers the call it is passed to.
  scRest Rest() const { return scRest{bytes.data(), static_cast<int32_t>(bytes.size())}; }

 private:
  Block& Append(const void* data, size_t size) {
    const auto* from = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scSpace_Init());
    scError_Clear();
    text = scSpace_Alloc(16);
    // Seven bytes take the closing zero along, so the text ends inside its 16-byte block.
    std::memcpy(scSpace_Host(text), "script", 7);
  }
  void TearDown() override { scSpace_Free(text); }
  uint32_t text = 0;
};

TEST_F(FormatTest, ConversionsTakeTheirOwnBytes) {
  struct Row {
    const char* format;
    Block block;
    const char* expected;
    const char* reason;
  };
  // In the character row 0x16B keeps only its low byte 0x6B, which is 'k'. 2.25 and 1.25 are exact
  // in binary and lie halfway between two one-digit results, so the expected 2.2 and 1.2 are ties
  // rounded to the even digit.
  const Row rows[] = {
      {"%d|%i|%u", Block().Int(-3).Int(4).Int(-1), "-3|4|4294967295", "ints, unsigned reads the word"},
      {"%x %X %o %#x", Block().Int(255).Int(255).Int(8).Int(16), "ff FF 10 0x10", "bases and the # flag"},
      {"%c%c", Block().Int('o').Int(0x16B), "ok", "a char is the word's low byte"},
      {"%5.1f|%-4d|%+d", Block().Double(2.25).Int(7).Int(7), "  2.2|7   |+7", "width, precision, flags"},
      {"%g %e", Block().Double(0.5).Double(1000), "0.5 1.000000e+03", "doubles take 8 bytes"},
      {"%ld %hd %lld", Block().Int(-1).Int(5).Long(1LL << 40), "-1 5 1099511627776",
       "a long is 32 bits, a long long 64"},
      {"%*d|%.*f", Block().Int(4).Int(9).Int(1).Double(1.25), "   9|1.2", "width and precision from the block"},
      {"100%%", Block(), "100%", "a percent sign"},
      {"%p", Block().Int(0x1234), "00001234", "an address as 8 hex digits"},
      {"no conversions", Block().Int(1), "no conversions", "arguments left over are ignored"},
  };
  for (const Row& row : rows) {
    std::string out;
    EXPECT_TRUE(scFormat(row.format, row.block.Rest(), kMaxFormattedLength, &out)) << row.reason << ": "
                                                                                    << scError_Message;
    EXPECT_EQ(out, row.expected) << row.reason;
  }
}

TEST_F(FormatTest, TextsAreCheckedScriptAddresses) {
  std::string out;
  // The script address travels as a plain 4-byte word. Address 0 is no error and prints as (null),
  // while the precision 3 cuts the text to "scr".
  ASSERT_TRUE(scFormat("[%s|%s|%.3s]", Block().Int(text).Int(0).Int(text).Rest(), kMaxFormattedLength, &out));
  EXPECT_EQ(out, "[script|(null)|scr]");
  // 16 is neither null nor inside the space, so the call fails and the message gives the address
  // in decimal.
  EXPECT_FALSE(scFormat("%s", Block().Int(16).Rest(), kMaxFormattedLength, &out));
  EXPECT_NE(std::strstr(scError_Message, "Text at 16 outside the script space"), nullptr) << scError_Message;
}

TEST_F(FormatTest, BrokenFormatsAreRefused) {
  struct Row {
    const char* format;
    Block block;
    const char* error;
  };
  // The position in an unknown conversion is that of the percent sign, 2 for "ab%". One Int
  // supplies 4 bytes, so %f and %lld, which take 8, run out. The bound of 400 holds for numbers
  // written in the format as well as for those a star takes from the block, and -401 breaks it as
  // 401 does.
  const Row rows[] = {
      {"%d %d", Block().Int(1), "takes more arguments than given"},
      {"%f", Block().Int(1), "takes more arguments than given"},
      {"%lld", Block().Int(1), "takes more arguments than given"},
      {"%*d", Block(), "takes more arguments than given"},
      {"%n", Block().Int(0), "writes through %n"},
      {"%q", Block().Int(0), "unknown conversion at 0"},
      {"ab%", Block(), "unknown conversion at 2"},
      {"%Lf", Block().Double(1), "unknown conversion"},
      {"%1000d", Block().Int(1), "has a width past 400"},
      {"%*d", Block().Int(401).Int(1), "has a width past 400"},
      {"%.*f", Block().Int(-401).Double(1), "has a precision past 400"},
  };
  for (const Row& row : rows) {
    // Without this a message left by the row before could satisfy the search below.
    scError_Clear();
    std::string out;
    EXPECT_FALSE(scFormat(row.format, row.block.Rest(), kMaxFormattedLength, &out)) << row.format;
    EXPECT_NE(std::strstr(scError_Message, row.error), nullptr) << row.format << ": " << scError_Message;
  }
}

TEST_F(FormatTest, LongTextsStopAtTheLimit) {
  std::string out;
  const std::string exact(kMaxFormattedLength, 'a');
  ASSERT_TRUE(scFormat(exact.c_str(), Block().Rest(), kMaxFormattedLength, &out));
  EXPECT_EQ(out.size(), kMaxFormattedLength) << "exactly the limit";
  const std::string longer = exact + "b%d";
  // Reaching the limit is no failure: the call still returns true, and neither the "b" nor the
  // number behind it gets into the output.
  ASSERT_TRUE(scFormat(longer.c_str(), Block().Int(5).Rest(), kMaxFormattedLength, &out));
  EXPECT_EQ(out, exact) << "one past the limit is cut";
  // 400 is the largest width accepted, so three such fields ask for 1200 characters and the cut
  // falls within padded output, not plain text.
  ASSERT_TRUE(scFormat("%400d%400d%400d", Block().Int(1).Int(2).Int(3).Rest(), kMaxFormattedLength, &out));
  EXPECT_EQ(out.size(), kMaxFormattedLength);
}

TEST_F(FormatTest, SprintfWritesInsideTheSpaceOnly) {
  const uint32_t buffer = scSpace_Alloc(32);
  const scText format{"n=%d"};
  // The result counts the characters without the closing zero, 4 for "n=12".
  EXPECT_EQ(scScript_Sprintf(buffer, format, Block().Int(12).Rest()), 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(scSpace_Host(buffer)), "n=12");
  scError_Clear();
  EXPECT_EQ(scScript_Sprintf(16, format, Block().Int(12).Rest()), 0);
  EXPECT_EQ(scError_Number, kErrorHostRefused);
  scError_Clear();
  // The text has 4 characters and its zero makes 5 bytes, one more than is left before the end of
  // the space. The refusal gives 0 and an error number, not a shortened text.
  EXPECT_EQ(scScript_Sprintf(scSpace_End() - 4, format, Block().Int(12).Rest()), 0) << "5 bytes, 4 left";
  EXPECT_EQ(scError_Number, kErrorHostRefused);
  scSpace_Free(buffer);
}

TEST_F(FormatTest, WriteLogParamsWritesOneLine) {
  ::testing::internal::CaptureStderr();
  // The line is read back from stderr, so capturing has to begin before this call. The %s argument
  // is again a script address, resolved the same way as in scFormat.
  scScript_WriteLogParams(scText{"Screamer hit %s"}, Block().Int(text).Rest());
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("Screamer hit script"), std::string::npos) << logged;
}

}  // namespace
