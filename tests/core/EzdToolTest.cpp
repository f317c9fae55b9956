// The ezd tool end to end: build a folder into an archive, list it, extract it again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "TempFolder.h"
#include "tools/ezd/PackBuilder.h"

namespace {

class EzdToolTest : public test::TempFolderTest {
 protected:
  // Runs the tool with its output in root/out.txt; returns the exit status.
  int Run(const std::string& arguments) {
    const std::string command = std::string(KORVEL_BINARY_DIR) + "/tools/ezd/ezd " + arguments + " > '" +
                                (root / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const { return test::ReadFileText(root / "out.txt"); }
  std::string Quoted(const char* name) const { return "'" + (root / name).string() + "'"; }
};

TEST_F(EzdToolTest, BuildListAndExtractGiveTheFolderBack) {
  const std::string big(20000, 'z');
  test::WriteFileBytes(root / "in" / "Textures" / "Wall.dds", big);
  test::WriteFileBytes(root / "in" / "readme.txt", "hello");
  for (const char* mode : {"", "-store "}) {
    std::filesystem::remove_all(root / "out");
    ASSERT_EQ(Run(std::string("build ") + mode + Quoted("a.ezd") + " " + Quoted("in")), 0) << Output();
    ASSERT_EQ(Run("list " + Quoted("a.ezd")), 0) << Output();
    EXPECT_NE(Output().find(" 20000 "), std::string::npos) << Output();
    EXPECT_NE(Output().find("textures\\wall.dds"), std::string::npos) << Output();
    EXPECT_NE(Output().find(*mode ? "stored" : "zlib"), std::string::npos) << Output();
    ASSERT_EQ(Run("extract " + Quoted("a.ezd") + " " + Quoted("out")), 0) << Output();
    EXPECT_EQ(test::ReadFileText(root / "out" / "textures" / "wall.dds"), big);
    EXPECT_EQ(test::ReadFileText(root / "out" / "readme.txt"), "hello");
  }
}

TEST_F(EzdToolTest, ExtractRefusesEntriesThatLeaveTheFolder) {
  test::WriteFileBytes(root / "evil.ezd", ezd::BuildPack({
      {"..\\escaped.txt", {'x'}, false},
      {"good.txt", {'g'}, true},
  }));
  EXPECT_EQ(Run("extract " + Quoted("evil.ezd") + " " + Quoted("out")), 1);
  EXPECT_NE(Output().find("File name leaves the game folder, refused: ..\\escaped.txt"), std::string::npos)
      << Output();
  EXPECT_FALSE(std::filesystem::exists(root / "escaped.txt"));
  EXPECT_EQ(test::ReadFileText(root / "out" / "good.txt"), "g");
}

TEST_F(EzdToolTest, WrongUseAndMissingArchiveFail) {
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(Run("list " + Quoted("none.ezd")), 1);
  EXPECT_NE(Output().find("no archive"), std::string::npos);
}

}  // namespace
