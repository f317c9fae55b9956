// The police level in the running game, typed at its console: "map police" loads its
// room, pens and policemen with their kit's pool objects, and "spawn probe" copies the
// pool's item_probe, whose script, written with the level, compiles against the game's
// headers and posts its killing blow to both policemen.
#include <gtest/gtest.h>

#include <string>

#include "ConsoleDriver.h"
#include "SampleGameFolder.h"

namespace {

class SamplePoliceLevelTest : public SampleGameFolder {
 protected:
  SamplePoliceLevelTest() : SampleGameFolder("korvel-sample-police") {}
};

TEST_F(SamplePoliceLevelTest, TheLevelLoadsAndTheProbePostsToBothPolicemen) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();

  size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("map police")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(start_level_police.xml): 1 rooms; objects: 11 static,", logged))
      << Log();
  const std::string load = driver.LogText().substr(logged);
  EXPECT_NE(load.find(" 12 pool"), std::string::npos)
      << "the kit's eleven (the pistol, its magazine and the blood fountain among them) and the probe\n" << load;

  logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("spawn probe")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("probe: a killing blow posted to 2 monsters", logged)) << Log();
}

}  // namespace
