// TGA and DDS files: headers against the layouts the game's readers take, and DXT levels
// decoded again by libsquish against the picture they came from.
#include <gtest/gtest.h>
#include <squish.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tools/texgen/Patterns.h"
#include "tools/texgen/TextureFiles.h"

namespace {

using namespace texgen;

// Joins four bytes, low byte first, into one value. The caller must have checked that at + 4 bytes
// exist.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened before its shift because a byte promotes to signed int, and 0xff << 24
  // does not fit there; the alpha mask 0xff000000 is read through here.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(TextureFilesTest, TgaHeaderAndPixelsFollowTheUncompressedLayout) {
  // The colour changes from row to row: the bottom row starts at 10, 20, 30, 40 and the top row at
  // 50, 60, 70, 80. The odd width would expose row padding: 24-bit rows must stay 15 bytes long,
  // giving 18 + 45 in all.
  const Image image = Gradient(5, 3, {10, 20, 30, 40}, {50, 60, 70, 80});
  struct Case {
    TgaKind kind;
    uint8_t type, bits, bytesPerPixel;
  };
  for (const Case c : {Case{TgaKind::Grey8, 3, 8, 1}, Case{TgaKind::Bgr24, 2, 24, 3}, Case{TgaKind::Bgra32, 2, 32, 4}}) {
    const std::vector<uint8_t> tga = WriteTga(image, c.kind);
    ASSERT_EQ(tga.size(), 18u + 5 * 3 * c.bytesPerPixel);
    // No image id, no colour map, the type, then nine zero bytes (map description, origin).
    EXPECT_EQ(tga[0], 0);
    EXPECT_EQ(tga[1], 0);
    EXPECT_EQ(tga[2], c.type);
    for (int i = 3; i < 12; ++i) EXPECT_EQ(tga[i], 0) << i;
    EXPECT_EQ(tga[12] | tga[13] << 8, 5);
    EXPECT_EQ(tga[14] | tga[15] << 8, 3);
    EXPECT_EQ(tga[16], c.bits);
    // Pixels blue, green, red (alpha), the first row the bottom one.
    if (c.kind == TgaKind::Grey8) {
      EXPECT_EQ(tga[18], 10);
      // Grey takes the red channel. Two rows of five one-byte pixels lie before this one, so it is
      // the first pixel of the top row.
      EXPECT_EQ(tga[18 + 2 * 5], 50);
    } else {
      EXPECT_EQ(tga[18], 30);
      EXPECT_EQ(tga[19], 20);
      EXPECT_EQ(tga[20], 10);
      if (c.kind == TgaKind::Bgra32) {
        EXPECT_EQ(tga[21], 40);
      }
    }
  }
}

struct DdsCase {
  DdsKind kind;
  const char* fourCc;    // null: uncompressed
  uint32_t blockBytes;   // per 4 x 4 block, or per pixel uncompressed
  uint32_t pixelFlags, bitCount;
};

// The fourCc decides which half of the header is checked: compressed kinds carry a code and no bit
// count, the others a bit count and channel masks.
const DdsCase kDdsCases[] = {
    {DdsKind::Dxt1, "DXT1", 8, dds::kFourCcFlag, 0},
    {DdsKind::Dxt3, "DXT3", 16, dds::kFourCcFlag, 0},
    {DdsKind::Dxt5, "DXT5", 16, dds::kFourCcFlag, 0},
    {DdsKind::Bgr24, nullptr, 3, dds::kRgb, 24},
    {DdsKind::Bgra32, nullptr, 4, dds::kRgb | dds::kAlphaPixels, 32},
};

// Size of one mip level without the header. A side under 4 still takes a whole block, so a 2 x 1
// DXT1 level is 1 * 1 * 8 = 8 bytes. The sides passed in are powers of two, so the division by 4
// leaves no remainder.
size_t LevelBytes(const DdsCase& c, int w, int h) {
  if (c.fourCc) return static_cast<size_t>(std::max(w, 4) / 4) * (std::max(h, 4) / 4) * c.blockBytes;
  return static_cast<size_t>(w) * h * c.blockBytes;
}

// The level lightmap's pattern: its columns run along x, and its edge rows (one unless
// more are asked for) are what the map gives beyond its rectangle.
TEST(TextureFilesTest, BandsRunUprightAndTheOutsideColourTakesTheEdgeRows) {
  const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  struct Row {
    bool hasOutside;
    int edgeRows;
  };
  for (const Row row : {Row{false, 1}, Row{true, 1}, Row{true, 2}}) {
    // Without an outside colour the shorter call is made, and the row's edgeRows plays no part in
    // the picture.
    const Image image = row.hasOutside ? Bands(8, 6, {red, blue}, white, row.edgeRows) : Bands(8, 6, {red, blue});
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        // With two edge rows of six, rows 0, 1, 4 and 5 are white and only 2 and 3 show the bands.
        const bool isEdge = row.hasOutside && (y < row.edgeRows || y >= 6 - row.edgeRows);
        const Rgba want = isEdge ? white : x < 4 ? red : blue;
        const uint8_t* got = image.At(x, y);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got))
            << x << "," << y << (row.hasOutside ? " with " : " without ") << row.edgeRows;
      }
    }
  }
}

// The face's atlas: each quarter its own colour from the top left, row by row, with a
// darker ring just inside its edge.
TEST(TextureFilesTest, QuartersHoldTheirColoursInReadingOrder) {
  const std::vector<Rgba> colors = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 0, 255}};
  const Image image = Quarters(32, 32, colors);
  struct Probe {
    int x, y, quarter;
    bool isRing;
  };
  // Each quarter is 16 pixels wide. The ring lies two pixels in from each side: columns 2 and 13
  // in the left quarters, 18 and 29 in the right ones. The outermost pixels, such as 0,0 and
  // 15,15, keep the plain colour.
  const Probe probes[] = {{8, 8, 0, false},    {24, 8, 1, false},  {8, 24, 2, false}, {24, 24, 3, false},
                          {0, 0, 0, false},    {15, 15, 0, false}, {16, 0, 1, false}, {2, 8, 0, true},
                          {13, 8, 0, true},    {18, 8, 1, true},   {8, 18, 2, true},  {29, 24, 3, true}};
  for (const Probe& p : probes) {
    const Rgba& base = colors[static_cast<size_t>(p.quarter)];
    const uint8_t* got = image.At(p.x, p.y);
    if (p.isRing) {
      // The ring is the base colour at half strength, 200 becoming 100.
      EXPECT_EQ(got[0], base[0] / 2) << p.x << "," << p.y;
      EXPECT_EQ(got[1], base[1] / 2) << p.x << "," << p.y;
    } else {
      EXPECT_TRUE(std::equal(base.begin(), base.end(), got)) << p.x << "," << p.y;
    }
  }
}

// An icon atlas cell covers its rectangle below its corner of highest t, framed, on a
// transparent ground; a cell reaching past the edge is cut there.
TEST(TextureFilesTest, IconAtlasCellsFillTheirRectangles) {
  const Rgba red = {200, 0, 0, 255}, green = {0, 200, 0, 255};
  // A cell is given as left u, highest t, width, height and colour. The first spans columns 4 ..
  // 11 and rows 8 .. 11. The second starts at column 12 and would be 8 wide, but the image ends
  // after column 15.
  const Image image = IconAtlas(16, 16, {{0.25f, 0.75f, 0.5f, 0.25f, red}, {0.75f, 1.0f, 0.5f, 0.25f, green}});
  struct Probe {
    int x, y;
    int red, alpha;
    const char* reason;
  } const probes[] = {
      {6, 10, 200, 255, "inside the first cell: t 0.5 .. 0.75 is rows 8 .. 11"},
      {4, 10, 100, 255, "its left column is the frame"},
      {6, 11, 100, 255, "its top row (highest t) is the frame"},
      {6, 12, 0, 0, "above it: ground"},
      {6, 7, 0, 0, "below it: ground"},
      {12, 11, 0, 0, "the second cell starts at row 12"},
      {13, 13, 0, 255, "the second cell, cut at the right edge"},
      {15, 13, 0, 255, "its frame on the last column"},
  };
  for (const Probe& p : probes) {
    const uint8_t* got = image.At(p.x, p.y);
    EXPECT_EQ(got[0], p.red) << p.reason;
    // Alpha tells the green cell from the ground, since red is 0 in both.
    EXPECT_EQ(got[3], p.alpha) << p.reason;
  }
}

TEST(TextureFilesTest, DdsHeaderDescribesEveryLevel) {
  // The sides differ so that swapped width and height show up, and so that the height reaches 1
  // before the width does.
  const Image image = Noise(64, 16, 4, {0, 0, 0, 0}, {255, 255, 255, 255}, 3);
  for (const DdsCase& c : kDdsCases) {
    const std::vector<uint8_t> file = WriteDds(image, c.kind, true);
    ASSERT_GE(file.size(), dds::kHeaderSize);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DDS ");
    // The header's own size field leaves out the four magic bytes in front of it.
    EXPECT_EQ(U32At(file, 4), 124u);
    EXPECT_EQ(U32At(file, dds::kHeight), 16u);
    EXPECT_EQ(U32At(file, dds::kWidth), 64u);
    EXPECT_EQ(U32At(file, dds::kPixelFormat), 32u);
    EXPECT_EQ(U32At(file, dds::kPixelFlags), c.pixelFlags);
    const uint32_t flags = U32At(file, dds::kFlags);
    EXPECT_TRUE(flags & dds::kMipCountFlag);
    // 64 x 16 steps down to 1 x 1 in seven levels: 64, 32, 16, 8, 4, 2, 1 wide.
    EXPECT_EQ(U32At(file, dds::kMipCount), 7u);
    size_t total = dds::kHeaderSize;
    int w = 64, h = 16;
    // Rounding up keeps a side at 1 once it gets there: the heights run 16, 8, 4, 2, 1, 1, 1. For
    // DXT1 the levels add 512 + 128 + 32 + 16 + 8 + 8 + 8 = 712 bytes.
    for (int level = 0; level < 7; ++level, w = (w + 1) / 2, h = (h + 1) / 2) total += LevelBytes(c, w, h);
    EXPECT_EQ(file.size(), total);
    if (c.fourCc) {
      EXPECT_EQ(std::string(file.begin() + dds::kFourCc, file.begin() + dds::kFourCc + 4), c.fourCc);
      EXPECT_TRUE(flags & dds::kLinearSizeFlag) << "the reader insists on the linear size";
      // The linear size covers the top level alone, 512 bytes for DXT1, not the whole chain.
      EXPECT_EQ(U32At(file, dds::kPitchOrLinearSize), LevelBytes(c, 64, 16));
    } else {
      EXPECT_EQ(U32At(file, dds::kBitCount), c.bitCount);
      // Red in the third byte of a little-endian pixel means the bytes lie blue, green, red, then
      // alpha if there is one.
      EXPECT_EQ(U32At(file, dds::kRedMask), 0xff0000u);
      EXPECT_EQ(U32At(file, dds::kRedMask + 4), 0xff00u);
      EXPECT_EQ(U32At(file, dds::kRedMask + 8), 0xffu);
      EXPECT_EQ(U32At(file, dds::kRedMask + 12), c.bitCount == 32 ? 0xff000000u : 0u);
    }
  }
}

TEST(TextureFilesTest, TwoByTwoDxt1IsOneBlockAndOneLevelWithoutMips) {
  // The picture is smaller than a block yet fills one. It could still step down to 1 x 1, so the
  // size also proves that the false argument suppresses the further level.
  const std::vector<uint8_t> file = WriteDds(Checker(2, 2, 2, {255, 0, 0, 255}, {0, 0, 255, 255}), DdsKind::Dxt1, false);
  EXPECT_EQ(file.size(), dds::kHeaderSize + 8);
  EXPECT_EQ(U32At(file, dds::kPitchOrLinearSize), 8u);
  EXPECT_FALSE(U32At(file, dds::kFlags) & dds::kMipCountFlag);
}

TEST(TextureFilesTest, DxtLevelsDecodeCloseToTheirPicture) {
  const Image picture = Bricks(64, 64, 4, {150, 70, 50, 255}, {190, 185, 170, 255}, 3);
  // Alpha varies over its full range here, so the DXT3 and DXT5 cases also measure their alpha
  // blocks; the bricks are opaque for DXT1.
  Image withAlpha = Noise(64, 64, 4, {90, 90, 100, 0}, {230, 230, 240, 255}, 11);
  struct Case {
    DdsKind kind;
    int squishFormat;
    const Image& image;
    int maxMeanError;  // mean absolute error per channel, in 1/255
  };
  const Case cases[] = {
      {DdsKind::Dxt1, squish::kDxt1, picture, 6},
      {DdsKind::Dxt3, squish::kDxt3, withAlpha, 6},
      {DdsKind::Dxt5, squish::kDxt5, withAlpha, 6},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = WriteDds(c.image, c.kind, true);
    // The same chain is built again as the reference, so the file's levels must match it in
    // number, order and size.
    std::vector<Image> levels = MipChain(c.image);
    size_t at = dds::kHeaderSize;
    for (const Image& level : levels) {
      std::vector<uint8_t> decoded(level.rgba.size());
      squish::DecompressImage(decoded.data(), level.width, level.height, &file[at], c.squishFormat);
      // The sum runs over all four channels of the level, alpha included.
      long error = 0;
      for (size_t i = 0; i < decoded.size(); ++i) {
        // DXT1 has no alpha of its own: opaque pictures decode opaque.
        error += std::abs(static_cast<int>(decoded[i]) - level.rgba[i]);
      }
      // Integer division drops the fraction, so a limit of 6 admits any mean below 7.
      EXPECT_LE(error / static_cast<long>(decoded.size()), c.maxMeanError) << "level " << level.width;
      // The step is counted in whole blocks, so levels of 2 x 2 and 1 x 1 each advance by a full
      // block.
      at += static_cast<size_t>(squish::GetStorageRequirements(level.width, level.height, c.squishFormat));
    }
    // Ending exactly at the file's end shows that no level is missing and nothing trails the last
    // one.
    EXPECT_EQ(at, file.size());
  }
}

TEST(TextureFilesTest, CubeHoldsSixDistinctFaces) {
  const std::vector<Image> faces = CubeFaces(8);
  const std::vector<uint8_t> file = WriteDdsCube(faces, DdsKind::Bgr24);
  // Six faces of 8 x 8 pixels at 3 bytes each, one level per face; a face is therefore 192 bytes,
  // the stride used below.
  ASSERT_EQ(file.size(), dds::kHeaderSize + 6 * 8 * 8 * 3);
  EXPECT_EQ(U32At(file, dds::kCaps2), dds::kCubeMap | dds::kAllFaces);
  EXPECT_FALSE(U32At(file, dds::kFlags) & dds::kMipCountFlag);
  for (int a = 0; a < 6; ++a) {
    // Starting at a + 1 compares each pair once, 15 in all, and never a face with itself.
    for (int b = a + 1; b < 6; ++b) {
      EXPECT_NE(std::memcmp(&file[dds::kHeaderSize + a * 192], &file[dds::kHeaderSize + b * 192], 192), 0)
          << "faces " << a << " and " << b;
    }
  }
}

TEST(TextureFilesTest, PalettedFileHasPitchPaletteAndIndices) {
  const std::vector<uint8_t> indices = {0, 1, 1, 0, 2, 2, 2, 2};
  const std::vector<uint8_t> file = WriteDdsPaletted(4, 2, indices, {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}});
  // The palette always takes 256 entries of 4 bytes, though three colours are given, so the 8
  // indices start 1024 bytes after the header.
  ASSERT_EQ(file.size(), dds::kHeaderSize + 1024 + 8);
  EXPECT_EQ(U32At(file, dds::kPixelFlags), dds::kPaletteIndexed8);
  EXPECT_EQ(U32At(file, dds::kBitCount), 8u);
  EXPECT_TRUE(U32At(file, dds::kFlags) & dds::kPitchFlag);
  EXPECT_EQ(U32At(file, dds::kPitchOrLinearSize) * 2, 4u * 2) << "pitch times height is width times height";
  // The first byte of the entry is its red, 4 of {4, 5, 6}; palette entries are not stored blue
  // first as the uncompressed pixels are.
  EXPECT_EQ(file[dds::kHeaderSize + 4], 4) << "palette entry 1";
  EXPECT_EQ(file[dds::kHeaderSize + 3 * 4], 0) << "unused entries are zero";
  EXPECT_TRUE(std::equal(indices.begin(), indices.end(), file.begin() + dds::kHeaderSize + 1024));
}

TEST(TextureFilesTest, MipLevelsHalveAsTheGameSteps) {
  // An odd side rounds up: 5 gives (5 + 1) / 2 = 3, then 2, then 1. Rounding down would go 5, 2, 1
  // and lose a level. The height stays at 1 throughout.
  const std::vector<Image> levels = MipChain(Image(5, 1));
  ASSERT_EQ(levels.size(), 4u);  // 5, 3, 2, 1
  EXPECT_EQ(levels[1].width, 3);
  EXPECT_EQ(levels[2].width, 2);
  EXPECT_EQ(levels[3].width, 1);
  EXPECT_EQ(levels[3].height, 1);
}

}  // namespace
