// Shader setups, program files and the ATI fragment shader compiler on Mesa: the setups
// of a small game folder load on every path Mesa can run, the driver's own error text
// comes through, and a quad drawn with a compiled .fs shows what its arithmetic gives.
// The sample game's own setups: they load on every path, every .fs and .ts compiles (a
// .ts also draws on the combiner emulation), and its post-process effects show the
// main picture where it is on every path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MesaRenderTest.h"
#include "core/ConsoleVars.h"
#include "render/PostProcess.h"
#include "render/RenderTarget.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"

namespace {

using render::gl;

constexpr const char* kVertexProgram =
    "!!ARBvp1.0\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "DP4 result.position.x, mvp[0], vertex.position;\n"
    "DP4 result.position.y, mvp[1], vertex.position;\n"
    "DP4 result.position.z, mvp[2], vertex.position;\n"
    "DP4 result.position.w, mvp[3], vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
constexpr const char* kFragmentProgram =
    "!!ARBfp1.0\n"
    "TEMP t;\n"
    "TEX t, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL result.color, t, fragment.color;\n"
    "END\n";
constexpr const char* kAtiBasic =
    "!!ATIfs1.0\r\n"
    "StartOutputPass;\r\n"
    "SampleMap r0, t0.str;\r\n"
    "MUL r0, r0, color0;\r\n"
    "EndPass;\r\n";
constexpr const char* kAtiLight =
    "!!ATIfs1.0\r\n"
    "# two passes, as the light setups have them\r\n"
    "StartConstants;\r\n"
    "CONSTANT c0 = { 1.0, 0.9, 0.8, 1.0 };\r\n"
    "EndConstants;\r\n"
    "StartPrelimPass;\r\n"
    "SampleMap r0, t0.str;\r\n"
    "SampleMap r1, t1.str;\r\n"
    "DOT3 r2.sat, r0.bias.2x, r1.bias.2x;\r\n"
    "EndPass;\r\n"
    "StartOutputPass;\r\n"
    "PassTexCoord r3, r2.str;\r\n"
    "MUL r0.rgb, r3, c0;\r\n"
    "MOV r0.a, c0.b;\r\n"
    "EndPass;\r\n";

class MesaShadersTest : public MesaRenderTest {
 protected:
  void WriteShaders() {
    const std::filesystem::path shaders = folder.path / "shaders";
    std::filesystem::create_directories(shaders);
    WriteText(shaders / "basic.vp", kVertexProgram);
    WriteText(shaders / "basic.fp", kFragmentProgram);
    WriteText(shaders / "light.fp", kFragmentProgram);
    WriteText(shaders / "basic.fs", kAtiBasic);
    WriteText(shaders / "light.fs", kAtiLight);
    std::string recipes;
    for (const char* path : {"nv30", "r200", "arb", "nv40"}) {
      recipes += std::string("<") + path +
                 " num_passes=\"2\"><pass0 vp=\"basic\" fp=\"basic\" vp_param0=\"ambient_color\" "
                 "tex0=\"diffuse\"/><pass1 vp=\"basic\" fp=\"light\" blend=\"add\" tex1=\"normal\"/></" +
                 path + ">\n";
    }
    WriteText(shaders / "shader_setup.xml",
              "<shaders_setup>\n<shader name=\"stone\"/>\n<setup name=\"stone_ambient\">\n" + recipes +
                  "</setup>\n<setup name=\"_sky\">\n" + recipes + "</setup>\n<postprocess name=\"_default\"/>\n"
                  "</shaders_setup>\n");
  }
};

TEST_F(MesaShadersTest, SetupsLoadOnEveryPathMesaRuns) {
  WriteShaders();
  for (const int path : {4, 3, 1, 5}) {
    SCOPED_TRACE(path);
    Start(path);
    EXPECT_EQ(Log().find("error"), std::string::npos) << Log();
    const int ambient = device.FindShaderSetup("stone_ambient");
    ASSERT_EQ(ambient, 0);
    const render::ShaderSetup& setup = render::ShaderSetupTable[ambient];
    EXPECT_EQ(setup.passCount, 2);
    EXPECT_NE(setup.passes[0].vertexProgram, 0u);
    EXPECT_EQ(setup.passes[1].vertexProgram, setup.passes[0].vertexProgram) << "one basic.vp";
    EXPECT_NE(setup.passes[1].fragmentObject, setup.passes[0].fragmentObject);
    EXPECT_EQ(render::ShaderSetupTable[1].passes[1].fragmentObject, setup.passes[1].fragmentObject);
    EXPECT_EQ(render::ShaderTable[0].setups[0][3], ambient);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    device.Shutdown();
    EXPECT_EQ(render::ShaderSetupTable[0].name[0], '\0') << "released with the device";
  }
}

TEST_F(MesaShadersTest, ABrokenSetupStopsTheStartWithItsBox) {
  std::filesystem::create_directories(folder.path / "shaders");
  WriteText(folder.path / "shaders" / "shader_setup.xml",
            "<shaders_setup><setup name=\"s\"><arb num_passes=\"1\"><pass0 vp=\"nowhere\" fp=\"x\"/></arb></setup>"
            "</shaders_setup>");
  EXPECT_FALSE(device.Init(core::ViewRect{0, 0, 640, 480}));
  EXPECT_NE(Log().find("Shaders parsing error: nowhere.vp: file not found\n"), std::string::npos) << Log();
}

TEST_F(MesaShadersTest, ProgramFilesTheDriverRejectsGiveItsText) {
  Start();
  WriteText(folder.path / "bad.vp", "!!ARBvp1.0\nMOV result.position, nothing;\nEND\n");
  WriteText(folder.path / "empty.fp", "");
  uint32_t program = 0;
  EXPECT_FALSE(render::loadVertexProgram("bad.vp", program));
  const std::string error = render::ShaderErrorText;
  EXPECT_TRUE(error.starts_with("bad.vp: ") && error.size() > 10) << error;
  EXPECT_NE(program, 0u) << "the rejected program keeps its name";
  EXPECT_FALSE(render::loadFragmentProgram("empty.fp", program)) << "an empty file is refused";
  EXPECT_TRUE(std::string(render::ShaderErrorText).starts_with("empty.fp: ")) << render::ShaderErrorText;
  EXPECT_FALSE(render::loadFragmentProgram("missing.fp", program));
  EXPECT_STREQ(render::ShaderErrorText, "missing.fp: file not found");
  EXPECT_EQ(program, 0u);
  EXPECT_FALSE(render::loadVertexProgram("shaders/../bad.vp", program)) << "names leaving the game folder";
}

// Draws for real (on softpipe in the sanitizer build, MesaRenderTest.h says why).
TEST_F(MesaShadersTest, AQuadDrawnWithACompiledFsShowsItsArithmetic) {
  Start(3);
  WriteText(folder.path / "quad.fs",
            "!!ATIfs1.0\r\n"
            "StartConstants;\r\n"
            "CONSTANT c0 = { 0.5, 0.25, 0.125, 1.0 };\r\n"
            "CONSTANT c1 = 0.5;\r\n"
            "EndConstants;\r\n"
            "StartOutputPass;\r\n"
            "MAD r0, c0, c1.2x, color0;\r\n"
            "EndPass;\r\n");
  uint32_t shader = 0;
  ASSERT_TRUE(render::loadAtiFragmentShader("quad.fs", shader)) << render::ShaderErrorText;
  gl.Enable(GL_FRAGMENT_SHADER_ATI);
  gl.BindFragmentShaderATI(shader);
  DrawViewportQuad(640, 480, [] { gl.Color4f(0.1f, 0.2f, 0.3f, 1.0f); });
  uint8_t pixel[4] = {};
  gl.ReadBuffer(GL_BACK);  // the window reads its front buffer from the start on
  gl.ReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  // c0 times (0.5 doubled) plus the colour: (0.6, 0.45, 0.425).
  EXPECT_NEAR(pixel[0], 153, 2);
  EXPECT_NEAR(pixel[1], 115, 2);
  EXPECT_NEAR(pixel[2], 108, 2);
  gl.Disable(GL_FRAGMENT_SHADER_ATI);
  gl.DeleteFragmentShaderATI(shader);
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MesaShadersTest, LlvmpipeReportsWhatItsAtiShadersLack) {
  Start(3);
  struct Row {
    const char* statement;
    bool isCompiled;
    const char* reason;
  };
  const Row rows[] = {
      {"MOV r5, c7;\r\n", true, "6 registers and 8 constants"},
      {"MOV r6, c0;\r\n", false, "a seventh register"},
      {"MOV r0, c8;\r\n", false, "a ninth constant"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    const GLuint shader = gl.GenFragmentShadersATI(1);
    gl.BindFragmentShaderATI(shader);
    gl.BeginFragmentShaderATI();
    const std::string text = std::string("!!ATIfs1.0\r\nStartOutputPass;\r\n") + row.statement + "EndPass;\r\n";
    EXPECT_EQ(render::parseAtiFs(text.c_str()), row.isCompiled) << render::ShaderErrorText;
    gl.EndFragmentShaderATI();
    while (gl.GetError() != GL_NO_ERROR) {}
    if (!row.isCompiled) {
      EXPECT_TRUE(std::string(render::ShaderErrorText).ends_with(": gl error")) << render::ShaderErrorText;
    }
    gl.DeleteFragmentShaderATI(shader);
  }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

const fs::path kSampleShaders = fs::path(KORVEL_SOURCE_DIR) / "data" / "shaders";

class MesaSampleShadersTest : public MesaRenderTest {
 protected:
  void SetUp() override {
    MesaRenderTest::SetUp();
    fs::copy(kSampleShaders, folder.path / "shaders",
            fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

// The sample game's own "shader_setup.xml" and programs, from the folder "shaders".
TEST_F(MesaSampleShadersTest, SampleSetupsLoadWithoutErrorOnEveryPathMesaRuns) {
  for (const int path : {4, 3, 1, 5, 0, 2}) {
    SCOPED_TRACE(path);
    core::OpenLog(folder.path.c_str());
    Start(path);
    EXPECT_EQ(Log().find("error"), std::string::npos) << Log();
    EXPECT_GE(device.FindShaderSetup("_sky"), 0);
    EXPECT_GE(device.FindShader("bump"), 0);
    // The polished surfaces: their own reflection pass, the bump setups for the rest.
    const int shiny = device.FindShader("shiny");
    ASSERT_GE(shiny, 0);
    const int32_t* setups = render::ShaderTable[shiny].setups[0];
    EXPECT_EQ(setups[6], device.FindShaderSetup("shiny_env")) << "env";
    EXPECT_GE(setups[6], 0);
    EXPECT_EQ(setups[3], device.FindShaderSetup("bump_ambient")) << "ambient from bump";
    EXPECT_EQ(render::ShaderSetupTable[setups[6]].passes[0].textureBindings[0], 4) << "the environment map";
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    device.Shutdown();
  }
}

TEST_F(MesaSampleShadersTest, EverySampleAtiShaderCompiles) {
  Start(3);
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path / "shaders")) {
    if (entry.path().extension() != ".fs") continue;
    SCOPED_TRACE(entry.path().filename().string());
    uint32_t shader = 0;
    const std::string name = "shaders/" + entry.path().filename().string();
    EXPECT_TRUE(render::loadAtiFragmentShader(name.c_str(), shader)) << render::ShaderErrorText;
    gl.DeleteFragmentShaderATI(shader);
    ++count;
  }
  EXPECT_GE(count, 8);
}

// On path 0 every sample ".ts" compiles, and the program its state makes on the combiner
// emulation is one the driver takes.
TEST_F(MesaSampleShadersTest, EverySampleTextureShaderCompilesAndDraws) {
  Start(0);
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path / "shaders")) {
    if (entry.path().extension() != ".ts") continue;
    SCOPED_TRACE(entry.path().filename().string());
    uint32_t list = 0;
    const std::string name = "shaders/" + entry.path().filename().string();
    EXPECT_TRUE(render::loadNvTextureShader(name.c_str(), list)) << render::ShaderErrorText;
    gl.CallList(list);
    // A text with the final combiner alone would set no general combiner, which GL
    // refuses with GL_INVALID_VALUE (the stage count stays what it was) at every draw.
    EXPECT_NE(ReadText(entry.path()).find("\nCombiner;"), std::string::npos) << "no general combiner";
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.Enable(GL_REGISTER_COMBINERS_NV);
    gl.Enable(GL_TEXTURE_SHADER_NV);
    DrawViewportQuad(64, 64, [] { gl.Color4f(1, 1, 1, 1); });
    gl.Disable(GL_REGISTER_COMBINERS_NV);
    gl.Disable(GL_TEXTURE_SHADER_NV);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.DeleteLists(list, 1);
    ++count;
  }
  EXPECT_GE(count, 9);
  EXPECT_EQ(Log().find("refused a generated program"), std::string::npos) << Log();
}

// The sample's post-process effects on every path read the main picture where it is:
// over a picture red on the left and blue on the right, the window shows the two halves
// (sepia: the left brighter). A texture shader stage reads its own unit's coordinates, so
// on paths 0 and 2 a stage that read the main rectangle with the 0..1 coordinates of
// unit 0 would show its corner texel everywhere.
TEST_F(MesaSampleShadersTest, SampleEffectsShowBothHalvesOfTheMainPictureOnEveryPath) {
  for (const int path : {4, 3, 1, 5, 0, 2}) {
    Start(path);
    render::PostProcessManager manager;
    ASSERT_TRUE(manager.LoadPostProcessSetups(device)) << Log();
    manager.drawScene = [](render::RenderTarget& main) {
      const int width = main.pbuffer->width;
      const int height = main.pbuffer->height;
      gl.Enable(GL_SCISSOR_TEST);
      gl.Scissor(0, 0, width / 2, height);
      gl.ClearColor(1, 0, 0, 1);
      gl.Clear(GL_COLOR_BUFFER_BIT);
      gl.Scissor(width / 2, 0, width - width / 2, height);
      gl.ClearColor(0, 0, 1, 1);
      gl.Clear(GL_COLOR_BUFFER_BIT);
      gl.Disable(GL_SCISSOR_TEST);
    };
    for (const char* effect : {"_default", "_glow", "sepia", "_triple", "_sound"}) {
      SCOPED_TRACE("path " + std::to_string(path) + ", " + effect);
      // The hero's effects as they start: the drug's copies offset up and down only
      // (param 0 is 0), the screamer's drain at 0.
      core::cvar::e_effect_used->floatValue = std::string(effect) == "_triple" ? 1.0f : 0.0f;
      core::cvar::e_effect_param_0->floatValue = 0.0f;
      core::cvar::e_effect_param_1->floatValue = 0.0f;
      manager.BeginFrame(effect, 0);
      manager.RenderFrame();
      gl.Finish();
      gl.ReadBuffer(GL_BACK);
      // A quarter of the window in from each side: clear of the glow copy's blurred seam.
      uint8_t left[4] = {};
      uint8_t right[4] = {};
      gl.ReadPixels(160, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
      gl.ReadPixels(480, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
      const std::vector<int> leftRgb = {left[0], left[1], left[2]};
      const std::vector<int> rightRgb = {right[0], right[1], right[2]};
      if (std::string(effect) == "sepia") {
        // Brightness 0.3 against 0.11: the left at least 40 levels redder.
        EXPECT_GT(leftRgb[0], rightRgb[0] + 40) << leftRgb[0] << " against " << rightRgb[0];
      } else if (std::string(effect) == "_triple" || std::string(effect) == "_sound") {
        // Thirds of the same colour, or no drain: the halves as drawn, give or take the
        // rounding of the thirds.
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(leftRgb[c], c == 0 ? 255 : 0, 3) << c;
          EXPECT_NEAR(rightRgb[c], c == 2 ? 255 : 0, 3) << c;
        }
      } else {
        EXPECT_EQ(leftRgb, (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(rightRgb, (std::vector<int>{0, 0, 255}));
      }
      EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The screamer's drain at its full: both halves their brightness in grey.
    core::cvar::e_effect_param_0->floatValue = 1.0f;
    manager.BeginFrame("_sound", 0);
    manager.RenderFrame();
    gl.Finish();
    gl.ReadBuffer(GL_BACK);
    uint8_t drained[4] = {};
    gl.ReadPixels(160, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, drained);
    EXPECT_NEAR(drained[0], 77, 4) << "path " << path;
    EXPECT_NEAR(drained[1], 77, 4) << "path " << path;
    EXPECT_NEAR(drained[2], 77, 4) << "path " << path;
    core::cvar::e_effect_param_0->floatValue = 0.0f;
    EXPECT_EQ(Log().find("not found, using default"), std::string::npos) << Log();
    manager.Release();
    device.Shutdown();
  }
  EXPECT_EQ(Log().find("refused a generated program"), std::string::npos) << Log();
}

}  // namespace
