// DDS and TGA readers. The header fields are read at their fixed offsets, little-endian,
// whatever the machine; sizes are computed in 64 bits before anything is compared, so no
// header can make a level seem smaller than it is.
#include "render/TextureFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"

namespace render {
namespace {

// Does no bounds check: the caller must know that four bytes are there, as LoadDDS does by testing
// for 128 bytes first. The top byte is cast before its shift because a byte of 128 or more shifted
// by 24 overflows a signed int.
uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t ReadU16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Repeat wins when both bits of an axis are set; neither bit means clamp.
int32_t WrapFromFlags(uint32_t flags, uint32_t repeat, uint32_t mirror) {
  if (flags & repeat) return kWrapRepeat;
  if (flags & mirror) return kWrapMirroredRepeat;
  return kWrapClamp;
}

// The description shared by every image of one file.
TextureImage BaseImage(uint32_t flags) {
  // mipmaps stays false here: LoadTGA sets it from its flag, while a DDS file brings its levels as
  // separate images.
  TextureImage image;
  image.wrapS = WrapFromFlags(flags, kTextureRepeatS, kTextureMirrorS);
  image.wrapT = WrapFromFlags(flags, kTextureRepeatT, kTextureMirrorT);
  image.quality = (flags & kTextureQuality) ? 1 : 0;
  image.isSigned = (flags & kTextureSigned) ? 1 : 0;
  return image;
}

// Overrides the wrap and mipmaps that the load flags asked for, so it must run after those fields
// are set.
void MakeCube(TextureImage& image, int face) {
  image.target = TextureTarget::Cube;
  image.cubeFace = face;
  image.mipmaps = false;
  image.wrapS = kWrapClamp;
  image.wrapT = kWrapClamp;
}

// Levels a side of this many texels can have: log2 of the larger side, plus one.
int MaxLevels(int width, int height) {
  // 256 x 64 halves eight times from 256 down to 1, which gives 9 levels.
  int levels = 1;
  for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

// DDS header: offsets in the file, the magic included.
constexpr size_t kDdsHeaderSize = 128;
constexpr size_t kDdsFlags = 8, kDdsHeight = 12, kDdsWidth = 16, kDdsPitch = 20, kDdsMipCount = 28;
constexpr size_t kDdsFormatFlags = 80, kDdsFourCc = 84, kDdsBitCount = 88, kDdsRedMask = 92;
constexpr size_t kDdsGreenMask = 96, kDdsBlueMask = 100, kDdsAlphaMask = 104, kDdsCaps2 = 112;
// The field at offset 20 has two meanings: with 0x8 it is the bytes in a row, with 0x80000 the
// bytes in the whole top level. LoadDDS asks for the first from paletted files and the second from
// compressed ones.
constexpr uint32_t kDdsdPitch = 0x8, kDdsdMipCount = 0x20000, kDdsdLinearSize = 0x80000;
constexpr uint32_t kDdpfAlphaPixels = 0x1, kDdpfFourCc = 0x4, kDdpfPaletted8 = 0x20, kDdpfRgb = 0x40;
constexpr uint32_t kDdsCaps2CubeMap = 0x200;
constexpr size_t kPaletteSize = 256 * 4;

// The first character lands in the lowest byte, the order ReadU32 gives, so the two values compare
// directly.
constexpr uint32_t FourCc(const char (&text)[5]) {
  return static_cast<uint32_t>(text[0]) | text[1] << 8 | text[2] << 16 | static_cast<uint32_t>(text[3]) << 24;
}

// One of the two sizes is 0, and DdsLevelSize chooses its formula by blockBytes.
struct DdsFormat {
  PixelFormat code;
  int blockBytes;  // compressed: bytes per 4 x 4 block; else 0
  int bytesPerPixel;
};

// The descriptor the pixel-format block selects; false for any other format.
bool DdsFormatOf(std::span<const uint8_t> file, DdsFormat& format) {
  const uint32_t flags = ReadU32(file, kDdsFormatFlags);
  const uint32_t fourCc = ReadU32(file, kDdsFourCc);
  const uint32_t bits = ReadU32(file, kDdsBitCount);
  const uint32_t red = ReadU32(file, kDdsRedMask), green = ReadU32(file, kDdsGreenMask);
  const uint32_t blue = ReadU32(file, kDdsBlueMask), alpha = ReadU32(file, kDdsAlphaMask);
  // Read little-endian, these masks put blue in the first byte, green in the second and red in the
  // third, the order of Bgr and Bgra.
  const bool isColourMasks = red == 0xff0000 && green == 0xff00 && blue == 0xff;
  // A four-character code decides alone; the masks and bit count matter when its flag is clear.
  if (flags & kDdpfFourCc) {
    if (fourCc == FourCc("DXT1")) {
      format = {PixelFormat::Dxt1, 8, 0};
    } else if (fourCc == FourCc("DXT3")) {
      format = {PixelFormat::Dxt3, 16, 0};
    } else if (fourCc == FourCc("DXT5")) {
      format = {PixelFormat::Dxt5, 16, 0};
    } else {
      return false;
    }
  } else if ((flags & kDdpfRgb) && (flags & kDdpfAlphaPixels) && bits == 32 && isColourMasks &&
             alpha == 0xff000000) {
    format = {PixelFormat::Bgra, 0, 4};
  } else if ((flags & kDdpfRgb) && !(flags & kDdpfAlphaPixels) && bits == 24 && isColourMasks) {
    format = {PixelFormat::Bgr, 0, 3};
  } else if ((flags & kDdpfPaletted8) && bits == 8) {
    format = {PixelFormat::Palette8, 0, 1};
  } else {
    return false;
  }
  return true;
}

// Sides under 4 count as 4, since a compressed level takes at least one block: 2 x 1 in DXT1 is 1
// * 1 * 8 = 8 bytes, and 256 x 256 is 64 * 64 * 8 = 32768.
int64_t DdsLevelSize(const DdsFormat& format, int64_t width, int64_t height) {
  if (format.blockBytes > 0) return std::max<int64_t>(width, 4) / 4 * (std::max<int64_t>(height, 4) / 4) * format.blockBytes;
  return width * height * format.bytesPerPixel;
}

}  // namespace

int DroppedLevels(float textureLod, int levelCount) {
  if (!(textureLod > 0.0f)) return 0;  // negative, zero or NaN
  // Capped before the cast, since converting a float too large for int is undefined.
  const int wanted = textureLod >= 64.0f ? 64 : static_cast<int>(textureLod);
  // The last level stays: a setting of 3 drops 1 from a file with 2 levels and 0 from a file with
  // one.
  return std::min(wanted, std::max(levelCount - 1, 0));
}

bool LoadDDS(std::span<const uint8_t> file, uint32_t flags, float textureLod, int maxTextureSize,
             TextureFileImages& out) {
  out = TextureFileImages();
  // The length test stands first, so memcmp and the header reads below stay inside the 128 bytes.
  // 124 is the header's own size field; the 4 bytes of the magic make it 128.
  if (file.size() < kDdsHeaderSize || std::memcmp(file.data(), "DDS ", 4) != 0 || ReadU32(file, 4) != 124) {
    WriteLog("invalid dds header");
    return false;
  }
  const uint32_t width = ReadU32(file, kDdsWidth);
  const uint32_t height = ReadU32(file, kDdsHeight);
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(maxTextureSize) ||
      height > static_cast<uint32_t>(maxTextureSize)) {
    WriteLog("invalid dds image size");
    return false;
  }
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  DdsFormat format{};
  if (!DdsFormatOf(file, format)) {
    WriteLog("invalid dds image type");
    return false;
  }
  const uint32_t headerFlags = ReadU32(file, kDdsFlags);
  const bool hasAlpha = ReadU32(file, kDdsFormatFlags) & kDdpfAlphaPixels;
  // This is the depth recorded for the slot, not the upload format: paletted files count as 24
  // bits, and so does DXT1 unless its alpha flag is set.
  const bool is24 = format.code == PixelFormat::Bgr || format.code == PixelFormat::Palette8 ||
                    (format.code == PixelFormat::Dxt1 && !hasAlpha);
  out.bitsPerPixel = is24 ? 24 : 32;

  int levelCount = 1;
  if (headerFlags & kDdsdMipCount) {
    const uint32_t count = ReadU32(file, kDdsMipCount);
    // The file's count is held between 1 and what its size allows: for 256 x 256, 0 becomes 1 and
    // 4000 becomes 9.
    levelCount = static_cast<int>(std::clamp<uint32_t>(count, 1, MaxLevels(out.width, out.height)));
  }
  const int dropped = DroppedLevels(textureLod, levelCount);
  const bool isCubeFile = ReadU32(file, kDdsCaps2) & kDdsCaps2CubeMap;

  size_t offset = kDdsHeaderSize;
  const uint8_t* palette = nullptr;
  if (format.blockBytes > 0) {
    const int64_t topSize = DdsLevelSize(format, width, height);
    // The recorded size must equal the computed size of the top level alone, without the smaller
    // levels.
    if (!(headerFlags & kDdsdLinearSize) || topSize != ReadU32(file, kDdsPitch)) {
      WriteLog("invalid dds compressed image size");
      return false;
    }
  } else if (format.code == PixelFormat::Palette8) {
    if (!(headerFlags & kDdsdPitch)) {
      WriteLog("invalid dds paletted image properties");
      return false;
    }
    // As height is not 0, this holds when the pitch equals the width, so padded rows are refused.
    if (static_cast<int64_t>(ReadU32(file, kDdsPitch)) * height != static_cast<int64_t>(width) * height) {
      WriteLog("invalid dds paletted image size");
      return false;
    }
    if (file.size() < offset + kPaletteSize) return false;
    // One palette between header and pixels serves all levels and faces; the pixels then start at
    // 128 + 1024 = 1152.
    palette = file.data() + offset;
    offset += kPaletteSize;
  }

  const TextureImage base = BaseImage(flags);
  const int faceCount = isCubeFile ? 6 : 1;
  // Faces lie one after the other, each with its own chain of levels, so offset runs on through
  // both loops and is not reset per face.
  for (int face = 0; face < faceCount; ++face) {
    int64_t levelWidth = width, levelHeight = height;
    for (int level = 0; level < levelCount; ++level) {
      const int64_t size = DdsLevelSize(format, levelWidth, levelHeight);
      // This test precedes each advance, so offset can't pass file.size() and the unsigned
      // subtraction doesn't wrap.
      if (size > static_cast<int64_t>(file.size() - offset)) return false;  // a level cut short
      if (level >= dropped) {
        TextureImage image = base;
        // Kept levels are renumbered from 0. With 2 dropped from a 256 x 256 file, its 64 x 64
        // level becomes level 0, while out.width and out.height still say 256.
        image.level = level - dropped;
        image.width = static_cast<int32_t>(levelWidth);
        image.height = static_cast<int32_t>(levelHeight);
        image.pixelFormat = format.code;
        image.dataSize = static_cast<int32_t>(size);
        image.pixels = file.data() + offset;
        image.palette = palette;
        // A cube (a cube file, or a 2-D file as face 2) keeps only its first kept level.
        if (isCubeFile || (flags & kTextureCube)) {
          if (level == dropped) {
            MakeCube(image, isCubeFile ? face : 2);
            out.images.push_back(image);
          }
        } else {
          out.images.push_back(image);
        }
      }
      // Levels that are not kept are stepped over too; without that the next one would be read
      // from the wrong place.
      offset += static_cast<size_t>(size);
      // A side that has reached 1 stays 1 while the other shrinks: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
      levelWidth = (levelWidth + 1) / 2;
      levelHeight = (levelHeight + 1) / 2;
    }
  }
  return true;
}

bool LoadTGA(std::span<const uint8_t> file, uint32_t flags, int maxTextureSize, TextureFileImages& out) {
  out = TextureFileImages();
  constexpr size_t kHeaderSize = 18;
  if (file.size() < kHeaderSize) return false;
  // No image ID, no colour map, true colour or greyscale, empty colour-map description,
  // origin (0, 0).
  const uint8_t type = file[2];
  if (file[0] != 0 || file[1] != 0 || (type != 2 && type != 3)) return false;
  for (size_t i = 3; i < 12; ++i) {
    if (file[i] != 0) return false;
  }
  const int width = ReadU16(file, 12);
  const int height = ReadU16(file, 14);
  const int bits = file[16];
  out.width = width;
  out.height = height;
  out.bitsPerPixel = bits;
  if (width == 0 || height == 0 || width > maxTextureSize || height > maxTextureSize) return false;
  PixelFormat code;
  if (type == 2 && bits == 24) {
    code = PixelFormat::Bgr;
  } else if (type == 2 && bits == 32) {
    code = PixelFormat::Bgra;
  } else if (type == 3 && bits == 8) {
    // The same grey bytes serve as alpha or as heights; the pixel code tells the upload which.
    code = (flags & kTextureOffsetMap) ? PixelFormat::HeightMap : PixelFormat::Alpha;
  } else {
    return false;
  }
  const int64_t size = static_cast<int64_t>(width) * height * (bits / 8);
  // The header test above keeps this subtraction from wrapping. Extra bytes after the pixels are
  // allowed.
  if (size > static_cast<int64_t>(file.size() - kHeaderSize)) return false;

  TextureImage image = BaseImage(flags);
  image.mipmaps = (flags & kTextureMipmaps) != 0;
  image.width = width;
  image.height = height;
  image.pixelFormat = code;
  image.dataSize = static_cast<int32_t>(size);
  image.pixels = file.data() + kHeaderSize;
  if (!(flags & kTextureCube)) {
    out.images.push_back(image);
    return true;
  }
  // One zero buffer serves five faces. It gets its full size before the loop takes pointers into
  // it; resizing it later would leave them dangling.
  out.zeroFace.assign(static_cast<size_t>(size), 0);
  for (int face = 0; face < 6; ++face) {
    TextureImage faceImage = image;
    MakeCube(faceImage, face);
    if (face != 2) faceImage.pixels = out.zeroFace.data();
    out.images.push_back(faceImage);
  }
  return true;
}

}  // namespace render
