// The font table: one record per base name whatever the folder, extension and case, the
// width file with its missing and short forms, the texture a record takes and gives
// back, and the generated sample fonts' cells against the texture readers' row order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "objects/FontFixture.h"
#include "render/TextureFiles.h"
#include "tools/fontgen/FontSheet.h"
#include "tools/texgen/TextureFiles.h"

namespace {

class FontTableTest : public test::FontTest {
 protected:
  void WriteWidths(const std::string& name, const std::vector<uint8_t>& bytes) {
    test::WriteFileBytes(root / name, bytes);
  }
};

TEST_F(FontTableTest, AFolderAndAnUpperCaseExtensionFindTheBareNamesRecord) {
  const int first = fonts.GetOrLoad("Fonts\\X.DDS", objects::kKeepLevelFileFont);
  ASSERT_GE(first, 0);
  const int second = fonts.GetOrLoad("x", objects::kKeepLevelFileFont);
  EXPECT_EQ(second, first);
  const objects::Font* font = fonts.Get(first);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->referenceCount, 2);
  EXPECT_EQ(font->name, "x");
  EXPECT_EQ(font->keepLevel, objects::kKeepLevelFileFont);
  // The first load named the texture by the lower-cased path; the second loaded nothing.
  EXPECT_EQ(draw.loadCount, (std::map<std::string, int>{{"fonts\\x.dds", 1}}));
  fonts.Release(first);
  fonts.Release(first);
  fonts.Release(first);
  EXPECT_EQ(font->referenceCount, 0) << "never below 0";
  EXPECT_EQ(fonts.Get(-1), nullptr);
  EXPECT_EQ(fonts.Get(fonts.Count()), nullptr);
}

TEST_F(FontTableTest, AdvancesComeFromTheWidthFileAndAreTwentyWhereItHasNone) {
  std::vector<uint8_t> whole(256);
  for (int c = 0; c < 256; ++c) whole[static_cast<size_t>(c)] = static_cast<uint8_t>(255 - c);
  WriteWidths("whole.dat", whole);
  WriteWidths("short.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + 255));
  WriteWidths("ten.dat", std::vector<uint8_t>(10, 7));
  const struct {
    const char* name;
    int fromFile;  // advances 0 .. fromFile - 1 are the file's, the rest 20
    const char* reason;
  } cases[] = {
      {"whole", 256, "all 256 bytes"},
      {"short", 255, "one byte short: the last character is 20"},
      {"ten", 10, "ten bytes"},
      {"missing", 0, "no width file: every advance is 20"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reason);
    const objects::Font* font = fonts.Get(fonts.GetOrLoad(row.name, 1));
    ASSERT_NE(font, nullptr);
    for (int c = 0; c < 256; ++c) {
      const int fromFile = row.fromFile == 10 ? 7 : 255 - c;
      ASSERT_EQ(font->advances[c], c < row.fromFile ? fromFile : 20) << "character " << c;
    }
  }
}

TEST_F(FontTableTest, RecordsGiveTheirTextureBackWhenTheTableIsCleared) {
  const objects::Font* font = fonts.Get(fonts.GetOrLoad("menu", 1));
  ASSERT_NE(font, nullptr);
  const uint32_t texture = font->texture;
  EXPECT_EQ(texture, draw.IdOf("menu"));
  fonts.Clear();
  EXPECT_EQ(draw.released, std::vector<uint32_t>{texture});
  EXPECT_EQ(fonts.Count(), 0);
  fonts.UseTextures(nullptr);
  EXPECT_EQ(fonts.GetOrLoad("menu", 1), -1) << "without textures nothing loads";
}

// A generated sheet keeps glyph row 0 at the top of the picture. The readers hand rows
// bottom up, as GL takes them, so after either file kind the cursor bar of row 0 lies at
// v near 1 above the empty control characters of row 1, and the letters of rows 14 and
// 15 ("а" .. "я") at v near 0, where text windows and the console look for them.
TEST(GeneratedFontTest, GlyphRowZeroLiesAtVNearOneInTgaAndDds) {
  fontgen::FontStyle style;
  style.facePath = std::string(KORVEL_FONT_DIR) + "/DejaVuSans.ttf";
  fontgen::FontSheet font;
  ASSERT_TRUE(fontgen::RenderFontSheet(style, font));
  const struct {
    std::vector<uint8_t> bytes;
    bool isDds;
  } files[] = {{texgen::WriteTga(font.sheet, texgen::TgaKind::Bgra32), false},
               {texgen::WriteDds(font.sheet, texgen::DdsKind::Bgra32, false), true}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.isDds ? "DDS" : "TGA");
    render::TextureFileImages images;
    ASSERT_TRUE(file.isDds ? render::LoadDDS(file.bytes, 0, 0.0f, 4096, images)
                           : render::LoadTGA(file.bytes, 0, 4096, images));
    ASSERT_FALSE(images.images.empty());
    const render::TextureImage& image = images.images[0];
    ASSERT_EQ(image.dataSize, image.width * image.height * 4);
    const auto* pixels = static_cast<const uint8_t*>(image.pixels);
    const int band = image.height / 16;
    // The alpha of the rows of one band of cells, in the order the reader hands them.
    const auto inkOf = [&](int firstRow) {
      long ink = 0;
      for (int row = firstRow; row < firstRow + band; ++row) {
        for (int x = 0; x < image.width; ++x) ink += pixels[(static_cast<size_t>(row) * image.width + x) * 4 + 3];
      }
      return ink;
    };
    EXPECT_GT(inkOf(image.height - band), 0) << "v 15/16 .. 1: row 0 with the cursor";
    EXPECT_EQ(inkOf(image.height - 2 * band), 0) << "v 14/16 .. 15/16: the control characters";
    EXPECT_GT(inkOf(band), 0) << "v 1/16 .. 2/16: row 14";
    EXPECT_GT(inkOf(0), 0) << "v 0 .. 1/16: row 15";
  }
}

}  // namespace
