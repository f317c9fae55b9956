// Rendering font sheets with FreeType (see FontSheet.h).
#include "tools/fontgen/FontSheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

#include "core/Cp1251.h"

namespace fontgen {

// Goes through the shared converter, then decodes its UTF-8 by length: 0xC0 becomes D0 90, which
// gives 0x10 << 6 | 0x10 = 0x410. The replacement character counts as no character.
uint32_t CodePointOf(uint8_t cp1251) {
  const std::string utf8 = core::Cp1251ToUtf8(std::string(1, static_cast<char>(cp1251)));
  const auto* b = reinterpret_cast<const uint8_t*>(utf8.data());
  uint32_t code = 0;
  if (utf8.size() == 1) code = b[0];
  else if (utf8.size() == 2) code = (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
  else if (utf8.size() == 3) code = (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
  return code == 0xFFFD ? 0 : code;
}

namespace {

// Pixel (x, y) of cell `code`, y counted down from the cell's top, in the sheet whose row
// 0 is the bottom row.
uint8_t* CellPixel(texgen::Image& sheet, int cellSize, int code, int x, int y) {
  const int column = code % 16, row = code / 16;
  return sheet.At(column * cellSize + x, sheet.height - 1 - (row * cellSize + y));
}

// left and top may put part of a glyph outside the cell; those pixels are dropped, as they would
// land in a neighbouring character. Reads one byte of coverage per pixel, the format
// FT_LOAD_RENDER gives.
void DrawBitmap(texgen::Image& sheet, int cellSize, int code, const FT_Bitmap& bitmap, int left, int top) {
  for (unsigned by = 0; by < bitmap.rows; ++by) {
    for (unsigned bx = 0; bx < bitmap.width; ++bx) {
      const int x = left + static_cast<int>(bx), y = top + static_cast<int>(by);
      if (x < 0 || y < 0 || x >= cellSize || y >= cellSize) continue;  // clipped to its own cell
      CellPixel(sheet, cellSize, code, x, y)[3] = bitmap.buffer[by * static_cast<unsigned>(bitmap.pitch) + bx];
    }
  }
}

}  // namespace

bool RenderFontSheet(const FontStyle& style, FontSheet& out) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fputs("fontgen: FreeType does not start\n", stderr);
    return false;
  }
  if (FT_New_Face(library, style.facePath.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "fontgen: cannot open %s\n", style.facePath.c_str());
    FT_Done_FreeType(library);
    return false;
  }
  // Only the width doubles, so the height and the baseline stay the same in both kinds of sheet.
  const int pixelWidth = style.isDoubleWidth ? 2 * style.pixelHeight : style.pixelHeight;
  FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(pixelWidth), static_cast<FT_UInt>(style.pixelHeight));
  const int cell = style.cellSize;
  out.sheet = texgen::Image(16 * cell, 16 * cell);
  for (size_t i = 0; i < out.sheet.rgba.size(); i += 4) out.sheet.rgba[i] = out.sheet.rgba[i + 1] = out.sheet.rgba[i + 2] = 255;
  out.widths.fill(0);
  // The baseline leaves the descenders room at the bottom of the cell.
  const int baseline = cell - std::max(1, static_cast<int>(-face->size->metrics.descender >> 6)) - 1;
  for (int code = 0; code < 256; ++code) {
    if (code == 4) {
      for (int x = 0; x < cell / 2; ++x) {
        for (int y = baseline - 1; y <= baseline; ++y) CellPixel(out.sheet, cell, code, x, y)[3] = 255;
      }
      // 16/32, half a cell, matching the bar's cell / 2 pixels.
      out.widths[4] = 16;
      continue;
    }
    const uint32_t codePoint = CodePointOf(static_cast<uint8_t>(code));
    // Skips control codes and the 0 of a byte without a character; their cells stay clear and
    // their widths 0.
    if (codePoint < 0x20) continue;
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    // bitmap_top counts up from the baseline while the cell counts down, hence the subtraction. A
    // negative left bearing is moved to 0 so the glyph's edge is not clipped away.
    DrawBitmap(out.sheet, cell, code, glyph->bitmap, std::max(0, glyph->bitmap_left), baseline - glyph->bitmap_top);
    // The advance is in 1/64 pixel, so adding 32 rounds to the nearest pixel. An advance of 8 in a
    // 16-pixel cell is then stored as 8 * 32 / 16 = 16.
    const int advance = static_cast<int>((glyph->advance.x + 32) >> 6);
    out.widths[static_cast<size_t>(code)] = static_cast<uint8_t>(std::clamp(advance * 32 / cell, 0, 255));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return true;
}

}  // namespace fontgen
