// The width file of a font: one unsigned byte per character code 0..255, the advance of
// that character in 1/32 of the character size, no header. The console's proportional
// drawer and the font table both read it.
#pragma once

#include <cstdint>

namespace core {

constexpr int kGlyphCount = 256;

// Reads up to 256 bytes of name through the search list into widths; the bytes read (0
// when the file is missing). Entries past them are left as they were.
int ReadGlyphWidths(const char* name, uint8_t (&widths)[kGlyphCount]);

}  // namespace core
