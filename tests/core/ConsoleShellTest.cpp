// The console and the input devices inside a headless shell, wired as main wires them:
// config.cfg read before the window, the input started and released by the shell and
// polled first in every frame, "quit" closing the window, config.cfg written at the end.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>

#include "FileText.h"
#include "TestFolder.h"
#include "core/Console.h"
#include "core/Input.h"
#include "core/KeyBindings.h"
#include "core/Shell.h"
#include "platform/Event.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

class ConsoleShellTest : public ::testing::Test {
 protected:
  ConsoleShellTest() {
    platform::SetHeadless(true);
    platform::SetUnattended(true);
    settings.baseDir = folder.path.string();
    settings.isSingleInstance = false;
    hooks.gameSpeed = [] { return core::cvar::m_gamespeed->Float(); };
    hooks.setGameSpeed = [](float speed) { core::cvar::m_gamespeed->floatValue = speed; };
    hooks.soundVolume = [] { return core::cvar::snd_volume->Float(); };
    hooks.initInput = core::InitInput;
    hooks.releaseInput = core::ReleaseInput;
    hooks.startRenderDevice = [](const core::ViewRect&) { return true; };
  }
  ~ConsoleShellTest() override {
    platform::SetHeadless(false);
    platform::SetUnattended(false);
  }

  TestFolder folder{"korvel-console-shell"};
  core::ShellHooks hooks;
  core::ShellSettings settings;
};

TEST_F(ConsoleShellTest, ConfigInputAndQuitWorkThroughTheShell) {
  WriteText(folder.path / "config.cfg", "bind Q WALK_FORWARD\nr_gamma 2.5\n");
  core::Console console(folder.path.string());
  console.SetHooks({.closeApp = core::CloseApp});
  console.LoadConfig(folder.path.string());

  int frame = 0;
  bool isWalkingInFrameTwo = false;
  hooks.sceneFrame = [&] {
    core::PollInput();
    ++frame;
    if (frame == 1) {  // Q goes down between frames 1 and 2, as the pump delivers it
      platform::Event key;
      key.type = platform::EventType::KeyDown;
      key.scancode = SDL_SCANCODE_Q;  // DirectInput code 16
      platform::PostEvent(key);
    }
    if (frame == 2) isWalkingInFrameTwo = core::KeyPressed(core::Action::WalkForward);
    if (frame == 3) console.ExecuteLine("quit");
  };
  core::Shell shell(hooks, settings);
  EXPECT_EQ(shell.Run(""), 0);
  EXPECT_EQ(frame, 3) << "quit closed the window after its frame";
  EXPECT_TRUE(isWalkingInFrameTwo);
  EXPECT_FALSE(core::IsInputReady()) << "the shell released the input on its way out";
  EXPECT_EQ(console.LastLine(), "Exiting...");

  ASSERT_TRUE(console.SaveConfig(folder.path.string()));
  const std::string saved = ReadText(folder.path / "config.cfg");
  EXPECT_EQ(saved.substr(0, 20), "bind Q WALK_FORWARD\n")
      << "the file's bindings, not the defaults";
  EXPECT_NE(saved.find("\nr_gamma 2.5000\n"), std::string::npos);
  EXPECT_NE(saved.find("\nbase_dir \"" + std::filesystem::current_path().string() + "\"\n"),
            std::string::npos);
}

}  // namespace
