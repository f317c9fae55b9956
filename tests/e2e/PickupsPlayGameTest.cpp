// The play level's pickups in the running game: the hero, walked to the +y wall beside
// the makarov and then along the wall over its bullets, takes the gun with a full clip
// and then a clip's worth of reserve, as dumpstate's hero line shows (`arsenal=` with
// id:clip/reserve of each weapon he owns); the items he took are gone.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "HeroState.h"
#include "SampleGameFolder.h"

namespace {

using namespace std::chrono_literals;

class PickupsPlayGameTest : public SampleGameFolder {
 protected:
  PickupsPlayGameTest() : SampleGameFolder("korvel-pickups-play") {}
};

TEST_F(PickupsPlayGameTest, TheHeroTakesTheMakarovAndThenItsBullets) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();
  ASSERT_TRUE(driver.EnterConsoleLine("map play")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(start_level_play.xml): ")) << Log();
  std::this_thread::sleep_for(1500ms);  // the body settles on the floor
  const std::string before = StateLineOf(driver.DumpState(), "hero");
  driver.CloseConsole();
  ASSERT_EQ(Field(before, "arsenal"), "1:0/0") << "the fists alone\n" << before << "\n" << Log();
  std::this_thread::sleep_for(300ms);  // the console slides away before keys count again

  // The hero, at x 128 facing +x, steps left (+y) until the +y wall holds him some 100
  // from it, beside the makarov (200, 440): it offers itself within 80 either way. A
  // loaded machine's slow frames may swallow much of a held key, so he steps again until
  // the gun is his.
  std::string state;
  std::string line;
  // Holds the key 1.5 s at a time, at most four times, while the hero's arsenal is the
  // one given.
  auto stepWhile = [&](const char* key, const std::string& was) {
    for (int tries = 0; tries < 4 && Field(line, "arsenal") == was; ++tries) {
      (void)driver.Xdotool({"keydown", key, "sleep", "1.5", "keyup", key});
      std::this_thread::sleep_for(300ms);
      state = driver.DumpState();
      line = StateLineOf(state, "hero");
      driver.CloseConsole();
      std::this_thread::sleep_for(300ms);
    }
  };
  line = before;
  stepWhile("a", "1:0/0");
  EXPECT_EQ(Field(line, "arsenal"), "1:0/0,5:8/0") << "the makarov with a full clip\n" << line << "\n" << Log();
  EXPECT_EQ(StateLineOf(state, "pickup_makarov"), "") << "the item is gone";

  // Ahead along the wall: the ledge's end holds him past the bullets (370, 440).
  stepWhile("w", "1:0/0,5:8/0");
  EXPECT_EQ(Field(line, "arsenal"), "1:0/0,5:8/8") << "a clip's worth in reserve\n" << line << "\n" << Log();
  EXPECT_EQ(StateLineOf(state, "pickup_makarov_bullets"), "") << "the bullets are gone";
  EXPECT_NE(StateLineOf(state, "pickup_health"), "") << "health is left lying at full health";
  EXPECT_EQ(Field(line, "health"), "100") << line;

  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
}

}  // namespace
