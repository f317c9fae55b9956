// Reading a font's width file through the search list.
#include "core/GlyphWidths.h"

#include "core/ResourceFile.h"

namespace core {

int ReadGlyphWidths(const char* name, uint8_t (&widths)[kGlyphCount]) {
  ResourceFile file;
  file.Open(name ? name : "");
  if (file.GetSize() == 0) return 0;
  uint8_t bytes[kGlyphCount];
  const size_t count = file.Read(bytes, sizeof bytes);
  for (size_t i = 0; i < count; ++i) widths[i] = bytes[i];
  return static_cast<int>(count);
}

}  // namespace core
