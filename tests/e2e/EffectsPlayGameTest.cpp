// The play level's effects in the running game, driven through its console: "spawn
// blast" has a script set off an explosion beside the crate, which moves it, and the
// blast's 150 Hz tone reaches OpenAL Soft's wave writer; the burning barrel, a
// persistent fire, burns on through a quick save (F5) and a quick load (F9); the hero,
// walked into the laser trap's line of fire, is hit and loses health; the spawn point
// copies its short-lived crate twice and goes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "HeroState.h"
#include "PlayLevelGame.h"
#include "SampleGameFolder.h"
#include "sound/WaveFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 44100;

// x, y and z of an object's dumpstate line; NaN when there is none.
struct Place {
  float x = NAN, y = NAN, z = NAN;
};

Place PlaceOf(const std::string& line) {
  Place place;
  for (auto [key, value] : {std::pair{" x=", &place.x}, std::pair{" y=", &place.y}, std::pair{" z=", &place.z}}) {
    const size_t at = line.find(key);
    if (at != std::string::npos) *value = std::strtof(line.c_str() + at + 3, nullptr);
  }
  return place;
}

class EffectsPlayGameTest : public PlayLevelGame {
 protected:
  EffectsPlayGameTest() : PlayLevelGame("korvel-effects-play") {}
};

TEST_F(EffectsPlayGameTest, AnExplosionBesideTheCrateMovesItAndIsHeard) {
  const fs::path wave = folder.path / "out.wav";
  StartGame(WaveWriterEnvironment(wave));
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  StartPlayLevel(driver);
  std::this_thread::sleep_for(2s);  // the crate settles on the floor
  const Place before = PlaceOf(StateLineOf(driver.DumpState(), "effects_crate"));
  ASSERT_FALSE(std::isnan(before.x)) << Log();
  EXPECT_NEAR(before.z, 24.0f, 2.0f) << "resting on the hall's floor";

  const size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("spawn blast")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("blast: explosion at ", logged)) << Log();
  std::this_thread::sleep_for(3s);
  const Place after = PlaceOf(StateLineOf(driver.DumpState(), "effects_crate"));
  const float moved = std::hypot(after.x - before.x, after.y - before.y);
  EXPECT_GT(moved, 5.0f) << "pushed away from the blast 60 to its -x: " << after.x << " " << after.y << "\n"
                         << Log();
  EXPECT_GT(after.x, before.x);
  Stop();

  const std::vector<float> left = soundtest::LeftChannelOfWave(ReadText(wave));
  double loudest = 0.0;
  for (size_t begin = 0; begin + kRate / 4 < left.size(); begin += kRate / 8) {
    loudest = std::max(loudest, soundtest::ToneAmplitude(left, begin, begin + kRate / 4, 150.0, kRate));
  }
  EXPECT_GT(loudest, 0.05) << "the explosion's 150 Hz reached the wave writer";
}

TEST_F(EffectsPlayGameTest, APersistentFireBurnsOnThroughAQuickSaveAndLoad) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  StartPlayLevel(driver);
  std::this_thread::sleep_for(1s);
  const std::string before = StateLineOf(driver.DumpState(), "burning_barrel");
  ASSERT_NE(before.find(" controller=FireController burn="), std::string::npos) << before << "\n" << Log();
  EXPECT_NE(before.find(" persistent=1 "), std::string::npos) << before;

  driver.HoldKey("F5");
  const fs::path save = game / "saves" / "quicksave.sav";
  for (int i = 0; i < 100 && !fs::exists(save); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(save)) << save << "\n" << Log();
  std::this_thread::sleep_for(2s);
  const size_t logged = driver.LogText().size();
  driver.HoldKey("F9");
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(", logged)) << Log();
  std::this_thread::sleep_for(2s);

  const std::string after = StateLineOf(driver.DumpState(), "burning_barrel");
  ASSERT_NE(after.find(" controller=FireController burn="), std::string::npos) << after << "\n" << Log();
  EXPECT_NE(after.find(" persistent=1 "), std::string::npos) << after;
  // Its flicker and burn timers run again: two live timers.
  const size_t timers = after.find(" timers=");
  ASSERT_NE(timers, std::string::npos) << after;
  EXPECT_NE(after.find(',', timers), std::string::npos) << "two timers: " << after;
  std::this_thread::sleep_for(2s);
  const std::string later = StateLineOf(driver.DumpState(), "burning_barrel");
  EXPECT_NE(later.find(" controller=FireController"), std::string::npos) << "still burning: " << later;
  Stop();
}

TEST_F(EffectsPlayGameTest, WalkingIntoTheLaserCorridorLowersHealth) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  StartPlayLevel(driver);
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(1500ms);  // the body settles on the floor
  const std::string before = StateLineOf(driver.DumpState(), "hero");
  driver.CloseConsole();
  ASSERT_EQ(Field(before, "health"), "100") << before << "\n" << Log();
  std::this_thread::sleep_for(300ms);  // the console slides away before keys count again

  // The trap by the -x wall fires along +x at y 40, 130 high, every 1.5 s. The hero, at
  // x 128 facing +x, steps right (-y) until the -y wall stops him some 33 from it,
  // across the bolts' way. A loaded machine's slow frames may swallow much of a held
  // key, so he steps again (the wall holds him) until he is there.
  std::string state;
  std::string across;
  for (int tries = 0; tries < 4; ++tries) {
    (void)driver.Xdotool({"keydown", "d", "sleep", "1.5", "keyup", "d"});
    state = driver.DumpState();
    across = StateLineOf(state, "hero");
    driver.CloseConsole();
    std::this_thread::sleep_for(300ms);
    if (!across.empty() && PointField(across, "pos").y < 60.0) break;
  }
  ASSERT_FALSE(across.empty()) << state << "\n" << Log();
  ASSERT_LT(PointField(across, "pos").y, 60.0) << "in the bolts' way: " << across << "\n" << Log();
  const size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.WaitForLogLine("Попадание из лазера", logged, 30s)) << state << "\n" << Log();
  const std::string hit = StateLineOf(driver.DumpState(), "hero");
  driver.CloseConsole();
  EXPECT_LT(Number(hit, "health"), 100.0) << hit;
  Stop();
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

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// With the hero standing at his start, inside its area, the spawn point copies the
// pool's short-lived crate to its place and logs the spawn, spawns the second once the
// first has lived its 3000 ms, and goes once that one has.
TEST_F(EffectsPlayGameTest, TheSpawnPointCopiesItsShortLivedCrateTwiceAndGoes) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  const size_t logged = driver.LogText().size();
  StartPlayLevel(driver);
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

  Stop();
}

}  // namespace
