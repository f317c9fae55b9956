/*
 * Tests the main loop and the event handling of core::Shell without a real window, through hooks
 * that append a line to one shared call list. The order in that list is what most tests check.
 * There are two ways in: Run() goes from the command line through loop and shutdown, and ends
 * because a frame hook calls CloseApp(); the window procedure tests create the window themselves
 * and pass in single events. The hooks read the fixture's fields when they are called, so a test
 * can change the speed or the volume while the shell is running.
 */
#include "core/Shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "TestFolder.h"

namespace {

using platform::Event;
using platform::EventType;

// A headless shell whose hooks write what they were asked into one call list.
class ShellTest : public ::testing::Test {
 protected:
  // Headless and unattended come first, before any shell exists, so that no test opens a real
  // window or waits for an answer.
  void SetUp() override {
    platform::SetHeadless(true);
    platform::SetUnattended(true);
    settings.baseDir = folder.path.string();
    settings.isSingleInstance = false;
    settings.width = 640;
    settings.height = 480;

    hooks.gameSpeed = [this] { return gameSpeed; };
    // Stores the speed as the game would. After a focus loss gameSpeed is therefore 0, and the
    // shell can restore the old speed only if it read it before setting it. The list shows tenths
    // as whole numbers: 0.5 becomes "speed 5".
    hooks.setGameSpeed = [this](float speed) {
      gameSpeed = speed;
      calls.push_back("speed " + std::to_string(static_cast<int>(speed * 10)));
    };
    hooks.soundVolume = [this] { return volume; };
    // Unlike the speed hook, this one leaves the volume field alone: the gain set here and the
    // player's volume are separate values.
    hooks.setMasterVolume = [this](float gain) {
      calls.push_back("volume " + std::to_string(static_cast<int>(gain * 10)));
    };
    hooks.initInput = [this] { calls.push_back("initInput"); return true; };
    hooks.releaseInput = [this] { calls.push_back("releaseInput"); };
    // Records which of its two kinds of code came in: "key" for virtual keys and "char" for
    // characters.
    hooks.consoleKey = [this](int code, bool isVirtualKey) {
      calls.push_back((isVirtualKey ? "key " : "char ") + std::to_string(code));
      return true;
    };
    hooks.onEscape = [this](int code) { calls.push_back("escape " + std::to_string(code)); };
    hooks.setCursor = [this](int x, int y) {
      calls.push_back("cursor " + std::to_string(x) + "," + std::to_string(y));
    };
    hooks.moveCursor = [this](int dx, int dy) {
      calls.push_back("move " + std::to_string(dx) + "," + std::to_string(dy));
    };
    hooks.sendToHovered = [this](int id) { calls.push_back("hovered " + std::to_string(id)); };
    // Records the call before returning the result, so a failed start is in the list too.
    hooks.startRenderDevice = [this](const core::ViewRect&) {
      calls.push_back("startRender");
      return isRenderStartOk;
    };
    hooks.stopRenderDevice = [this] { calls.push_back("stopRender"); };
    hooks.loadLevel = [this](const char* name) { calls.push_back(std::string("load ") + name); };
    // Closes the application during the fifth frame by default. That frame still runs to its end
    // and is counted, hence the FrameCount() of 5. If no frame ever ran, this hook could not end
    // the loop.
    hooks.sceneFrame = [this] {
      calls.push_back("frame");
      if (++frames == framesBeforeClose) core::CloseApp();
    };
    hooks.deleteAllObjects = [this] { calls.push_back("deleteAll"); };
  }
  void TearDown() override {
    platform::SetHeadless(false);
    platform::SetUnattended(false);
  }

  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  // The position of the first such call, or -1 if it never came. A test that compares positions
  // should first make sure that the call is there.
  int IndexOf(const std::string& call) const {
    const auto found = std::find(calls.begin(), calls.end(), call);
    return found == calls.end() ? -1 : static_cast<int>(found - calls.begin());
  }

  TestFolder folder{"korvel-shell"};
  core::ShellHooks hooks;
  core::ShellSettings settings;
  std::vector<std::string> calls;
  float gameSpeed = 1.0f;
  float volume = 0.7f;
  int frames = 0;
  int framesBeforeClose = 5;
  bool isRenderStartOk = true;
};

// An empty command line has to lead through start, five frames and shutdown, with exit code 0 at
// the end.
TEST_F(ShellTest, LoopRunsFramesLoadsStartOnceAndEndsThroughShutdownRoad) {
  core::Shell shell(hooks, settings);
  EXPECT_EQ(shell.Run(""), 0);
  EXPECT_EQ(shell.FrameCount(), 5u);
  EXPECT_EQ(Count("load Start.XML"), 1);
  // The window was active at the first empty pass: one frame, then the first level.
  EXPECT_EQ(IndexOf("load Start.XML"), IndexOf("frame") + 1);
  // Input started once: the focus gain that follows the start must not start it again.
  EXPECT_EQ(Count("initInput"), 1);
  // Shutdown: objects deleted, then the device stops, then the destroyed window loses
  // its focus (speed and volume zeroed, input released).
  const int deleteAll = IndexOf("deleteAll");
  // Without this, a missing call with its -1 would count as being before "stopRender".
  ASSERT_GE(deleteAll, 0);
  EXPECT_LT(deleteAll, IndexOf("stopRender"));
  // Stepping back four places from the end is valid only in a list of at least four calls.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
            (std::vector<std::string>{"stopRender", "speed 0", "volume 0", "releaseInput"}));
}

TEST_F(ShellTest, FramesTheSceneHoldsBackAreDrawnButNotPresented) {
  // The scene holds back the third and fourth frames, deciding during each frame (a
  // level load during a frame holds back that frame itself): the shell asks after the
  // scene frame.
  bool isHeldBack = false;
  // The swap counter read at the start of each frame. The difference between two neighbouring
  // readings tells whether the earlier of the two frames was presented.
  std::vector<uint32_t> swapsAtFrameStart;
  // Replaces the counting hook of the fixture, so it has to count the frames and close the
  // application itself.
  hooks.sceneFrame = [&] {
    swapsAtFrameStart.push_back(platform::SwapCount());
    ++frames;
    isHeldBack = frames == 3 || frames == 4;
    if (frames == 6) core::CloseApp();
  };
  hooks.isSwapSkipped = [&] { return isHeldBack; };
  core::Shell shell(hooks, settings);
  EXPECT_EQ(shell.Run(""), 0);
  ASSERT_EQ(swapsAtFrameStart.size(), 6u);
  // Six frames give six readings but only five differences; this seventh one, taken after the
  // loop, closes the last frame.
  swapsAtFrameStart.push_back(platform::SwapCount());
  std::vector<uint32_t> presented;
  for (size_t i = 0; i + 1 < swapsAtFrameStart.size(); ++i) {
    presented.push_back(swapsAtFrameStart[i + 1] - swapsAtFrameStart[i]);
  }
  EXPECT_EQ(presented, (std::vector<uint32_t>{1, 1, 0, 0, 1, 1}));
}

TEST_F(ShellTest, InactiveWindowAtFirstEmptyPassLoadsStartWithoutFrame) {
  // The focus goes away before the loop starts and comes back only after the load.
  hooks.registerScriptFunctions = [] {
    Event lost;
    lost.type = EventType::FocusLost;
    platform::PostEvent(lost);
  };
  hooks.loadLevel = [this](const char* name) {
    calls.push_back(std::string("load ") + name);
    // The focus has to come back here: an inactive window runs no frames, so the frame hook would
    // never get to close the application.
    Event gained;
    gained.type = EventType::FocusGained;
    platform::PostEvent(gained);
  };
  core::Shell shell(hooks, settings);
  EXPECT_EQ(shell.Run(""), 0);
  EXPECT_LT(IndexOf("load Start.XML"), IndexOf("frame"));
  // The missing frame before the load is not a lost one: the count still reaches five once the
  // window is active.
  EXPECT_EQ(shell.FrameCount(), 5u);
}

// A render device that does not start is no error code: Run() returns 0. The road through shutdown
// is the same as usual, so stopRender is called even after a failed start.
TEST_F(ShellTest, FailedRenderStartRunsNoFrameAndStillShutsDown) {
  isRenderStartOk = false;
  core::Shell shell(hooks, settings);
  EXPECT_EQ(shell.Run(""), 0);
  EXPECT_EQ(shell.FrameCount(), 0u);
  EXPECT_EQ(Count("frame"), 0);
  EXPECT_EQ(Count("stopRender"), 1);
  EXPECT_EQ(Count("deleteAll"), 1);
}

// The dialog's answer 2 ends the program with exit code 1. The command line has a blank after the
// switch, so it also shows that the hook is called with the result of the exact comparison.
TEST_F(ShellTest, SettingsCancelEndsWithCodeOneBeforeTheLogOpens) {
  // Starts as true, so the false expected below can come only from a call of the hook.
  bool isAsked = true;
  hooks.runSettingsDialog = [&](bool isSettingsAsked) {
    isAsked = isSettingsAsked;
    return 2;
  };
  core::Shell shell(hooks, settings);
  EXPECT_EQ(shell.Run("/s "), 1);
  EXPECT_FALSE(isAsked);
  // The base folder is the test's own empty folder, so a log in it could come only from this run.
  EXPECT_FALSE(std::filesystem::exists(folder.path / "log.out"));
  EXPECT_EQ(Count("startRender"), 0);
}

// The switch comes before the render device: when it fails, no device is started and Run() returns
// 1.
TEST_F(ShellTest, FailedDisplaySwitchEndsWithCodeOne) {
  hooks.switchToFullscreen = [](int*, int*) { return false; };
  core::Shell shell(hooks, settings);
  EXPECT_EQ(shell.Run(""), 1);
  EXPECT_EQ(Count("startRender"), 0);
}

// The whole line is compared, with no trimming and no change of case, and a null pointer counts as
// no request.
TEST(ShellCommandLine, OnlyExactSlashSAsksForSettings) {
  struct Row {
    const char* line;
    bool isAsked;
    const char* reason;
  } const rows[] = {
      {"/s", true, "the switch itself"},
      {"/s ", false, "a blank after the switch"},
      {"/S", false, "the switch is case-sensitive"},
      {" /s", false, "a blank before the switch"},
      {"", false, "no command line"},
      {nullptr, false, "no command line at all"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(core::IsSettingsRequested(row.line), row.isAsked) << row.reason;
  }
}

// The window procedure's decisions, one event at a time, on a shell with an active window.
class WindowProcedureTest : public ShellTest {
 protected:
  // Brings the shell to the state the tests begin with: window created, focus handled, input
  // started. The list is then cleared, so a test sees just the calls its own events cause. It
  // returns nothing because the ASSERT macros need a void function.
  void Start(core::Shell& shell) {
    ASSERT_TRUE(shell.CreateGLWindow());
    HandlePending(shell);  // the focus the new window was given
    ASSERT_TRUE(shell.IsActive());
    calls.clear();
  }
  // Polls until the queue is empty, so events that are posted while another one is handled are
  // delivered too.
  static void HandlePending(core::Shell& shell) {
    Event event;
    while (platform::PollEvent(&event)) shell.HandleEvent(event);
  }
  // Destroying the window can post events of its own, such as the loss of focus. They are drained
  // afterwards, so the next test does not find them in its queue, and the headless mode is
  // switched off last.
  void TearDown() override {
    platform::DestroyGameWindow();
    platform::Event drain;
    while (platform::PollEvent(&drain)) {}
    ShellTest::TearDown();
  }
};

// Sends one event per row and compares the complete list of calls, so a row fails on an extra call
// as well as on a missing one. An empty list means that no hook may hear of the event.
TEST_F(WindowProcedureTest, EventsReachTheirOwners) {
  auto key = [](EventType type, int virtualKey) {
    Event event;
    event.type = type;
    event.virtualKey = virtualKey;
    return event;
  };
  auto character = [](uint32_t code) {
    Event event;
    event.type = EventType::Char;
    event.codePoint = code;
    return event;
  };
  // The motion defaults to 0 because the button rows do not need it.
  auto mouse = [](EventType type, platform::MouseButton button, int x, int y, int dx = 0, int dy = 0) {
    Event event;
    event.type = type;
    event.button = button;
    event.x = x;
    event.y = y;
    event.dx = dx;
    event.dy = dy;
    return event;
  };
  using platform::MouseButton;
  struct Row {
    Event event;
    std::vector<std::string> expected;
    const char* reason;
  } const rows[] = {
      {key(EventType::KeyDown, 0x1B), {"key 27", "escape 27"}, "a key goes to the console, then to the Escape handling"},
      {key(EventType::KeyDown, 0), {}, "a key without an engine code reaches nobody"},
      {key(EventType::KeyUp, 0x41), {}, "key releases do nothing"},
      {character(32), {"char 32"}, "the blank is the first character the console takes"},
      {character(125), {"char 125"}, "'}' is the last"},
      {character(126), {}, "'~' never reaches the console"},
      {character(31), {}, "control characters do not either"},
      {character(0x44F), {}, "nor anything beyond ASCII"},
      {mouse(EventType::MouseMove, MouseButton::Left, 10, 30, 3, 4), {"cursor 10,450", "move 3,-4"},
       "y counts from the bottom: 480 - 30; the motion goes upwards as y does"},
      {mouse(EventType::MouseButtonDown, MouseButton::Left, 0, 0), {"hovered 8"}, "left press"},
      {mouse(EventType::MouseButtonUp, MouseButton::Left, 0, 0), {"hovered 9"}, "left release"},
      {mouse(EventType::MouseButtonDown, MouseButton::Right, 0, 0), {"hovered 17"}, "right press"},
      {mouse(EventType::MouseButtonUp, MouseButton::Right, 0, 0), {"hovered 18"}, "right release"},
      {mouse(EventType::MouseButtonDown, MouseButton::Middle, 0, 0), {}, "the middle button sends nothing"},
  };
  core::Shell shell(hooks, settings);
  Start(shell);
  for (const Row& row : rows) {
    // All rows share one shell, so the calls of the row before have to go first.
    calls.clear();
    shell.HandleEvent(row.event);
    EXPECT_EQ(calls, row.expected) << row.reason;
  }
}

TEST_F(WindowProcedureTest, FocusLossFreezesAndMutesAndRegainRestoresTheValuesOfThatMoment) {
  core::Shell shell(hooks, settings);
  Start(shell);
  gameSpeed = 0.5f;  // changed while playing: the loss must keep this value, not the start's
  volume = 0.3f;
  Event lost;
  lost.type = EventType::FocusLost;
  shell.HandleEvent(lost);
  EXPECT_FALSE(shell.IsActive());
  // The order matters as well: freeze, mute, then release the input.
  EXPECT_EQ(calls, (std::vector<std::string>{"speed 0", "volume 0", "releaseInput"}));
  calls.clear();
  Event gained;
  gained.type = EventType::FocusGained;
  shell.HandleEvent(gained);
  EXPECT_TRUE(shell.IsActive());
  // The speed hook has overwritten gameSpeed with 0 by now, so "speed 5" proves that the shell
  // kept the 0.5 it read at the loss. Input starts again because the loss released it.
  EXPECT_EQ(calls, (std::vector<std::string>{"speed 5", "volume 3", "initInput"}));
}

// The request alone is not the whole way back: showing the window posts a focus event, and
// handling that one restores speed and input.
TEST_F(WindowProcedureTest, ShowRequestOfAnotherStartGivesTheFocusBack) {
  core::Shell shell(hooks, settings);
  Start(shell);
  gameSpeed = 0.5f;
  Event lost;
  lost.type = EventType::FocusLost;
  shell.HandleEvent(lost);
  Event show;
  show.type = EventType::ShowRequest;
  shell.HandleEvent(show);
  // Delivers the focus event that the show request caused; without this step the shell would still
  // be inactive.
  HandlePending(shell);
  EXPECT_TRUE(shell.IsActive()) << "the window was shown but left inactive: no frame would run";
  EXPECT_EQ(Count("speed 5"), 1);
  EXPECT_EQ(Count("initInput"), 1);
}

// The input was already started by the focus gain inside Start(), whose calls are cleared. Two
// further gains without a loss between them must therefore add none.
TEST_F(WindowProcedureTest, RepeatedFocusGainStartsInputOnlyOnce) {
  core::Shell shell(hooks, settings);
  Start(shell);
  Event gained;
  gained.type = EventType::FocusGained;
  shell.HandleEvent(gained);
  shell.HandleEvent(gained);
  EXPECT_EQ(Count("initInput"), 0);
}

TEST_F(WindowProcedureTest, FailedInputStartIsTriedAgainAtNextFocusGain) {
  // Set before the shell is built, so the start inside Start() already fails. The shell must not
  // remember that attempt as a success.
  hooks.initInput = [this] {
    calls.push_back("initInput");
    return false;
  };
  core::Shell shell(hooks, settings);
  Start(shell);
  Event lost;
  lost.type = EventType::FocusLost;
  Event gained;
  gained.type = EventType::FocusGained;
  shell.HandleEvent(lost);
  shell.HandleEvent(gained);
  // The first failed attempt was cleared by Start(), so this one is the new attempt after the
  // focus came back.
  EXPECT_EQ(Count("initInput"), 1);
}

}  // namespace
