// Post-process effects on Mesa: the reader of the `postprocess` entries over its edge
// cases, the moving offsets, and effects drawn from a known picture in the main target
// to the window.
#include "render/PostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MesaRenderTest.h"
#include "core/ConsoleVars.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/RenderTarget.h"

namespace {

using render::gl;
using render::PostProcessManager;

// Hands both coordinate sets and the colour on; the quad's corners are already in
// clip space.
constexpr const char* kVertexProgram =
    "!!ARBvp1.0\n"
    "MOV result.position, vertex.position;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "MOV result.texcoord[1], vertex.texcoord[1];\n"
    "MOV result.color, vertex.color;\n"
    "END\n";
// The main picture (a rectangle texture, pixel coordinates) as it is.
constexpr const char* kCopyMain =
    "!!ARBfp1.0\n"
    "TEX result.color, fragment.texcoord[1], texture[0], RECT;\n"
    "END\n";
// The previous pass's picture (a 2-D texture, coordinates 0..1).
constexpr const char* kCopyPrev =
    "!!ARBfp1.0\n"
    "TEX result.color, fragment.texcoord[0], texture[0], 2D;\n"
    "END\n";
// The main picture's brightness looked up in the sepia ramp of unit 1.
constexpr const char* kSepia =
    "!!ARBfp1.0\n"
    "TEMP picture, brightness;\n"
    "TEX picture, fragment.texcoord[1], texture[0], RECT;\n"
    "DP3 brightness.x, picture, { 0.3, 0.59, 0.11, 0 };\n"
    "TEX result.color, brightness, texture[1], 1D;\n"
    "END\n";

// One `postprocess` entry with an arb recipe.
std::string Effect(const std::string& name, const std::string& passes, int passCount = 1) {
  // The pass text goes in verbatim and `passCount` only fills `num_passes`, so the two may
  // disagree. The loader rows use that: one pass element under a count of 9, or a `pass3` under a
  // count of 2.
  return "<postprocess name=\"" + name + "\"><arb num_passes=\"" + std::to_string(passCount) + "\">" + passes +
         "</arb></postprocess>\n";
}

// Gives the tests a folder holding one vertex and three fragment programs, and one manager whose
// effects come from the setup file that `Load` writes. The entries name a program by its file name
// without the ending: `vp="post"` stands for `post.vp`.
class PostProcessTest : public MesaRenderTest {
 protected:
  void SetUp() override {
    MesaRenderTest::SetUp();
    WriteText(folder.path / "post.vp", kVertexProgram);
    WriteText(folder.path / "copy_main.fp", kCopyMain);
    WriteText(folder.path / "copy_prev.fp", kCopyPrev);
    WriteText(folder.path / "sepia.fp", kSepia);
    // The variable is global and one test sets it to -1 and 0.5, so it is put back to 512 both
    // before and after a test.
    core::cvar::r_target_size->floatValue = 512.0f;
  }
  void TearDown() override {
    // The manager lets go of its objects before the base class tears down the rest. After a test
    // that already shut the device down this is a second release, so `Release` has to accept a
    // manager whose table is empty and whose context is gone.
    manager.Release();
    core::cvar::r_target_size->floatValue = 512.0f;
    MesaRenderTest::TearDown();
  }

  // Starts the device on the ARB path, then loads the effects of this file.
  bool Load(const std::string& effects) {
    // The file has to be in place before the start, because a device that was handed the manager
    // reads the effects during its own start.
    WriteText(folder.path / "shaders" / "shader_setup.xml", "<shaders_setup>\n" + effects + "</shaders_setup>\n");
    // Only the first call starts the device. Tests that walk through a table of rows call `Load`
    // repeatedly, and the later calls reload the effects on the running device.
    if (!device.mainTarget) Start();
    return manager.LoadPostProcessSetups(device);
  }

  // Runs one frame of the effect over a main picture cleared to the colour; the window's
  // pixel at its centre.
  std::vector<int> DrawOver(const char* effectName, float red, float green, float blue) {
    // The callback holds references to this call's parameters, so it is good only until `DrawOver`
    // returns. A frame run outside this function needs a `drawScene` of its own first.
    manager.drawScene = [&](render::RenderTarget&) {
      gl.ClearColor(red, green, blue, 1.0f);
      gl.Clear(GL_COLOR_BUFFER_BIT);
    };
    manager.BeginFrame(effectName, 0);
    manager.RenderFrame();
    gl.Finish();
    uint8_t pixel[4] = {};
    // The sum of the effect's passes is in the back buffer of the 640 by 480 window, whose centre
    // is (320, 240). The pixel starts as zeros, so a read that fails shows up as black.
    gl.ReadBuffer(GL_BACK);
    gl.ReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Alpha is read because the format is RGBA, but it is left out of the result; the expectations
    // list red, green and blue.
    return {pixel[0], pixel[1], pixel[2]};
  }

  // One manager serves all the rows of a test, so a load has to replace what the previous one left
  // in the table.
  PostProcessManager manager;
};

constexpr const char* kCopyPass = R"(<pass0 vp="post" fp="copy_main" tex0="main"/>)";

// At this width one unit of the formula is 1024 / 128 = 8 pixels, which gives 2 * 8 = 16 and 3 *
// -1 * 8 = -24. Pi as a float is slightly off, so its sine is about 1e-7 rather than 0; even
// scaled by 24 pixels that stays far below the tolerance of 1e-4.
TEST(PostProcessOffsetsTest, ParametersZeroAtWidth1024CircleSixteenAndTwentyFourPixels) {
  const render::MovingOffsets offsets = render::ComputeMovingOffsets(0.0f, 0.0f, 1024.0f);
  EXPECT_NEAR(offsets.o0[0], 0.0f, 1e-4f);
  EXPECT_NEAR(offsets.o0[1], 16.0f, 1e-4f) << "(sin 0 + 2) * 1024 / 128";
  EXPECT_NEAR(offsets.o1[0], 0.0f, 1e-4f) << "sin(pi) rounds to almost 0";
  EXPECT_NEAR(offsets.o1[1], -24.0f, 1e-4f) << "(cos 0 + 2) * cos(pi) * 1024 / 128";
}

// The rows run in order on one device and one manager, so they also check that a load is not
// disturbed by the one before it, whether that succeeded or failed.
TEST_F(PostProcessTest, LoaderReadsEntriesByTheirEdgeCases) {
  struct Row {
    std::string effects;
    // A row with false expects one more error box in the log, and its table is not looked at.
    bool isLoaded;
    std::vector<std::string> names;  // the table in order, up to the first empty name
    // Runs parallel to `names`: the count at an index belongs to the name at that index.
    std::vector<int> passCounts;
    const char* reason;
  };
  // The entry has a name and a recipe, but the recipe is for nv20, so the ARB path finds nothing
  // in it to use.
  const std::string noRecipe = R"(<postprocess name="nv_only"><nv20 num_passes="1"/></postprocess>)";
  const Row rows[] = {
      {Effect("_default", kCopyPass), true, {"_default"}, {1}, "the shape of one entry"},
      {noRecipe + Effect("_default", kCopyPass), true, {"_default"}, {1},
       "an entry without this path's element takes no slot: the next overwrites it"},
      {Effect("_default", kCopyPass) + noRecipe, true, {"_default", "nv_only"}, {1, 0},
       "as the last entry it stays, with no passes"},
      {Effect("many", kCopyPass, 9), false, {}, {}, "more than 8 passes"},
      {Effect("bare", R"(<pass vp="post" fp="copy_main" tex0="main"/>)"), true, {"bare"}, {1},
       "a pass element without digits is pass 0"},
      {Effect("far", std::string(kCopyPass) + R"(<pass1 vp="post" fp="copy_main" tex0="main"/>)" +
                         R"(<pass3 vp="nosuch" fp="nosuch"/>)",
              2),
       true, {"far"}, {2}, "pass3 of a two-pass recipe is ignored (its missing programs never load)"},
      {Effect("caps", R"(<pass0 vp="post" fp="copy_main" tex0="Main"/>)"), false, {}, {}, "inputs are lower case"},
      {Effect("nofp", R"(<pass0 vp="post" tex0="main"/>)"), false, {}, {}, "fp is required"},
      {Effect("novp", R"(<pass0 fp="copy_main" tex0="main"/>)"), false, {}, {}, "vp is required"},
      {"<postprocess><arb num_passes=\"1\"/></postprocess>", false, {}, {}, "no name"},
      {Effect("prev0", R"(<pass0 vp="post" fp="copy_prev" tex0="prev"/>)"), false, {}, {},
       "pass 0 has no previous pass to read"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // The log grows over the rows, so the check is on the difference: exactly one more box for a
    // row that fails.
    const int boxesBefore = CountInLog("XML parsing error: Invalid shader setup file");
    EXPECT_EQ(Load(row.effects), row.isLoaded);
    if (!row.isLoaded) {
      EXPECT_EQ(CountInLog("XML parsing error: Invalid shader setup file"), boxesBefore + 1) << Log();
      continue;
    }
    for (size_t i = 0; i < row.names.size(); ++i) {
      EXPECT_STREQ(manager.Effect(static_cast<int>(i)).name, row.names[i].c_str());
      EXPECT_EQ(manager.Effect(static_cast<int>(i)).passCount, row.passCounts[i]);
    }
    // This also catches leftovers. The third row puts "nv_only" at index 1, and the later "bare"
    // row succeeds with one entry, so index 1 must read empty again.
    EXPECT_STREQ(manager.Effect(static_cast<int>(row.names.size())).name, "") << "the table ends there";
  }
}

TEST_F(PostProcessTest, InputsAndSharedProgramsAreRecorded) {
  // Both effects name the same two program files, which lets the test tell shared programs from
  // ones loaded twice.
  ASSERT_TRUE(Load(Effect("first", R"(<pass0 vp="post" fp="sepia" tex0="main" tex1="sepia" blend="add"/>)") +
                   Effect("second", R"(<pass0 vp="post" fp="sepia" tex0="main" blend="env"/>)")));
  const render::ShaderPass& first = manager.Effect(0).passes[0];
  const render::ShaderPass& second = manager.Effect(1).passes[0];
  EXPECT_EQ(first.inputs[0], render::kInputMain);
  EXPECT_EQ(first.inputs[1], render::kInputSepia);
  // The entry gives no `tex2`, and a unit without an input is recorded as none.
  EXPECT_EQ(first.inputs[2], render::kInputNone);
  EXPECT_EQ(first.blend, 1);
  EXPECT_EQ(second.blend, 0) << "only the four modes of effects are kept";
  // Without this check the next comparison would prove little: two programs that both failed to
  // load would be equal too, as 0 and 0.
  EXPECT_NE(first.vertexProgram, 0u);
  EXPECT_EQ(second.vertexProgram, first.vertexProgram) << "one program per file";
  EXPECT_EQ(second.fragmentObject, first.fragmentObject);
  EXPECT_EQ(manager.FindEffect("second"), 1);
  EXPECT_EQ(manager.FindEffect("Second"), -1) << "names compare case-sensitively";
}

// The sizes are fractions of `r_target_size`: a quarter of 512 is 128 and a half is 256. A value
// that is no size falls back to 512 before the fraction is taken, so 0.5 with "quarter" still ends
// at 128.
TEST_F(PostProcessTest, PassTargetsTakeTheirSizeAndNameAndTheLastPassHasNone) {
  struct Row {
    float targetSize;
    const char* size;
    int expected;
    // The complaint is expected once per load, although the effect has two passes.
    bool isLogged;
  };
  const Row rows[] = {
      {512.0f, "quarter", 128, false},
      {512.0f, "half", 256, false},
      {512.0f, "whole", 512, false},
      {-1.0f, "", 512, true},  // the dialog's "no selection"
      {0.5f, "quarter", 128, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.size) + " of " + std::to_string(row.targetSize));
    // Set before `Load`, since the targets get their size while the effects load.
    core::cvar::r_target_size->floatValue = row.targetSize;
    const int logged = CountInLog("is no size; the post-process targets take 512.");
    // Two passes are the least that gives a pass target: pass 0 draws into one for pass 1 to read,
    // and pass 1 draws to the window.
    ASSERT_TRUE(Load(Effect("_glow",
                            std::string(R"(<pass0 vp="post" fp="copy_main" tex0="main" size=")") + row.size +
                                R"("/><pass1 vp="post" fp="copy_prev" tex0="prev"/>)",
                            2)))
        << Log();
    // The arguments are the effect's index and the pass's index.
    const render::RenderTarget* target = manager.PassTarget(0, 0);
    ASSERT_NE(target, nullptr);
    // The target's name is the effect's name, an underscore and the pass number, which keeps the
    // targets of different passes apart.
    EXPECT_EQ(target->pbuffer->name, "_glow_0");
    EXPECT_EQ(target->pbuffer->width, row.expected);
    EXPECT_EQ(target->pbuffer->height, row.expected);
    EXPECT_EQ(manager.PassTarget(0, 1), nullptr);
    EXPECT_EQ(CountInLog("is no size; the post-process targets take 512."), logged + (row.isLogged ? 1 : 0));
  }
}

TEST_F(PostProcessTest, TheThirtyThirdEffectIsLeftOutWithOneLine) {
  std::string effects;
  // The loop makes effect0 to effect33, two more than the table's 32 slots at 0 to 31. Two surplus
  // entries are needed to see that the log line comes once and not per entry, and that the load
  // still succeeds.
  for (int i = 0; i < 34; ++i) effects += Effect("effect" + std::to_string(i), kCopyPass);
  ASSERT_TRUE(Load(effects));
  EXPECT_STREQ(manager.Effect(31).name, "effect31");
  EXPECT_EQ(manager.FindEffect("effect32"), -1);
  EXPECT_EQ(CountInLog("more than 32 post-process effects; \"effect32\" and the later ones are left out."), 1)
      << Log();
}

TEST_F(PostProcessTest, AMissingFileShowsItsBox) {
  std::filesystem::remove(folder.path / "shaders" / "shader_setup.xml");
  // An empty but valid setup lets the device start; the file is taken away only afterwards, so the
  // failure belongs to the loader call alone.
  WriteText(folder.path / "shaders" / "shader_setup.xml", "<shaders_setup/>\n");
  Start();
  std::filesystem::remove(folder.path / "shaders" / "shader_setup.xml");
  EXPECT_FALSE(manager.LoadPostProcessSetups(device));
  EXPECT_NE(Log().find("XML parsing error: Shader setup file not found"), std::string::npos) << Log();
}

TEST_F(PostProcessTest, SepiaOverAKnownPictureGivesTheRampsColour) {
  ASSERT_TRUE(Load(Effect("_default", kCopyPass) +
                   Effect("sepia", R"(<pass0 vp="post" fp="sepia" tex0="main" tex1="sepia"/>)")));
  // The ramp at brightness b, between the texels the linear filter mixes.
  const auto ramp = [](float b, float exponent) {
    // The ramp has 256 texels and texel i has its centre at (i + 0.5) / 256, hence the half
    // subtracted. For 128 / 255 the position is about 128.002, so the result is nearly texel 128
    // alone: 203, 167 and 126 for the three exponents.
    const float at = b * 256.0f - 0.5f;
    const int low = static_cast<int>(std::floor(at));
    const float share = at - low;
    const auto texel = [&](int i) { return std::floor(std::pow(i / 255.0f, exponent) * 255.0f); };
    return (1.0f - share) * texel(low) + share * texel(low + 1);
  };
  struct Row {
    float grey;
    const char* reason;
  };
  for (const Row& row : {Row{0.0f, "black stays black"}, Row{1.0f, "white stays white"},
                         Row{128.0f / 255.0f, "middle grey turns brown"}}) {
    SCOPED_TRACE(row.reason);
    // The weights 0.3, 0.59 and 0.11 add up to 1, so a grey picture's brightness is the grey
    // itself and can be handed straight to `ramp`.
    const std::vector<int> pixel = DrawOver("sepia", row.grey, row.grey, row.grey);
    // Black and white are compared exactly and without `ramp`, which only works between the end
    // texels: at 0 it would ask for texel -1, a negative base under a fractional exponent, and at
    // 1 for texel 256.
    if (row.grey == 0.0f) {
      EXPECT_EQ(pixel, (std::vector<int>{0, 0, 0}));
    } else if (row.grey == 1.0f) {
      EXPECT_EQ(pixel, (std::vector<int>{255, 255, 255}));
    } else {
      // The tolerance of 2 leaves room for the rounding to eight bits and for the precision of the
      // driver's filter.
      EXPECT_NEAR(pixel[0], ramp(row.grey, 0.33f), 2.0);
      EXPECT_NEAR(pixel[1], ramp(row.grey, 0.61f), 2.0);
      EXPECT_NEAR(pixel[2], ramp(row.grey, 1.02f), 2.0);
    }
  }
}

TEST_F(PostProcessTest, AnUnknownEffectLogsEveryFrameAndShowsTheDefault) {
  ASSERT_TRUE(Load(Effect("_default", kCopyPass)));
  // Set by hand so that the check after the loop can see the frames clear it.
  core::cvar::r_effect->modified = true;
  for (int frame = 0; frame < 3; ++frame) {
    // The default effect copies the picture, so the pixel is the clear colour in bytes: 0.25 * 255
    // = 63.75 gives 64, 127.5 gives 128 and 191.25 gives 191.
    EXPECT_EQ(DrawOver("nosuch", 0.25f, 0.5f, 0.75f), (std::vector<int>{64, 128, 191}));
    EXPECT_EQ(manager.CurrentEffect(), manager.FindEffect("_default"));
  }
  EXPECT_FALSE(core::cvar::r_effect->modified);
  // Three frames, three lines: the message is repeated per frame and not held back after the
  // first.
  EXPECT_EQ(CountInLog("Post process shader nosuch not found, using default"), 3) << Log();
}

TEST_F(PostProcessTest, ASecondPassReadsThePreviousPassesTarget) {
  // Pass 0 shrinks the picture into a 128 by 128 target and pass 1 stretches it over the window.
  // The picture has one colour throughout, so the scaling cannot change the pixel, and a wrong
  // colour means that the wrong texture was read.
  ASSERT_TRUE(Load(Effect("_glow",
                          R"(<pass0 vp="post" fp="copy_main" tex0="main" size="quarter"/>)"
                          R"(<pass1 vp="post" fp="copy_prev" tex0="prev"/>)",
                          2)));
  EXPECT_EQ(DrawOver("_glow", 1.0f, 0.5f, 0.0f), (std::vector<int>{255, 128, 0}));
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PostProcessTest, WithoutTheDefaultNothingReachesTheWindow) {
  ASSERT_TRUE(Load(Effect("other", kCopyPass)));
  // The window is made green while the scene clears to red, so a frame that drew anything to the
  // window's centre could not pass for an untouched one.
  gl.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(DrawOver("nosuch", 1.0f, 0.0f, 0.0f), (std::vector<int>{0, 255, 0})) << "the window as it was";
  // With neither the wanted effect nor `_default` in the table, the index is -1, so a caller must
  // check it before using it as an index.
  EXPECT_EQ(manager.CurrentEffect(), -1);
}

TEST_F(PostProcessTest, StartFailsWithItsBoxWhenTheEffectsDoNotLoad) {
  // Handing the manager over makes the device load the effects as part of `Init`. The test
  // therefore writes the file itself instead of calling `Load`, which would make a load of its
  // own.
  device.UseResources({.postProcess = &manager});
  // The capital letter in "Main" is what makes the setup invalid; the programs it names do exist.
  WriteText(folder.path / "shaders" / "shader_setup.xml",
            "<shaders_setup>" + Effect("x", R"(<pass0 vp="post" fp="copy_main" tex0="Main"/>)") + "</shaders_setup>");
  EXPECT_FALSE(device.Init(core::ViewRect{0, 0, 640, 480}));
  KeepDriverLoaded();  // the start's surfaces leave driver blocks the suppressions name
  EXPECT_NE(Log().find("Korvel: Error loading postprocess setup"), std::string::npos) << Log();
}

}  // namespace

namespace {

// The lists and the saved entries are at file scope because the GL table holds plain function
// pointers, and a lambda with captures could not be stored there.
std::vector<GLuint> deletedPrograms;
std::vector<GLuint> deletedTextures;
// Taking the type from the table keeps the saved pointer in step with its declaration, calling
// convention included.
decltype(render::gl.DeleteProgramsARB) realDeletePrograms = nullptr;
decltype(render::gl.DeleteTextures) realDeleteTextures = nullptr;

// Notes the names and then passes the call on, so the driver really frees the objects and the
// shutdown runs its normal course.
void RecordDeletePrograms(GLsizei count, const GLuint* names) {
  deletedPrograms.insert(deletedPrograms.end(), names, names + count);
  realDeletePrograms(count, names);
}
void RecordDeleteTextures(GLsizei count, const GLuint* names) {
  deletedTextures.insert(deletedTextures.end(), names, names + count);
  realDeleteTextures(count, names);
}

bool Contains(const std::vector<GLuint>& names, GLuint name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(PostProcessTest, ShutdownDeletesTheProgramsTargetsAndOwnTexturesBeforeTheContext) {
  device.UseResources({.postProcess = &manager});
  ASSERT_TRUE(Load(Effect("_default", kCopyPass) +
                   Effect("_glow",
                          R"(<pass0 vp="post" fp="copy_main" tex0="main" size="quarter"/>)"
                          R"(<pass1 vp="post" fp="copy_prev" tex0="prev"/>)",
                          2)));
  // The names are copied out now because the shutdown empties the table they are read from.
  const GLuint vertexProgram = manager.Effect(0).passes[0].vertexProgram;
  const GLuint copyMain = manager.Effect(0).passes[0].fragmentObject;
  const GLuint copyPrev = manager.Effect(1).passes[1].fragmentObject;
  // Effect 1 is `_glow`; its pass 0 is the only pass here that has a target.
  const GLuint targetTexture = manager.PassTarget(1, 0)->pbuffer->colourTexture;
  const GLuint normalization = render::systemTextures.normalization;
  const GLuint specular = render::systemTextures.specular;
  // The lists outlive a test, so they are cleared in case it is run more than once in one process.
  deletedPrograms.clear();
  deletedTextures.clear();
  // The real entries have to be saved before the recorders go in, otherwise a recorder would call
  // itself without end. The swap also has to wait until the device has started, because the start
  // fills the table.
  realDeletePrograms = gl.DeleteProgramsARB;
  realDeleteTextures = gl.DeleteTextures;
  gl.DeleteProgramsARB = RecordDeletePrograms;
  gl.DeleteTextures = RecordDeleteTextures;

  device.Shutdown();
  for (const GLuint program : {vertexProgram, copyMain, copyPrev}) {
    // Three passes share the vertex program, so the count is what matters: it has to be deleted
    // once, not once per pass.
    EXPECT_EQ(std::count(deletedPrograms.begin(), deletedPrograms.end(), program), 1) << "program " << program;
  }
  for (const GLuint texture : {targetTexture, normalization, specular}) {
    // For the textures it is enough that the name turns up in the list; how often is not checked.
    EXPECT_TRUE(Contains(deletedTextures, texture)) << "texture " << texture;
  }
  EXPECT_EQ(manager.FindEffect("_default"), -1) << "the table is empty";
  EXPECT_EQ(device.mainTarget, nullptr);
  EXPECT_EQ(device.shadowTarget, nullptr);
  EXPECT_EQ(platform::CurrentGLContext(), nullptr) << "no context is left current";
  // The recorders leave the table together with the other entries, so the test has nothing to
  // restore.
  EXPECT_EQ(gl.GetError, nullptr) << "the entry points went with the context";
}

}  // namespace
