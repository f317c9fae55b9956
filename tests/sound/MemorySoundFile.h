// A sound file held in memory, read, sought and told as the resolver's files are. The
// sound tests and the Ogg fuzz target feed the decoder through it.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "sound/Sound.h"

namespace soundtest {

class MemorySoundFile : public sound::SoundFile {
 public:
  // bytes must outlive the file.
  explicit MemorySoundFile(const std::vector<uint8_t>& bytes) : bytes(bytes) {}
  size_t Read(void* destination, size_t byteCount) override {
    const size_t count = std::min(byteCount, bytes.size() - std::min(position, bytes.size()));
    if (count > 0) std::memcpy(destination, bytes.data() + position, count);
    position += count;
    return count;
  }
  bool Seek(int64_t offset, int whence) override {
    const int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(position)
                                                       : static_cast<int64_t>(bytes.size());
    if (base + offset < 0 || base + offset > static_cast<int64_t>(bytes.size())) return false;
    position = static_cast<size_t>(base + offset);
    return true;
  }
  int64_t Tell() override { return static_cast<int64_t>(position); }

 private:
  const std::vector<uint8_t>& bytes;
  size_t position = 0;
};

}  // namespace soundtest
