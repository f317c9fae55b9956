// Fonts and the font table: a font is a texture of 256 character cells in a 16 x 16
// grid (row 0 at the top of the image) and the advances of its characters, read from
// its width file (core/GlyphWidths.h). Text windows and the scene's text windows share
// fonts by name through the one engine-wide table main builds; the console reads its own
// "microtech.dat".
#pragma once

#include <cstdint>
#include <string>

#include "core/GlyphWidths.h"
#include "core/QuadDraw.h"
#include "core/ResourceTable.h"

namespace objects {

constexpr int32_t kDefaultAdvance = 20;  // a character without a width: 20/32 of the size
constexpr int32_t kKeepLevelFileFont = 1;     // fonts of text_window elements and the scene's windows
constexpr int32_t kKeepLevelScriptFont = -1;  // fonts of the script functions

struct Font : core::ResourceBase {
  Font() = default;
  // Gives back the texture reference the font took (not forced).
  ~Font() override;

  int32_t advances[core::kGlyphCount] = {};  // 1/32 of the character size
  uint32_t texture = 0;                      // GL texture name; 0 before the load
  core::QuadDraw* textures = nullptr;        // where the texture came from and goes back
};

// Fills font: the texture by path (flags 0), then path + ".dat" for the advances;
// without that file every advance is 20, and so is the tail of a file shorter than 256
// bytes. Always true: a missing texture is the texture manager's default.
bool LoadFont(Font& font, const std::string& path, core::QuadDraw& textures);

class FontTable {
 public:
  FontTable() = default;
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;

  // Where fonts load their textures from; set once the texture manager can draw.
  void UseTextures(core::QuadDraw* value) { textures = value; }

  // The index of the font of name's lower-cased base name (folder and extension cut
  // off), with one more reference, loaded when not yet in the table; -1 when the load
  // failed or no textures are set. A linear scan of the names: call at load, never per frame.
  int GetOrLoad(const char* name, int32_t keepLevel);
  // Null outside 0 .. count - 1.
  Font* Get(int index) const { return table.GetSlot(index); }
  // A user gives its reference back; never below 0, an index outside the table does nothing.
  void Release(int index) { table.Release(index); }
  // Destroys every record (each releases its texture). Run when the program ends.
  void Clear() { table.Clear(); }
  int Count() const { return table.Count(); }

 private:
  core::QuadDraw* textures = nullptr;
  core::ResourceTable<Font> table;
};

}  // namespace objects
