// Feeds arbitrary bytes to the DDS reader; the first byte picks the load flags and the
// levels dropped. Every image it gives must lie inside the file and hold its texels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "render/TextureFiles.h"
#include "tests/fuzz/FuzzTextureImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t flags = (data[0] & 0x0F) << 4 | (data[0] & 0x8);
  const float textureLod = static_cast<float>((data[0] >> 4) % 5) - 1.0f;
  const std::span<const uint8_t> file(data + 1, size - 1);
  render::TextureFileImages images;
  if (render::LoadDDS(file, flags, textureLod, 4096, images)) CheckImages(file, images);
  return 0;
}
