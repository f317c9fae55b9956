// The play level's scripts in the running game, typed at its console: "map play"
// starts the level script, which logs its start and five ticks, with the hero of its
// include and nothing missing; "spawn quit" copies the pool's item_quit, whose script
// closes the game, which ends with exit code 0. The play level as the first level, on
// the stepped clock: the hero's HUD draws his face, his health and, for the fists, the em dash.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

using namespace std::chrono_literals;

class SamplePlayGameTest : public SampleGameFolder {
 protected:
  SamplePlayGameTest() : SampleGameFolder("korvel-sample-play") {}
};

TEST_F(SamplePlayGameTest, TheLevelScriptTicksAndSpawnQuitEndsTheGame) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();

  const size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("map play")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("level script started", logged)) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("tick 5\n", logged)) << Log();
  const std::string log = driver.LogText();
  size_t at = log.find("level script started", logged);
  for (int tick = 1; tick <= 5; ++tick) {
    const size_t next = log.find("tick " + std::to_string(tick) + "\n", at);
    ASSERT_NE(next, std::string::npos) << "tick " << tick << " in order\n" << Log();
    at = next;
  }
  // The hero's and the effects' includes came with the level (the hero, the ledge,
  // ladder and passage, the crate, barrel and laser trap, the effects' pool, the seven
  // pickups and the three items a swap drops, the four doors and the switch, the props'
  // hit particles and gib fountains, the spawn point and its crate, the steam vent, the swarm, the
  // swarms' spawn point and the pool's swarm and bee, the face and the four HUD objects), and
  // nothing of it was missing or refused: no mesh, material, texture, clip, FreeWalk or
  // sound (the hero makes every weapon sound of his arsenal as he appears).
  const std::string played = log.substr(logged);
  EXPECT_NE(played.find("LoadLevel(start_level_play.xml): 2 rooms; objects: 4 static, 21 dynamic, 67 pool, "
                        "5 interface."),
            std::string::npos)
      << Log();
  std::istringstream lines(played);
  for (std::string line; std::getline(lines, line);) {
    for (const char* fault : {"не найден", "not found", "refused", "Failed", "skipped"}) {
      EXPECT_EQ(line.find(fault), std::string::npos) << line << "\n" << Log();
    }
  }

  ASSERT_TRUE(driver.EnterConsoleLine("spawn quit")) << Log();
  const std::optional<int> status = WaitForExit(korvel, 60s);
  ASSERT_TRUE(status.has_value()) << "the game did not end\n" << Log();
  korvel = -1;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
  EXPECT_NE(Log().find("quit: closing the game"), std::string::npos) << Log();
}

// The HUD's corners of the hero's first view: "100 %" bottom left, the fists' em dash
// bottom right. The level's items change what stands behind them, so the check is for
// the text's light pixels (none in the floor just above each corner), and for the dash
// its shape: one short horizontal stroke. Above the health the face "morda", a 96 x 96
// square about (80, 688), shows the green quarter of its atlas that full health picks.
TEST_F(SamplePlayGameTest, TheHudShowsTheFaceTheHealthAndTheFistsDash) {
  WriteText(game / "Start.XML", ReadText(game / "start_level_play.xml"));
  const std::optional<std::string> run = RunToGrab(4, "", 20, "Play_hud");
  ASSERT_TRUE(run);
  const std::optional<Picture> picture = ReadTga(game / "grab.tga");
  ASSERT_TRUE(picture) << "no TGA written\n" << *run;
  struct LightPixels {
    int count = 0;
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
  };
  const auto lightPixels = [&](int left, int top, int width, int height) {
    LightPixels light;
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) {
        const uint8_t* pixel = picture->At(x, y);
        if (pixel[0] <= 215 || pixel[1] <= 215 || pixel[2] <= 215) continue;
        ++light.count;
        light.top = std::min(light.top, y);
        light.bottom = std::max(light.bottom, y);
        light.left = std::min(light.left, x);
        light.right = std::max(light.right, x);
      }
    }
    return light;
  };
  EXPECT_GT(lightPixels(16, 720, 96, 48).count, 30) << "the health text";
  EXPECT_EQ(lightPixels(16, 660, 96, 48).count, 0) << "the floor above it";
  const LightPixels dash = lightPixels(912, 720, 96, 48);
  EXPECT_GE(dash.count, 8) << "the ammunition text";
  EXPECT_LE(dash.bottom - dash.top, 2) << "the dash is one horizontal stroke";
  EXPECT_GE(dash.right - dash.left, 6) << "the dash is one horizontal stroke";
  EXPECT_LT(dash.right, 975) << "centred on x 961";
  EXPECT_GT(dash.left, 947) << "centred on x 961";
  EXPECT_EQ(lightPixels(912, 660, 96, 48).count, 0) << "the floor above it";

  // The face's green (70, 190, 80): nothing else in the level is that colour.
  LightPixels green;
  for (int y = 600; y < 768; ++y) {
    for (int x = 0; x < 200; ++x) {
      const uint8_t* pixel = picture->At(x, y);
      if (pixel[1] < 150 || pixel[0] > 110 || pixel[2] > 120) continue;
      ++green.count;
      green.top = std::min(green.top, y);
      green.bottom = std::max(green.bottom, y);
      green.left = std::min(green.left, x);
      green.right = std::max(green.right, x);
    }
  }
  EXPECT_GT(green.count, 96 * 96 * 3 / 4) << "the face";
  EXPECT_NEAR(green.left, 32, 2) << "the face's left edge";
  EXPECT_NEAR(green.right, 127, 2) << "the face's right edge";
  EXPECT_NEAR(green.top, 640, 2) << "the face's top edge";
  EXPECT_NEAR(green.bottom, 735, 2) << "the face's bottom edge";
}

}  // namespace
