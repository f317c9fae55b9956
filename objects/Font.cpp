// Loading fonts into the font table.
#include "objects/Font.h"

namespace objects {

Font::~Font() {
  // A font that was never loaded has neither a source nor a texture, so nothing is released.
  if (textures && texture != 0) textures->ReleaseTexture(texture);
}

bool LoadFont(Font& font, const std::string& path, core::QuadDraw& textures) {
  font.textures = &textures;
  font.texture = textures.LoadTexture(path.c_str());
  uint8_t widths[core::kGlyphCount] = {};
  const int byteCount = core::ReadGlyphWidths((path + ".dat").c_str(), widths);
  // With a 100-byte file, characters 0 to 99 take their bytes and 100 to 255 take 20; a count of 0
  // gives 20 throughout.
  for (int c = 0; c < core::kGlyphCount; ++c) font.advances[c] = c < byteCount ? widths[c] : kDefaultAdvance;
  return true;
}

int FontTable::GetOrLoad(const char* name, int32_t keepLevel) {
  if (!textures) return -1;
  return table.GetOrLoad(name ? name : "", keepLevel,
                         [this](Font& font, const std::string& path) { return LoadFont(font, path, *textures); });
}

}  // namespace objects
