// A fresh folder per test (tests run in parallel) with the log opened in it, and small
// helpers to write files there and read the log back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "TestFolder.h"
#include "core/Log.h"
#include "core/ResourceList.h"

namespace test {

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { core::OpenLog(root.c_str()); }
  // What was logged since the log was opened, without the start line.
  std::string LogText() const {
    const std::string text = ReadText(root / "log.out");
    const std::string start = "Program started.\n";
    return text.rfind(start, 0) == 0 ? text.substr(start.size()) : text;
  }
  TestFolder folder{"korvel-test"};
  const std::filesystem::path& root = folder.path;
};

// The same folder as the engine's only search folder and its game folder, so loaders
// find the files a test writes there by name.
class SearchFolderTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    core::ResetResourceList(0);
    core::GetResourceList().SetGameFolder(root.string());
    ASSERT_EQ(core::AddPath(root.string()), 0);
  }
  void TearDown() override { core::ResetResourceList(0); }
};

}  // namespace test
