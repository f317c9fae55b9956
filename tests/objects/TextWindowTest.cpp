// Text windows: the layout's cases (words, blanks, newlines, alignment, over-long words,
// Cyrillic bytes, the height stop), the element read and written back, SetText, clones
// and their font references, a window without a font, and drawing with the owner's
// bone, transparency and jitter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Cp1251.h"
#include "objects/FontFixture.h"
#include "objects/TextWindow.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

using objects::GlyphQuad;
using objects::TEXT_WINDOW;
using objects::TextAlign;

// Advances of the test font: 10 for every character, 5 for the blank, 7 for "А" (0xC0).
struct TestAdvances {
  int32_t values[256];
  TestAdvances() {
    for (int32_t& value : values) value = 10;
    values[static_cast<unsigned char>(' ')] = 5;
    values[0xC0] = 7;
  }
};

struct Placed {
  unsigned char c;
  float x, y;
};

// The glyphs of a layout with the characters they came from (by their u0 and width).
std::vector<GlyphQuad> LayOut(const std::string& text, const objects::TextBox& box) {
  static const TestAdvances advances;
  std::vector<GlyphQuad> glyphs;
  objects::LayOutText(text, advances.values, box, glyphs);
  return glyphs;
}

objects::TextBox Box(float length, TextAlign align, float yMul = 1.0f, float height = 1000.0f) {
  objects::TextBox box;
  box.length = length;
  box.height = height;
  box.charSize = 32.0f;  // advances come out in units as they stand
  box.yMul = yMul;
  box.align = align;
  return box;
}

TEST(TextLayoutTest, WordsBlanksNewlinesAndAlignment) {
  const struct {
    std::string text;
    objects::TextBox box;
    std::vector<float> xs;  // bottom-left corner of each glyph, in order
    std::vector<float> ys;
    const char* reason;
  } cases[] = {
      {"ab  cd", Box(100, TextAlign::Left), {0, 10, 20, 25, 30, 40}, {0, 0, 0, 0, 0, 0},
       "two blanks: the empty word between them adds one blank; all laid out as written"},
      {"aaa bbb", Box(50, TextAlign::Left), {0, 10, 20, 0, 10, 20}, {0, 0, 0, 32, 32, 32},
       "a word that does not fit opens the next line; the line it left ends before its blank"},
      {"ab\ncd", Box(100, TextAlign::Left), {0, 10, 0, 10}, {0, 0, 32, 32},
       "a newline ends the line and is not drawn"},
      {"abcd", Box(100, TextAlign::Center), {30, 40, 50, 60}, {0, 0, 0, 0},
       "centred: a line of 40 in a box of 100 starts at 30 (0.4 in 1.0 starts at 0.3)"},
      {"abcd", Box(100, TextAlign::Right), {60, 70, 80, 90}, {0, 0, 0, 0}, "right: the line ends at the box's edge"},
      {"ab\ncd", Box(100, TextAlign::Right), {75, 85, 80, 90}, {0, 0, 32, 32},
       "a line ended by a newline keeps the blank's width the newline counted"},
      {"aaaaa bb", Box(25, TextAlign::Left), {0, 10, 20, 30, 40, 0, 10}, {0, 0, 0, 0, 0, 32, 32},
       "a word wider than the box takes a line of its own, overflows it, and the layout ends"},
      {"b aaaaa c", Box(25, TextAlign::Left), {0, 0, 10, 20, 30, 40, 0}, {0, 32, 32, 32, 32, 32, 64},
       "an over-long word after a short one: its own line between the others"},
      {"aa bbb c", Box(40, TextAlign::Right), {20, 30, 10, 20, 30, 30}, {0, 0, 32, 32, 32, 64},
       "right, wrapped twice: each line (20, 30 and 10 wide) ends at the edge, without the blank it wrapped at"},
      {"aa bbb c", Box(40, TextAlign::Center), {10, 20, 5, 15, 25, 15}, {0, 0, 32, 32, 32, 64},
       "centred, wrapped twice: each line centred by its own width, blanks left out"},
      {"a b", Box(100, TextAlign::Left, 1.5f), {0, 10, 15}, {0, 0, 0}, "one line: ymul does not show"},
      {"a\nb", Box(100, TextAlign::Left, 1.5f), {0, 0}, {0, 48}, "ymul 1.5: lines 48 apart"},
      {"a\nb\nc\nd", Box(100, TextAlign::Left, -1.0f, 40.0f), {0, 0}, {0, -32},
       "lines going down past -height stop the layout"},
      {"", Box(100, TextAlign::Left), {}, {}, "an empty text lays out nothing"},
      {"ab ", Box(100, TextAlign::Left), {0, 10}, {0, 0}, "a text ending in a blank: the blank is not drawn"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reason);
    const std::vector<GlyphQuad> glyphs = LayOut(row.text, row.box);
    ASSERT_EQ(glyphs.size(), row.xs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_FLOAT_EQ(glyphs[i].corners[2].x, row.xs[i]) << "glyph " << i;
      EXPECT_FLOAT_EQ(glyphs[i].corners[2].y, row.ys[i]) << "glyph " << i;
    }
  }
}

TEST(TextLayoutTest, GlyphCornersAndTextureCoordinates) {
  const struct {
    std::string text;
    float advance;
    float u0;
    float vRow;  // (15 - row) / 16
    const char* reason;
  } cases[] = {
      {"a", 10, 1 / 16.0f, 9 / 16.0f, "a (0x61): column 1, row 6"},
      {"\xC0", 7, 0.0f, 3 / 16.0f, "Cyrillic A (0xC0): column 0, row 12, by its unsigned byte"},
      {"\xFF", 10, 15 / 16.0f, 0.0f, "character 255 in the last cell (15, 15)"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reason);
    const std::vector<GlyphQuad> glyphs = LayOut(row.text, Box(100, TextAlign::Left));
    ASSERT_EQ(glyphs.size(), 1u);
    const GlyphQuad& quad = glyphs[0];
    const float corners[4][2] = {{0, 32}, {row.advance, 32}, {0, 0}, {row.advance, 0}};
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(quad.corners[c].x, corners[c][0]) << "corner " << c;
      EXPECT_FLOAT_EQ(quad.corners[c].y, corners[c][1]) << "corner " << c;
      EXPECT_EQ(quad.corners[c].z, 0.0f);
    }
    const float u1 = row.u0 + row.advance / 512.0f;
    const float vA = row.vRow + 0.002f;
    const float vB = row.vRow + 1 / 16.0f;
    const float uv[6][2] = {{row.u0, vA}, {u1, vA}, {row.u0, vB}, {u1, vA}, {u1, vB}, {row.u0, vB}};
    for (int v = 0; v < 6; ++v) {
      EXPECT_FLOAT_EQ(quad.uv[v][0], uv[v][0]) << "vertex " << v;
      EXPECT_FLOAT_EQ(quad.uv[v][1], uv[v][1]) << "vertex " << v;
    }
  }
}

class TextWindowTest : public test::FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    const TestAdvances advances;
    std::vector<uint8_t> widths(256);
    for (int c = 0; c < 256; ++c) widths[static_cast<size_t>(c)] = static_cast<uint8_t>(advances.values[c]);
    test::WriteFileBytes(root / "test.dat", widths);
    context.fonts = &fonts;
    context.draw = &draw;
    context.realTimeMs = [this] { return nowMs; };
    context.strings = &strings;
    objects::InstallTextWindowContext(&context);
    parent.SetName("menu");
    (void)parent.MakeBones(2);
    parent.bones[1].world.m[12] = 100.0f;  // bone 1 stands 100 along x
  }
  void TearDown() override {
    objects::InstallTextWindowContext(nullptr);
    FontTest::TearDown();
  }

  // A window on the parent read from one element.
  std::unique_ptr<TEXT_WINDOW> Read(const std::string& element) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(element)) << document.ErrorText();
    auto window = std::make_unique<TEXT_WINDOW>(&parent);
    if (document.Root()) {
      EXPECT_TRUE(window->LoadXml(*document.Root()));
    }
    return window;
  }

  // The references others hold on the font (asking takes one and gives it back).
  int References(const char* name) {
    const int index = fonts.GetOrLoad(name, 1);
    const objects::Font* font = fonts.Get(index);
    const int count = font ? font->referenceCount - 1 : -1;
    fonts.Release(index);
    return count;
  }

  core::StringTable strings;
  objects::TextWindowContext context;
  scene::GAME_OBJECT parent;
  uint32_t nowMs = 1000;
};

TEST_F(TextWindowTest, TheElementSetsEveryFieldAndLaysTheTextOut) {
  const auto window = Read(
      "<text_window parent_bone_id=\"1\" texture=\"Test\" active=\"1\" length=\"100\" height=\"50\" "
      "charsize=\"32\" text=\"ab\" align=\"RIGHT\" ymul=\"1.5\"><position x=\"3\" y=\"4\" z=\"9\"/>"
      "<color r=\"0.5\" g=\"0.25\" b=\"1\" a=\"0.75\"/></text_window>");
  EXPECT_EQ(window->ownerBoneId, 1);
  EXPECT_TRUE(window->isActive);
  EXPECT_EQ(window->text, "ab ") << "a blank joins a text that lacks one";
  EXPECT_EQ(window->box.align, TextAlign::Right);
  EXPECT_EQ(window->box.yMul, 1.5f);
  EXPECT_EQ(window->x, 3.0f);
  EXPECT_EQ(window->y, 4.0f);
  EXPECT_EQ(window->r, 0.5f);
  EXPECT_EQ(window->b, 1.0f);
  EXPECT_EQ(window->transparency, 0.75f);
  ASSERT_GE(window->fontIndex, 0);
  EXPECT_EQ(fonts.Get(window->fontIndex)->name, "test");
  EXPECT_EQ(window->texture, draw.IdOf("test"));
  ASSERT_EQ(window->glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(window->glyphs[0].corners[2].x, 80.0f) << "right-aligned with the font's advances of 10";
  EXPECT_EQ(window->jitter.size(), 3u) << "one jitter record per character";

  const struct {
    const char* align;
    TextAlign expected;
  } aligns[] = {{"LEFT", TextAlign::Left}, {"CENTER", TextAlign::Center}, {"center", TextAlign::Left},
                {"", TextAlign::Left}};
  for (const auto& row : aligns) {
    EXPECT_EQ(Read(std::string("<text_window align=\"") + row.align + "\"/>")->box.align, row.expected) << row.align;
  }
}

TEST_F(TextWindowTest, AbsentAttributesKeepTheDefaults) {
  const auto window = Read("<text_window/>");
  EXPECT_EQ(window->text, " ");
  EXPECT_EQ(window->box.align, TextAlign::Center);
  EXPECT_EQ(window->box.charSize, 0.02f);
  EXPECT_EQ(window->box.length, 1.0f);
  EXPECT_EQ(window->fontIndex, -1);
  EXPECT_EQ(window->transparency, 1.0f);
  EXPECT_TRUE(window->isEnabled);
  EXPECT_FALSE(window->isActive);
}

TEST_F(TextWindowTest, SetTextRebuildsOnlyForADifferentText) {
  const auto window = Read("<text_window texture=\"test\" charsize=\"32\" length=\"100\" text=\"ab\"/>");
  const int rebuilds = window->rebuildCount;
  window->SetText("ab ");
  EXPECT_EQ(window->rebuildCount, rebuilds) << "the same bytes";
  window->SetText("abc");
  EXPECT_EQ(window->rebuildCount, rebuilds + 1);
  EXPECT_EQ(window->glyphs.size(), 3u);
  window->SetText(nullptr);
  EXPECT_TRUE(window->glyphs.empty());
}

TEST_F(TextWindowTest, YmulIsWrittenOnlyWhenItIsNotOne) {
  const struct {
    float yMul;
    bool isWritten;
  } cases[] = {{1.0f, false}, {1.5f, true}};
  for (const auto& row : cases) {
    TEXT_WINDOW window(&parent);
    window.box.yMul = row.yMul;
    const std::string xml = window.SaveXML();
    EXPECT_EQ(xml.find("ymul=\"1.5000\" ") != std::string::npos, row.isWritten) << xml;
    EXPECT_EQ(xml.find("ymul") != std::string::npos, row.isWritten) << xml;
  }
}

TEST_F(TextWindowTest, ASaveWritesTheAttributesInOrderAndReadsBackUnchanged) {
  // The text in UTF-8 as a file holds it, escaped for the attribute.
  const std::string utf8 = "a\"b<c>&d «»—";
  const auto window =
      Read("<text_window parent_bone_id=\"1\" texture=\"test\" length=\"1.5\" height=\"2\" charsize=\"0.5\" text=\"" +
           platform::EscapeXml(utf8) + "\" align=\"CENTER\"><color r=\"0.1\" g=\"0.2\" b=\"0.3\" a=\"0.4\"/></text_window>");
  ASSERT_EQ(window->text, core::Utf8ToCp1251(utf8) + " ");
  const std::string saved = window->SaveXML();
  EXPECT_EQ(saved.substr(0, saved.find(">\n\r") + 3),
            "<text_window parent_bone_id=\"1\" texture=\"test\" text=\"a&quot;b&lt;c&gt;&amp;d «»— \" length=\"1.5000\" "
            "height=\"2.0000\" charsize=\"0.5000\" align=\"CENTER\" >\n\r");
  EXPECT_NE(saved.find("<position x=\"0.0000\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("a=\"0.4000\""), std::string::npos) << saved;
  EXPECT_EQ(saved.substr(saved.size() - 16), "</text_window>\n\r");

  const auto again = Read(saved);
  EXPECT_EQ(again->text, window->text);
  EXPECT_EQ(again->ownerBoneId, 1);
  EXPECT_EQ(again->fontIndex, window->fontIndex);
  EXPECT_EQ(again->box.align, TextAlign::Center);
  EXPECT_FLOAT_EQ(again->transparency, 0.4f);
  EXPECT_EQ(again->SaveXML(), saved);
}

TEST_F(TextWindowTest, AWindowWithoutAFontLaysOutWithTwentyAndClonesWithoutAReference) {
  const auto window = Read("<text_window charsize=\"32\" length=\"100\" align=\"LEFT\" text=\"ab\"/>");
  ASSERT_EQ(window->fontIndex, -1);
  ASSERT_EQ(window->glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(window->glyphs[1].corners[2].x, 20.0f) << "an advance of 20/32 of 32";
  std::unique_ptr<scene::LINK> clone(window->Clone());
  const auto& copy = static_cast<const TEXT_WINDOW&>(*clone);
  EXPECT_EQ(copy.fontIndex, -1);
  EXPECT_EQ(copy.glyphs.size(), 2u);
  // It draws with the default texture, on its owner's bone.
  window->Render(1);
  ASSERT_EQ(draw.batches.size(), 1u);
  EXPECT_EQ(draw.batches[0].texture, draw.DefaultTexture());
}

TEST_F(TextWindowTest, ACloneCopiesTheSettingsAndTakesAFontReference) {
  const auto window = Read(
      "<text_window parent_bone_id=\"1\" texture=\"test\" active=\"1\" charsize=\"32\" length=\"100\" text=\"ab\" "
      "align=\"RIGHT\" ymul=\"2\"><color r=\"1\" g=\"0\" b=\"0\" a=\"0.5\"/></text_window>");
  EXPECT_EQ(References("test"), 1);
  std::unique_ptr<scene::LINK> clone(window->Clone());
  const auto& copy = static_cast<const TEXT_WINDOW&>(*clone);
  EXPECT_EQ(References("test"), 2);
  EXPECT_EQ(copy.ownerBoneId, 0) << "not copied";
  EXPECT_EQ(copy.parent, nullptr);
  EXPECT_EQ(copy.text, window->text);
  EXPECT_EQ(copy.box.align, TextAlign::Right);
  EXPECT_EQ(copy.box.yMul, 2.0f);
  EXPECT_TRUE(copy.isActive);
  EXPECT_EQ(copy.transparency, 0.5f);
  EXPECT_EQ(copy.texture, window->texture);
  EXPECT_EQ(copy.glyphs.size(), window->glyphs.size());
  clone.reset();
  EXPECT_EQ(References("test"), 1) << "the clone gave its reference back";
}

TEST_F(TextWindowTest, RenderDrawsOnTheOwnersBoneUnlessHiddenOrWithoutParent) {
  const auto window =
      Read("<text_window parent_bone_id=\"1\" texture=\"test\" charsize=\"32\" length=\"100\" text=\"ab\" align=\"LEFT\">"
           "<position x=\"5\" y=\"6\"/><color r=\"1\" g=\"0.5\" b=\"0\" a=\"0.75\"/></text_window>");
  window->Render(1);
  ASSERT_EQ(draw.batches.size(), 1u);
  const test::RecordedBatch& batch = draw.batches[0];
  EXPECT_FALSE(batch.isQuads);
  ASSERT_EQ(batch.vertices.size(), 12u) << "two triangles a glyph";
  EXPECT_EQ(batch.texture, window->texture);
  EXPECT_EQ(batch.colour[1], 0.5f);
  EXPECT_EQ(batch.colour[3], 0.75f);
  EXPECT_TRUE(batch.isBlending);
  EXPECT_EQ(batch.transformDepth, 1);
  EXPECT_EQ(batch.transform.m[12], 105.0f) << "bone 1, then the window's position";
  EXPECT_EQ(batch.transform.m[13], 6.0f);
  EXPECT_EQ(draw.depth, 0) << "the matrix is restored";
  EXPECT_FALSE(draw.isTexturing);
  // Triangle corners: top-left, top-right, bottom-left; top-right, bottom-right, bottom-left.
  EXPECT_EQ(batch.vertices[0].y, 32.0f);
  EXPECT_EQ(batch.vertices[4].x, 10.0f);
  EXPECT_EQ(batch.vertices[4].y, 0.0f);

  const struct {
    const char* what;
    std::function<void(TEXT_WINDOW&)> change;
  } hidden[] = {
      {"transparency 0", [](TEXT_WINDOW& w) { w.SetTransparency(0.0f); }},
      {"disabled", [](TEXT_WINDOW& w) { w.SetEnable(false); }},
  };
  for (const auto& row : hidden) {
    const auto each = Read("<text_window texture=\"test\" text=\"ab\"/>");
    row.change(*each);
    draw.Clear();
    each->Render(1);
    EXPECT_TRUE(draw.batches.empty()) << row.what;
  }
  TEXT_WINDOW orphan;
  orphan.SetText("ab");
  draw.Clear();
  orphan.Render(1);
  EXPECT_TRUE(draw.batches.empty()) << "no parent";
}

TEST_F(TextWindowTest, AnOwnerBoneThatIsNoBoneOfTheParentTakesBoneZeroLoggedOnce) {
  parent.bones[0].world.m[12] = 7.0f;
  const auto window = Read("<text_window parent_bone_id=\"9\" text=\"ab\"/>");
  window->Render(1);
  window->Render(2);
  ASSERT_EQ(draw.batches.size(), 2u);
  EXPECT_EQ(draw.batches[1].transform.m[12], 7.0f);
  const std::string log = LogText();
  const std::string line = "owner bone 9 is not a bone of \"menu\" (2 bones); it takes bone 0.";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once";
}

TEST_F(TextWindowTest, AnActiveWindowsGlyphsJitterBetweenFrames) {
  const auto window = Read("<text_window texture=\"test\" active=\"1\" charsize=\"32\" length=\"100\" text=\"ab\"/>");
  std::vector<std::vector<core::TexVertex>> frames;
  for (int frame = 0; frame < 3; ++frame) {
    nowMs += 150;
    draw.Clear();
    window->Render(1);
    frames.push_back(draw.batches.at(0).vertices);
  }
  const auto differ = [](const std::vector<core::TexVertex>& a, const std::vector<core::TexVertex>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].x != b[i].x || a[i].y != b[i].y) return true;
    }
    return false;
  };
  EXPECT_TRUE(differ(frames[0], frames[1]));
  EXPECT_TRUE(differ(frames[1], frames[2]));
  // Offsets are unit vectors times charsize / 32: no corner moves more than one unit.
  const std::vector<GlyphQuad>& glyphs = window->glyphs;
  EXPECT_LE(std::abs(frames[2][0].x - glyphs[0].corners[0].x), 1.0001f);
  window->SetActive(false);
  draw.Clear();
  window->Render(1);
  EXPECT_EQ(draw.batches.at(0).vertices[0].x, glyphs[0].corners[0].x) << "still: no jitter";
}

TEST_F(TextWindowTest, TheScriptFunctionsLookTheTextUpAndTakeAScriptFont) {
  strings.Add({"menu_start", "\xCD\xE0\xF7\xE0\xF2\xFC"});  // "Начать"
  std::unique_ptr<TEXT_WINDOW> window(objects::TextWindowCreateTransp(
      "menu_start", "test", core::vec3_t(1, 2, 3), core::vec3_t(200, 40, 0), 32, 2, core::vec3_t(1, 0, 0), 0.5f));
  EXPECT_EQ(window->text, "\xCD\xE0\xF7\xE0\xF2\xFC");
  EXPECT_EQ(window->x, 1.0f);
  EXPECT_EQ(window->box.length, 200.0f);
  EXPECT_EQ(window->box.height, 40.0f);
  EXPECT_EQ(window->box.charSize, 32.0f);
  EXPECT_EQ(window->r, 1.0f);
  EXPECT_EQ(window->transparency, 0.5f);
  EXPECT_EQ(fonts.Get(window->fontIndex)->keepLevel, objects::kKeepLevelScriptFont);
  EXPECT_EQ(window->glyphs.size(), 6u);
  std::unique_ptr<TEXT_WINDOW> plain(
      objects::TextWindowCreate("no such key", "test", core::vec3_t(), core::vec3_t(500, 40, 0), 32, 0));
  EXPECT_EQ(plain->text, "no such key");
  EXPECT_EQ(plain->r, 0.0f);
  EXPECT_EQ(plain->transparency, 1.0f);
}

TEST_F(TextWindowTest, TheScenesWindowKindMakesAWhiteWindowInItsFont) {
  HandleTable handles;
  scene::NodeServices services(&handles);
  objects::RegisterTextWindowKind(services);
  const scene::WindowKind kind = services.FindWindowKind("text_window");
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(services.FindNodeKind("text_window"), nullptr);
  scene::WindowSetup setup;
  setup.width = 100;
  setup.height = 50;
  setup.charSize = 32;
  setup.align = 1;
  setup.text = "ab";
  setup.fontName = "test";
  std::unique_ptr<scene::LINK> node(kind(parent, setup));
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->GetType(), objects::kLinkTypeTextWindow);
  const auto& window = static_cast<const TEXT_WINDOW&>(*node);
  EXPECT_EQ(window.box.length, 100.0f);
  EXPECT_EQ(window.box.height, 50.0f);
  EXPECT_EQ(window.box.align, TextAlign::Right);
  EXPECT_EQ(window.r + window.g + window.b, 3.0f) << "white";
  EXPECT_EQ(fonts.Get(window.fontIndex)->keepLevel, objects::kKeepLevelFileFont);
  ASSERT_EQ(window.glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(window.glyphs[0].corners[2].x, 80.0f) << "laid out at once with the font's advances";
}

}  // namespace
