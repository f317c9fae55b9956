// The DDS and TGA readers without GL: what images a file gives, and every refusal with
// its log line.
#include "render/TextureFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileText.h"
#include "TestFolder.h"
#include "TextureFixtures.h"
#include "core/Log.h"

namespace {

using render::PixelFormat;
using render::TextureFileImages;
using render::TextureTarget;
using texfix::DdsKind;
using texfix::DdsLayout;
using texfix::TgaLayout;

// Builds DDS and TGA files in memory, passes them to LoadDDS or LoadTGA with flags and a size
// limit, and checks the list of images that comes back. The files mark their levels and faces with
// different byte values, so the first byte behind an image's pointer tells which part of the file
// it shows. Those pointers lead into the file's own bytes, so a test that looks at pixels keeps
// the file in a named variable. Refusals are told by the returned false and by the log, which the
// fixture opens in a folder of its own.
constexpr int kMaxSize = 16384;

// Needs no GL context: the readers get the largest texture size as an argument, so a test can set
// that limit to whatever it likes.
class TextureFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { core::OpenLog(folder.path.c_str()); }
  // The log lines after "Program started.".
  std::string Logged() const {
    // Drops the first line with its line break. With no line break in the text, find gives npos,
    // npos + 1 wraps to 0, and nothing is erased.
    std::string text = ReadText(folder.path / "log.out");
    text.erase(0, text.find('\n') + 1);
    return text;
  }
  TestFolder folder{"korvel-texfiles"};
};

// Each file breaks one rule, so the expected line belongs to that rule alone. Files that are cut
// short are refused without a line, and for them the log has to stay empty.
TEST_F(TextureFilesTest, DdsRefusalsLogTheirReason) {
  struct Row {
    texfix::Bytes file;
    const char* line;  // "" when the refusal has no line of its own
    const char* reason;
  };
  // Makes a file that is valid for its layout and then patches single header bytes, for faults
  // that the layout has no field for. The offsets count from the start of the file, so they
  // include the 4 bytes of the magic.
  const auto with = [](DdsLayout layout, auto change) {
    texfix::Bytes bytes = texfix::MakeDds(layout);
    change(bytes);
    return bytes;
  };
  // A header with its magic takes 128 bytes, so 127 is one too few. The flags 0x1007 leave out
  // both the pitch and the linear-size bit. A palette takes 256 * 4 = 1024 bytes, so the last row,
  // with 1000 bytes after the header, ends inside it.
  const Row rows[] = {
      {texfix::Bytes(127, 0), "invalid dds header\n", "shorter than its header"},
      {with({}, [](auto& b) { b[0] = 'X'; }), "invalid dds header\n", "no magic"},
      {with({}, [](auto& b) { texfix::PutU32(b, 4, 120); }), "invalid dds header\n", "header size not 124"},
      {texfix::MakeDds({.width = 0}), "invalid dds image size\n", "width 0"},
      {texfix::MakeDds({.height = 0}), "invalid dds image size\n", "height 0"},
      {with({}, [](auto& b) { texfix::PutU32(b, 16, kMaxSize + 1); }), "invalid dds image size\n",
       "wider than the driver's largest texture"},
      {with({}, [](auto& b) { texfix::PutU32(b, 88, 16); }), "invalid dds image type\n", "16-bit RGB"},
      {with({.kind = DdsKind::Dxt1}, [](auto& b) { std::memcpy(&b[84], "DXT2", 4); }), "invalid dds image type\n",
       "DXT2"},
      {texfix::MakeDds({.kind = DdsKind::Dxt5, .linearSizeDelta = 16}), "invalid dds compressed image size\n",
       "linear size not the top level's"},
      {with({.kind = DdsKind::Dxt1}, [](auto& b) { texfix::PutU32(b, 8, 0x1007); }),
       "invalid dds compressed image size\n", "no linear-size flag"},
      {with({.kind = DdsKind::Palette8}, [](auto& b) { texfix::PutU32(b, 8, 0x1007); }),
       "invalid dds paletted image properties\n", "no pitch flag"},
      {with({.kind = DdsKind::Palette8}, [](auto& b) { texfix::PutU32(b, 20, 5); }),
       "invalid dds paletted image size\n", "pitch times height is not the image"},
      {texfix::MakeDds({.kind = DdsKind::Bgr24, .mipCount = 3, .truncateBy = 1}), "", "the last level cut short"},
      {texfix::MakeDds({.kind = DdsKind::Dxt1, .isCube = true, .truncateBy = 8}), "", "the sixth face cut short"},
      {with({.kind = DdsKind::Palette8}, [](auto& b) { b.resize(128 + 1000); }), "", "a palette cut short"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // The log is started again for each row; otherwise the lines of earlier rows would still be
    // there and the exact comparison below would fail.
    core::OpenLog(folder.path.c_str());
    TextureFileImages images;
    EXPECT_FALSE(render::LoadDDS(row.file, 0, 0.0f, kMaxSize, images));
    EXPECT_EQ(Logged(), row.line);
  }
}

TEST_F(TextureFilesTest, DdsLevelsFromTheFirstKeptOneUploadAsZeroOnward) {
  // 256 x 256 with 9 levels, r_texture_lod 2: levels 2 to 8 (64 down to 1) as 0 to 6.
  const texfix::Bytes file = texfix::MakeDds({.kind = DdsKind::Bgra32, .width = 256, .height = 256, .mipCount = 9});
  TextureFileImages images;
  ASSERT_TRUE(render::LoadDDS(file, 0, 2.0f, kMaxSize, images));
  // The count is asserted before the loop indexes the list: 9 levels less the 2 dropped ones.
  ASSERT_EQ(images.images.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const render::TextureImage& image = images.images[i];
    EXPECT_EQ(image.level, i);
    EXPECT_EQ(image.width, 64 >> i);
    EXPECT_EQ(image.pixelFormat, PixelFormat::Bgra);
    // Four bytes per texel: the first image kept is 64 * 64 * 4 = 16384 bytes and the last one is
    // 4.
    EXPECT_EQ(image.dataSize, (64 >> i) * (64 >> i) * 4);
    // The file's level n is filled with n + 1. Image 0 is file level 2 and so starts with 3.
    EXPECT_EQ(static_cast<const uint8_t*>(image.pixels)[0], i + 3) << "the bytes of file level " << i + 2;
    EXPECT_FALSE(image.mipmaps) << "DDS levels are explicit";
  }
  // The file's own width is reported, not the 64 of the largest level that was kept.
  EXPECT_EQ(images.width, 256);
  EXPECT_EQ(images.bitsPerPixel, 32);
}

// The variable is cut to a whole number and held between 0 and count - 1, and that many levels are
// dropped from the top. With 4 levels, 1.9 drops one and leaves 3, the first 4 wide; 10 drops
// three and leaves the 1 x 1 level.
TEST_F(TextureFilesTest, DdsLevelCountsAndDroppedLevels) {
  struct Row {
    DdsLayout layout;
    float textureLod;
    size_t imageCount;
    int firstWidth;
    const char* reason;
  };
  const Row rows[] = {
      {{.width = 8, .height = 8, .mipCount = 0}, 3.0f, 1, 8, "one level: uploaded whatever the variable says"},
      {{.width = 8, .height = 8, .mipCount = 4}, -1.0f, 4, 8, "r_texture_lod -1 from the dialog drops nothing"},
      {{.width = 8, .height = 8, .mipCount = 4}, 1.9f, 3, 4, "truncated to 1"},
      {{.width = 8, .height = 8, .mipCount = 4}, 10.0f, 1, 1, "never more than count - 1"},
      {{.width = 8, .height = 2, .mipCount = 4}, 0.0f, 4, 8, "4 levels: 8 x 2 down to 1 x 1"},
      {{.width = 8, .height = 8, .mipCount = 5}, 0.0f, 4, 8, "5 levels claimed, 8 x 8 has 4: capped"},
      {{.kind = DdsKind::Dxt1, .width = 2, .height = 2}, 0.0f, 1, 2, "DXT1 of 2 x 2: one 8-byte block"},
      {{.kind = DdsKind::Dxt5, .width = 16, .height = 16, .mipCount = 5}, 0.0f, 5, 16, "DXT5 chain down to 1 x 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    TextureFileImages images;
    // The file is a temporary that is gone after this statement, so the checks below use only
    // sizes and counts and leave the pixel pointers alone.
    ASSERT_TRUE(render::LoadDDS(texfix::MakeDds(row.layout), 0, row.textureLod, kMaxSize, images));
    ASSERT_EQ(images.images.size(), row.imageCount);
    EXPECT_EQ(images.images[0].width, row.firstWidth);
    EXPECT_EQ(images.images[0].level, 0);
  }
  TextureFileImages dxt1;
  ASSERT_TRUE(render::LoadDDS(texfix::MakeDds({.kind = DdsKind::Dxt1, .width = 2, .height = 2}), 0, 0, kMaxSize, dxt1));
  // DXT1 stores blocks of 4 x 4 texels in 8 bytes each, and a 2 x 2 image still takes a whole
  // block.
  EXPECT_EQ(dxt1.images[0].dataSize, 8);
  EXPECT_EQ(dxt1.bitsPerPixel, 24) << "DXT1 without the alpha-pixels flag";
  ASSERT_TRUE(render::LoadDDS(texfix::MakeDds({.kind = DdsKind::Dxt1, .hasAlphaFlag = true}), 0, 0, kMaxSize, dxt1));
  EXPECT_EQ(dxt1.bitsPerPixel, 32);
}

// Chains of images that are neither square nor of even sides: each level halves its
// sides rounding up (13 gives 7, not 6), and its bytes start where the level before it
// ended; the first byte of a level tells which level of the file it is.
TEST_F(TextureFilesTest, OddSidedChainsHalveRoundingUpAtEveryLevel) {
  struct Level {
    int width, height;
  };
  struct Row {
    DdsLayout layout;
    int bytesPerPixel;
    std::vector<Level> levels;
    const char* reason;
  };
  // The number of levels follows from halving the longer side rounding down, while the sides
  // themselves round up. A side of 5 allows three levels (5, 2, 1), yet their sizes are 5, 3 and
  // 2, so that chain ends at 1 x 2 and not at 1 x 1.
  const Row rows[] = {
      {{.kind = DdsKind::Bgr24, .width = 13, .height = 5, .mipCount = 4}, 3, {{13, 5}, {7, 3}, {4, 2}, {2, 1}},
       "wider than high, both odd"},
      {{.kind = DdsKind::Bgra32, .width = 6, .height = 11, .mipCount = 4}, 4, {{6, 11}, {3, 6}, {2, 3}, {1, 2}},
       "higher than wide, one side odd"},
      {{.kind = DdsKind::Bgra32, .width = 1, .height = 5, .mipCount = 9}, 4, {{1, 5}, {1, 3}, {1, 2}},
       "a side of 1 stays 1; 9 levels claimed, 3 exist"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // The images point into the file: it lives as long as they are looked at.
    const texfix::Bytes file = texfix::MakeDds(row.layout);
    TextureFileImages images;
    ASSERT_TRUE(render::LoadDDS(file, 0, 0.0f, kMaxSize, images));
    ASSERT_EQ(images.images.size(), row.levels.size());
    for (size_t i = 0; i < row.levels.size(); ++i) {
      const render::TextureImage& image = images.images[i];
      EXPECT_EQ(image.level, static_cast<int>(i));
      EXPECT_EQ(image.width, row.levels[i].width) << "level " << i;
      EXPECT_EQ(image.height, row.levels[i].height) << "level " << i;
      // Level 1 of the first row is 7 * 3 * 3 = 63 bytes and starts at byte 195, right after the
      // 13 * 5 * 3 of level 0. Rounding down would give 6 * 2 * 3 = 36 and shift the levels after
      // it.
      EXPECT_EQ(image.dataSize, row.levels[i].width * row.levels[i].height * row.bytesPerPixel) << "level " << i;
      EXPECT_EQ(static_cast<const uint8_t*>(image.pixels)[0], i + 1) << "level " << i << " starts at its own bytes";
      // The first byte shows a wrong start and the last byte a wrong size, since a size that is
      // too large reaches into the next level's value.
      EXPECT_EQ(static_cast<const uint8_t*>(image.pixels)[image.dataSize - 1], i + 1) << "and ends there";
    }
  }
}

TEST_F(TextureFilesTest, DdsCubesKeepTheFirstKeptLevelOfEachFace) {
  // The images point into the file: it lives as long as they are looked at.
  const texfix::Bytes cube = texfix::MakeDds({.kind = DdsKind::Bgr24, .mipCount = 3, .isCube = true});
  TextureFileImages images;
  // One of the three levels is dropped, and each face then gives a single image, the 2 x 2 level,
  // although one more level follows it in the file. The repeat flag is passed to show that a cube
  // ignores it.
  ASSERT_TRUE(render::LoadDDS(cube, render::kTextureRepeatS | render::kTextureMipmaps, 1.0f, kMaxSize, images));
  ASSERT_EQ(images.images.size(), 6u);
  for (int face = 0; face < 6; ++face) {
    const render::TextureImage& image = images.images[face];
    EXPECT_EQ(image.target, TextureTarget::Cube);
    EXPECT_EQ(image.cubeFace, face);
    EXPECT_EQ(image.level, 0);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.wrapS, render::kWrapClamp) << "cube maps clamp";
    // The bytes of a face's level are 16 * face + level + 1, so level 1 of face 3 holds 50. A
    // wrong step from face to face would land on another value.
    EXPECT_EQ(static_cast<const uint8_t*>(image.pixels)[0], 16 * face + 2) << "level 1 of face " << face;
  }
  // A 2-D file with the cube flag becomes face 2.
  const texfix::Bytes flat = texfix::MakeDds({.mipCount = 3});
  ASSERT_TRUE(render::LoadDDS(flat, render::kTextureCube, 0.0f, kMaxSize, images));
  // The same object held six images before, so a count of 1 also shows that a load replaces the
  // old list instead of adding to it.
  ASSERT_EQ(images.images.size(), 1u);
  EXPECT_EQ(images.images[0].cubeFace, 2);
  // A paletted file carries its palette with every level.
  const texfix::Bytes paletted = texfix::MakeDds({.kind = DdsKind::Palette8, .mipCount = 2});
  ASSERT_TRUE(render::LoadDDS(paletted, 0, 0.0f, kMaxSize, images));
  ASSERT_EQ(images.images.size(), 2u);
  // The pointers are compared, not the colours: both levels refer to the one palette in the file.
  EXPECT_EQ(images.images[1].palette, images.images[0].palette);
  // An entry has 4 bytes, so byte 4 is the first of entry 1.
  EXPECT_EQ(static_cast<const uint8_t*>(images.images[0].palette)[4], 1) << "entry 1 is (1, 254, 0, 255)";
  EXPECT_EQ(images.images[0].pixelFormat, PixelFormat::Palette8);
}

// Each refused row changes the header or the length in a way the reader does not take. The depth
// has to suit the type: 24 or 32 bits for true colour, 8 for greyscale.
TEST_F(TextureFilesTest, TgaKindsAndRefusals) {
  struct Row {
    TgaLayout layout;
    uint32_t flags;
    bool isRead;
    // Compared only for files that are read; refused rows leave it at its default.
    PixelFormat format;
    const char* reason;
  };
  const Row rows[] = {
      {{.type = 2, .bits = 24}, 0, true, PixelFormat::Bgr, "true colour 24"},
      {{.type = 2, .bits = 32}, 0, true, PixelFormat::Bgra, "true colour 32"},
      {{.type = 3, .bits = 8}, 0, true, PixelFormat::Alpha, "greyscale: an alpha texture"},
      {{.type = 3, .bits = 8}, render::kTextureOffsetMap, true, PixelFormat::HeightMap, "with 0x40: an offset map"},
      {{.idLength = 4}, 0, false, {}, "an image ID"},
      {{.colourMapType = 1}, 0, false, {}, "a colour map"},
      {{.type = 10}, 0, false, {}, "RLE true colour"},
      {{.type = 9}, 0, false, {}, "RLE colour-mapped"},
      {{.type = 11, .bits = 8}, 0, false, {}, "RLE greyscale"},
      {{.originX = 1}, 0, false, {}, "a non-zero origin"},
      {{.bits = 16}, 0, false, {}, "16 bits per pixel"},
      {{.type = 3, .bits = 24}, 0, false, {}, "greyscale of 24 bits"},
      {{.type = 2, .bits = 8}, 0, false, {}, "true colour of 8 bits"},
      {{.width = 0}, 0, false, {}, "width 0"},
      {{.truncateBy = 1}, 0, false, {}, "pixels cut short by one byte"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    TextureFileImages images;
    // Whether the file is read is asserted, so a row that goes the wrong way ends the test before
    // an empty list could be indexed.
    ASSERT_EQ(render::LoadTGA(texfix::MakeTga(row.layout), row.flags, kMaxSize, images), row.isRead);
    if (!row.isRead) continue;
    ASSERT_EQ(images.images.size(), 1u);
    EXPECT_EQ(images.images[0].pixelFormat, row.format);
    EXPECT_EQ(images.bitsPerPixel, row.layout.bits);
  }
  TextureFileImages images;
  // A TGA header has 18 bytes, so 17 is the longest file that cannot hold one.
  EXPECT_FALSE(render::LoadTGA(texfix::Bytes(17, 0), 0, kMaxSize, images)) << "shorter than the header";
  // The limit is passed as 3 here, one less than the width of 4, so no large file is needed to go
  // beyond it.
  EXPECT_FALSE(render::LoadTGA(texfix::MakeTga({.width = 4}), 0, 3, images)) << "beyond the largest texture";
  // The log is not started again within this test, so one check at the end covers the refusals of
  // the table and the two above.
  EXPECT_EQ(Logged(), "") << "a TGA refusal has no line of its own";
}

TEST_F(TextureFilesTest, TgaFlagsGiveWrapMipmapsAndTheCubeFaces) {
  TextureFileImages images;
  ASSERT_TRUE(render::LoadTGA(texfix::MakeTga({}), render::kTextureMipmaps | render::kTextureRepeatS |
                                                        render::kTextureMirrorT | render::kTextureQuality |
                                                        render::kTextureSigned,
                              kMaxSize, images));
  // This refers into the list that the next LoadTGA refills, so it must not be used after that
  // call.
  const render::TextureImage& image = images.images[0];
  EXPECT_TRUE(image.mipmaps);
  EXPECT_EQ(image.wrapS, render::kWrapRepeat);
  EXPECT_EQ(image.wrapT, render::kWrapMirroredRepeat);
  EXPECT_EQ(image.quality, 1);
  EXPECT_EQ(image.isSigned, 1);
  // Kept in a variable because the pixels are looked at below, unlike those of the first load.
  const texfix::Bytes file = texfix::MakeTga({});
  ASSERT_TRUE(render::LoadTGA(file, render::kTextureCube | render::kTextureMipmaps, kMaxSize, images));
  ASSERT_EQ(images.images.size(), 6u);
  for (int face = 0; face < 6; ++face) {
    EXPECT_EQ(images.images[face].cubeFace, face);
    // The mipmap flag was passed, but the faces of a cube do not take it over.
    EXPECT_FALSE(images.images[face].mipmaps);
    // The picture goes to face 2, which is +y, and starts with the file's first byte, 1. The other
    // five faces are filled with zeros.
    EXPECT_EQ(static_cast<const uint8_t*>(images.images[face].pixels)[0], face == 2 ? 1 : 0);
  }
}

}  // namespace
