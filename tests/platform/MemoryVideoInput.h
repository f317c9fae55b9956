// Bytes in memory as a video file, for the video tests and the video fuzz target.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Video.h"

namespace test {

// Owns its bytes and keeps position between 0 and their count: Read stops at the end and Seek
// refuses targets outside. At the end Read returns 0.
class MemoryVideoInput : public platform::VideoInput {
 public:
  explicit MemoryVideoInput(std::vector<uint8_t> fileBytes) : bytes(std::move(fileBytes)) {}
  size_t Read(uint8_t* destination, size_t byteCount) override {
    const size_t count = std::min(byteCount, bytes.size() - position);
    if (count > 0) std::memcpy(destination, bytes.data() + position, count);
    position += count;
    return count;
  }
  bool Seek(int64_t offset, int whence) override {
    // Any whence other than 0 and 1 counts from the end.
    const int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(position) : Size();
    // Compared without adding first, so a huge offset cannot overflow. With 10 bytes and position
    // 4, -5 is refused and 6 reaches the end.
    if (offset < -base || offset > Size() - base) return false;
    position = static_cast<size_t>(base + offset);
    return true;
  }
  int64_t Tell() override { return static_cast<int64_t>(position); }
  int64_t Size() override { return static_cast<int64_t>(bytes.size()); }

 private:
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

}  // namespace test
