// Text windows and the console's proportional text over arbitrary input. The first byte
// picks what runs:
//   0: an element (the rest of the input): a "text_window" is read into a window on an
//      object of two bones, drawn, cloned and written out, and what is written must
//      parse and read back with the same text; any other element gives its children to
//      the scene's node reader, where "text_window" is a registered kind, and the
//      object's tree is drawn, cloned and written out.
//   1: the layout over 256 advances, a box of five arbitrary floats and a text.
//   2: Console::DrawText over 256 widths, six arbitrary numbers and a text.
// Every glyph must come from a byte of the text: the layout never emits more quads than
// the text has bytes, and the drawers never read past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/Console.h"
#include "objects/Font.h"
#include "objects/TextWindow.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

// Draws nothing; counts what it was given and checks the counts add up.
class CountingDraw : public core::QuadDraw {
 public:
  void ReleaseTexture(uint32_t) override {}
  std::string TextureName(uint32_t) const override { return "font"; }
  uint32_t DefaultTexture() const override { return 1; }
  uint32_t LoadTextureWithFlags(const char*, uint32_t) override { return 2; }
  void SetAdditiveBlending() override {}
  void SetSecondLayer(uint32_t) override {}
  void DrawQuadsTwoLayers(const core::TexVertex* vertices, const float (*)[2], int vertexCount) override {
    Touch(vertices, vertexCount);
  }
  void Begin2D() override {}
  void BindTexture(uint32_t) override {}
  void SetColor(float, float, float, float) override {}
  void SetBlending(bool) override {}
  void SetTexturing(bool) override {}
  void PushTransform(const core::Matrix4x4&) override { ++depth; }
  void PopTransform() override { --depth; }
  void ResetModelView() override {}
  void DrawQuads(const core::TexVertex* vertices, int vertexCount) override { Touch(vertices, vertexCount); }
  void DrawTriangles(const core::TexVertex* vertices, int vertexCount) override { Touch(vertices, vertexCount); }
  size_t vertexCount = 0;
  int depth = 0;

 private:
  void Touch(const core::TexVertex* vertices, int count) {
    volatile float sum = 0.0f;
    for (int i = 0; i < count; ++i) sum = sum + vertices[i].x + vertices[i].v;
    vertexCount += static_cast<size_t>(count);
  }
};

struct Reader {
  const uint8_t* data;
  size_t size;
  template <class T>
  T Take() {
    T value{};
    const size_t count = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, count);
    data += count;
    size -= count;
    return value;
  }
  std::string Rest() { return std::string(reinterpret_cast<const char*>(data), size); }
};

void ReadElement(const std::string& text) {
  platform::XmlDocument document;
  if (!document.Parse(text)) return;
  HandleTable handles;
  scene::NodeServices services(&handles);
  objects::RegisterTextWindowKind(services);
  scene::InstallNodeServices(&services);
  CountingDraw draw;
  objects::FontTable fonts;
  fonts.UseTextures(&draw);
  uint32_t nowMs = 0;
  objects::TextWindowContext context{.fonts = &fonts, .draw = &draw, .realTimeMs = [&] { return nowMs += 150; }};
  objects::InstallTextWindowContext(&context);
  if (document.Root()->Name() != "text_window") {
    auto* holder = new scene::GAME_OBJECT;
    (void)holder->MakeBones(2);
    scene::ReadChildNodes(*holder, *document.Root(), 1);
    scene::LINK::RenderTree(holder, 1);
    scene::LINK::RenderTree(holder, 2);
    if (draw.depth != 0) __builtin_trap();
    scene::LINK* copy = scene::LINK::CloneTree(holder);
    std::string saved = "<object>";
    for (const scene::LINK* node = holder; node; node = node->GetChild()) saved += node->SaveXML();
    saved += "</object>";
    platform::XmlDocument again;
    if (!again.Parse(saved)) __builtin_trap();
    copy->Delete();
    holder->Delete();
  } else {
    auto* holder = new scene::GAME_OBJECT;
    (void)holder->MakeBones(2);
    auto* window = new objects::TEXT_WINDOW(holder);
    holder->Attach(window);
    (void)window->LoadXml(*document.Root());
    if (window->glyphs.size() > window->text.size()) __builtin_trap();
    window->Render(1);
    window->Render(2);
    if (draw.depth != 0) __builtin_trap();
    scene::LINK* clone = window->Clone();
    const std::string saved = window->SaveXML();
    platform::XmlDocument again;
    if (!again.Parse(saved)) __builtin_trap();  // what the writer makes must read back
    objects::TEXT_WINDOW copy;
    (void)copy.LoadXml(*again.Root());
    if (copy.text != window->text) __builtin_trap();
    delete clone;
    holder->Delete();
  }
  objects::InstallTextWindowContext(nullptr);
  fonts.Clear();
  scene::InstallNodeServices(nullptr);
  if (handles.LiveCount() != 0) __builtin_trap();  // every node gave its handle back
}

void LayOut(Reader& in) {
  int32_t advances[256];
  for (int32_t& advance : advances) advance = in.Take<uint8_t>();
  objects::TextBox box;
  box.length = in.Take<float>();
  box.height = in.Take<float>();
  box.charSize = in.Take<float>();
  box.yMul = in.Take<float>();
  box.align = static_cast<objects::TextAlign>(in.Take<int32_t>());
  const std::string text = in.Rest();
  std::vector<objects::GlyphQuad> glyphs;
  objects::LayOutText(text, advances, box, glyphs);
  if (glyphs.size() > text.size()) __builtin_trap();
}

void DrawText(Reader& in) {
  static core::Console console("/fuzz");
  for (uint8_t& width : console.glyphWidths) width = in.Take<uint8_t>();
  const float x = in.Take<float>();
  const float y = in.Take<float>();
  const float size = in.Take<float>();
  const int align = in.Take<int32_t>();
  const float wrap = in.Take<float>();
  const int maxLines = in.Take<int32_t>();
  std::string text = in.Rest();
  text = text.substr(0, text.find('\0'));
  CountingDraw draw;
  const int lines = console.DrawText(draw, x, y, size, text.c_str(), align, wrap, maxLines);
  if (draw.vertexCount > text.size() * 4 || lines < 1 || lines > static_cast<int>(text.size()) + 1) __builtin_trap();
  console.DrawString(draw, x, y, size, text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Reader in{data + 1, size - 1};
  switch (data[0] % 3) {
    case 0:
      ReadElement(in.Rest());
      break;
    case 1:
      LayOut(in);
      break;
    default:
      DrawText(in);
      break;
  }
  return 0;
}
