// Font sheets: the 256 characters of Windows-1251 in a 16 x 16 grid of square cells,
// code c in column c % 16 and row c / 16 with row 0 at the top of the picture, so the
// Cyrillic letters fill rows 12 to 15 (0xC0-0xFF). Each glyph starts at the left edge of
// its cell on a common baseline; pixels are white and the glyph is the alpha. Code 4, the
// console's cursor, is a bar on the baseline. Control codes and 0x98 stay empty.
//
// The width file beside a proportional sheet holds one byte per code: the advance in 1/32
// of the cell size.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/texgen/Image.h"

namespace fontgen {

struct FontStyle {
  std::string facePath;      // a TrueType file
  int cellSize = 16;         // pixels; the sheet is 16 cells square
  int pixelHeight = 13;      // FreeType's nominal size of the letters
  // The console draws its glyphs half as wide as high, squeezing the cell: the fixed-width
  // sheet draws its letters twice as wide to come out right.
  bool isDoubleWidth = false;
};

struct FontSheet {
  texgen::Image sheet;
  std::array<uint8_t, 256> widths{};  // advance in 1/32 of the cell
};

// False with a line on stderr when FreeType cannot open the face.
[[nodiscard]] bool RenderFontSheet(const FontStyle& style, FontSheet& out);

// The Unicode code point of a Windows-1251 byte (0 for the one byte without a character).
uint32_t CodePointOf(uint8_t cp1251);

}  // namespace fontgen
