// The range level in the running game, typed at its console: "map range" loads the hero
// with his saved arsenal, the effects' pool with the weapons' view models and effects,
// and the targets, with nothing missing or refused: no mesh, material, texture, clip,
// FreeWalk, script or sound.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ConsoleDriver.h"
#include "SampleGameFolder.h"

namespace {

class SampleRangeGameTest : public SampleGameFolder {
 protected:
  SampleRangeGameTest() : SampleGameFolder("korvel-sample-range") {}
};

TEST_F(SampleRangeGameTest, MapRangeLoadsTheHeroTheEffectsAndTheTargetsWithNothingMissing) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();

  const size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("map range")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(start_level_range.xml): ", logged)) << Log();
  // Frames run with the hero in place (his view model shown, his sounds made) and the
  // targets there.
  const std::string state = driver.DumpState();
  EXPECT_NE(state.find("hero"), std::string::npos) << state;
  EXPECT_NE(state.find("target"), std::string::npos) << state;
  const std::string played = driver.LogText().substr(logged);
  // The room, the hero and the four targets, morda, and the pool: the effects' 46 objects.
  EXPECT_NE(played.find("LoadLevel(start_level_range.xml): 1 rooms; objects: 1 static, 5 dynamic, 46 pool, "
                        "1 interface."),
            std::string::npos)
      << Log();
  std::istringstream lines(played);
  for (std::string line; std::getline(lines, line);) {
    for (const char* fault : {"не найден", "not found", "refused", "Failed", "skipped", "Hero save"}) {
      EXPECT_EQ(line.find(fault), std::string::npos) << line << "\n" << Log();
    }
  }
}

}  // namespace
