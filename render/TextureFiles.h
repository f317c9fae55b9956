// The readers of texture files, DDS and uncompressed TGA. They parse bytes into
// TextureImage descriptions, field by field and little-endian, and touch no GL: the
// texture manager uploads what they give, and tests and fuzzers run them without a
// context. Every size, count and offset is checked against the bytes there and the
// driver's largest texture; a file that fails any check is refused whole.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "render/TextureImage.h"

namespace render {

// Load flags: what the caller wants of a texture file (materials compose them).
constexpr uint32_t kTextureMipmaps = 0x1;    // build mipmaps (TGA; DDS files carry their own)
constexpr uint32_t kTextureRepeatS = 0x2;
constexpr uint32_t kTextureRepeatT = 0x4;
constexpr uint32_t kTextureCube = 0x8;       // a cube map with the image as face 2 (+Y)
constexpr uint32_t kTextureMirrorS = 0x10;   // mirrored repeat in s when 0x2 is clear
constexpr uint32_t kTextureMirrorT = 0x20;
constexpr uint32_t kTextureOffsetMap = 0x40; // an 8-bit greyscale TGA becomes a water offset map
constexpr uint32_t kTextureQuality = 0x80;   // full-quality filtering
constexpr uint32_t kTextureSigned = 0x100;   // the bytes encode signed values

// The images of one file in upload order, each pointing into the file's bytes (which
// must outlive them) or into zeroFace, and the size the texture slot keeps.
struct TextureFileImages {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  std::vector<TextureImage> images;
  std::vector<uint8_t> zeroFace;  // a cube map's empty faces (TGA)
};

// Levels dropped from the top of a DDS file: r_texture_lod truncated, never below 0
// (the settings dialog stores -1), never more than levelCount - 1.
int DroppedLevels(float textureLod, int levelCount);

// "DDS " files: DXT1, DXT3, DXT5, 24-bit BGR, 32-bit BGRA and 8-bit paletted, 2-D or
// cube maps, with their levels. Logs the format's complaint ("invalid dds header" ...)
// on refusal.
[[nodiscard]] bool LoadDDS(std::span<const uint8_t> file, uint32_t flags, float textureLod,
                           int maxTextureSize, TextureFileImages& out);

// Uncompressed true-colour (24, 32 bits) and greyscale (8 bits) TGA files, rows as
// stored (bottom row first, as GL takes them). Refuses everything else without a line
// of its own.
[[nodiscard]] bool LoadTGA(std::span<const uint8_t> file, uint32_t flags, int maxTextureSize,
                           TextureFileImages& out);

}  // namespace render
