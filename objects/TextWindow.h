// The text window (LINK type 6, element "text_window"): a text in a font of the font
// table, laid out in a box with word wrap and alignment in the space of one bone of its
// parent. Menus and messages put them on interface objects, which the interface layer
// draws with y growing downwards; they work the same under objects of the world.
// Characters may jitter ("active").
//
// The layout is a pure function (LayOutText), so its cases and its fuzz target need no
// window. Drawing, fonts and the frame's real time come through the context main
// installs; until then windows lay out with advances of 20 and draw nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/QuadDraw.h"
#include "core/StringTable.h"
#include "core/Vector.h"
#include "scene/Link.h"

namespace scene {
class NodeServices;
}

namespace objects {

class FontTable;

using scene::kLinkTypeTextWindow;

enum class TextAlign : int32_t { Left = 0, Right = 1, Center = 2 };

// One character: corners top-left, top-right, bottom-left, bottom-right (z 0), and the
// texture coordinates of its two triangles (top-left, top-right, bottom-left;
// top-right, bottom-right, bottom-left).
struct GlyphQuad {
  core::vec3_t corners[4];
  float uv[6][2];
};

struct GlyphJitter {
  core::vec3_t offset;
  core::vec3_t drift;
};

struct TextBox {
  float length = 1.0f;    // lines wrap at this width
  float height = 1.0f;    // the layout stops once a line starts below -height
  float charSize = 0.02f;
  float yMul = 1.0f;      // line step in character sizes
  TextAlign align = TextAlign::Center;
};

// Lays out text (Windows-1251, "\n" ends a line) with advances in 1/32 of the character
// size, appending to glyphs at most one quad per byte of text. A word wider than the
// box takes a line of its own and overflows it, so the layout always advances.
void LayOutText(const std::string& text, const int32_t (&advances)[256], const TextBox& box,
                std::vector<GlyphQuad>& glyphs);

// What windows reach of the engine; main installs it after the font table and removes
// it before the table goes.
struct TextWindowContext {
  FontTable* fonts = nullptr;
  core::QuadDraw* draw = nullptr;
  std::function<uint32_t()> realTimeMs;  // the frame's real time
  const core::StringTable* strings = nullptr;  // the scene's string table
};
void InstallTextWindowContext(TextWindowContext* context);

class TEXT_WINDOW : public scene::LINK {
 public:
  explicit TEXT_WINDOW(scene::LINK* parentNode = nullptr);
  ~TEXT_WINDOW() override;  // gives back the font reference

  int GetType() const override { return kLinkTypeTextWindow; }
  std::string SaveXML() const override;
  // A window without parent with the same settings and font (one more reference);
  // the owner bone id is not copied.
  scene::LINK* Clone() const override;
  void Render(uint32_t timeMs) override;

  // Attributes by name (absent ones keep the field), the position and color children,
  // then the glyphs. Never refuses the element.
  bool LoadXml(const platform::XmlNode& element);

  // Script methods.
  void SetActive(bool value) { isActive = value; }
  void SetTransparency(float value) { transparency = value; }
  void SetEnable(bool value) { isEnabled = value; }
  // Rebuilds only when the text differs byte for byte.
  void SetText(const char* newText);
  void SetColor(const core::vec3_t& colour) { r = colour.x, g = colour.y, b = colour.z; }
  double GetCharSize() const { return box.charSize; }
  double GetTransparency() const { return transparency; }

  // Takes the font of name from the table (one reference; any font held before is
  // given back) and its texture; without a table or on a failed load no font.
  void SetFont(const char* name, int32_t keepLevel);
  void RebuildGlyphs();

  uint32_t texture = 0;   // the font's GL texture; 0 without a font
  int32_t fontIndex = -1;  // in the font table; -1 none
  TextBox box;
  float x = 0.0f, y = 0.0f;  // layout origin in the bone's space
  std::string text = " ";    // Windows-1251
  bool isActive = false;
  float r = 0.0f, g = 0.0f, b = 0.0f;
  float transparency = 1.0f;  // 0 or less hides the window
  bool isEnabled = true;
  std::vector<GlyphQuad> glyphs;
  std::vector<GlyphJitter> jitter;
  uint32_t lastJitterMs = 0;
  int rebuildCount = 0;  // glyph rebuilds so far; tests read it

 private:
  void UpdateJitter(uint32_t nowMs);
  uint32_t previousRealMs = 0;
  bool hasLoggedBadOwner = false;
  std::vector<core::TexVertex> vertices;  // the triangles of the last draw
};

// The script functions, plain C++ until the script interface binds them: a window
// without parent showing the string-table value of text (the text itself without such
// a key) in the font fontName (keep level -1), at pos.x, pos.y in a box of size.x by
// size.y; colour black and opaque, or colour and transparency as given.
TEXT_WINDOW* TextWindowCreate(const char* text, const char* fontName, const core::vec3_t& pos,
                              const core::vec3_t& size, int charSize, int align);
TEXT_WINDOW* TextWindowCreateTransp(const char* text, const char* fontName, const core::vec3_t& pos,
                                    const core::vec3_t& size, int charSize, int align, const core::vec3_t& colour,
                                    float transparency);

// Registers "text_window" as a node kind and as the scene's window kind. Once at start.
void RegisterTextWindowKind(scene::NodeServices& services);

}  // namespace objects
