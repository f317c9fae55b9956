// The ezd tool end to end: build a folder into an archive, list it, extract it again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "TempFolder.h"
#include "core/PackArchive.h"
#include "tools/ezd/PackBuilder.h"

namespace {

class EzdToolTest : public test::TempFolderTest {
 protected:
  // Runs the tool with its output in root/out.txt; returns the exit status.
  int Run(const std::string& arguments) {
    // Standard output is redirected first and standard error joined to it afterwards; in the other
    // order error messages would miss the file.
    const std::string command = std::string(KORVEL_BINARY_DIR) + "/tools/ezd/ezd " + arguments + " > '" +
                                (root / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // The value from system is a wait status, not an exit code. A tool killed by a signal gives
    // -1, which matches neither 0 nor 1 in the tests.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const { return ReadText(root / "out.txt"); }
  // Single quotes keep blanks and backslashes from the shell; the path itself must not contain
  // one.
  std::string Quoted(const char* name) const { return "'" + (root / name).string() + "'"; }
};

TEST_F(EzdToolTest, BuildListAndExtractGiveTheFolderBack) {
  const std::string big(20000, 'z');
  test::WriteFileBytes(root / "in" / "Textures" / "Wall.dds", big);
  test::WriteFileBytes(root / "in" / "readme.txt", "hello");
  test::WriteFileBytes(root / "in" / "Звуки" / "Шаг.ogg", "step");
  // The second mode carries its own trailing blank, as it is pasted directly before the archive
  // name.
  for (const char* mode : {"", "-store "}) {
    // Otherwise files extracted in the first pass could satisfy the checks of the second.
    std::filesystem::remove_all(root / "out");
    ASSERT_EQ(Run(std::string("build ") + mode + Quoted("a.ezd") + " " + Quoted("in")), 0) << Output();
    ASSERT_EQ(Run("list " + Quoted("a.ezd")), 0) << Output();
    EXPECT_NE(Output().find(" 20000 "), std::string::npos) << Output();
    EXPECT_NE(Output().find("textures\\wall.dds"), std::string::npos) << Output();
    // Inside the archive the name is Windows-1251, on the disk and the terminal UTF-8.
    EXPECT_NE(Output().find("звуки\\шаг.ogg"), std::string::npos) << Output();
    EXPECT_NE(Output().find(*mode ? "stored" : "zlib"), std::string::npos) << Output();
    ASSERT_EQ(Run("extract " + Quoted("a.ezd") + " " + Quoted("out")), 0) << Output();
    EXPECT_EQ(ReadText(root / "out" / "textures" / "wall.dds"), big);
    EXPECT_EQ(ReadText(root / "out" / "readme.txt"), "hello");
    EXPECT_EQ(ReadText(root / "out" / "звуки" / "шаг.ogg"), "step");
    const core::PackArchive archive((root / "a.ezd").string());
    int index = -1;
    // The bytes spell the stored name in Windows-1251 with capitals, so the lookup has to ignore
    // case beyond ASCII.
    EXPECT_GE(archive.FindPackEntry("\xC7\xE2\xF3\xEA\xE8\\\xD8\xE0\xE3.OGG", index), 0);
  }
}

TEST_F(EzdToolTest, BuildRefusesNamesWindows1251CannotSpell) {
  test::WriteFileBytes(root / "in" / "中.txt", "han");
  EXPECT_EQ(Run("build " + Quoted("a.ezd") + " " + Quoted("in")), 1);
  EXPECT_NE(Output().find("Windows-1251 cannot spell this name"), std::string::npos) << Output();
}

// The bad entry comes first and the good one must still be extracted, so a refusal affects the
// exit status but does not stop the run. The name would land in root, the parent of out, which is
// where its absence is checked.
TEST_F(EzdToolTest, ExtractRefusesEntriesThatLeaveTheFolder) {
  test::WriteFileBytes(root / "evil.ezd", ezd::BuildPack({
      {"..\\escaped.txt", {'x'}, false},
      {"good.txt", {'g'}, true},
  }));
  EXPECT_EQ(Run("extract " + Quoted("evil.ezd") + " " + Quoted("out")), 1);
  EXPECT_NE(Output().find("File name leaves the game folder, refused: ..\\escaped.txt"), std::string::npos)
      << Output();
  EXPECT_FALSE(std::filesystem::exists(root / "escaped.txt"));
  EXPECT_EQ(ReadText(root / "out" / "good.txt"), "g");
}

TEST_F(EzdToolTest, RefusedArchivesAndUnreadableEntriesFail) {
  const std::vector<uint8_t> good = ezd::BuildPack({{"a.txt", std::vector<uint8_t>(300, 'a'), true}});
  const ezd::PackRecordOffsets a = ezd::FindRecordOffsets(good, 0);
  struct Case {
    const char* reason;
    std::vector<uint8_t> archive;
    int status;
    const char* output;
  };
  std::vector<uint8_t> cut = good;
  cut.resize(10);
  std::vector<uint8_t> badStream = good;
  // Puts together the entry's 32-bit data position, lowest byte first. Shifts bind tighter than
  // the bitwise or, so no parentheses are needed.
  const size_t dataAt = good[a.offset] | good[a.offset + 1] << 8 | good[a.offset + 2] << 16 | good[a.offset + 3] << 24;
  badStream[dataAt + 2] ^= 0xFF;  // inside the zlib stream of the only entry
  std::vector<uint8_t> badSize = good;
  // The size 300 is 0x012C, so raising its low byte gives 301 without a carry.
  badSize[a.size] += 1;  // unpacks to one byte less than stated
  const Case cases[] = {
      {"an archive cut inside its header is refused", cut, 1, "is not a readable archive"},
      {"a damaged zlib stream cannot be read", badStream, 1, "cannot read a.txt"},
      {"an entry that unpacks short cannot be read", badSize, 1, "cannot read a.txt"},
      {"an empty archive is no failure", ezd::BuildPack({}), 0, ""},
      {"a sound archive lists", good, 0, "a.txt"},
  };
  // Both list and extract must return the row's status, so list also has to notice entries that
  // can't be unpacked. The empty archive expects empty text, which is found in any output, so that
  // row rests on the status alone.
  for (const Case& c : cases) {
    test::WriteFileBytes(root / "t.ezd", c.archive);
    EXPECT_EQ(Run("list " + Quoted("t.ezd")), c.status) << c.reason << ": " << Output();
    EXPECT_NE(Output().find(c.output), std::string::npos) << c.reason << ": " << Output();
    EXPECT_EQ(Run("extract " + Quoted("t.ezd") + " " + Quoted("out")), c.status) << c.reason << ": " << Output();
  }
}

// Running without a command and naming an absent archive both end with status 1; the second must
// also say why.
TEST_F(EzdToolTest, WrongUseAndMissingArchiveFail) {
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(Run("list " + Quoted("none.ezd")), 1);
  EXPECT_NE(Output().find("no archive"), std::string::npos);
}

}  // namespace
