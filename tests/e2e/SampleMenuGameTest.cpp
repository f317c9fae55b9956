// The sample menu level (start_level_menu.xml, as the first level) in the real program
// under Xvfb: its picture on the stepped clock against the reference (the frame's planes,
// the buttons, the interface cube centred at its bone, the face composer's layers in
// order and the cursor sprite), and the cursor sprite following the pointer moved by
// xdotool in relative steps, clamped to the window, as a typed dumpstate shows. The
// menu script's M: a save slot's text window and a plane on the picture, and its blip
// in OpenAL Soft's wave output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "Picture.h"
#include "SampleGameFolder.h"
#include "sound/WaveFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SampleMenuGameTest : public SampleGameFolder {
 protected:
  SampleMenuGameTest() : SampleGameFolder("korvel-menu") {}
  void SetUp() override {
    SampleGameFolder::SetUp();
    if (!fs::exists(game / "start_level_menu.xml")) GTEST_SKIP() << "the sample game is not built";
    fs::copy_file(game / "start_level_menu.xml", game / "Start.XML", fs::copy_options::overwrite_existing);
  }

  // Starts the game and holds M over a few frames, so a poll of the menu script sees it
  // down; returns once the script has shown its windows.
  void StartAndPressM(const std::vector<std::string>& environment) {
    StartGame(environment);
    ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
    ASSERT_TRUE(driver.WaitForLogLine("menu: waiting for M")) << Log();
    ASSERT_TRUE(driver.WaitForGameWindow()) << Log();
    (void)driver.Xdotool({"keydown", "m"});
    std::this_thread::sleep_for(300ms);
    (void)driver.Xdotool({"keyup", "m"});
    ASSERT_TRUE(driver.WaitForLogLine("menu: shown")) << Log();
  }

  // grab.tga against the reference picture of the name.
  PictureMatch MatchGrab(const std::string& name, const std::vector<ProbePoint>& probes) {
    const std::optional<Picture> picture = ReadTga(game / "grab.tga");
    if (!picture) return {.isMatch = false, .report = "no grab.tga"};
    return ComparePicture(*picture, fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures" / (name + ".png"),
                          PictureTolerance{}, probes, fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary", name);
  }

  // The cursor object's position (interface pixels, y downwards) in a fresh dumpstate.
  std::optional<std::pair<float, float>> CursorPosition(ConsoleDriver& driver) {
    const fs::path file = game / "state.txt";
    fs::remove(file);
    if (!driver.EnterConsoleLine("dumpstate")) return std::nullopt;
    for (int i = 0; i < 600 && !fs::exists(file); ++i) std::this_thread::sleep_for(50ms);
    std::istringstream in(ReadText(file));
    for (std::string line; std::getline(in, line);) {
      if (line.find(" name=\"cursor\"") == std::string::npos) continue;
      const size_t x = line.find(" x=");
      const size_t y = line.find(" y=");
      if (x == std::string::npos || y == std::string::npos) continue;
      return std::make_pair(std::strtof(line.c_str() + x + 3, nullptr), std::strtof(line.c_str() + y + 3, nullptr));
    }
    return std::nullopt;
  }
};

TEST_F(SampleMenuGameTest, TheMenuShowsItsPlanesTheCentredCubeAndTheFaceLayers) {
  const std::string name = "SampleMenu_path4";
  const std::optional<std::string> run = RunToGrab(4, "", 12, name);
  ASSERT_TRUE(run);
  EXPECT_NE(run->find("6 interface."), std::string::npos) << *run;
  // Probes: the cube about its bone, the middle of the face (eyes' row), a
  // button and the frame's corner.
  const PictureMatch match = MatchGrab(name, {{470, 360}, {200, 290}, {450, 560}, {140, 110}});
  EXPECT_TRUE(match.isMatch) << match.report << "\n" << *run;
}

// M held over a few frames brings the menu script's window and plane; the frame grabbed
// well after that holds them beside the menu as it was.
TEST_F(SampleMenuGameTest, MShowsTheScriptsWindowAndPlane) {
  const std::string name = "SampleMenu_shown";
  WriteText(game / "config.cfg", "r_renderpath \"4\"\n");
  StartAndPressM({"KORVEL_GRAB_FRAME=600", "KORVEL_GRAB_FILE=grab.tga"});
  if (HasFatalFailure()) return;
  const std::optional<int> status = WaitForExit(korvel, 120s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
  const std::string log = Log();
  const size_t grabbed = log.find("Frame 600 grabbed");
  ASSERT_NE(grabbed, std::string::npos) << log;
  ASSERT_LT(log.find("menu: shown"), grabbed) << "shown before the grab\n" << log;
  // Probes: the text window's row, the plane, a button and the frame's corner.
  const PictureMatch match = MatchGrab(name, {{600, 110}, {512, 220}, {450, 560}, {140, 110}});
  EXPECT_TRUE(match.isMatch) << match.report << "\n" << log;
}

// The blip M plays, heard on OpenAL Soft's wave writer (which records in real time).
TEST_F(SampleMenuGameTest, MPlaysTheMenuSoundIntoTheWaveOutput) {
  const fs::path wave = folder.path / "out.wav";
  StartAndPressM(WaveWriterEnvironment(wave));
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(2s);
  ASSERT_EQ(::kill(korvel, SIGTERM), 0);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();

  // The 0.3 s blip at 880 Hz somewhere in the recording.
  constexpr int kRate = 44100;
  const std::vector<float> left = soundtest::LeftChannelOfWave(ReadText(wave));
  double loudest = 0.0;
  for (size_t begin = 0; begin + kRate / 10 <= left.size(); begin += kRate / 20)
    loudest = std::max(loudest, soundtest::ToneAmplitude(left, begin, begin + kRate / 10, 880.0, kRate));
  EXPECT_GT(loudest, 0.05) << "the blip reaches the wave output (" << left.size() << " samples)\n" << Log();
}

TEST_F(SampleMenuGameTest, TheCursorSpriteFollowsRelativePointerStepsAndStaysInTheWindow) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();
  const std::optional<std::pair<float, float>> start = CursorPosition(driver);
  ASSERT_TRUE(start) << Log();
  EXPECT_EQ(*start, std::make_pair(512.0f, 384.0f)) << "the cursor starts in the middle of the window";

  driver.CloseConsole();
  for (const auto& [dx, dy] : {std::pair{100, 50}, {-30, 20}, {5, -10}}) {
    (void)driver.Xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
    std::this_thread::sleep_for(200ms);  // a few frames take the motion
  }
  const std::optional<std::pair<float, float>> moved = CursorPosition(driver);
  ASSERT_TRUE(moved) << Log();
  EXPECT_EQ(*moved, std::make_pair(512.0f + 75.0f, 384.0f + 60.0f)) << "the start plus the sum of the steps";

  driver.CloseConsole();
  (void)driver.Xdotool({"mousemove_relative", "--", "5000", "5000"});
  std::this_thread::sleep_for(200ms);
  const std::optional<std::pair<float, float>> clamped = CursorPosition(driver);
  ASSERT_TRUE(clamped) << Log();
  // The last column (1023) and the bottom row (y 0 from the bottom: 768 down the layer).
  EXPECT_EQ(*clamped, std::make_pair(1023.0f, 768.0f)) << "clamped to the window";

  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
}

}  // namespace
