/*
 * Checks the log file as a whole text after each sequence of calls: opening, appending, conversion
 * to UTF-8, cutting of long formatted text, and folders or paths that cannot be used. OpenLog sets
 * the process-wide path and starts a new file with its start line, and later writes append to it.
 * Lines also go to stderr, which still receives them when no file can be written.
 */
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "FileText.h"

namespace {

// The process id in the folder name keeps test processes that run at the same time out of each
// other's log.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("korvel-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    core::OpenLog(folder.c_str());
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(LogTest, OpenStartsFreshFileWithStartLine) {
  WriteLog("first");
  core::OpenLog(folder.c_str());
  EXPECT_EQ(ReadText(folder / "log.out"), "Program started.\n");
}

TEST_F(LogTest, LinesAppendInOrderAndLineBreakSplitsLines) {
  WriteLog("one\ntwo");
  WriteLogParams("%d and %d", 3, 7);
  EXPECT_EQ(ReadText(folder / "log.out"), "Program started.\none\ntwo\n3 and 7\n");
}

TEST_F(LogTest, Cp1251TextIsStoredAsUtf8) {
  // Each of the six bytes becomes two in UTF-8; 0xCF, for example, turns into 0xD0 0x9F.
  WriteLog("\xCF\xF0\xE8\xE2\xE5\xF2");  // "Привет" in Windows-1251
  EXPECT_EQ(ReadText(folder / "log.out"), "Program started.\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n");
}

TEST_F(LogTest, OverlongFormattedTextIsCutNotOverflowed) {
  // All three lengths must give the same 1023 characters: the first fits exactly, the others lose
  // their tail but still end with a line break.
  for (const size_t length : {1023, 1024, 5000}) {  // 1023 characters fit with the terminator
    core::OpenLog(folder.c_str());
    const std::string big(length, 'x');
    WriteLogParams("%s", big.c_str());
    const std::string text = ReadText(folder / "log.out");
    EXPECT_EQ(text, "Program started.\n" + std::string(core::kLogParamsSize - 1, 'x') + "\n") << length;
  }
}

TEST(LogMissingFolderTest, MissingBaseFolderLosesLinesQuietly) {
  core::OpenLog("/nonexistent-korvel-folder");
  // Capturing starts after OpenLog, so only the line written below is expected.
  testing::internal::CaptureStderr();
  WriteLog("lost");  // must not crash; only the debugger copy on stderr gets it
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "lost\n");
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-korvel-folder/log.out"));
  EXPECT_EQ(core::LogPath(), "/nonexistent-korvel-folder/log.out");
}

TEST(LogLongPathTest, PathTooLongForTheLogWritesNoFileRatherThanACutName) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("korvel-log-long-" + std::to_string(::getpid()));
  // 259 bytes of path fit the buffer with its terminator. One byte more is too long; cut,
  // it would name "log.ou" beside the folder.
  for (const size_t pathLength : {size_t{core::kLogPathSize} - 1, size_t{core::kLogPathSize}}) {
    SCOPED_TRACE(pathLength);
    const bool isWritten = pathLength < core::kLogPathSize;
    // The subtracted text covers the slash before the name and "/a/log.out" after it, 11
    // characters. With a folder path of 30 characters and a target of 259, the name gets 259 - 30
    // - 11 = 218.
    const std::string name(pathLength - folder.string().size() - std::strlen("//a/log.out"), 'a');
    const std::filesystem::path longFolder = folder / name / "a";
    std::filesystem::create_directories(longFolder);
    ASSERT_EQ((longFolder / "log.out").string().size(), pathLength);
    core::OpenLog(longFolder.c_str());
    WriteLog("kept on stderr");
    // A path that is too long leaves LogPath empty, so no shortened name is kept for later writes.
    EXPECT_EQ(core::LogPath(), isWritten ? (longFolder / "log.out").string() : "");
    EXPECT_EQ(std::filesystem::exists(longFolder / "log.out"), isWritten);
    if (isWritten) {
      EXPECT_EQ(ReadText(longFolder / "log.out"), "Program started.\nkept on stderr\n");
    }
    EXPECT_FALSE(std::filesystem::exists(longFolder / "log.ou"));
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
