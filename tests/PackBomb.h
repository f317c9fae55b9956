// A pack whose one entry honestly states that it unpacks to 1 GiB while its stored
// stream is no more than the deflate ratio check lets pass: what a reader must refuse by
// the stated size, before it unpacks anything (unpacking it for real takes seconds and a
// gigabyte, and the stream here would not even unpack to that).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ezd/PackBuilder.h"

namespace test {

inline constexpr uint32_t kPackBombSize = 1u << 30;

inline std::vector<uint8_t> PackBomb(const std::string& entryPath) {
  // 1.1 MB that does not compress (a linear congruential sequence's high bytes), so the
  // stored stream is large enough for 1 GiB to lie inside the ratio check.
  std::vector<uint8_t> noise(1100000);
  uint32_t state = 1;
  for (uint8_t& byte : noise) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  std::vector<uint8_t> pack = ezd::BuildPack({{entryPath, noise, true}});
  const size_t at = ezd::FindRecordOffsets(pack, 0).size;
  for (int i = 0; i < 4; ++i) pack[at + i] = static_cast<uint8_t>(kPackBombSize >> (8 * i));
  return pack;
}

}  // namespace test
