// The render-path choice of the real korvel program on Mesa under Xvfb, as ./run.sh
// starts it: what log.out says, what config.cfg keeps, and the refusal of a driver
// without vertex programs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "GameFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPathLine = "Render: set path ";

class RenderPathRunTest : public GameFixture {
 protected:
  // One run with this config.cfg (none when empty) and MESA_EXTENSION_OVERRIDE: until the
  // path is chosen, then SIGTERM; a run that ends by itself is left to end. The exit
  // status, or nothing when the game did not end.
  std::optional<int> Run(const std::string& config, const std::string& extensionOverride,
                         const char* waitLine = kPathLine) {
    for (const char* name : {"log.out", "config.cfg"}) fs::remove(game / name);
    fs::remove(folder.path / "korvel.txt");
    if (!config.empty()) WriteText(game / "config.cfg", config + "\n");
    SpawnOptions options = GameOptions();
    options.environment.push_back("MESA_EXTENSION_OVERRIDE=" + extensionOverride);
    korvel = Spawn({KORVEL_EXE}, options);
    if (korvel <= 0) return std::nullopt;
    for (int i = 0; i < 3000; ++i) {
      if (const std::optional<int> status = WaitForExit(korvel, 0ms)) {
        korvel = -1;
        return status;
      }
      if (ReadText(game / "log.out").find(waitLine) != std::string::npos) break;
      std::this_thread::sleep_for(10ms);
    }
    ::kill(korvel, SIGTERM);
    const std::optional<int> status = WaitForExit(korvel, 30s);
    if (status) korvel = -1;
    return status;
  }
};

TEST_F(RenderPathRunTest, PathFromMesaAndRendererPathInLogAndConfig) {
  struct Row {
    const char* config;
    const char* extensionOverride;
    const char* line;
    const char* saved;  // the r_renderpath line of config.cfg at exit
    const char* reason;
  };
  const Row rows[] = {
      {"", "", "Render: set path 4 (ARB), max HW bones 78", "r_renderpath -1.0000",
       "Mesa's own extensions choose ARB"},
      {"r_renderpath 3", "", "Render: set path 3 (R200), max HW bones 58", "r_renderpath 3.0000",
       "R200 asked for and native on Mesa"},
      {"r_renderpath 1", "", "Render: set path 1 (NV30), max HW bones 78", "r_renderpath 1.0000",
       "NV30 through the overlay"},
      {"r_renderpath 5", "", "Render: set path 5 (NV40), max HW bones 78", "r_renderpath 5.0000",
       "NV40 through the overlay"},
      {"r_renderpath 0", "", "Render: set path 0 (NV20), max HW bones 26", "r_renderpath 0.0000",
       "NV20 through the overlay and the combiner emulation"},
      {"r_renderpath 2", "", "Render: set path 2 (NV30x), max HW bones 78", "r_renderpath 2.0000",
       "NV30x through the overlay: path 1's names and the combiner emulation"},
      {"", "-GL_ARB_fragment_program", "Render: set path 3 (R200), max HW bones 58",
       "r_renderpath -1.0000", "without ARB fragment programs the choice falls to R200"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    const std::optional<int> status = Run(row.config, row.extensionOverride);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
    const std::string log = ReadText(game / "log.out");
    EXPECT_NE(log.find("\nRender: vendor - Mesa/X.org, renderer - llvmpipe"), std::string::npos)
        << Diagnostics();
    EXPECT_NE(log.find(std::string("\n") + row.line + "\n"), std::string::npos) << Diagnostics();
    const std::string config = ReadText(game / "config.cfg");
    EXPECT_NE(config.find(std::string("\n") + row.saved + "\n"), std::string::npos) << config;
  }
}

// The main target takes its size from r_mode and its samples from r_samples (a
// negative count, as the settings dialog stores for no selection, is none); the log
// says which and whether its picture is copied ("sw") or bound as it is ("hw").
TEST_F(RenderPathRunTest, MainTargetModeAndCopyKindInLog) {
  struct Row {
    const char* config;
    const char* line;
  };
  const Row rows[] = {
      {"", "Render: set mode 2 (1024x768), copy: hw"},
      {"r_samples 4", "Render: set mode 2 (1024x768), copy: sw"},
      {"r_mode -3\nr_samples -1", "Render: set mode 0 (640x480), copy: hw"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::optional<int> status = Run(row.config, "", "Render: set mode ");
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
    const std::string log = ReadText(game / "log.out");
    EXPECT_NE(log.find(std::string("\n") + row.line + "\n"), std::string::npos) << Diagnostics();
    EXPECT_EQ(log.find("pbuffer not created"), std::string::npos) << Diagnostics();
  }
}

// A driver the game cannot run on says why in a box (log.out and stderr here), runs no
// frame and ends through the shutdown road with 0.
TEST_F(RenderPathRunTest, UnfitDriverIsRefusedWithItsTextAndRunsNoFrame) {
  struct Row {
    const char* extensionOverride;
    const char* box;
  };
  const Row rows[] = {
      {"-GL_ARB_vertex_program",
       "Видеосистема не поддерживается: Отсутствует поддержка вертексных шейдеров\n"},
      {"-GL_ARB_framebuffer_object", "Korvel: Cant create window\n"},  // no WGL pixel format
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extensionOverride);
    const std::optional<int> status = Run("", row.extensionOverride);
    ASSERT_TRUE(status) << "a refused driver must end the game by itself\n" << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
    const std::string log = ReadText(game / "log.out");
    EXPECT_NE(log.find(row.box), std::string::npos) << Diagnostics();
    EXPECT_NE(ReadText(folder.path / "korvel.txt").find(row.box), std::string::npos)
        << Diagnostics();
    EXPECT_NE(log.find("Main loop ended after 0 frames."), std::string::npos) << Diagnostics();
    EXPECT_EQ(log.find(kPathLine), std::string::npos);
  }
}

}  // namespace

namespace {

// The shader setups read at start: a good "shader_setup.xml" loads without a word; a
// missing or broken one shows its box, runs no frame and ends with 0.
TEST_F(RenderPathRunTest, ShaderSetupsAreReadAtStartAndABrokenFileStopsTheGame) {
  struct Row {
    const char* setup;  // nullptr: no file at all
    const char* box;    // the line in log.out and on stderr, or nullptr for none
    bool isRefused;
    const char* reason;
  };
  const Row rows[] = {
      {nullptr, "XML parsing error: Shader setup file not found\n", true, "no file"},
      {"<shaders_setup>\n<shader name=\"stone\"/>\n<setup name=\"stone_ambient\"><arb num_passes=\"1\">"
       "<pass0 vp=\"basic\" fp=\"basic\" tex0=\"diffuse\"/></arb></setup>\n</shaders_setup>\n",
       nullptr, false, "a good file loads without a word"},
      {"<shaders_setup><shader name=\"a\"></shaders_setup>", "XML parser error: mismatched tag at line 1, column 35\n",
       true, "not well-formed"},
      {"<shaders_setup><setup name=\"s\"><arb num_passes=\"9\"/></setup></shaders_setup>",
       "Shaders parsing error: Shader setup s more than 8 passes!\n", true, "a content error"},
      {"<shaders_setup><postprocess name=\"p\"><arb num_passes=\"1\"><pass0 vp=\"basic\" fp=\"basic\" "
       "tex0=\"prev\"/></arb></postprocess></shaders_setup>",
       "Korvel: Error loading postprocess setup\n", true, "an effect reading \"prev\" on its first pass"},
  };
  fs::create_directories(game / "shaders");
  WriteText(game / "shaders" / "basic.vp", "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
  WriteText(game / "shaders" / "basic.fp", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    fs::remove(game / "shader_setup.xml");
    if (row.setup) WriteText(game / "shader_setup.xml", row.setup);
    const std::optional<int> status = Run("", "");
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
    const std::string log = ReadText(game / "log.out");
    EXPECT_NE(log.find("\nRender: set path 4 (ARB), max HW bones 78\n"), std::string::npos) << Diagnostics();
    if (row.box) {
      EXPECT_NE(log.find(row.box), std::string::npos) << Diagnostics();
      EXPECT_NE(ReadText(folder.path / "korvel.txt").find(row.box), std::string::npos) << Diagnostics();
    } else {
      EXPECT_EQ(log.find("error"), std::string::npos) << Diagnostics();
    }
    // A refused start runs no frame; the others are stopped right after the path line
    // (KorvelTest shows frames running in a folder with a good file).
    if (row.isRefused) {
      EXPECT_NE(log.find("Main loop ended after 0 frames."), std::string::npos) << Diagnostics();
    }
  }
}

}  // namespace
