/*
 * Checks the conversion between UTF-8 and Windows-1251 and the lower-casing of Windows-1251 text
 * with tables of raw bytes. A valid character that the code page lacks becomes one question mark,
 * while bytes that do not form valid UTF-8 are copied unchanged, so text already in Windows-1251
 * can pass through.
 */
#include "core/Cp1251.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1251Test, Utf8ToCp1251) {
  struct Case {
    // A std::string, built with an explicit length in the last row, because a plain C string would
    // end at the zero byte.
    std::string utf8;
    std::string cp1251;
    const char* reason;
  } cases[] = {
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {"plain ASCII 123", "plain ASCII 123", "ASCII passes unchanged"},
      {"\xD0\x81\xD1\x91", "\xA8\xB8", "Ё and ё"},
      {"\xD0\x90\xD0\xBF\xD1\x80\xD1\x8F", "\xC0\xEF\xF0\xFF", "the ends of the two letter runs"},
      {"\xE2\x84\x96 \xE2\x82\xAC", "\xB9 \x88", "№ and € from the upper half"},
      {"\xC3\xA9", "?", "é has no Windows-1251 byte"},
      {"\xE4\xB8\xAD", "?", "neither has 中"},
      {"\xF0\x9F\x98\x80", "?", "nor a character past the BMP"},
      {"ab\xD0", "ab\xD0", "a sequence cut by the end is copied, not read past"},
      {"\xE2\x84", "\xE2\x84", "a cut three-byte sequence is copied"},
      {"\xCF\xF0\xE8", "\xCF\xF0\xE8", "Windows-1251 text that is not UTF-8 stays as it is"},
      {"\xC0\x80", "\xC0\x80", "an overlong form is no character"},
      {std::string("a\0b", 3), std::string("a\0b", 3), "a zero byte is kept"},
  };
  for (const Case& c : cases) EXPECT_EQ(core::Utf8ToCp1251(c.utf8), c.cp1251) << c.reason;
}

TEST(Cp1251Test, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // The counter is an int, since an 8-bit one could not reach 256 and end the loop.
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(core::Utf8ToCp1251(core::Cp1251ToUtf8(all)), all);
}

// No single offset works: \xC0 moves by 0x20 to \xE0, \xA8 by 0x10 to \xB8, and \xB2 by 1 to \xB3.
TEST(Cp1251Test, LowerCaseFollowsTheCodePage) {
  struct Case {
    std::string text;
    std::string lower;
    const char* reason;
  } cases[] = {
      {"Data\\Textures\\WALL.DDS", "data\\textures\\wall.dds", "ASCII letters"},
      {"\xC0\xDF\xE0\xFF", "\xE0\xFF\xE0\xFF", "А..Я become а..я, lower case stays"},
      {"\xA8\xAA\xAF\xB2\x80\x8A", "\xB8\xBA\xBF\xB3\x90\x9A", "Ё Є Ї І Ђ Љ from the upper half"},
      {"\xB9\x98_1", "\xB9\x98_1", "signs, digits and the undefined byte are their own"},
  };
  for (const Case& c : cases) EXPECT_EQ(core::LowerCp1251(c.text), c.lower) << c.reason;
}

}  // namespace
