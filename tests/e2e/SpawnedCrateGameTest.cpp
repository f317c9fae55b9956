// "spawn crate" typed at the running game's console (xdotool, the shared ConsoleDriver):
// the pool's item_crate is copied into the hall below the eye, its rigid body falls onto
// the floor and rests there; "dumpstate" typed the same way shows where it came to rest.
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
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The hall's floor lies at z = 0; item_crate's half size is 24.
constexpr float kFloorHeight = 0.0f;
constexpr float kCrateHalfSize = 24.0f;

// What a dumpstate file says of the game time and of the dynamic copies of item_crate.
struct DumpedState {
  bool isRead = false;
  long time = -1;
  int crates = 0;
  float crateZ = 0.0f;
};

DumpedState ReadState(const std::string& text) {
  DumpedState state;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("time=", 0) == 0) {
      state.isRead = true;
      state.time = std::strtol(line.c_str() + 5, nullptr, 10);
    }
    if (line.rfind("object list=dynamic ", 0) != 0 || line.find(" name=\"item_crate\"") == std::string::npos) continue;
    const size_t z = line.find(" z=");
    if (z == std::string::npos) continue;
    ++state.crates;
    state.crateZ = std::strtof(line.c_str() + z + 3, nullptr);
  }
  return state;
}

class SpawnedCrateGameTest : public SampleGameFolder {
 protected:
  SpawnedCrateGameTest() : SampleGameFolder("korvel-spawned-crate") {}

  // Types "dumpstate"; what the fresh state.txt says.
  static DumpedState DumpState(ConsoleDriver& driver) { return ReadState(driver.DumpState()); }
};

TEST_F(SpawnedCrateGameTest, ATypedSpawnCrateFallsOntoTheHallFloorAndRests) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();

  const DumpedState before = DumpState(driver);
  ASSERT_TRUE(before.isRead) << Log();
  EXPECT_EQ(before.crates, 0) << "no copy before the spawn";

  const size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("spawn crate")) << Log();
  const DumpedState spawned = DumpState(driver);
  ASSERT_TRUE(spawned.isRead) << Log();
  EXPECT_EQ(driver.LogText().find("item not found", logged), std::string::npos) << Log();
  ASSERT_EQ(spawned.crates, 1) << Log();
  // Made 50 below the eye (z 120), well above where it will rest.
  EXPECT_GT(spawned.crateZ, kFloorHeight + kCrateHalfSize + 10.0f);

  // Some seconds of game time for the fall and the settling; the game runs on meanwhile.
  DumpedState settled = spawned;
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (settled.isRead && settled.time < spawned.time + 5000 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(1s);
    settled = DumpState(driver);
  }
  ASSERT_TRUE(settled.isRead) << Log();
  ASSERT_GE(settled.time, spawned.time + 5000) << "the game time stood still";
  ASSERT_EQ(settled.crates, 1);
  EXPECT_NEAR(settled.crateZ, kFloorHeight + kCrateHalfSize, 0.5f) << "bone 0 at floor height + half size";

  const std::string log = Log();
  EXPECT_NE(log.find("ProcessPhysics\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("object_hit"), std::string::npos) << log;

  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
}

}  // namespace
