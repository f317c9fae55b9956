// The texture files the game reads: uncompressed TGA and DDS.
//
// TGA: an 18-byte header (no image id, no colour map, image type 2 for 24- or 32-bit
// blue-green-red(-alpha) pixels or 3 for 8-bit grey, zero origin, width, height, bits per
// pixel, descriptor) and the rows in GL order.
//
// DDS: "DDS ", a 124-byte header (flags at 8, height at 12, width at 16, pitch or linear
// size at 20, mip count at 28, the pixel-format block at 76 with its flags at 80, FourCC
// at 84, bit count at 88 and the masks at 92, caps at 108 and 112), then the levels, each
// (n + 1) / 2 of the one before; a cube map holds its six faces one after another in GL
// face order (+X, -X, +Y, -Y, +Z, -Z), each with its levels.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/texgen/Image.h"

namespace texgen {

enum class TgaKind { Grey8, Bgr24, Bgra32 };
enum class DdsKind { Dxt1, Dxt3, Dxt5, Bgr24, Bgra32 };

// DDS header offsets and flags the tests and the writer share.
namespace dds {
constexpr size_t kHeaderSize = 128;  // with the magic
constexpr size_t kFlags = 8, kHeight = 12, kWidth = 16, kPitchOrLinearSize = 20, kMipCount = 28;
constexpr size_t kPixelFormat = 76, kPixelFlags = 80, kFourCc = 84, kBitCount = 88, kRedMask = 92;
constexpr size_t kCaps = 108, kCaps2 = 112;
constexpr uint32_t kCapsFlag = 0x1, kHeightFlag = 0x2, kWidthFlag = 0x4, kPitchFlag = 0x8;
constexpr uint32_t kPixelFormatFlag = 0x1000, kMipCountFlag = 0x20000, kLinearSizeFlag = 0x80000;
constexpr uint32_t kAlphaPixels = 0x1, kFourCcFlag = 0x4, kPaletteIndexed8 = 0x20, kRgb = 0x40;
constexpr uint32_t kComplex = 0x8, kTexture = 0x1000, kMipmap = 0x400000;
constexpr uint32_t kCubeMap = 0x200, kAllFaces = 0xFC00;
}  // namespace dds

std::vector<uint8_t> WriteTga(const Image& image, TgaKind kind);  // Grey8 takes the red channel

// A 2D DDS with every level from `image` down to 1 x 1 when `hasMips`, else the top only.
std::vector<uint8_t> WriteDds(const Image& image, DdsKind kind, bool hasMips);
// A cube map of six faces of one size, one level each.
std::vector<uint8_t> WriteDdsCube(const std::vector<Image>& faces, DdsKind kind);
// An 8-bit paletted DDS: 256 palette entries (red, green, blue, alpha; unused ones zero)
// after the header, then one index per pixel. One level.
std::vector<uint8_t> WriteDdsPaletted(int width, int height, const std::vector<uint8_t>& indices,
                                      const std::vector<Rgba>& palette);

// Bytes of one DXT-compressed level (libsquish's block layout).
std::vector<uint8_t> CompressLevel(const Image& image, DdsKind kind);

}  // namespace texgen
