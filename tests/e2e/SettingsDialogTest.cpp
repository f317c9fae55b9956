// The start-up settings dialog of the real program on its own Xvfb display: "/s" shows
// it (its picture is compared with the stored one), keys typed with xdotool answer it,
// Return starts the game with the dialog's values, Escape, SIGTERM and SIGINT end the
// program; an unattended start or one without "/s" and with s_showconfigonstartup 0
// shows nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameFixture.h"
#include "Picture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string each; std::getline(in, each);) {
    if (each == line) return true;
  }
  return false;
}

class SettingsDialogTest : public GameFixture {
 protected:
  pid_t StartGame(const std::vector<std::string>& arguments, const char* unattended) {
    std::vector<std::string> line = {KORVEL_EXE};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return Spawn(line, GameOptions(unattended));
  }

  // Runs a tool on the test's display and returns what it printed.
  std::string RunTool(const std::vector<std::string>& arguments) {
    SpawnOptions options;
    options.environment = {"DISPLAY=" + display};
    const fs::path output = folder.path / "tool.txt";
    fs::remove(output);
    options.outputFile = output.string();
    const pid_t tool = Spawn(arguments, options);
    if (tool <= 0) return "";
    if (!WaitForExit(tool, 30s)) KillChild(tool);
    return ReadText(output);
  }

  // The size of the window with the keyboard focus, "WxH", or empty.
  std::string FocusedWindowSize() {
    const std::string text = RunTool({"xdotool", "getwindowfocus", "getwindowgeometry"});
    const size_t at = text.find("Geometry: ");
    return at == std::string::npos ? "" : text.substr(at + 10, text.find('\n', at) - at - 10);
  }

  // Waits until the window with the focus has this size: a window shown and focused.
  bool WaitForFocusedWindow(const std::string& size) {
    for (int i = 0; i < 300; ++i) {
      if (FocusedWindowSize() == size) return true;
      if (WaitForExit(korvel, 0ms)) return false;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // The screen against the stored picture pictures/<name>.png. A window may still be
  // drawing when it gets the focus or opens: a few grabs.
  PictureMatch MatchScreen(const std::string& name, const std::vector<ProbePoint>& probes) {
    PictureMatch match;
    for (int attempt = 0; attempt < 10 && !match.isMatch; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(300ms);
      const fs::path shot = folder.path / "screen.rgb";
      RunTool({"import", "-window", "root", "-depth", "8", "rgb:" + shot.string()});
      const std::optional<Picture> screen = ReadRawRgb(shot, kScreenWidth, kScreenHeight);
      if (!screen) {
        match.report = "no screen grab";
        continue;
      }
      match = ComparePicture(*screen, fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures" / (name + ".png"),
                             PictureTolerance{}, probes, fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary", name);
    }
    return match;
  }

  // The program ends from its dialog with this exit code, leaving no game window and
  // no log (the log opens after the dialog).
  void ExpectEndWithoutGame(int exitCode) {
    const std::optional<int> status = WaitForExit(korvel, 30s);
    ASSERT_TRUE(status) << "the program did not end";
    korvel = -1;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == exitCode) << Diagnostics();
    EXPECT_FALSE(fs::exists(game / "log.out")) << "no game window, no log";
    EXPECT_EQ(RunTool({"xdotool", "search", "--onlyvisible", "--name", "Korvel"}), "") << "a window is left";
  }

  std::optional<int> StopGame() {
    ::kill(korvel, SIGTERM);
    const std::optional<int> status = WaitForExit(korvel, 30s);
    if (status) korvel = -1;
    return status;
  }
};

TEST_F(SettingsDialogTest, SlashSShowsTheDialogAndReturnStartsTheGameWithItsValues) {
  korvel = StartGame({"/s"}, "0");
  ASSERT_GT(korvel, 0);
  // The dialog took the focus itself: there is no window manager to hand it out.
  ASSERT_TRUE(WaitForFocusedWindow("545x315")) << FocusedWindowSize() << "\n" << Diagnostics();
  EXPECT_FALSE(fs::exists(game / "log.out")) << "the log opens after the dialog";

  // The texts, the lists with their first selections, the disabled group, centred on
  // the screen. Probes: the banner (drawn by us), the window's face and the screen beside.
  const PictureMatch match = MatchScreen("SettingsDialog", {{300, 240}, {600, 500}, {100, 100}});
  EXPECT_TRUE(match.isMatch) << match.report;

  // "Показать fps" ticked with the mouse (the window sits centred at (239, 226)), then Return.
  RunTool({"xdotool", "mousemove", "263", "473", "click", "1", "sleep", "0.2", "key", "Return"});
  ASSERT_TRUE(WaitForLoop()) << Diagnostics();
  // The game window has the chosen mode's size: Xvfb's one mode, its screen.
  EXPECT_TRUE(WaitForFocusedWindow("1024x768")) << FocusedWindowSize();
  const std::optional<int> status = StopGame();
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();

  const std::string config = ReadText(game / "config.cfg");
  // The default r_anisotropy 1 is no item of its list: OK stores -1.
  for (const char* line : {"n_drawfps 1.0000", "r_anisotropy -1.0000", "r_mode 2.0000", "r_renderpath -1.0000", "r_target_size 512.0000",
                           "r_samples 0.0000", "r_texture_lod 0.0000", "r_trilinear 1.0000",
                           "s_showconfigonstartup 1.0000"}) {
    EXPECT_TRUE(HasLine(config, line)) << line << "\n" << config;
  }
}

TEST_F(SettingsDialogTest, EscapeEndsWithCodeOneAndNoGameWindow) {
  korvel = StartGame({"/s"}, "0");
  ASSERT_GT(korvel, 0);
  ASSERT_TRUE(WaitForFocusedWindow("545x315")) << Diagnostics();
  RunTool({"xdotool", "key", "Escape"});
  ExpectEndWithoutGame(1);
}

// A drop-down list opened on a display without a window manager draws its entries: the
// render-mode list, once "Advanced" is ticked, with the mouse. SIGTERM with the list
// open still ends the program.
TEST_F(SettingsDialogTest, AnOpenListDrawsItsEntriesWithoutAWindowManager) {
  korvel = StartGame({"/s"}, "0");
  ASSERT_GT(korvel, 0);
  ASSERT_TRUE(WaitForFocusedWindow("545x315")) << Diagnostics();
  RunTool({"xdotool", "mousemove", "437", "303", "click", "1", "sleep", "0.5", "mousemove", "680", "331", "click",
           "1"});
  // Probes: the chosen entry's highlight, a plain entry's face and the dialog beside.
  const PictureMatch match = MatchScreen("SettingsDialog_list_open", {{750, 340}, {603, 446}, {300, 440}});
  EXPECT_TRUE(match.isMatch) << match.report;
  ::kill(korvel, SIGTERM);
  ExpectEndWithoutGame(0);
}

// The window runs GTK's loop, not the game's: the signals still end the program, with
// the code 0 they give elsewhere, before any game window.
TEST_F(SettingsDialogTest, SigtermOrSigintEndsTheProgramWhileTheDialogIsOpen) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    korvel = StartGame({"/s"}, "0");
    ASSERT_GT(korvel, 0);
    ASSERT_TRUE(WaitForFocusedWindow("545x315")) << Diagnostics();
    ::kill(korvel, signal);
    ExpectEndWithoutGame(0);
  }
}

TEST_F(SettingsDialogTest, NoDialogWithoutSlashSAndTheVariableOffOrUnattended) {
  struct Row {
    std::vector<std::string> arguments;
    const char* unattended;
    const char* config;
    const char* reason;
  };
  const Row rows[] = {
      {{}, "0", "s_showconfigonstartup 0\n", "no \"/s\" and the variable off"},
      {{"/s"}, "1", "", "nobody to answer an unattended run"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    fs::remove(game / "log.out");
    WriteText(game / "config.cfg", row.config);
    korvel = StartGame(row.arguments, row.unattended);
    ASSERT_GT(korvel, 0);
    // A dialog would hold the game before its log opens.
    ASSERT_TRUE(WaitForLoop()) << Diagnostics();
    EXPECT_TRUE(WaitForFocusedWindow("1024x768")) << FocusedWindowSize();
    const std::optional<int> status = StopGame();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
    // The stored settings come back as they were: the dialog wrote nothing.
    EXPECT_TRUE(HasLine(ReadText(game / "config.cfg"), "r_anisotropy 1.0000"));
  }
}

}  // namespace
