// The sample menu level (start_level_menu.xml, as the first level) in the real program
// under Xvfb: its picture on the stepped clock against the reference (the frame's planes,
// the buttons, the interface cube centred at its bone, the face composer's layers in
// order and the cursor sprite), and the cursor sprite following the pointer moved by
// xdotool in relative steps, clamped to the window, as a typed dumpstate shows.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
  const std::optional<Picture> picture = ReadTga(game / "grab.tga");
  ASSERT_TRUE(picture) << *run;
  // Probes: the cube about its bone, the middle of the face (eyes' row), a
  // button and the frame's corner.
  const std::vector<ProbePoint> probes = {{470, 360}, {200, 290}, {450, 560}, {140, 110}};
  const PictureMatch match =
      ComparePicture(*picture, fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures" / (name + ".png"), PictureTolerance{},
                     probes, fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary", name);
  EXPECT_TRUE(match.isMatch) << match.report;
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
