// Feeds arbitrary bytes to the TGA reader; the first byte picks the load flags. Every
// image it gives must lie inside the file (or its zero face) and hold its texels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "render/TextureFiles.h"
#include "tests/fuzz/FuzzTextureImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t flags = data[0] & 0x4F;
  const std::span<const uint8_t> file(data + 1, size - 1);
  render::TextureFileImages images;
  if (render::LoadTGA(file, flags, 4096, images)) CheckImages(file, images);
  return 0;
}
