// Text windows: the layout of a text into glyph quads, reading and writing the
// element, cloning, drawing with the optional jitter, and the ways windows are made (the
// element's node kind, the scene's window kind and the script functions).
#include "objects/TextWindow.h"

#include <cmath>
#include <cstring>

#include "core/CLocale.h"
#include "core/Cp1251.h"
#include "core/Random.h"
#include "objects/Font.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/XmlColor.h"

namespace objects {

namespace {

TextWindowContext* context = nullptr;

constexpr uint32_t kJitterPeriodMs = 100;  // new drift directions at most this often

struct DefaultAdvances {
  int32_t values[256];
  DefaultAdvances() {
    for (int32_t& value : values) value = kDefaultAdvance;
  }
};
const DefaultAdvances defaultAdvances;

Font* FontOf(int fontIndex) { return context && context->fonts ? context->fonts->Get(fontIndex) : nullptr; }

// Adds the quad of c with its lower left corner at (x, y); returns its advance.
float EmitGlyph(unsigned char c, float x, float y, const int32_t (&advances)[256], float charSize,
                std::vector<GlyphQuad>& glyphs) {
  const float advance = static_cast<float>(advances[c]) * (charSize / 32.0f);
  GlyphQuad quad;
  quad.corners[0] = core::vec3_t(x, y + charSize, 0.0f);
  quad.corners[1] = core::vec3_t(x + advance, y + charSize, 0.0f);
  quad.corners[2] = core::vec3_t(x, y, 0.0f);
  quad.corners[3] = core::vec3_t(x + advance, y, 0.0f);
  const float u0 = static_cast<float>(c % 16) / 16.0f;
  const float u1 = u0 + static_cast<float>(advances[c]) / 512.0f;
  const float rowBase = static_cast<float>(15 - c / 16) / 16.0f;
  const float vA = rowBase + 0.002f;
  const float vB = rowBase + 1.0f / 16.0f;
  const float uv[6][2] = {{u0, vA}, {u1, vA}, {u0, vB}, {u1, vA}, {u1, vB}, {u0, vB}};
  std::memcpy(quad.uv, uv, sizeof uv);
  glyphs.push_back(quad);
  return advance;
}

float LineStartX(const TextBox& box, float lineWidth) {
  if (box.align == TextAlign::Right) return box.length - lineWidth;
  if (box.align == TextAlign::Center) return (box.length - lineWidth) * 0.5f;
  return 0.0f;
}

const char* AlignName(TextAlign align) {
  if (align == TextAlign::Right) return "RIGHT";
  if (align == TextAlign::Center) return "CENTER";
  return "LEFT";
}

}  // namespace

void InstallTextWindowContext(TextWindowContext* value) { context = value; }

// A line is a run of words; a word is its characters and the blank or "\n" behind it,
// which counts a blank's width. A line ends when a word overflows the box (the word
// opens the next line) or with a "\n"; its characters are emitted aligned, without the
// blank or "\n" that ended it.
void LayOutText(const std::string& source, const int32_t (&w)[256], const TextBox& box,
                std::vector<GlyphQuad>& glyphs) {
  const int n = static_cast<int>(source.size());
  if (n == 0) return;
  // The layout reads the byte at n: a blank is appended when the text lacks one at its end.
  std::string text = source;
  if (text.back() != ' ') text += ' ';
  text += '\0';
  const auto at = [&](int i) { return static_cast<unsigned char>(text[static_cast<size_t>(i)]); };
  const float s = box.charSize / 32.0f;
  const float space = static_cast<float>(w[static_cast<unsigned char>(' ')]) * s;
  const auto emitRun = [&](int from, int to, float lineWidth, float y) {
    float x = LineStartX(box, lineWidth);
    for (int j = from; j < to; ++j) x += EmitGlyph(at(j), x, y, w, box.charSize, glyphs);
  };
  int i = 0;
  int lineStart = 0;
  float lineWidth = 0.0f;
  float y = 0.0f;
  while (i < n) {
    const int wordStart = i;
    float wordWidth = 0.0f;
    int k = 0;
    while (i + k < n && at(i + k) != ' ' && at(i + k) != '\n') wordWidth += static_cast<float>(w[at(i + k++)]) * s;
    if (at(i + k) == ' ' || at(i + k) == '\n') {
      ++k;
      wordWidth += space;
    }
    i += k;
    lineWidth += wordWidth;
    const bool isNewline = at(i - 1) == '\n';
    if (!(lineWidth > box.length) && !isNewline) continue;
    if (lineWidth > box.length && wordStart > lineStart) {
      // The word opens the next line; this one ends before the blank in front of it.
      lineWidth -= space + wordWidth;
      emitRun(lineStart, wordStart - 1, lineWidth, y);
      i = wordStart;
    } else {
      // A "\n", or a word wider than the box alone on its line: it keeps the line and
      // overflows it, so the layout goes on behind it.
      emitRun(lineStart, i - 1, lineWidth, y);
    }
    y += box.yMul * box.charSize;
    if (y < -box.height) return;
    lineWidth = 0.0f;
    lineStart = i;
  }
  lineWidth -= space;
  if (lineStart < i - 1) emitRun(lineStart, i - 1, lineWidth, y);
}

TEXT_WINDOW::TEXT_WINDOW(scene::LINK* parentNode) : LINK(parentNode) {}

TEXT_WINDOW::~TEXT_WINDOW() {
  if (fontIndex >= 0 && context && context->fonts) context->fonts->Release(fontIndex);
}

void TEXT_WINDOW::SetFont(const char* name, int32_t keepLevel) {
  if (fontIndex >= 0 && context && context->fonts) context->fonts->Release(fontIndex);
  fontIndex = -1;
  texture = 0;
  if (!name || !name[0] || !context || !context->fonts) return;
  fontIndex = context->fonts->GetOrLoad(name, keepLevel);
  if (const Font* font = FontOf(fontIndex)) texture = font->texture;
}

// Without a font (a window whose element names none) every advance is 20.
void TEXT_WINDOW::RebuildGlyphs() {
  ++rebuildCount;
  glyphs.clear();
  jitter.assign(text.size(), GlyphJitter{});
  glyphs.reserve(text.size());
  const Font* const font = FontOf(fontIndex);
  LayOutText(text, font ? font->advances : defaultAdvances.values, box, glyphs);
}

void TEXT_WINDOW::SetText(const char* newText) {
  const char* const value = newText ? newText : "";
  if (text == value) return;
  text = value;
  RebuildGlyphs();
}

bool TEXT_WINDOW::LoadXml(const platform::XmlNode& element) {
  (void)scene::ReadIntAttribute(element, "parent_bone_id", ownerBoneId);
  if (const char* name = element.Attribute("texture")) SetFont(name, kKeepLevelFileFont);
  int activeValue = 0;
  if (scene::ReadIntAttribute(element, "active", activeValue)) isActive = activeValue != 0;
  (void)scene::ReadFloatAttribute(element, "length", box.length);
  (void)scene::ReadFloatAttribute(element, "height", box.height);
  (void)scene::ReadFloatAttribute(element, "charsize", box.charSize);
  if (const char* value = element.Attribute("text")) {
    text = core::Utf8ToCp1251(value);
    if (text.empty() || text.back() != ' ') text += ' ';
  }
  if (const char* value = element.Attribute("align")) {
    const std::string name = value;
    box.align = name == "RIGHT" ? TextAlign::Right : name == "CENTER" ? TextAlign::Center : TextAlign::Left;
  }
  (void)scene::ReadFloatAttribute(element, "ymul", box.yMul);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "position") {
      const core::vec3_t position = scene::ReadXmlVector(*child);
      x = position.x;
      y = position.y;
    } else if (child->Name() == "color") {
      const scene::Color colour = scene::ReadXmlColor(*child);
      r = colour.r;
      g = colour.g;
      b = colour.b;
      transparency = colour.a;
    }
  }
  RebuildGlyphs();
  return true;
}

// The text goes out as UTF-8 with XML's reserved characters escaped: a quote in it
// would otherwise end the attribute and make the save unreadable.
std::string TEXT_WINDOW::SaveXML() const {
  const std::string textureName =
      texture != 0 && context && context->draw ? context->draw->TextureName(texture) : std::string();
  std::string out;
  core::AppendFormatC(out, "<text_window parent_bone_id=\"%i\" ", ownerBoneId);
  out += "texture=\"" + platform::EscapeXml(textureName) + "\" ";
  out += "text=\"" + platform::EscapeXml(core::Cp1251ToUtf8(text)) + "\" ";
  core::AppendFormatC(out, "length=\"%0.4f\" height=\"%0.4f\" charsize=\"%0.4f\" ", box.length, box.height,
                      box.charSize);
  if (box.yMul != 1.0f) core::AppendFormatC(out, "ymul=\"%0.4f\" ", box.yMul);
  core::AppendFormatC(out, "align=\"%s\" >\n\r", AlignName(box.align));
  out += scene::WriteXmlVector("position", core::vec3_t(x, y, 0.0f));
  out += scene::WriteXmlColor("color", scene::Color{r, g, b, transparency});
  out += "</text_window>\n\r";
  return out;
}

scene::LINK* TEXT_WINDOW::Clone() const {
  auto* copy = new TEXT_WINDOW;
  copy->box = box;
  copy->x = x;
  copy->y = y;
  copy->text = text;
  copy->isActive = isActive;
  copy->r = r;
  copy->g = g;
  copy->b = b;
  copy->transparency = transparency;
  copy->isEnabled = isEnabled;
  copy->texture = texture;
  // A window without a font clones without one and takes no reference.
  if (Font* font = FontOf(fontIndex)) {
    copy->fontIndex = fontIndex;
    ++font->referenceCount;
  }
  copy->RebuildGlyphs();
  return copy;
}

void TEXT_WINDOW::UpdateJitter(uint32_t nowMs) {
  if (nowMs - lastJitterMs > kJitterPeriodMs) {
    lastJitterMs = nowMs;
    for (GlyphJitter& each : jitter) {
      const float dx = static_cast<float>(core::Random()) / 32767.0f - 0.5f;
      const float dy = static_cast<float>(core::Random()) / 32767.0f - 0.5f;
      const float dz = static_cast<float>(core::Random()) / 32767.0f - 0.5f;
      each.drift = core::vec3_t(dx, dy, dz);
      each.drift.normalize();
    }
  }
  const float elapsed = static_cast<float>(nowMs - previousRealMs);
  for (GlyphJitter& each : jitter) {
    each.offset = core::vec3_t(each.offset.x + elapsed * each.drift.x, each.offset.y + elapsed * each.drift.y,
                               each.offset.z + elapsed * each.drift.z);
    each.offset.normalize();
  }
}

void TEXT_WINDOW::Render(uint32_t) {
  if (transparency <= 0.0f || !isEnabled || !parent || !context || !context->draw) return;
  core::QuadDraw& draw = *context->draw;
  const uint32_t nowMs = context->realTimeMs ? context->realTimeMs() : 0;
  if (isActive) UpdateJitter(nowMs);
  previousRealMs = nowMs;
  draw.SetBlending(true);
  draw.SetTexturing(true);
  draw.SetColor(r, g, b, transparency);
  core::Matrix4x4 m = scene::OwnerBoneMatrix(*this, "text_window", hasLoggedBadOwner);
  for (int row = 0; row < 4; ++row) m.m[12 + row] += m.m[row] * x + m.m[4 + row] * y;
  draw.PushTransform(m);
  draw.BindTexture(texture != 0 ? texture : draw.DefaultTexture());
  static constexpr int kCornerOfVertex[6] = {0, 1, 2, 1, 3, 2};
  // Reused frame after frame: a window allocates only when its text grows.
  vertices.clear();
  vertices.reserve(glyphs.size() * 6);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const GlyphQuad& quad = glyphs[i];
    core::vec3_t shift;
    if (isActive && i < jitter.size()) {
      const float scale = box.charSize / 32.0f;
      shift = core::vec3_t(jitter[i].offset.x * scale, jitter[i].offset.y * scale, jitter[i].offset.z * scale);
    }
    for (int v = 0; v < 6; ++v) {
      const core::vec3_t& corner = quad.corners[kCornerOfVertex[v]];
      vertices.push_back({corner.x + shift.x, corner.y + shift.y, corner.z + shift.z, quad.uv[v][0], quad.uv[v][1]});
    }
  }
  draw.DrawTriangles(vertices.data(), static_cast<int>(vertices.size()));
  draw.PopTransform();
  draw.SetTexturing(false);
}

namespace {

scene::LINK* ConstructTextWindow(scene::GAME_OBJECT& parent) { return new TEXT_WINDOW(&parent); }

bool ReadTextWindow(scene::LINK& node, const platform::XmlNode& element, int) {
  return static_cast<TEXT_WINDOW&>(node).LoadXml(element);
}

// SCENE.CreateTextWindow: white text in "microtech" (keep level 1) in a box of the
// window's size.
scene::LINK* MakeSceneTextWindow(scene::GAME_OBJECT& parent, const scene::WindowSetup& setup) {
  auto* window = new TEXT_WINDOW(&parent);
  window->box.length = setup.width;
  window->box.height = setup.height;
  window->box.charSize = setup.charSize;
  window->box.align = static_cast<TextAlign>(setup.align);
  window->text = setup.text ? setup.text : "";
  window->SetFont(setup.fontName, kKeepLevelFileFont);
  window->r = window->g = window->b = 1.0f;
  window->RebuildGlyphs();
  return window;
}

}  // namespace

TEXT_WINDOW* TextWindowCreateTransp(const char* text, const char* fontName, const core::vec3_t& pos,
                                    const core::vec3_t& size, int charSize, int align, const core::vec3_t& colour,
                                    float transparency) {
  auto* window = new TEXT_WINDOW;
  const char* const key = text ? text : "";
  window->text = context && context->strings ? context->strings->Lookup(key) : std::string(key);
  window->x = pos.x;
  window->y = pos.y;
  window->box.length = size.x;
  window->box.height = size.y;
  window->box.charSize = static_cast<float>(charSize);
  window->box.align = static_cast<TextAlign>(align);
  window->SetColor(colour);
  window->transparency = transparency;
  window->SetFont(fontName, kKeepLevelScriptFont);
  window->RebuildGlyphs();
  return window;
}

TEXT_WINDOW* TextWindowCreate(const char* text, const char* fontName, const core::vec3_t& pos,
                              const core::vec3_t& size, int charSize, int align) {
  return TextWindowCreateTransp(text, fontName, pos, size, charSize, align, core::vec3_t(0.0f, 0.0f, 0.0f), 1.0f);
}

void RegisterTextWindowKind(scene::NodeServices& services) {
  services.RegisterNodeKind("text_window", scene::NodeKind{ConstructTextWindow, ReadTextWindow});
  services.RegisterWindowKind("text_window", MakeSceneTextWindow);
}

}  // namespace objects
