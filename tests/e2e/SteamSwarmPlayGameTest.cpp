// The play level's steam vent and bee swarms in the running game, driven through its
// console: the hero, crawled to the passage's far corner where the vent blows, is scalded
// ("Ожог пар") and loses health; the spawn point by the hall's -x wall copies the pool's
// swarm once, with its count of 25 as the size, leaving 24, beside the level's own swarm
// of 20; both swarms fly.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "HeroState.h"
#include "PlayLevelGame.h"
#include "SampleGameFolder.h"

namespace {

using namespace std::chrono_literals;

class SteamSwarmPlayGameTest : public PlayLevelGame {
 protected:
  SteamSwarmPlayGameTest() : PlayLevelGame("korvel-steam-swarm-play") {}
};

// The dumpstate lines whose name is this one, in their order.
std::vector<std::string> LinesNamed(const std::string& state, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(state);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("object list=pool ") && line.find(" name=\"" + name + "\"") != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST_F(SteamSwarmPlayGameTest, TheHeroInTheVentIsScalded) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  StartPlayLevel(driver);
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(1500ms);  // the body settles on the floor
  driver.CloseConsole();
  std::this_thread::sleep_for(300ms);  // the console slides away before keys count again

  // Crouched (the passage's ceiling is under his head) ahead along y 256 to the passage's
  // +x wall, then left (+y) into its corner, where the vent stands. A loaded machine's
  // slow frames may swallow much of a held key, so each leg is held again (a wall holds
  // him) until he is there.
  std::string state;
  std::string line;
  auto stepUntil = [&](const char* key, auto isThere) {
    for (int tries = 0; tries < 12; ++tries) {
      (void)driver.Xdotool({"keydown", "z", "keydown", key, "sleep", "4", "keyup", key, "keyup", "z"});
      state = driver.DumpState();
      line = StateLineOf(state, "hero");
      driver.CloseConsole();
      // The console slides away over a few frames and takes the keys until it has gone.
      std::this_thread::sleep_for(1000ms);
      if (!line.empty() && isThere(PointField(line, "pos"))) return;
    }
  };
  const size_t logged = driver.LogText().size();
  stepUntil("w", [](const Point& at) { return at.x > 1450.0; });
  ASSERT_GT(PointField(line, "pos").x, 1450.0) << "at the passage's end: " << line << "\n" << Log();
  stepUntil("a", [](const Point& at) { return at.y > 440.0; });
  ASSERT_GT(PointField(line, "pos").y, 440.0) << "in the corner: " << line << "\n" << Log();

  // The vent blows 3 s of every 4.5 s, and scalds every 300 ms while it blows.
  ASSERT_TRUE(driver.WaitForLogLine("Ожог пар", logged, 30s)) << line << "\n" << Log();
  const std::string scalded = StateLineOf(driver.DumpState(), "hero");
  driver.CloseConsole();
  EXPECT_LT(Number(scalded, "health"), 100.0) << scalded;
  const std::string vent = StateLineOf(driver.DumpState(), "steam_vent_play");
  EXPECT_NE(vent.find(" period=3000 damage=10 spread=30 box=0"), std::string::npos) << vent;
  Stop();
}

TEST_F(SteamSwarmPlayGameTest, TheSwarmsFlyAndTheSpawnedOneIsSizedByTheCount) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  const size_t logged = driver.LogText().size();
  StartPlayLevel(driver);
  if (HasFatalFailure()) return;
  // The hero stands within the spawn point's area from the start.
  ASSERT_TRUE(driver.WaitForLogLine("swarm_spawner spawn boids at 64.00,150.00,300.00\n", logged)) << Log();
  std::this_thread::sleep_for(500ms);
  const std::string first = driver.DumpState();
  std::this_thread::sleep_for(1s);
  const std::string second = driver.DumpState();
  driver.CloseConsole();

  EXPECT_NE(StateLineOf(first, "swarm").find(" controller=BoidsController boids=20"), std::string::npos) << first;
  const std::vector<std::string> spawned = LinesNamed(first, "boids");
  ASSERT_EQ(spawned.size(), 1u) << "one copy: a swarm never goes\n" << first;
  EXPECT_NE(spawned[0].find(" boids=25"), std::string::npos) << spawned[0];
  EXPECT_NE(StateLineOf(first, "swarm_spawner").find(" remaining=24 "), std::string::npos) << first;

  // Both swarms fly: the first bee of each has moved between the dumps, and the soft
  // walls of its box (40 x 72 x 40 either way) keep it near.
  for (const char* name : {"swarm", "boids"}) {
    const std::vector<std::string> was = LinesNamed(first, name);
    const std::vector<std::string> is = LinesNamed(second, name);
    ASSERT_EQ(was.size(), 1u) << name << "\n" << first;
    ASSERT_EQ(is.size(), 1u) << name << "\n" << second;
    ASSERT_NE(Field(was[0], "first"), "") << was[0];
    const Point from = PointField(was[0], "first");
    const Point to = PointField(is[0], "first");
    EXPECT_GT(std::hypot(to.x - from.x, to.y - from.y, to.z - from.z), 1.0) << was[0] << "\n" << is[0];
    for (const Point& at : {from, to}) {
      EXPECT_LT(std::hypot(at.x, at.y, at.z), 400.0) << was[0] << "\n" << is[0];
    }
  }

  Stop();
}

}  // namespace
