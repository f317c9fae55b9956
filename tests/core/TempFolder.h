// A fresh folder per test (tests run in parallel) with the log opened in it, and small
// helpers to write files there and read the log back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"

namespace test {

inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    core::OpenLog(root.c_str());
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // What was logged since the log was opened, without the start line.
  std::string LogText() const {
    const std::string text = ReadFileText(root / "log.out");
    const std::string start = "Program started.\n";
    return text.rfind(start, 0) == 0 ? text.substr(start.size()) : text;
  }
  std::filesystem::path root;
};

}  // namespace test
