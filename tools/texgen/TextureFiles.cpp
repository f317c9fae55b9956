// Writing TGA and DDS files (layouts in TextureFiles.h).
#include "tools/texgen/TextureFiles.h"

#include <squish.h>

#include <algorithm>
#include <cassert>

#include "tools/content/ContentFile.h"

namespace texgen {

namespace {

// Splits the kinds in two: block-compressed ones go through squish, the Bgr ones are written pixel
// by pixel. Sizes, header flags and level data all branch on this test, so a new kind has to be
// placed on the right side here.
bool IsCompressed(DdsKind kind) { return kind == DdsKind::Dxt1 || kind == DdsKind::Dxt3 || kind == DdsKind::Dxt5; }

// Maps every kind other than Dxt1 and Dxt3 to DXT5, uncompressed ones too, so callers check
// IsCompressed first. Cluster fit is squish's slower, higher-quality colour search.
int SquishFlags(DdsKind kind) {
  const int format = kind == DdsKind::Dxt1 ? squish::kDxt1 : kind == DdsKind::Dxt3 ? squish::kDxt3 : squish::kDxt5;
  return format | squish::kColourClusterFit;
}

// The size of a level as the game computes it: max(w, 4) / 4 * max(h, 4) / 4 blocks.
size_t LevelSize(int width, int height, DdsKind kind) {
  if (IsCompressed(kind)) {
    // A block covers 4 x 4 pixels: 8 bytes in DXT1, 16 in DXT3 and DXT5. A 64 x 32 DXT1 level
    // takes 16 * 8 * 8 = 1024 bytes, and a 1 x 1 level still takes a whole block.
    const size_t blockBytes = kind == DdsKind::Dxt1 ? 8 : 16;
    return static_cast<size_t>(std::max(width, 4) / 4) * static_cast<size_t>(std::max(height, 4) / 4) * blockBytes;
  }
  return static_cast<size_t>(width) * height * (kind == DdsKind::Bgr24 ? 3 : 4);
}

// Appends one level with no padding between rows or levels, since a reader finds the next level
// purely from the size of this one.
void PutLevel(content::ByteWriter& out, const Image& image, DdsKind kind) {
  if (IsCompressed(kind)) {
    const std::vector<uint8_t> blocks = CompressLevel(image, kind);
    out.Bytes(blocks.data(), blocks.size());
    return;
  }
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      // Images hold red first, the file blue first; this order is what the masks in PutPixelFormat
      // describe.
      out.U8(p[2]);
      out.U8(p[1]);
      out.U8(p[0]);
      if (kind == DdsKind::Bgra32) out.U8(p[3]);
    }
  }
}

// Header fields after the magic and the header size; the pixel format is filled by the caller.
void PutHeader(content::ByteWriter& out, int width, int height, uint32_t flags, uint32_t pitchOrLinearSize,
               uint32_t mipCount) {
  out.Bytes("DDS ", 4);
  out.U32(124);
  out.U32(flags);
  out.U32(static_cast<uint32_t>(height));
  out.U32(static_cast<uint32_t>(width));
  out.U32(pitchOrLinearSize);
  out.U32(0);  // depth
  out.U32(mipCount);
  // Eleven reserved words fill bytes 32 to 75, so the pixel format starts at offset 76.
  for (int i = 0; i < 11; ++i) out.U32(0);
}

// Both branches write eight 32-bit words, 32 bytes in all, which puts the caps field the callers
// write next at offset 108.
void PutPixelFormat(content::ByteWriter& out, DdsKind kind) {
  out.U32(32);
  switch (kind) {
    case DdsKind::Dxt1:
    case DdsKind::Dxt3:
    case DdsKind::Dxt5: {
      out.U32(dds::kFourCcFlag);
      const char* fourCc = kind == DdsKind::Dxt1 ? "DXT1" : kind == DdsKind::Dxt3 ? "DXT3" : "DXT5";
      out.Bytes(fourCc, 4);
      for (int i = 0; i < 5; ++i) out.U32(0);
      break;
    }
    case DdsKind::Bgr24:
    case DdsKind::Bgra32: {
      const bool hasAlpha = kind == DdsKind::Bgra32;
      out.U32(dds::kRgb | (hasAlpha ? dds::kAlphaPixels : 0));
      // No FourCC: the bit count and the masks that follow define the layout instead.
      out.U32(0);
      out.U32(hasAlpha ? 32 : 24);
      out.U32(0xff0000);
      out.U32(0xff00);
      out.U32(0xff);
      out.U32(hasAlpha ? 0xff000000 : 0);
      break;
    }
  }
}

// Chooses between the linear-size and the pitch flag by the same test as PitchOrLinearSize, so the
// flag tells a reader how to take the number stored at offset 20.
uint32_t BaseFlags(DdsKind kind) {
  const uint32_t flags = dds::kCapsFlag | dds::kHeightFlag | dds::kWidthFlag | dds::kPixelFormatFlag;
  return flags | (IsCompressed(kind) ? dds::kLinearSizeFlag : dds::kPitchFlag);
}

// Describes the top level only: the whole level's bytes when compressed, else the bytes of one
// row, such as 64 * 3 = 192 for a Bgr24 image 64 wide.
uint32_t PitchOrLinearSize(int width, int height, DdsKind kind) {
  return IsCompressed(kind) ? static_cast<uint32_t>(LevelSize(width, height, kind))
                            : static_cast<uint32_t>(width * (kind == DdsKind::Bgr24 ? 3 : 4));
}

}  // namespace

std::vector<uint8_t> CompressLevel(const Image& image, DdsKind kind) {
  assert(IsCompressed(kind));
  std::vector<uint8_t> blocks(static_cast<size_t>(
      squish::GetStorageRequirements(image.width, image.height, SquishFlags(kind))));
  squish::CompressImage(image.rgba.data(), image.width, image.height, blocks.data(), SquishFlags(kind));
  // squish rounds partial blocks up while LevelSize rounds down, so the two agree when each side
  // is a multiple of 4 or smaller than 4. A width of 6 would give two blocks against one.
  assert(blocks.size() == LevelSize(image.width, image.height, kind));
  return blocks;
}

std::vector<uint8_t> WriteTga(const Image& image, TgaKind kind) {
  content::ByteWriter out;
  out.U8(0);  // no image id
  out.U8(0);  // no colour map
  out.U8(kind == TgaKind::Grey8 ? 3 : 2);
  for (int i = 0; i < 9; ++i) out.U8(0);  // colour-map description and origin
  out.U16(static_cast<uint16_t>(image.width));
  out.U16(static_cast<uint16_t>(image.height));
  out.U8(kind == TgaKind::Grey8 ? 8 : kind == TgaKind::Bgr24 ? 24 : 32);
  // Leaving the origin bits zero declares the first row written to be the bottom one, so rows go
  // out in image order without flipping.
  out.U8(kind == TgaKind::Bgra32 ? 8 : 0);  // alpha bits; origin bottom left
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      if (kind == TgaKind::Grey8) {
        out.U8(p[0]);
        continue;
      }
      out.U8(p[2]);
      out.U8(p[1]);
      out.U8(p[0]);
      if (kind == TgaKind::Bgra32) out.U8(p[3]);
    }
  }
  // The buffer is a member of a local, which a plain return would copy; the move hands it over.
  return std::move(out.bytes);
}

std::vector<uint8_t> WriteDds(const Image& image, DdsKind kind, bool hasMips) {
  // The top level is the first element either way, so one loop below writes both forms.
  const std::vector<Image> levels = hasMips ? MipChain(image) : std::vector<Image>{image};
  content::ByteWriter out;
  // The mip flag, the count and the caps bits all depend on `hasMips` and have to change together.
  // The count includes the top level: 256 x 256 down to 1 x 1 gives 9.
  const uint32_t flags = BaseFlags(kind) | (hasMips ? dds::kMipCountFlag : 0);
  PutHeader(out, image.width, image.height, flags, PitchOrLinearSize(image.width, image.height, kind),
            hasMips ? static_cast<uint32_t>(levels.size()) : 0);
  PutPixelFormat(out, kind);
  out.U32(dds::kTexture | (hasMips ? dds::kComplex | dds::kMipmap : 0));
  for (int i = 0; i < 4; ++i) out.U32(0);  // caps2, caps3, caps4, reserved
  for (const Image& level : levels) PutLevel(out, level, kind);
  return std::move(out.bytes);
}

std::vector<uint8_t> WriteDdsCube(const std::vector<Image>& faces, DdsKind kind) {
  assert(faces.size() == 6);
  content::ByteWriter out;
  const int width = faces[0].width, height = faces[0].height;
  PutHeader(out, width, height, BaseFlags(kind), PitchOrLinearSize(width, height, kind), 0);
  PutPixelFormat(out, kind);
  out.U32(dds::kTexture | dds::kComplex);
  // The second caps word marks the file as a cube map with all six faces present; the faces then
  // follow in the order of the vector.
  out.U32(dds::kCubeMap | dds::kAllFaces);
  for (int i = 0; i < 3; ++i) out.U32(0);
  for (const Image& face : faces) {
    assert(face.width == width && face.height == height);
    PutLevel(out, face, kind);
  }
  return std::move(out.bytes);
}

std::vector<uint8_t> WriteDdsPaletted(int width, int height, const std::vector<uint8_t>& indices,
                                      const std::vector<Rgba>& palette) {
  assert(indices.size() == static_cast<size_t>(width) * height && palette.size() <= 256);
  content::ByteWriter out;
  PutHeader(out, width, height, dds::kCapsFlag | dds::kHeightFlag | dds::kWidthFlag | dds::kPixelFormatFlag | dds::kPitchFlag,
            static_cast<uint32_t>(width), 0);
  out.U32(32);
  out.U32(dds::kPaletteIndexed8);
  out.U32(0);
  out.U32(8);
  for (int i = 0; i < 4; ++i) out.U32(0);
  out.U32(dds::kTexture);
  for (int i = 0; i < 4; ++i) out.U32(0);
  // The table is always 256 * 4 = 1024 bytes, however few colours are given, so the indices start
  // at offset 128 + 1024 = 1152. Entries stay in red-first order, unlike the pixels PutLevel
  // writes.
  for (size_t i = 0; i < 256; ++i) {
    const Rgba entry = i < palette.size() ? palette[i] : Rgba{0, 0, 0, 0};
    out.Bytes(entry.data(), 4);
  }
  out.Bytes(indices.data(), indices.size());
  return std::move(out.bytes);
}

}  // namespace texgen
