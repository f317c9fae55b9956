// Clip tests: a fresh folder on the search list, clips written into it by the clip
// tool's own writer, and the log of the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/EzaAnimation.h"
#include "core/TempFolder.h"
#include "tools/eza/EzaWriter.h"

namespace test {

class ClipTest : public SearchFolderTest {
 public:
  // One track of keyCount keys on bone id, from explicit values.
  static eza::Track Keys(uint32_t id, uint32_t flags, std::vector<float> values) {
    const uint32_t keyCount = static_cast<uint32_t>(values.size() / eza::FloatsPerKey(flags));
    return {id, flags, keyCount, std::move(values)};
  }

 protected:
  // The clip's bytes as the tool writes them.
  static std::vector<uint8_t> ClipBytes(const eza::Clip& clip) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(eza::WriteEza(clip, bytes));
    return bytes;
  }
  void WriteClip(const std::string& name, const eza::Clip& clip) { WriteFileBytes(root / name, ClipBytes(clip)); }

  // Lines logged since the mark, counted.
  int LogLineCount() const {
    const std::string text = LogText();
    int count = 0;
    for (const char c : text) count += c == '\n';
    return count;
  }

  anim::EzaAnimationTable table;
};

}  // namespace test
