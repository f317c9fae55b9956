// The NV texture shader and register combiner emulation on llvmpipe: one quad per
// feature, drawn through "!!NVts1.0" texts compiled into display lists and called,
// against the arithmetic of the extensions done here by hand; then the display-list
// rules and the program cache.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MesaRenderTest.h"
#include "render/NvFragmentEmulation.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"

namespace {

using render::gl;

// A colour with components in 0..1. Expected values are worked out in this type and DrawQuad
// returns its pixel in it, so both sides of a comparison use one scale and no test handles raw
// bytes.
struct Rgba {
  float r, g, b, a;
};

// The primary colour DrawQuad sets before each draw, which the texts read as color0. The four
// values differ, so a swapped channel shows up, and each is a whole byte (51, 102, 153, 204), so
// the 8-bit steps add no error of their own.
constexpr Rgba kColor0 = {0.2f, 0.4f, 0.6f, 0.8f};

// The register combiner input mappings (the extension's table of them).
float Map(GLenum mapping, float x) {
  // The expand and half-bias mappings first clamp negative input to 0, while the signed pair
  // passes it on. For x = 0.2: invert gives 0.8, expand -0.6, expand_negate 0.6, bias -0.3,
  // bias_negate 0.3 and signed_negate -0.2. Only invert needs the upper clamp too, or an x above 1
  // would turn negative.
  const float clamped = std::max(0.0f, x);
  switch (mapping) {
    case GL_UNSIGNED_INVERT_NV: return 1.0f - std::clamp(x, 0.0f, 1.0f);
    case GL_EXPAND_NORMAL_NV: return 2.0f * clamped - 1.0f;
    case GL_EXPAND_NEGATE_NV: return -2.0f * clamped + 1.0f;
    case GL_HALF_BIAS_NORMAL_NV: return clamped - 0.5f;
    case GL_HALF_BIAS_NEGATE_NV: return -clamped + 0.5f;
    case GL_SIGNED_IDENTITY_NV: return x;
    case GL_SIGNED_NEGATE_NV: return -x;
    // GL_UNSIGNED_IDENTITY_NV has no case of its own and ends here, as would a mapping added to a
    // test but not to this switch.
    default: return clamped;
  }
}

// A text whose one general combiner computes its statements into spare0, which the final
// combiner shows: RGB as D, alpha as G.
std::string ShowSpare0(const std::string& constants, const std::string& prelim, const std::string& combiners) {
  // An "out" line in these texts lists the outputs in the order of glCombinerOutputNV: A*B, C*D,
  // their sum, then scale, bias, the AB and CD dot product flags and the mux flag. So "s0,
  // discard, discard" keeps A*B, and "discard, discard, s0" keeps the sum, or the mux result when
  // the last flag is true.
  std::string text = "!!NVts1.0\r\n";
  // An empty argument drops its whole block, so a text without constants or without texture
  // operations has no empty section in it. Callers end each statement with its own line break,
  // because nothing is added between the pieces.
  if (!constants.empty()) text += "StartConstants;\r\n" + constants + "EndConstants;\r\n";
  if (!prelim.empty()) text += "StartPrelimPass;\r\n" + prelim + "EndPass;\r\n";
  return text + "StartOutputPass;\r\n" + combiners +
         "FinalCombiner;\r\ninput.d = s0;\r\ninput.g = s0.a;\r\nEndPass;\r\n";
}

// A preliminary pass, the coordinates its quad is drawn with, and the colour expected of
// the unit the output pass shows.
struct OperationRow {
  // Only the statements of the pass: ShowUnit puts the start and end lines around them.
  std::string prelim;
  // Sets the texture coordinates and is run by DrawQuad right after the colour. It takes no
  // argument and so cannot tell one corner from another: the coordinates are the same over the
  // whole quad, and the centre pixel gets exactly the values written in the row.
  std::function<void()> perVertex;
  Rgba expected;
  const char* reason;
};

// A text that runs prelim and shows unit `shown`: RGB as the final D, alpha as G.
std::string ShowUnit(int shown, const std::string& prelim) {
  // The same register name serves both portions: as it stands for RGB, with ".a" added for alpha.
  const std::string t = "t" + std::to_string(shown);
  // The output pass holds a "Combiner;" with no statements on purpose. A text with a final
  // combiner alone asks for zero general combiners, which raises GL_INVALID_VALUE when the list
  // runs, as the display-list test below shows.
  return "!!NVts1.0\r\nStartPrelimPass;\r\n" + prelim + "EndPass;\r\nStartOutputPass;\r\nCombiner;\r\n" +
         "FinalCombiner;\r\ninput.d = " + t + ";\r\ninput.g = " + t + ".a;\r\nEndPass;\r\n";
}

// Tests follow one pattern: Compile records a text into a list, gl.CallList makes its state
// current, DrawQuad draws with that state and ExpectColor compares the centre pixel. The call has
// to come before the draw, since the program for the current state is bound when drawing begins.
class MesaNvEmulationTest : public MesaRenderTest {
 protected:
  void SetUp() override {
    MesaRenderTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so control comes back here.
    // Without this check Start would run on a fixture that is not set up.
    if (HasFatalFailure()) return;
    Start(0);
  }

  // Compiles text into a new list; fails the test on a parse error.
  GLuint Compile(const std::string& text) {
    // The caller gets the list's name and has to call it: compiling leaves the current combiner
    // and texture shader state as it was.
    const GLuint list = gl.GenLists(1);
    gl.NewList(list, GL_COMPILE);
    // The GL calls the parser makes between NewList and EndList are recorded, not run. The result
    // is kept and checked after EndList, so a text that fails to parse does not leave the list
    // open for the rest of the test.
    const bool isCompiled = render::CompileNvTextureShader(text.c_str());
    gl.EndList();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(isCompiled) << render::ShaderErrorText;
    return list;
  }

  // One quad over the window; the centre pixel back as 0..1.
  Rgba DrawQuad(const std::function<void()>& perVertex = {}) {
    // Both switches are set at every draw and stay on afterwards. A test that wants the combiners
    // off must disable them after its last DrawQuad and draw by other means.
    gl.Enable(GL_REGISTER_COMBINERS_NV);
    gl.Enable(GL_TEXTURE_SHADER_NV);
    DrawViewportQuad(64, 64, [&] {
      gl.Color4f(kColor0.r, kColor0.g, kColor0.b, kColor0.a);
      // An empty std::function throws when called, so the default argument has to be tested first.
      if (perVertex) perVertex();
    });
    uint8_t pixel[4] = {};
    gl.ReadBuffer(GL_BACK);  // the window reads its front buffer from the start on
    // (32, 32) is in the middle of the 64 by 64 quad, far from its edges. Tests choose coordinates
    // that are constant over the quad, so one pixel stands for all of them.
    gl.ReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f, pixel[3] / 255.0f};
  }

  // A nearest-filtered 2D texture of RGBA bytes on a unit.
  GLuint Texture2D(int unit, int width, int height, const std::vector<uint8_t>& texels,
                   GLint internalFormat = GL_RGBA8, GLenum format = GL_RGBA, GLenum type = GL_UNSIGNED_BYTE) {
    // The texture is bound on the unit asked for, and unit 0 is made active again before
    // returning. The tests rely on that: they select another unit only around the calls that need
    // it.
    gl.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
    const GLuint texture = NewTexture();
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Rows are read without padding, so a vector of width * height texels fits whatever the texel
    // size, such as the two-byte offset texels below. The default alignment of 4 would expect
    // padded rows for some widths.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, texels.data());
    // The default minification filter wants mipmaps. With level 0 alone the texture would be
    // incomplete and could not be sampled, so this line is needed even where nothing is minified.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    return texture;
  }

  // Runs the rows one after the other on the textures already bound: each text goes into a list of
  // its own, is called and drawn. State set outside the texts, such as bindings, carries over from
  // row to row.
  void ExpectOperations(int shown, const std::vector<OperationRow>& rows) {
    for (const OperationRow& row : rows) {
      SCOPED_TRACE(row.reason);
      gl.CallList(Compile(ShowUnit(shown, row.prelim)));
      ExpectColor(DrawQuad(row.perVertex), row.expected, row.reason);
    }
  }

  void ExpectColor(const Rgba& actual, const Rgba& expected, const char* reason) {
    // 2.5 byte steps are about 0.0098, far less than the distance between the colours the tests
    // tell apart.
    constexpr float kTolerance = 2.5f / 255.0f;  // one rounding on the way in, one out
    EXPECT_NEAR(actual.r, expected.r, kTolerance) << reason;
    EXPECT_NEAR(actual.g, expected.g, kTolerance) << reason;
    EXPECT_NEAR(actual.b, expected.b, kTolerance) << reason;
    EXPECT_NEAR(actual.a, expected.a, kTolerance) << reason;
  }
};

// Applies f to alpha as well as to RGB, so it suits only texts that compute both portions in the
// same way.
Rgba Each(const Rgba& c, const std::function<float(float)>& f) { return {f(c.r), f(c.g), f(c.b), f(c.a)}; }
float Saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }
// The alpha of 0 is what spare0 starts with when the text writes no alpha and unit 0 has no
// texture shader operation.
Rgba Gray(float value) { return {value, value, value, 0}; }  // a dot product in RGB, alpha untouched

// A is the mapped colour, B and C are 0.5, and D is an inverted zero, which is 1. Negative results
// would be clamped to 0 in the final combiner and look alike, so they are halved and lifted first:
// expand turns red 0.2 into -0.6, and -0.6 * 0.5 + 0.5 shows as 0.2.
TEST_F(MesaNvEmulationTest, EveryInputMappingAndComponentUsage) {
  // spare0 = A*B + C*D = map(colour) * 0.5 + 0.5: every mapping's range lands in [0, 1].
  const struct {
    const char* name;
    GLenum mapping;
  } mappings[] = {
      {"unsigned", GL_UNSIGNED_IDENTITY_NV}, {"invert", GL_UNSIGNED_INVERT_NV},
      {"expand", GL_EXPAND_NORMAL_NV},       {"expand_negate", GL_EXPAND_NEGATE_NV},
      {"bias", GL_HALF_BIAS_NORMAL_NV},      {"bias_negate", GL_HALF_BIAS_NEGATE_NV},
      {"signed", GL_SIGNED_IDENTITY_NV},     {"signed_negate", GL_SIGNED_NEGATE_NV},
  };
  for (const auto& row : mappings) {
    SCOPED_TRACE(row.name);
    const std::string m = row.name;
    // The mapping is written twice, once for RGB and once for alpha, because the two portions of a
    // combiner have separate inputs and outputs. Leaving out the ".a" lines would leave alpha at
    // its starting value.
    const GLuint list = Compile(ShowSpare0(
        "CONSTANT c1 = 0.5;\r\n", "",
        "Combiner;\r\ninput.a = color0." + m + ";\r\ninput.b = c1;\r\ninput.c = c1;\r\ninput.d = 0.invert;\r\n"
        "input.a.a = color0." + m + ".a;\r\ninput.b.a = c1.a;\r\ninput.c.a = c1.a;\r\ninput.d.a = 0.invert.a;\r\n"
        "out = discard, discard, s0, none, none, false, false, false;\r\n"
        "out.a = discard, discard, s0, none, none, false, false, false;\r\n"));
    gl.CallList(list);
    // The row's name goes into the text and its enum into Map, so a name the parser turns into the
    // wrong mapping gives a colour that differs from the expected one.
    ExpectColor(DrawQuad(), Each(kColor0, [&](float x) { return Map(row.mapping, x) * 0.5f + 0.5f; }), row.name);
  }
  // Component usage: the RGB portion reads alpha, the alpha portion reads blue.
  const GLuint list = Compile(ShowSpare0("", "",
                                         "Combiner;\r\ninput.a = color0.a;\r\ninput.b = 0.invert;\r\n"
                                         "input.a.a = color0.b;\r\ninput.b.a = 0.invert.a;\r\n"
                                         "out = s0, discard, discard, none, none, false, false, false;\r\n"
                                         "out.a = s0, discard, discard, none, none, false, false, false;\r\n"));
  gl.CallList(list);
  // With B = 1 the selected component comes through unchanged: 0.8, the alpha, in all of RGB, and
  // 0.6, the blue, in alpha.
  ExpectColor(DrawQuad(), {kColor0.a, kColor0.a, kColor0.a, kColor0.b}, "alpha into RGB, blue into alpha");
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each row isolates one part of the output stage. In the first, green is (0.4 + 0.3 - 0.5) * 2 =
// 0.4; scaling before the bias would give 0.9. The dot products are -0.48 + 0.08 + 0.08 = -0.32,
// shown as 0, then (0.8 + 0.6 + 0.4) * 0.5 = 0.9, and 0.18 + 0.12 + 0.42 = 0.72.
TEST_F(MesaNvEmulationTest, ScaleBiasDotProductsAndMux) {
  // The same numbers as c0 in the text below, for the expected values. Change both together.
  const Rgba c0 = {0.9f, 0.3f, 0.7f, 0.6f};
  const std::string constants = "CONSTANT c0 = { 0.9, 0.3, 0.7, 0.6 };\r\nCONSTANT c1 = 0.5;\r\n";
  const auto expand = [](float x) { return 2 * x - 1; };
  const struct {
    // Whole combiner stages, each opened by its own "Combiner;". The first mux row needs two: one
    // stage writes 1 into spare0's alpha, and the next one tests that alpha to choose between A*B
    // and C*D.
    std::string combiners;
    Rgba expected;
    const char* reason;
  } rows[] = {
      {"Combiner;\r\ninput.a = color0;\r\ninput.b = 0.invert;\r\ninput.c = c0;\r\ninput.d = 0.invert;\r\n"
       "out = discard, discard, s0, 2x, dec_half, false, false, false;\r\n",
       {Saturate((kColor0.r + c0.r - 0.5f) * 2), Saturate((kColor0.g + c0.g - 0.5f) * 2),
        Saturate((kColor0.b + c0.b - 0.5f) * 2), 0},
       "bias, then scale, then the clamp"},
      {"Combiner;\r\ninput.a = color0;\r\ninput.b = c1;\r\n"
       "out = s0, discard, discard, 4x, none, false, false, false;\r\n",
       {Saturate(kColor0.r * 2), Saturate(kColor0.g * 2), Saturate(kColor0.b * 2), 0}, "scale by four"},
      {"Combiner;\r\ninput.a = color0;\r\ninput.b = 0.invert;\r\n"
       "out = s0, discard, discard, half, none, false, false, false;\r\n",
       {kColor0.r / 2, kColor0.g / 2, kColor0.b / 2, 0}, "scale by one half"},
      {"Combiner;\r\ninput.a = color0.expand;\r\ninput.b = c0.expand;\r\n"
       "out = s0, discard, discard, none, none, true, false, false;\r\n",
       Gray(Saturate(expand(kColor0.r) * expand(c0.r) + expand(kColor0.g) * expand(c0.g) +
                     expand(kColor0.b) * expand(c0.b))),
       "AB dot product, replicated (negative here: clamped to 0 by the final combiner)"},
      {"Combiner;\r\ninput.a = color0.invert;\r\ninput.b = c1;\r\n"
       "out = s0, discard, discard, none, none, true, false, false;\r\n",
       Gray(((1 - kColor0.r) + (1 - kColor0.g) + (1 - kColor0.b)) * 0.5f),
       "AB dot product of unsigned values"},
      {"Combiner;\r\ninput.c = color0;\r\ninput.d = c0;\r\n"
       "out = discard, s0, discard, none, none, false, true, false;\r\n",
       Gray(kColor0.r * c0.r + kColor0.g * c0.g + kColor0.b * c0.b), "CD dot product"},
      {"Combiner;\r\ninput.a.a = 0.invert.a;\r\ninput.b.a = 0.invert.a;\r\n"
       "out.a = s0, discard, discard, none, none, false, false, false;\r\n"
       "Combiner;\r\ninput.a = color0;\r\ninput.b = 0.invert;\r\ninput.c = c0;\r\ninput.d = 0.invert;\r\n"
       "out = discard, discard, s0, none, none, false, false, true;\r\n",
       {c0.r, c0.g, c0.b, 1}, "spare0 alpha 1 >= 0.5: the mux takes C*D"},
      {"Combiner;\r\ninput.a = color0;\r\ninput.b = 0.invert;\r\ninput.c = c0;\r\ninput.d = 0.invert;\r\n"
       "out = discard, discard, s0, none, none, false, false, true;\r\n",
       {kColor0.r, kColor0.g, kColor0.b, 0}, "spare0 alpha starts as texture 0's, 0 here: A*B"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    gl.CallList(Compile(ShowSpare0(constants, "", row.combiners)));
    ExpectColor(DrawQuad(), row.expected, row.reason);
  }
  // GL keeps an error flag until it is read, so one check at the end covers every call the test
  // made.
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The four parts share one GL context and run in order: a global constant, a constant of one
// stage, the final combiner's formula, and the fog register.
TEST_F(MesaNvEmulationTest, GlobalAndPerStageConstantsAndTheFinalCombiner) {
  const GLuint list = Compile(ShowSpare0("CONSTANT c0 = { 0.25, 0.5, 0.75, 1.0 };\r\n", "",
                                         "Combiner;\r\ninput.a = c0;\r\ninput.b = 0.invert;\r\ninput.a.a = c0.a;\r\n"
                                         "input.b.a = 0.invert.a;\r\n"
                                         "out = s0, discard, discard, none, none, false, false, false;\r\n"
                                         "out.a = s0, discard, discard, none, none, false, false, false;\r\n"));
  gl.CallList(list);
  ExpectColor(DrawQuad(), {0.25f, 0.5f, 0.75f, 1.0f}, "the global constant");
  // Taken after the first draw, so that draw's program is already in the count and the comparison
  // further down sees only programs made later.
  const GLuint programs = static_cast<GLuint>(render::NvEmulationProgramCount());
  const GLfloat stageConstant[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  // Written straight into the current state, with no list. The text is not compiled or called
  // again: the same combiner input, c0, reads this value once the per-stage switch is on.
  gl.CombinerStageParameterfvNV(GL_COMBINER0_NV, GL_CONSTANT_COLOR0_NV, stageConstant);
  gl.Enable(GL_PER_STAGE_CONSTANTS_NV);
  ExpectColor(DrawQuad(), {0.1f, 0.2f, 0.3f, 0.4f}, "the stage's own constant");
  // The next text's general combiner reads c1. With the switch left on it would take the stage's
  // own second constant, which this test does not set, instead of the global 0.5.
  gl.Disable(GL_PER_STAGE_CONSTANTS_NV);

  // Final combiner: A*B + (1-A)*C + D with E*F and spare0 plus the secondary colour.
  gl.CallList(Compile("!!NVts1.0\r\nStartConstants;\r\nCONSTANT c0 = { 0.5, 0.25, 1.0, 0.5 };\r\n"
                      "CONSTANT c1 = 0.5;\r\nEndConstants;\r\nStartOutputPass;\r\n"
                      "Combiner;\r\ninput.a = c1;\r\ninput.b = 0.invert;\r\n"
                      "out = s0, discard, discard, none, none, false, false, false;\r\n"
                      "FinalCombiner;\r\ninput.e = c0;\r\ninput.f = color0;\r\ninput.a = c1;\r\ninput.b = ef;\r\n"
                      "input.c = s0color1;\r\ninput.d = 0;\r\ninput.g = color0.a;\r\nEndPass;\r\n"));
  // A is 0.5, B is E*F = c0 * color0, C is spare0 (0.5) plus a black secondary colour, and D is 0.
  // Red is 0.5 * 0.5 * 0.2 + 0.5 * 0.5 = 0.3, green also 0.3, blue 0.55. Alpha comes from G alone,
  // 0.8.
  const Rgba expected = {0.5f * 0.5f * kColor0.r + 0.5f * 0.5f, 0.5f * 0.25f * kColor0.g + 0.5f * 0.5f,
                         0.5f * 1.0f * kColor0.b + 0.5f * 0.5f, kColor0.a};
  ExpectColor(DrawQuad(), expected, "lerp of E*F and spare0 + secondary (black)");
  EXPECT_GT(render::NvEmulationProgramCount(), programs);

  // The fog register: the fixed fog's colour and factor (linear, eye depth 0 here).
  ::glFogi(GL_FOG_MODE, GL_LINEAR);
  ::glFogf(GL_FOG_START, -2.0f);
  ::glFogf(GL_FOG_END, 2.0f);
  // The 1.0 here does not reach the pixel: the fog register's alpha is the fog factor, (2 - 0) /
  // (2 - -2) = 0.5, and that is what the draw expects.
  const GLfloat fogColor[4] = {0.3f, 0.6f, 0.9f, 1.0f};
  ::glFogfv(GL_FOG_COLOR, fogColor);
  gl.Enable(GL_FOG);
  gl.CallList(Compile("!!NVts1.0\r\nStartOutputPass;\r\nCombiner;\r\nFinalCombiner;\r\n"
                      "input.d = fog;\r\ninput.g = fog.a;\r\nEndPass;\r\n"));
  ExpectColor(DrawQuad(), {0.3f, 0.6f, 0.9f, 0.5f}, "fog colour and (end - 0) / (end - start)");
  gl.Disable(GL_FOG);
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MesaNvEmulationTest, TextureShaderOperations) {
  // Unit 0: a 2x2 texture, texels (left to right, bottom row first) red, green, blue, white.
  const std::vector<uint8_t> quad = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  // Bound on unit 1, which the rows show. Texel centres are at 0.25 and 0.75, so (0.75, 0.25) is
  // green and (0.25, 0.75) blue. White alone has alpha 128, so a result taken from it can be told
  // by its alpha too.
  Texture2D(1, 2, 2, quad);
  // Rows that start with "PassTexCoord t0" use unit 0 as a source of numbers: its coordinates
  // become its colour. For dependent_ar_2d, (0.25, 0, 0, 0.75) gives alpha 0.75 as s and red 0.25
  // as t, the green texel. With s and t exchanged the result would be blue.
  ExpectOperations(1, {
      {"PassTexCoord t0;\r\nSampleMap t1, 2D;\r\n",
       [] { gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, 0.75f, 0.25f, 0, 1); }, {0, 1, 0, 1}, "a 2D sample map"},
      {"SampleMap t1, 2D;\r\n", [] { gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, 0.5f, 1.5f, 0, 2); }, {0, 0, 1, 1},
       "projective: (0.5, 1.5) / 2 is the blue texel"},
      {"PassTexCoord t1;\r\n", [] { gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, 0.25f, 1.5f, -0.5f, 0.5f); },
       {0.25f, 1, 0, 0.5f}, "pass-through clamps to [0, 1]"},
      {"PassTexCoord t0;\r\nTexOp t1, dependent_ar_2d, t0;\r\n",
       [] { gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0.25f, 0, 0, 0.75f); }, {0, 1, 0, 1},
       "(alpha, red) of unit 0 address unit 1"},
      {"PassTexCoord t0;\r\nTexOp t1, dependent_gb_2d, t0;\r\n",
       [] { gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0, 0.25f, 0.75f, 1); }, {0, 0, 1, 1},
       "(green, blue) of unit 0 address unit 1"},
      {"PassTexCoord t0;\r\nTexOp t1, dot_pass, t0, expand;\r\n",
       [] {
         gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 1, 0.75f, 0.5f, 1);  // expands to (1, 0.5, 0)
         // The product is 1 * 0.25 + 0.5 * 0.5 + 0 * 0.9 = 0.5. The 0.9 drops out because unit 0's
         // blue expands to 0; without the expansion the sum would be 1.075 and clamp to 1.
         gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, 0.25f, 0.5f, 0.9f, 1);
       },
       {0.5f, 0.5f, 0.5f, 0.5f}, "the expanded dot product passed through"},
  });
  // Dot product into a 2D texture: (dot of unit 1, dot of unit 2).
  gl.ActiveTextureARB(GL_TEXTURE1_ARB);
  // Unit 1 computes a dot product in the next text and samples nothing. With its texture gone, the
  // texel shown can only come from unit 2.
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  Texture2D(2, 2, 2, quad);
  // dot_2d takes s from the dot product of the unit before it and t from its own, so the two
  // operations have to stand on neighbouring units in this order.
  gl.CallList(Compile(ShowUnit(2, "PassTexCoord t0;\r\nTexOp t1, dot, t0;\r\nTexOp t2, dot_2d, t0;\r\n")));
  ExpectColor(DrawQuad([] {
                gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0.5f, 0.5f, 0, 1);
                gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, 0.5f, 0.5f, 0, 1);   // 0.5
                // With unit 0 passing (0.5, 0.5, 0), this unit's dot product is 0.5 * 1.5 = 0.75,
                // the upper row. Unit 1's is 0.25 + 0.25 = 0.5, and 0.5 * 2 texels is 1, the right
                // column.
                gl.MultiTexCoord4fARB(GL_TEXTURE2_ARB, 1.5f, 0, 0, 1);      // 0.75
              }),
              {1, 1, 1, 128 / 255.0f}, "(0.5, 0.75) is the white texel");
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MesaNvEmulationTest, OffsetMatrixOverAnOffsetMap) {
  // Unit 0: one DSDT texel (ds, dt) = (0.5, 0), which the overlay uploads as RG8_SNORM.
  const std::vector<uint8_t> offset = {64, 0};
  // Signed bytes: 64 / 127 is just over 0.5. The offset is half the width of the 2x2 picture,
  // which moves the lookup by exactly one texel, from the centre of one to very near the centre of
  // the next.
  Texture2D(0, 1, 1, offset, GL_DSDT8_NV, GL_DSDT_NV, GL_BYTE);
  const std::vector<uint8_t> quad = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  Texture2D(1, 2, 2, quad);
  const GLuint list = Compile(ShowUnit(1, "SampleMap t0, 2D;\r\nTexOp t1, offset_2d, t0;\r\n"));
  gl.CallList(list);
  // Both draws use the same coordinates. Unit 1 starts at (0.25, 0.25), the red texel, so a red
  // result means that the offset was not applied. Unit 0 has a single texel, and any position in
  // it reads the same offset.
  const auto coordinates = [] {
    gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0.5f, 0.5f, 0, 1);
    gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, 0.25f, 0.25f, 0, 1);
  };
  ExpectColor(DrawQuad(coordinates), {0, 1, 0, 1}, "identity matrix: s + 0.5 moves right");
  gl.ActiveTextureARB(GL_TEXTURE1_ARB);
  const GLfloat swap[4] = {0, 1, 1, 0};  // t' = t + ds
  // The matrix belongs to the texture unit that does the offset lookup, so unit 1 must be active
  // here. The list is not called again: the change works on the current state at the next draw,
  // and the lookup moves to (0.25, 0.75), the blue texel.
  gl.TexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, swap);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  ExpectColor(DrawQuad(coordinates), {0, 0, 1, 1}, "the matrix turns ds into an up move");
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The cube map operations on unit 3 read a cube whose faces are one colour each.
TEST_F(MesaNvEmulationTest, CubeMapAndOneDimensionalOperations) {
  const uint8_t faces[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                               {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  // The same six colours as the bytes above, in the order of the enum below and of GL's face
  // targets, which are consecutive from POSITIVE_X. All three orders must stay the same for a row
  // to name the face it expects.
  const Rgba faceColor[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
  enum Face { kPositiveX, kNegativeX, kPositiveY, kNegativeY, kPositiveZ, kNegativeZ };
  gl.ActiveTextureARB(GL_TEXTURE3_ARB);
  const GLuint cube = NewTexture();
  gl.BindTexture(GL_TEXTURE_CUBE_MAP_ARB, cube);
  for (int face = 0; face < 6; ++face) {
    gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  faces[face]);
  }
  gl.TexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  // Unit 0 passes (0.5, 0.5, 1) through; units 1..3 dot their coordinates with it.
  const auto normal = [](float x, float y, float z) {
    gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0.5f, 0.5f, 1, 1);
    // Unit 0's blue passes as 1, so this dot product is 0 * 0.5 + 0 * 0.5 + x * 1 = x. Each
    // argument thus arrives unchanged, negative or not, as one component of the vector N.
    gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, 0, 0, x, 0);
    gl.MultiTexCoord4fARB(GL_TEXTURE2_ARB, 0, 0, y, 1);
    gl.MultiTexCoord4fARB(GL_TEXTURE3_ARB, 0, 0, z, 0);  // q of 1..3: the eye vector (0, 1, 0)
  };
  // The first two of the three dot products. Each row adds its own operation on unit 3, which
  // makes the third and then uses the whole vector.
  const std::string dots = "PassTexCoord t0;\r\nTexOp t1, dot, t0;\r\nTexOp t2, dot, t0;\r\n";
  // In both reflection rows N.E is 0, so R is simply -E and lies on another face than N = (1, 0,
  // 0): an operation that looked N up directly would show the red face. The constant eye is not
  // set in this test.
  ExpectOperations(3, {
      {"SampleMap t3, CUBE;\r\n", [] { gl.MultiTexCoord4fARB(GL_TEXTURE3_ARB, 0, -1, 0.2f, 1); },
       faceColor[kNegativeY], "a cube sample map"},
      {"PassTexCoord t0;\r\nTexOp t3, dependent_rgb_cube, t0, expand;\r\n",
       [] { gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0.5f, 0.5f, 0, 1); }, faceColor[kNegativeZ],
       "unit 0's colour expanded to (0, 0, -1) addresses the cube"},
      {dots + "TexOp t3, dot_cube, t0;\r\n", [&] { normal(0, 0, -1); }, faceColor[kNegativeZ],
       "three dot products make the vector"},
      {dots + "TexOp t3, dot_reflect_cube, t0;\r\n", [&] { normal(1, 0, 0); }, faceColor[kNegativeY],
       "N = (1, 0, 0), E = (0, 1, 0): R = 2 N (N.E) / (N.N) - E = (0, -1, 0)"},
      {dots + "TexOp t3, dot_const_eye_reflect_cube, t0;\r\n", [&] { normal(1, 0, 0); }, faceColor[kPositiveZ],
       "the constant eye (0, 0, -1): R = (0, 0, 1)"},
      {dots + "TexOp t3, dot_diffuse_cube, t0;\r\n", [&] { normal(0, 1, 0); }, faceColor[kPositiveY],
       "the diffuse cube reads N"},
  });
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Both operations look up one picture through one offset texel, first with the colour scaled, then
// with a projected base coordinate.
TEST_F(MesaNvEmulationTest, OffsetScaleAndProjectiveOffset) {
  const std::vector<uint8_t> offset = {64, 0};  // (0.5, 0), no magnitude
  Texture2D(0, 1, 1, offset, GL_DSDT8_NV, GL_DSDT_NV, GL_BYTE);
  const std::vector<uint8_t> quad = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  Texture2D(1, 2, 2, quad);
  const auto text = [](const std::string& operation) {
    return ShowUnit(1, "SampleMap t0, 2D;\r\nTexOp t1, " + operation + ", t0;\r\n");
  };
  gl.ActiveTextureARB(GL_TEXTURE1_ARB);
  const GLfloat bias = 0.5f;
  // The bias is state of unit 1, the unit that runs offset_2d_scale. The offset format has no
  // magnitude, so the scale is multiplied by 0 and the factor for RGB is the bias alone: green 1
  // becomes 0.5, while alpha stays 1.
  gl.TexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_BIAS_NV, &bias);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.CallList(Compile(text("offset_2d_scale")));
  ExpectColor(DrawQuad([] {
                gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0.5f, 0.5f, 0, 1);
                gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, 0.25f, 0.25f, 0, 1);
              }),
              {0, 0.5f, 0, 1}, "RGB times scale * 0 + bias 0.5");
  gl.CallList(Compile(text("offset_proj_2d")));
  ExpectColor(DrawQuad([] {
                gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0.5f, 0.5f, 0, 1);
                // The division by q comes before the offset: (0.5, 1.5) / 2 = (0.25, 0.75), then +
                // 0.5 gives (0.75, 0.75). The bias is still set, but this operation does not scale
                // the colour, so white comes back in full.
                gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, 0.5f, 1.5f, 0, 2);
              }),
              {1, 1, 1, 1}, "(0.25, 0.75) + (0.5, 0) is the white texel");
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Rectangle (unnormalized), 1D and 3D targets, each sampled directly and through dot products.
TEST_F(MesaNvEmulationTest, RectangleOneAndThreeDimensionalTargets) {
  const uint8_t redGreen[8] = {255, 0, 0, 255, 0, 255, 0, 255};
  const uint8_t quad[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  // Unit 1 holds all three targets; the operation picks one.
  gl.ActiveTextureARB(GL_TEXTURE1_ARB);
  // One unit can have a texture bound to each target at the same time. No row rebinds anything, so
  // a wrong target chosen by an operation reads another texture and shows a different colour or
  // coordinate result.
  const GLuint rectangle = NewTexture();
  gl.BindTexture(GL_TEXTURE_RECTANGLE_NV, rectangle);
  // Rectangle textures are addressed in texels, not 0..1: (1.5, 0.5) is the centre of the second
  // texel in the bottom row, the green one.
  gl.TexImage2D(GL_TEXTURE_RECTANGLE_NV, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, quad);
  gl.TexParameteri(GL_TEXTURE_RECTANGLE_NV, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_RECTANGLE_NV, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const GLuint line = NewTexture();
  gl.BindTexture(GL_TEXTURE_1D, line);
  gl.TexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, redGreen);
  gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The entry point is loaded at run time and can be null. Stopping here gives a test failure
  // where the call below would crash the process.
  ASSERT_NE(gl.TexImage3DEXT, nullptr);
  const GLuint volume = NewTexture();
  gl.BindTexture(GL_TEXTURE_3D, volume);
  // 2x1x2: the back slice (r = 0.75) is blue, white.
  const uint8_t box[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  // The data runs along the width first, then the slices: red and green in front, blue and white
  // behind. So (0.25, 0.5, 0.75) is blue, and the last row's (0.75, 0.5, 0.75) is white.
  gl.TexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, box);
  gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  const auto coordinates = [](float s, float t, float r) {
    // Captures by value, because the returned function runs later, from the row, when s, t and r
    // no longer exist. Unit 0's (0.5, 0.5, 1) turns the dot product row's (0, 0, 0.75) into 0.75,
    // the right texel of the line.
    return [=] {
      gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0.5f, 0.5f, 1, 1);
      gl.MultiTexCoord4fARB(GL_TEXTURE1_ARB, s, t, r, 1);
    };
  };
  ExpectOperations(1, {
      {"SampleMap t1, RECT;\r\n", coordinates(1.5f, 0.5f, 0), {0, 1, 0, 1}, "texel (1, 0) of the rectangle"},
      {"SampleMap t1, 1D;\r\n", coordinates(0.75f, 0, 0), {0, 1, 0, 1}, "the right texel of the line"},
      {"SampleMap t1, 3D;\r\n", coordinates(0.25f, 0.5f, 0.75f), {0, 0, 1, 1}, "the back slice"},
      {"PassTexCoord t0;\r\nTexOp t1, dot_1d, t0;\r\n", coordinates(0, 0, 0.75f), {0, 1, 0, 1},
       "the dot product 0.75 addresses the line"},
      {"PassTexCoord t0;\r\nTexOp t1, dependent_rgb_3d, t0;\r\n",
       [] { gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB, 0.75f, 0.5f, 0.75f, 1); }, {1, 1, 1, 1},
       "unit 0's colour addresses the volume"},
  });
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// State is read back here instead of pixels: after recording, after the call, after deletion, and
// then for lists that call other lists.
TEST_F(MesaNvEmulationTest, ListsRecordWithoutChangingStateReplayInOrderAndDelete) {
  const GLuint list = Compile("!!NVts1.0\r\nStartPrelimPass;\r\nSampleMap t2, CUBE;\r\nTexOp t3, dot, t1, expand;\r\n"
                              "EndPass;\r\nStartOutputPass;\r\nFinalCombiner;\r\nEndPass;");
  // Starts at a value that is no operation, so a read-back that writes nothing fails the
  // comparison instead of passing by chance.
  GLint operation = -1;
  gl.ActiveTextureARB(GL_TEXTURE2_ARB);
  gl.GetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, &operation);
  EXPECT_EQ(operation, GL_NONE) << "compiling changes nothing: the read-back sees what was current";
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.CallList(list);
  GLint active = 0;
  gl.GetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
  EXPECT_EQ(active, GL_TEXTURE0_ARB) << "the list ends on unit 0";
  gl.ActiveTextureARB(GL_TEXTURE2_ARB);
  gl.GetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, &operation);
  EXPECT_EQ(operation, GL_TEXTURE_CUBE_MAP_ARB) << "replayed on the unit the list selected";
  gl.ActiveTextureARB(GL_TEXTURE3_ARB);
  GLint previous = 0, mapping = 0;
  gl.GetTexEnviv(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, &previous);
  gl.GetTexEnviv(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, &mapping);
  EXPECT_EQ(previous, GL_TEXTURE1_ARB);
  EXPECT_EQ(mapping, GL_EXPAND_NORMAL_NV);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  // The error was raised when the list was called above and has waited since. The state checked in
  // between shows that the refused call did not stop the rest of the list. Reading it also clears
  // it for the check at the end of the test.
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_INVALID_VALUE))
      << "a final combiner alone sets zero general combiners, which GL refuses when the list runs";
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Order: the later of two calls in a list wins.
  const GLuint ordered = gl.GenLists(1);
  gl.NewList(ordered, GL_COMPILE);
  gl.CombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
  gl.CombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 5);
  gl.EndList();
  gl.CallList(ordered);
  GLint input = 0;
  gl.CombinerInputNV(GL_COMBINER4_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE1_NV, GL_SIGNED_IDENTITY_NV, GL_RGB);
  gl.GetCombinerInputParameterivNV(GL_COMBINER4_NV, GL_RGB, GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV, &input);
  EXPECT_EQ(input, GL_SPARE1_NV);

  // Deleting the list deletes ours: calling it again changes nothing.
  gl.DeleteLists(list, 1);
  gl.ActiveTextureARB(GL_TEXTURE2_ARB);
  // A marker: the deleted list would set unit 2 back to the cube map, so finding GL_TEXTURE_2D
  // after the call proves that nothing was replayed.
  gl.TexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.CallList(list);
  gl.ActiveTextureARB(GL_TEXTURE2_ARB);
  gl.GetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, &operation);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  EXPECT_EQ(operation, GL_TEXTURE_2D);

  // A list that calls another: compiling it runs nothing, calling it runs the inner one.
  const GLuint inner = Compile("!!NVts1.0\r\nStartPrelimPass;\r\nSampleMap t2, 3D;\r\nEndPass;\r\n"
                               "StartOutputPass;\r\nCombiner;\r\nFinalCombiner;\r\nEndPass;");
  // The inner text has a "Combiner;" line, unlike the first one in this test, so running it raises
  // no error and the last check can expect none.
  const GLuint outer = gl.GenLists(1);
  gl.NewList(outer, GL_COMPILE);
  gl.CallList(inner);
  gl.EndList();
  // Selects unit 2 for the read and returns to unit 0, so it can stand between list calls without
  // changing which unit they start on.
  const auto unit2Operation = [] {
    GLint value = 0;
    gl.ActiveTextureARB(GL_TEXTURE2_ARB);
    gl.GetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, &value);
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    return value;
  };
  EXPECT_EQ(unit2Operation(), GL_TEXTURE_2D) << "a list call compiled is not run";
  gl.CallList(outer);
  EXPECT_EQ(unit2Operation(), GL_TEXTURE_3D);
  // The range starts at 1 and reaches past the newest name, so it covers inner and outer whatever
  // names they got. Names in it that have no list are ignored by glDeleteLists.
  gl.DeleteLists(1, outer + 4096);  // past the last name: every list goes
  gl.TexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
  gl.ActiveTextureARB(GL_TEXTURE2_ARB);
  // The marker again, since the call of outer left GL_TEXTURE_3D on unit 2. Calling a name without
  // a list does nothing and raises no error.
  gl.TexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.CallList(outer);
  EXPECT_EQ(unit2Operation(), GL_TEXTURE_2D);
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each row makes one call that must be refused. The tested register is read before and after all
// of them, so a refused call that still stored its value would be noticed.
TEST_F(MesaNvEmulationTest, ErrorsAreOursAndTouchNoState) {
  const struct {
    std::function<void()> call;
    GLenum error;
    const char* reason;
  } rows[] = {
      {[] { gl.CombinerInputNV(GL_COMBINER0_NV + 8, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV,
                               GL_RGB); },
       GL_INVALID_ENUM, "a ninth combiner stage"},
      {[] { gl.CombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE0_NV + 2, GL_UNSIGNED_IDENTITY_NV,
                               GL_RGB); },
       GL_INVALID_ENUM, "a register that does not exist"},
      {[] { gl.CombinerInputNV(GL_COMBINER0_NV, GL_RED, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB); },
       GL_INVALID_ENUM, "the red portion the language lets through"},
      {[] { gl.CombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV,
                               GL_RGB); },
       GL_INVALID_OPERATION, "RGB usage in the alpha portion"},
      {[] { gl.CombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE,
                                GL_NONE, GL_TRUE, GL_FALSE, GL_FALSE); },
       GL_INVALID_OPERATION, "a dot product in the alpha portion"},
      {[] { gl.CombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_CONSTANT_COLOR0_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                                GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE); },
       GL_INVALID_ENUM, "a constant is read-only"},
      {[] { gl.FinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_EXPAND_NORMAL_NV, GL_RGB); }, GL_INVALID_ENUM,
       "the final combiner maps unsigned only"},
      {[] { gl.CombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 9); }, GL_INVALID_VALUE, "nine general combiners"},
      {[] { gl.TexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_1D_ARRAY); }, GL_INVALID_ENUM,
       "no shader operation"},
  };
  GLint before = 0;
  // Stage 0's RGB input A is the slot several rows aim at, among them the one with a register that
  // does not exist.
  gl.GetCombinerInputParameterivNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV, &before);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    row.call();
    EXPECT_EQ(gl.GetError(), row.error);
    // glGetError clears what it returns, so a second error from the same call would show here. It
    // also lets the next row start with no error pending.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << "one error, once";
  }
  GLint after = 0;
  gl.GetCombinerInputParameterivNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV, &after);
  EXPECT_EQ(after, before);
}

// Follows the program count and the bound program through four changes: none, a constant, an
// output, and the combiners switched off.
TEST_F(MesaNvEmulationTest, OneProgramPerStateAndConstantsNeedNone) {
  const std::string text = ShowSpare0("CONSTANT c0 = 0.25;\r\n", "",
                                      "Combiner;\r\ninput.a = c0;\r\ninput.b = 0.invert;\r\n"
                                      "out = s0, discard, discard, none, none, false, false, false;\r\n");
  gl.CallList(Compile(text));
  ExpectColor(DrawQuad(), {0.25f, 0.25f, 0.25f, 0}, "first state");
  // Compared only with later counts, so the test does not depend on how many programs were made
  // before this point.
  const size_t count = render::NvEmulationProgramCount();
  const uint32_t program = render::NvEmulationBoundProgram();
  ExpectColor(DrawQuad(), {0.25f, 0.25f, 0.25f, 0}, "the same state again");
  EXPECT_EQ(render::NvEmulationProgramCount(), count);
  EXPECT_EQ(render::NvEmulationBoundProgram(), program) << "same state, same program";
  const GLfloat constant[4] = {0.75f, 0.5f, 0.25f, 1};
  // Sets the global constant in the current state, over the 0.25 from the list. Alpha stays 0 in
  // the result although the constant's is 1, because the text writes no alpha to spare0.
  gl.CombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, constant);
  ExpectColor(DrawQuad(), {0.75f, 0.5f, 0.25f, 0}, "a changed constant");
  EXPECT_EQ(render::NvEmulationProgramCount(), count) << "a changed constant needs no new program";
  EXPECT_EQ(render::NvEmulationBoundProgram(), program);
  // Replaces the whole RGB output of stage 0, so the s0 destination is repeated here beside the
  // new scale. The result is half the constant, and a scale is part of the program, hence one more
  // in the count.
  gl.CombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_SCALE_BY_ONE_HALF_NV,
                      GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
  ExpectColor(DrawQuad(), {0.375f, 0.25f, 0.125f, 0}, "a changed output");
  EXPECT_EQ(render::NvEmulationProgramCount(), count + 1);
  gl.Disable(GL_REGISTER_COMBINERS_NV);
  // DrawQuad cannot be used here, as it would switch the combiners on again. A Begin and End pair
  // without vertices is enough, since the program is chosen at Begin. The texture shader switch is
  // still on from the last draw and does not bring a program back.
  gl.Begin(GL_POINTS);
  gl.End();
  EXPECT_EQ(render::NvEmulationBoundProgram(), 0u) << "combiners off: no program";
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

// Mesh drawing calls glDrawElements (glDrawRangeElementsEXT only where the driver has it);
// both bind the state's program first, as glBegin does.
TEST_F(MesaNvEmulationTest, ElementDrawsBindTheStateProgram) {
  const std::string text = ShowSpare0("CONSTANT c0 = 0.5;\r\n", "",
                                      "Combiner;\r\ninput.a = c0;\r\ninput.b = 0.invert;\r\n"
                                      "out = s0, discard, discard, none, none, false, false, false;\r\n");
  gl.CallList(Compile(text));
  const GLushort indices[3] = {0, 0, 0};
  // No DrawQuad runs in this test, so the combiners have to be enabled by hand.
  gl.Enable(GL_REGISTER_COMBINERS_NV);
  // A count of 0 draws nothing and needs no vertex arrays: the call is made for the binding that
  // comes before the draw.
  gl.DrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, indices);
  const uint32_t program = render::NvEmulationBoundProgram();
  EXPECT_NE(program, 0u) << "glDrawElements binds the program";
  gl.Disable(GL_REGISTER_COMBINERS_NV);
  gl.DrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, indices);
  EXPECT_EQ(render::NvEmulationBoundProgram(), 0u) << "combiners off: no program";
  // Optional in the driver, so the pointer is tested and the check left out where it is null.
  if (gl.DrawRangeElementsEXT) {
    // The combiners were just switched off. Turning them on brings back the state of the first
    // draw, and the cached program for it must be bound again, not a second one made.
    gl.Enable(GL_REGISTER_COMBINERS_NV);
    gl.DrawRangeElementsEXT(GL_TRIANGLES, 0, 0, 0, GL_UNSIGNED_SHORT, indices);
    EXPECT_EQ(render::NvEmulationBoundProgram(), program) << "glDrawRangeElementsEXT binds the same program";
  }
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
