// The display switch over a display of our own: what is asked of it, the window size it
// gives, a refused change, and the switch a headless shell makes as the focus comes and
// goes.
#include "core/DisplayModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileText.h"
#include "TestFolder.h"
#include "core/Log.h"
#include "core/Shell.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

using platform::DisplayMode;

// A display with a few modes that writes every request into one call list.
struct FakeDisplay {
  std::vector<DisplayMode> modes = {{0, 800, 600, 32, 60}, {1, 1024, 768, 32, 0}, {2, 1280, 960, 32, 85}};
  bool isChangeRefused = false;
  std::vector<std::string> calls;

  core::DisplayDriver Driver() {
    core::DisplayDriver driver;
    driver.getMode = [this](uint32_t number, DisplayMode* mode) {
      if (number >= modes.size()) return false;
      *mode = modes[number];
      return true;
    };
    driver.enterFullscreen = [this](const platform::FullscreenRequest& request) {
      calls.push_back("enter " + std::to_string(request.width) + "x" + std::to_string(request.height) + "x" +
                      std::to_string(request.bitsPerPixel) + " @" + std::to_string(request.refreshRate));
      return !isChangeRefused;
    };
    driver.leaveFullscreen = [this] { calls.push_back("leave"); };
    return driver;
  }
};

class DisplayModesTest : public ::testing::Test {
 protected:
  void SetUp() override { core::OpenLog(folder.path.c_str()); }
  std::string Log() const { return ReadText(folder.path / "log.out"); }

  TestFolder folder{"korvel-display-modes"};
  FakeDisplay display;
  int width = 1, height = 1;
};

TEST_F(DisplayModesTest, SwitchReadsTheModeAgainAndGivesItsSizeToTheWindow) {
  struct Row {
    uint32_t number;
    std::vector<std::string> calls;
    int width, height;
    const char* reason;
  };
  const Row rows[] = {
      {2, {"enter 1280x960x32 @85"}, 1280, 960, "the mode's own rate is named"},
      {1, {"enter 1024x768x32 @0"}, 1024, 768, "a rate of 0 names no rate"},
      {3, {}, 1, 1, "a mode the display does not have changes nothing"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    display.calls.clear();
    width = height = 1;
    core::ChosenDisplayMode chosen{row.number, 5, 5};  // the size is refreshed from the display
    EXPECT_TRUE(core::SwitchToFullscreen(chosen, display.Driver(), &width, &height));
    EXPECT_EQ(display.calls, row.calls);
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(height, row.height);
    if (!row.calls.empty()) {
      EXPECT_EQ(chosen.width, row.width);
      EXPECT_EQ(chosen.height, row.height);
    }
  }
}

TEST_F(DisplayModesTest, RefusedChangeIsLoggedAndTheGameGoesOn) {
  display.isChangeRefused = true;
  core::ChosenDisplayMode chosen{0, 0, 0};
  EXPECT_TRUE(core::SwitchToFullscreen(chosen, display.Driver(), &width, &height));
  EXPECT_NE(Log().find("Display mode 800x600, 32 bits, 60 Hz could not be set; the display keeps its mode."),
            std::string::npos)
      << Log();
  EXPECT_EQ(width, 800) << "the window still takes the mode's size";
}

TEST(ShellDisplayModes, FocusLossRestoresTheDesktopAndFocusGainSwitchesAgain) {
  platform::SetHeadless(true);
  platform::SetUnattended(true);
  TestFolder folder("korvel-shell-display");
  FakeDisplay display;
  const core::DisplayDriver driver = display.Driver();
  core::ChosenDisplayMode chosen{2, 0, 0};
  core::ViewRect viewport;
  int frames = 0;

  core::ShellHooks hooks;
  hooks.switchToFullscreen = [&](int* width, int* height) {
    return core::SwitchToFullscreen(chosen, driver, width, height);
  };
  hooks.restoreDisplayMode = [&] { core::RestoreDisplayMode(driver); };
  hooks.startRenderDevice = [&](const core::ViewRect& rect) {
    viewport = rect;
    return true;
  };
  hooks.sceneFrame = [&] {
    // Another window takes the focus after the first frame and gives it back after the
    // second; the game ends after the third.
    platform::Event event;
    if (++frames == 1) {
      event.type = platform::EventType::FocusLost;
      platform::PostEvent(event);
      event.type = platform::EventType::FocusGained;
      platform::PostEvent(event);
    } else if (frames == 3) {
      core::CloseApp();
    }
  };
  core::ShellSettings settings;
  settings.baseDir = folder.path.string();
  settings.isSingleInstance = false;
  core::Shell shell(hooks, settings);
  EXPECT_EQ(shell.Run(""), 0);

  // At start, at the window's first focus, after the focus came back; restored at the
  // loss and at the window's end.
  const std::string mode = "enter 1280x960x32 @85";
  EXPECT_EQ(display.calls, (std::vector<std::string>{mode, mode, "leave", mode, "leave"}));
  EXPECT_EQ(viewport.right, 1280) << "the window has the mode's size";
  EXPECT_EQ(viewport.bottom, 960);
  platform::SetUnattended(false);
  platform::SetHeadless(false);
}

}  // namespace
