// The GTK settings window in this process, on a private Xvfb display, answered with
// keys and clicks from xdotool: it shows its presenter's state, reports clicks to it
// and ends on Return and Escape, leaving the C locale alone.
#include "platform/SettingsWindow.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "FileText.h"
#include "TestFolder.h"
#include "XvfbServer.h"

// Under LeakSanitizer: GTK, GLib's type system, fontconfig and pango keep what they set
// up once until the process ends, on purpose; theirs is left out, ours stays checked.
// Their libraries were built without frame pointers: only the slow unwinder reaches them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
         "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libcairo.so\n"
         "leak:libgio-2.0.so\nleak:libX11.so\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using platform::SettingsCheck;
using platform::SettingsList;

// A presenter with fixed lists that writes every report into one call list.
class FakePresenter final : public platform::SettingsPresenter {
 public:
  std::vector<std::string> Items(SettingsList list) const override {
    if (list == SettingsList::Resolution) return {"640x480", "1024x768"};
    return {"one", "two"};
  }
  int Selection(SettingsList list) const override { return list == SettingsList::Resolution ? 1 : -1; }
  bool IsChecked(SettingsCheck check) const override { return checks[static_cast<int>(check)]; }
  bool IsAdvancedEnabled() const override { return IsChecked(SettingsCheck::Advanced); }
  void OnSelect(SettingsList list, int index) override {
    calls.push_back("select " + std::to_string(static_cast<int>(list)) + " " + std::to_string(index));
  }
  void OnCheck(SettingsCheck check, bool isChecked) override {
    checks[static_cast<int>(check)] = isChecked;
    calls.push_back("check " + std::to_string(static_cast<int>(check)) + (isChecked ? " on" : " off"));
  }

  bool checks[platform::kSettingsCheckCount] = {};
  std::vector<std::string> calls;
};

// GTK opens its display once per process: one X server for every test here.
class SettingsWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new TestFolder("korvel-settings-window");
    xvfb = new XvfbServer(folder->path / "xvfb.txt", 1024, 768);
    if (const char* display = std::getenv("DISPLAY")) savedDisplay = new std::string(display);
    ::setenv("DISPLAY", xvfb->Display().c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (savedDisplay) {
      ::setenv("DISPLAY", savedDisplay->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    delete savedDisplay;
    delete xvfb;
    delete folder;
  }
  void SetUp() override { ASSERT_FALSE(xvfb->Display().empty()) << xvfb->Failure(); }

  // Runs xdotool and returns what it printed.
  static std::string Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> line = {"xdotool"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    SpawnOptions options;
    const std::filesystem::path output = folder->path / "xdotool.txt";
    std::filesystem::remove(output);
    options.outputFile = output.string();
    const pid_t tool = Spawn(line, options);
    if (tool <= 0 || !WaitForExit(tool, std::chrono::seconds(30))) {
      KillChild(tool);
      return "";
    }
    return ReadText(output);
  }

  // Runs the window while another thread waits until it has the keyboard focus and then
  // has xdotool do `actions`. Keys go to the window with the focus and positions are
  // the screen's: a search for the window would also find GTK's hidden windows of the
  // same name, and those of earlier tests.
  platform::SettingsResult RunWith(const std::vector<std::string>& actions) {
    bool isFocused = false;
    std::thread user([&] {
      for (int i = 0; i < 300 && !isFocused; ++i) {
        isFocused = Xdotool({"getwindowfocus", "getwindowname"}) == "Settings test\n";
        if (!isFocused) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      // Past the focus the window may still be drawing; clicks need its widgets placed.
      std::vector<std::string> line = {"sleep", "0.5"};
      line.insert(line.end(), actions.begin(), actions.end());
      if (isFocused) {
        Xdotool(line);
      } else {
        // Sent to the window itself, so the test fails instead of waiting for ever.
        Xdotool({"search", "--onlyvisible", "--name", "^Settings test$", "key", "--window", "%@", "Escape"});
      }
    });
    const platform::SettingsResult result = platform::RunSettingsWindow(presenter, "Settings test");
    user.join();
    EXPECT_TRUE(isFocused) << "the window never took the focus";
    return result;
  }

  static TestFolder* folder;
  static XvfbServer* xvfb;
  static std::string* savedDisplay;
  FakePresenter presenter;
};

TestFolder* SettingsWindowTest::folder = nullptr;
XvfbServer* SettingsWindowTest::xvfb = nullptr;
std::string* SettingsWindowTest::savedDisplay = nullptr;

TEST_F(SettingsWindowTest, ReturnConfirmsAndTheLocaleStaysC) {
  EXPECT_EQ(RunWith({"key", "Return"}), platform::SettingsResult::Confirmed);
  EXPECT_TRUE(presenter.calls.empty()) << "showing the state reports nothing";
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(SettingsWindowTest, ClicksAreReportedAndEscapeCancels) {
  // The Advanced check box on the group's frame, then "Показать fps", in the window of
  // 545 x 315 centred on the screen at (239, 226).
  EXPECT_EQ(RunWith({"mousemove", "437", "303", "click", "1", "sleep", "0.2", "mousemove", "263", "473", "click", "1",
                     "sleep", "0.2", "key", "Escape"}),
            platform::SettingsResult::Cancelled);
  EXPECT_EQ(presenter.calls,
            (std::vector<std::string>{"check " + std::to_string(static_cast<int>(SettingsCheck::Advanced)) + " on",
                                      "check " + std::to_string(static_cast<int>(SettingsCheck::ShowFps)) + " on"}));
}

}  // namespace
