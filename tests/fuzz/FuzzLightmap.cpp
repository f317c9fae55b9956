// Feeds arbitrary bytes to the level lightmap's image reader, over a map already loaded
// so that a refused file must leave it whole. Every map it keeps is sampled at its
// corners, inside and far outside its rectangle: each sample must stay in 0 .. 1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "objects/LevelLightmap.h"

namespace {

// A span of bytes as the reader's source.
objects::LevelLightmap::ByteSource Source(const uint8_t* data, size_t size) {
  return [data, size, position = size_t(0)](void* buffer, size_t n) mutable {
    const size_t count = std::min(n, size - position);
    if (count) std::memcpy(buffer, data + position, count);
    position += count;
    return count;
  };
}

bool IsUnit(float value) { return value >= 0.0f && value <= 1.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A 2 x 2 map of 24 bits to start from.
  static const uint8_t kStart[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                                   10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  objects::LevelLightmap map;
  if (!map.ReadImage(Source(kStart, sizeof kStart), "start")) __builtin_trap();
  const bool isRead = map.ReadImage(Source(data, size), "fuzz");
  if (!isRead && (map.Width() != 2 || map.Height() != 2)) __builtin_trap();  // the old map stands
  map.x = -10.0f;
  map.y = 5.0f;
  map.w = 100.0f;
  map.h = 3.0f;
  const float points[][2] = {{-10, 5}, {90, 8}, {-1e30f, 1e30f}, {33.3f, 6.1f}, {89.99f, 5.01f}, {0, 0}};
  for (const auto& p : points) {
    const core::vec3_t c = map.Sample(core::vec3_t(p[0], p[1], 0.0f));
    if (!IsUnit(c.x) || !IsUnit(c.y) || !IsUnit(c.z)) __builtin_trap();
  }
  return 0;
}
