// What the content generators share: the description lines and the change-only writing
// that lets a second build leave data/ alone.
#include <gtest/gtest.h>

#include <thread>

#include "FileText.h"
#include "DescriptionText.h"
#include "TestFolder.h"
#include "tools/content/ContentFile.h"

namespace {

namespace fs = std::filesystem;

// Checks two things the content generators rest on: content::WriteIfChanged, run against a real
// file in a temporary folder, and the description reader, fed literal text. The reader tests go
// through test::EntriesOf, which writes the text to a file, reads it back and itself expects
// success or refusal. Values are converted when an accessor such as Vec3 is called, so a test has
// to ask for a value before it looks at isBroken.
TEST(ContentTest, UnchangedBytesLeaveTheFileAndItsTimeAlone) {
  TestFolder folder("korvel-content");
  const fs::path file = folder.path / "sub" / "a.bin";
  ASSERT_TRUE(content::WriteIfChanged(file, std::string_view("abc")));
  const auto written = fs::last_write_time(file);
  // Puts the second write clearly later than the first; without the pause a rewrite could land on
  // the same timestamp and go unnoticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(content::WriteIfChanged(file, std::string_view("abc")));
  EXPECT_EQ(fs::last_write_time(file), written);
  ASSERT_TRUE(content::WriteIfChanged(file, std::string_view("abcd")));
  EXPECT_EQ(ReadText(file), "abcd");
  EXPECT_FALSE(fs::exists(folder.path / "sub" / "a.bin.part"));
}

TEST(ContentTest, DescriptionLinesGiveKindValuesAndBody) {
  const std::vector<content::Entry> entries = test::EntriesOf(
      "# a comment line\n"
      "box out=meshes/crate size=64,32,16 uv=8   # trailing comment\n"
      "\n"
      "object name=lamp scriptname=_respawn_a_2#1_2_3_4\t# a \"#\" in a value is the value's\r\n"
      "  <light_source light_type=\"1\">\n"
      "  </light_source>\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, "box");
  EXPECT_EQ(entries[0].Text("out"), "meshes/crate");
  EXPECT_EQ(entries[0].Vec3("size", {0, 0, 0}), (std::array<float, 3>{64, 32, 16}));
  EXPECT_EQ(entries[0].Float("uv", 0), 8.0f);
  // An absent key yields the caller's fallback and, as the next check shows, does not count as a
  // broken value.
  EXPECT_EQ(entries[0].Int("missing", 7), 7);
  EXPECT_FALSE(entries[0].isBroken);
  EXPECT_EQ(entries[1].Text("name"), "lamp");
  EXPECT_EQ(entries[1].Text("scriptname"), "_respawn_a_2#1_2_3_4");
  // The # inside scriptname does not start a comment, while the one after the tab does, which
  // leaves two values.
  EXPECT_EQ(entries[1].values.size(), 2u);
  ASSERT_EQ(entries[1].body.size(), 2u);
  EXPECT_EQ(entries[1].body[0], "  <light_source light_type=\"1\">");
}

TEST(ContentTest, BadValuesMarkTheEntryBroken) {
  struct Case {
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      {"box size=64,64", "a vector needs three numbers"},
      {"box size=64,x,64", "a part that is no number"},
      {"box size=1e3,2,3junk", "a number with text after it"},
  };
  for (const Case& c : cases) {
    std::vector<content::Entry> entries = test::EntriesOf(std::string(c.line) + "\n");
    ASSERT_EQ(entries.size(), 1u) << c.reason;
    // Called for its effect on isBroken; the returned vector does not matter here.
    entries[0].Vec3("size", {0, 0, 0});
    EXPECT_TRUE(entries[0].isBroken) << c.reason;
  }
  test::EntriesOf("box size\n", false);  // a word that is not key=value
  test::EntriesOf("  <orphan/>\n", false);  // a body line with no entry
}

}  // namespace
