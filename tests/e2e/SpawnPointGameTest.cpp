// The play level's spawn point in the running game: with the hero standing at his start,
// inside its area, it copies the pool's short-lived crate to its place, logs the spawn,
// spawns the second once the first has lived its 3000 ms, and goes once that one has.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "SampleGameFolder.h"

namespace {

using namespace std::chrono_literals;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The dumpstate line of the dynamic object of that name ("" when none): the pool's
// template of the same name is listed too.
std::string DynamicLineOf(const std::string& state, const std::string& name) {
  std::istringstream in(state);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("object list=dynamic ") && line.find(" name=\"" + name + "\"") != std::string::npos) return line;
  }
  return "";
}

class SpawnPointGameTest : public SampleGameFolder {
 protected:
  SpawnPointGameTest() : SampleGameFolder("korvel-spawn-point") {}
};

TEST_F(SpawnPointGameTest, ThePlayLevelsSpawnPointCopiesItsCrateTwiceAndGoes) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();
  const size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("map play")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(start_level_play.xml): ", logged)) << Log();
  const std::string spawned = "crate_spawner spawn crate at 256.00,448.00,24.00\n";
  ASSERT_TRUE(driver.WaitForLogLine(spawned, logged)) << Log();
  const std::string first = driver.DumpState();
  EXPECT_NE(StateLineOf(first, "crate_spawner").find(" controller=RespawnController template=crate remaining="),
            std::string::npos)
      << first;
  // A slow frame may have ended the first crate's life already.
  const std::string crate = DynamicLineOf(first, "crate");
  if (!crate.empty()) {
    EXPECT_NE(crate.find(" controller=LifetimeController lifetime=3000 "), std::string::npos) << crate;
  }

  // The first crate lives 3000 ms of game time; the second follows it.
  const size_t firstSpawn = driver.LogText().find(spawned, logged);
  ASSERT_TRUE(driver.WaitForLogLine(spawned, firstSpawn + 1)) << Log();
  // The second goes after its time, and the point with it, its count used up.
  bool isGone = false;
  std::string state;
  for (int i = 0; i < 60 && !isGone; ++i) {
    state = driver.DumpState();
    isGone = !state.empty() && StateLineOf(state, "crate_spawner").empty() && DynamicLineOf(state, "crate").empty();
    if (!isGone) std::this_thread::sleep_for(1s);
  }
  EXPECT_TRUE(isGone) << state;
  EXPECT_EQ(Count(driver.LogText().substr(logged), " spawn crate at "), 2u) << Log();

  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
}

}  // namespace
