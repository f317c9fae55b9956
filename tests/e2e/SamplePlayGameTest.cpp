// The play level's scripts in the running game, typed at its console: "map play"
// starts the level script, which logs its start and five ticks, with the hero of its
// include and nothing missing; "spawn quit" copies the pool's item_quit, whose script
// closes the game, which ends with exit code 0. The play level as the first level, on
// the stepped clock: the hero's HUD draws his health and, for the fists, the em dash.
#include <gtest/gtest.h>

#include <sys/wait.h>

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
  // ladder and passage, the crate, barrel and laser trap, the effects' pool, the face
  // and the four HUD objects), and
  // nothing of it was missing or refused: no mesh, material, texture, clip, FreeWalk or
  // sound (the hero makes every weapon sound of his arsenal as he appears).
  const std::string played = log.substr(logged);
  EXPECT_NE(played.find("LoadLevel(start_level_play.xml): 2 rooms; objects: 4 static, 5 dynamic, 48 pool, "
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
// bottom right, each against its reference and each holding light text pixels.
TEST_F(SamplePlayGameTest, TheHudShowsTheHealthAndTheFistsDash) {
  WriteText(game / "Start.XML", ReadText(game / "start_level_play.xml"));
  const std::optional<std::string> run = RunToGrab(4, "", 20, "Play_hud");
  ASSERT_TRUE(run);
  const std::optional<Picture> picture = ReadTga(game / "grab.tga");
  ASSERT_TRUE(picture) << "no TGA written\n" << *run;
  struct Corner {
    const char* name;
    int left, top, width, height;
  } const corners[] = {
      {"Play_hud_health", 16, 720, 96, 48},
      {"Play_hud_ammo", 912, 720, 96, 48},
  };
  for (const Corner& corner : corners) {
    const Picture crop = CropPicture(*picture, corner.left, corner.top, corner.width, corner.height);
    int lightPixels = 0;
    for (int y = 0; y < crop.height; ++y) {
      for (int x = 0; x < crop.width; ++x) {
        const uint8_t* pixel = crop.At(x, y);
        lightPixels += pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
      }
    }
    EXPECT_GT(lightPixels, 4) << corner.name << ": no text";
    const PictureMatch match =
        ComparePicture(crop, std::filesystem::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures" / (std::string(corner.name) + ".png"),
                       PictureTolerance{}, {}, std::filesystem::path(KORVEL_BINARY_DIR) / "Testing/Temporary", corner.name);
    EXPECT_TRUE(match.isMatch) << match.report;
  }
}

}  // namespace
