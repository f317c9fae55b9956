// Font sheets against FreeType's own metrics and the Windows-1251 cell order.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/fontgen/FontSheet.h"

namespace {

using fontgen::FontSheet;
using fontgen::FontStyle;

// Renders sheets from the DejaVu faces and checks the result from two sides: the widths table
// against advances loaded separately through FreeType, and the picture by counting inked pixels in
// a glyph's cell. The style built here keeps the defaults apart from the face, so the tests that
// use it depend on those defaults. Character codes are Windows-1251 bytes, turned into Unicode by
// CodePointOf before FreeType sees them.
FontStyle Proportional() {
  FontStyle style;
  style.facePath = std::string(KORVEL_FONT_DIR) + "/DejaVuSans.ttf";
  return style;
}

// The coverage of a cell: how many of its pixels the glyph touches.
int InkInCell(const FontSheet& font, int code, int cell) {
  // With 16-pixel cells on a 256-pixel sheet, 'A' (65) is column 1, row 4: x runs from 16 to 31
  // and y from 191 down to 176. Any non-zero alpha counts, so faint edge pixels weigh as much as
  // solid ones.
  int ink = 0;
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < cell; ++x) {
      // Row 0 of the grid lies at the top of the picture, the end of its rows.
      ink += font.sheet.At((code % 16) * cell + x, font.sheet.height - 1 - ((code / 16) * cell + y))[3] > 0;
    }
  }
  return ink;
}

TEST(FontSheetTest, CodePointsFollowWindows1251) {
  EXPECT_EQ(fontgen::CodePointOf('A'), 0x41u);
  EXPECT_EQ(fontgen::CodePointOf(0xC0), 0x410u) << "А opens the Cyrillic rows";
  EXPECT_EQ(fontgen::CodePointOf(0xFF), 0x44Fu) << "я closes them";
  EXPECT_EQ(fontgen::CodePointOf(0xB8), 0x451u) << "ё";
  EXPECT_EQ(fontgen::CodePointOf(0x98), 0u) << "the one byte without a character";
}

TEST(FontSheetTest, WidthsAreFreeTypeAdvancesInThirtySecondsOfTheCell) {
  FontSheet font;
  ASSERT_TRUE(fontgen::RenderFontSheet(Proportional(), font));
  EXPECT_EQ(font.sheet.width, 256);
  EXPECT_EQ(font.sheet.height, 256);
  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, Proportional().facePath.c_str(), 0, &face), 0);
  // The reference size has to agree with what the default style renders, or the advances below
  // differ.
  FT_Set_Pixel_Sizes(face, 13, 13);
  for (const int code : {int{'A'}, int{'W'}, int{'i'}, int{' '}, 0xC6 /* Ж */, 0xFF /* я */}) {
    ASSERT_EQ(FT_Load_Char(face, fontgen::CodePointOf(static_cast<uint8_t>(code)), FT_LOAD_DEFAULT), 0);
    // FreeType gives advances in 64ths of a pixel; adding 32 before the shift rounds to the
    // nearest pixel. An advance of 576 is 9 pixels, stored as 9 * 32 / 16 = 18.
    const int advancePixels = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    EXPECT_EQ(font.widths[static_cast<size_t>(code)], advancePixels * 32 / 16) << "code " << code;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  EXPECT_EQ(font.widths[0x98], 0);
  EXPECT_EQ(font.widths[0x01], 0);
}

TEST(FontSheetTest, GlyphsSitInTheirCells) {
  FontSheet font;
  ASSERT_TRUE(fontgen::RenderFontSheet(Proportional(), font));
  struct Case {
    int code;
    bool hasInk;
    const char* reason;
  };
  const Case cases[] = {
      {'A', true, "a Latin capital"},
      {0xC6, true, "Ж in row 12"},
      {0xFF, true, "я in the last cell"},
      {4, true, "the console's cursor"},
      {' ', false, "a blank"},
      {1, false, "a control code"},
      {0x98, false, "the undefined byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(InkInCell(font, c.code, 16) > 0, c.hasInk) << c.reason;
  // The sheet is white; the glyph is the alpha.
  EXPECT_EQ(font.sheet.At(0, 0)[0], 255);
}

TEST(FontSheetTest, FixedWidthSheetDrawsLettersTwiceAsWide) {
  FontStyle narrow = Proportional(), wide = Proportional();
  narrow.facePath = wide.facePath = std::string(KORVEL_FONT_DIR) + "/DejaVuSansMono.ttf";
  wide.isDoubleWidth = true;
  FontSheet narrowFont, wideFont;
  ASSERT_TRUE(fontgen::RenderFontSheet(narrow, narrowFont));
  ASSERT_TRUE(fontgen::RenderFontSheet(wide, wideFont));
  // Half as much ink again is enough, since touched pixels need not double exactly: 40 in the
  // narrow cell asks for more than 60 in the wide one.
  EXPECT_GT(InkInCell(wideFont, 'M', 16), InkInCell(narrowFont, 'M', 16) * 3 / 2);
}

TEST(FontSheetTest, MissingFaceFails) {
  FontStyle style;
  style.facePath = "/nonexistent/face.ttf";
  FontSheet font;
  EXPECT_FALSE(fontgen::RenderFontSheet(style, font));
}

}  // namespace
