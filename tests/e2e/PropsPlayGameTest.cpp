// The play level's props in the running game, the hero walked and turned by keys and
// the mouse through xdotool and read back from dumpstate: the makarov's shot at the
// crate (the hit, the push, the clip down to 7); the hinged door swung open by USE; the
// key door that tells him "Нужен ключик!" until he has taken the key, then opens; the
// sliding door that opens as he comes; and a quick save, a quick load and a save again
// with nothing moving, which write every object's state the same.
//
// The hero is steered in closed loops: each step reads his position, heading and pitch
// from dumpstate and turns or walks him the rest of the way, so slow frames of a loaded
// machine, which swallow parts of held keys, only cost more steps.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "FileText.h"
#include "HeroState.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kDegrees = 57.29577951308232;
constexpr const char* kAttackKey = "Control_L";
constexpr const char* kMakarov = "5";
// The mouse turns the view by m_yaw and m_pitch (0.2) degrees a count.
constexpr double kDegreesPerCount = 0.2;
// What a key door tells the hero without the key, as the hero holds it (Windows-1251).
constexpr const char* kNeedKeyHint = "\xcd\xf3\xe6\xe5\xed \xea\xeb\xfe\xf7\xe8\xea!";
// Where the saved document starts in a save file.
constexpr size_t kSaveDocumentOffset = 131096;

double Wrapped(double degrees) {
  while (degrees > 180.0) degrees -= 360.0;
  while (degrees < -180.0) degrees += 360.0;
  return degrees;
}

// The (name, variables) of every object element of a saved document that has
// `variables`, in document order.
std::vector<std::pair<std::string, std::string>> VariablesOf(const std::string& document) {
  std::vector<std::pair<std::string, std::string>> found;
  for (size_t at = document.find("<variables"); at != std::string::npos; at = document.find("<variables", at + 1)) {
    const size_t element = document.rfind("<object", at);
    const size_t name = element == std::string::npos ? std::string::npos : document.find(" name=\"", element);
    std::string objectName;
    if (name != std::string::npos && name < at) {
      const size_t from = name + 7;
      objectName = document.substr(from, document.find('"', from) - from);
    }
    const size_t end = document.find("</variables>", at);
    found.emplace_back(objectName, document.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return found;
}

class PropsPlayGameTest : public SampleGameFolder {
 protected:
  PropsPlayGameTest() : SampleGameFolder("korvel-props-play") {}

  // The game started, "map play" loaded and the hero's first line taken (his heading
  // along +x then); null (and a failure) when something failed.
  std::unique_ptr<ConsoleDriver> StartPlayLevel() {
    StartGame();
    auto driver = std::make_unique<ConsoleDriver>(xvfb->Display(), game, korvel, folder.path);
    if (!driver->WaitForLogLine("LoadLevel(Start.XML): ") || !driver->WaitForGameWindow() ||
        !driver->EnterConsoleLine("map play") || !driver->WaitForLogLine("LoadLevel(start_level_play.xml): ")) {
      ADD_FAILURE() << "the play level did not load\n" << Log();
      return nullptr;
    }
    std::this_thread::sleep_for(1500ms);  // the body settles on the floor
    const std::string hero = HeroLine(*driver);
    if (Field(hero, "heading").empty()) {
      ADD_FAILURE() << "no hero line\n" << Log();
      return nullptr;
    }
    alongX = Number(hero, "heading");
    level = Number(hero, "pitch");
    return driver;
  }

  void Stop() {
    ::kill(korvel, SIGTERM);
    const std::optional<int> status = WaitForExit(korvel, 60s);
    korvel = -1;
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
  }

  // The whole state and the hero's line of it, the console closed again after it.
  std::string State(ConsoleDriver& driver) {
    const std::string state = driver.DumpState();
    driver.CloseConsole();
    // The console slides away over a few frames and takes no keys or mouse until gone.
    std::this_thread::sleep_for(700ms);
    return state;
  }
  std::string HeroLine(ConsoleDriver& driver) { return StateLineOf(State(driver), "hero"); }

  // Takes the state until isDone holds for it (a minute at most); the last state.
  std::string StateWhen(ConsoleDriver& driver, const std::function<bool(const std::string&)>& isDone) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    std::string state;
    do {
      state = State(driver);
      if (isDone(state)) break;
    } while (std::chrono::steady_clock::now() < end);
    return state;
  }

  // The object's line once its field has that value (a minute at most), with the hero's
  // line below it; the last such lines.
  std::string LineWhen(ConsoleDriver& driver, const std::string& object, const std::string& key,
                       const std::string& value) {
    const std::string state = StateWhen(driver, [&](const std::string& all) {
      return Field(StateLineOf(all, object), key) == value;
    });
    return StateLineOf(state, object) + "\n" + StateLineOf(state, "hero");
  }

  // Turns the view to look at the point (the pitch left alone when z is NaN), within a
  // degree; the hero's last line.
  std::string LookAt(ConsoleDriver& driver, double x, double y, double z = NAN) {
    std::string line;
    for (int step = 0; step < 8; ++step) {
      line = HeroLine(driver);
      const Point eye = PointField(line, "eye");
      const double ahead = std::atan2(y - eye.y, x - eye.x) * kDegrees;
      const double turn = Wrapped(alongX + ahead - Number(line, "heading"));
      double tilt = 0.0;
      if (!std::isnan(z)) {
        const double down = std::atan2(eye.z - z, std::hypot(x - eye.x, y - eye.y)) * kDegrees;
        tilt = level - down - Number(line, "pitch");
      }
      if (std::fabs(turn) < 1.0 && std::fabs(tilt) < 1.0) break;
      // Right turns the heading down, down turns the pitch down; a little short of the
      // whole way, in moves frames apart, so that the next step only mends.
      int countsX = static_cast<int>(std::lround(-turn * 0.9 / kDegreesPerCount));
      int countsY = static_cast<int>(std::lround(-tilt * 0.9 / kDegreesPerCount));
      while (countsX != 0 || countsY != 0) {
        const int moveX = std::clamp(countsX, -20, 20);
        const int moveY = std::clamp(countsY, -20, 20);
        (void)driver.Xdotool({"mousemove_relative", "--", std::to_string(moveX), std::to_string(moveY)});
        countsX -= moveX;
        countsY -= moveY;
        std::this_thread::sleep_for(80ms);
      }
      std::this_thread::sleep_for(200ms);
    }
    return line;
  }

  // Walks the hero towards the point until he stands within `near` of it, without
  // turning him (the mouse's pointer would run into the screen's edge after some turns):
  // ahead, aside, back or half-way between, whichever lies closest to the way. His last
  // line.
  std::string WalkTo(ConsoleDriver& driver, double x, double y, double near) {
    // The keys for each eighth of a turn to the left of his heading.
    static const std::vector<std::vector<std::string>> kKeys = {{"w"}, {"w", "a"}, {"a"}, {"s", "a"},
                                                                {"s"}, {"s", "d"}, {"d"}, {"w", "d"}};
    std::string line;
    for (int step = 0; step < 14; ++step) {
      line = HeroLine(driver);
      const Point at = PointField(line, "pos");
      const double distance = std::hypot(x - at.x, y - at.y);
      if (distance < near) break;
      const double way = std::atan2(y - at.y, x - at.x) * kDegrees;
      const double aside = Wrapped(way - (Number(line, "heading") - alongX));
      const int eighth = (static_cast<int>(std::lround(aside / 45.0)) + 8) % 8;
      // Running covers some 450 a second: a little short of the way, at least a frame's.
      const double seconds = std::clamp((distance - near / 2.0) / 450.0 * 0.8, 0.1, 1.0);
      std::vector<std::string> arguments;
      for (const std::string& key : kKeys[eighth]) arguments.insert(arguments.end(), {"keydown", key});
      arguments.insert(arguments.end(), {"sleep", std::to_string(seconds)});
      for (const std::string& key : kKeys[eighth]) arguments.insert(arguments.end(), {"keyup", key});
      (void)driver.Xdotool(arguments);
    }
    return line;
  }

  // The hint of a hero line, its quotes taken off.
  static std::string HintOf(const std::string& line) {
    const size_t at = line.find(" hint=\"");
    if (at == std::string::npos) return "";
    const size_t from = at + 7;
    return line.substr(from, line.find('"', from) - from);
  }

  // A key held long enough for a slow frame to see it.
  static void Hold(ConsoleDriver& driver, const std::string& key, const char* seconds = "0.3") {
    (void)driver.Xdotool({"keydown", key, "sleep", seconds, "keyup", key});
  }

  // USE and a dumpstate typed right behind it, faster than the hint's second on screen;
  // the state.
  std::string UseAndDumpState(ConsoleDriver& driver) {
    const fs::path stateFile = game / "state.txt";
    fs::remove(stateFile);
    (void)driver.Xdotool({"keydown", "e", "sleep", "0.3", "keyup", "e", "key", "grave", "type", "--delay", "5",
                          "dumpstate"});
    (void)driver.Xdotool({"key", "Return"});
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(stateFile) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    const std::string state = ReadText(stateFile);
    (void)driver.Xdotool({"key", "grave"});
    std::this_thread::sleep_for(700ms);
    return state;
  }

  double alongX = 0.0;  // the heading looking along +x
  double level = 90.0;  // the pitch looking level
};

// The hero takes the makarov by the +y wall, steps back towards the hall's middle, where
// nothing stands between him and the crate on the -y side, aims at it and fires once.
TEST_F(PropsPlayGameTest, AMakarovShotHitsTheCratePushesItAndSpendsARound) {
  std::unique_ptr<ConsoleDriver> driver = StartPlayLevel();
  ASSERT_TRUE(driver);
  const std::string first = State(*driver);
  const std::string resting = StateLineOf(first, "effects_crate");
  const Point crate{Number(resting, "x"), Number(resting, "y"), Number(resting, "z")};
  ASSERT_GT(crate.x, 500.0) << resting << "\n" << Log();

  // Left (+y) until the makarov (200, 440) is his; back right (-y) to y 300 or less.
  std::string line = StateLineOf(first, "hero");
  for (int tries = 0; tries < 6 && Field(line, "arsenal") == "1:0/0"; ++tries) {
    Hold(*driver, "a", "1.0");
    line = HeroLine(*driver);
  }
  ASSERT_EQ(Field(line, "arsenal"), "1:0/0,5:8/0") << line << "\n" << Log();
  for (int tries = 0; tries < 12 && PointField(line, "pos").y > 300.0; ++tries) {
    Hold(*driver, "d", "0.2");
    line = HeroLine(*driver);
  }
  ASSERT_LE(PointField(line, "pos").y, 300.0) << line;
  if (Field(line, "weapon") != kMakarov) Hold(*driver, "2");
  const std::string ready = StateWhen(*driver, [](const std::string& state) {
    const std::string hero = StateLineOf(state, "hero");
    return Field(hero, "weapon") == kMakarov && Field(hero, "busy") == "0" && Field(hero, "switching") == "0";
  });
  ASSERT_EQ(Field(StateLineOf(ready, "hero"), "weapon"), kMakarov) << StateLineOf(ready, "hero") << "\n" << Log();

  const std::string aimed = LookAt(*driver, crate.x, crate.y, crate.z);
  const size_t logged = driver->LogText().size();
  Hold(*driver, kAttackKey);
  ASSERT_TRUE(driver->WaitForLogLine("Попал в объект effects_crate", logged, 30s)) << aimed << "\n" << Log();
  const std::string shot = StateWhen(*driver, [](const std::string& state) {
    return Field(StateLineOf(state, "hero"), "busy") == "0";
  });
  EXPECT_EQ(Field(StateLineOf(shot, "hero"), "arsenal"), "1:0/0,5:7/0") << StateLineOf(shot, "hero");
  const std::string moved = StateLineOf(shot, "effects_crate");
  EXPECT_GT(std::hypot(Number(moved, "x") - crate.x, Number(moved, "y") - crate.y), 1.0)
      << "pushed from " << crate.x << "," << crate.y << ": " << moved;
  Stop();
}

// From his start the hero walks to the hinged door and opens it with USE; then ahead
// along the hall past the sliding door, which opens as he comes.
TEST_F(PropsPlayGameTest, TheHingedDoorOpensOnUseAndTheSlidingDoorAsTheHeroComes) {
  std::unique_ptr<ConsoleDriver> driver = StartPlayLevel();
  ASSERT_TRUE(driver);
  const std::string first = State(*driver);
  EXPECT_EQ(Field(StateLineOf(first, "door_hinged"), "angle"), "0") << StateLineOf(first, "door_hinged");
  EXPECT_EQ(Field(StateLineOf(first, "door_sliding"), "slide"), "0") << StateLineOf(first, "door_sliding");

  // The hinged door's panel runs from its hinge (600, 170) to (504, 170).
  (void)WalkTo(*driver, 500.0, 256.0, 40.0);
  (void)LookAt(*driver, 552.0, 170.0, 120.0);
  Hold(*driver, "e");
  const std::string hinged = LineWhen(*driver, "door_hinged", "angle", "90");
  EXPECT_EQ(Field(hinged, "angle"), "90") << hinged;

  // Ahead past the sliding door (760, 185): it opens while he is within its reach.
  (void)WalkTo(*driver, 940.0, 256.0, 40.0);
  const std::string slid = LineWhen(*driver, "door_sliding", "slide", "1");
  EXPECT_EQ(Field(slid, "slide"), "1") << slid;
  Stop();
}

// Ahead along the hall to the key door, which only tells the hero he needs the key; back
// for the key, and to the key door again, which now opens.
TEST_F(PropsPlayGameTest, TheKeyDoorWantsTheKeyThenOpens) {
  std::unique_ptr<ConsoleDriver> driver = StartPlayLevel();
  ASSERT_TRUE(driver);
  const std::string first = State(*driver);
  EXPECT_EQ(Field(StateLineOf(first, "door_key"), "needskey"), "1") << StateLineOf(first, "door_key");
  (void)WalkTo(*driver, 940.0, 256.0, 40.0);

// The key door's panel runs from (1000, 170) to (904, 170).
  (void)LookAt(*driver, 952.0, 170.0, 120.0);
  std::string refused;
  for (int tries = 0; tries < 3; ++tries) {
    refused = UseAndDumpState(*driver);
    if (!HintOf(StateLineOf(refused, "hero")).empty()) break;
  }
  EXPECT_EQ(HintOf(StateLineOf(refused, "hero")), kNeedKeyHint)
      << StateLineOf(refused, "hero");
  std::this_thread::sleep_for(1s);
  const std::string shut = State(*driver);
  EXPECT_EQ(Field(StateLineOf(shut, "door_key"), "angle"), "0") << StateLineOf(shut, "door_key");
  EXPECT_EQ(Field(StateLineOf(shut, "door_key"), "needskey"), "1") << StateLineOf(shut, "door_key");

  // The key lies at (300, 120): back along the hall, then towards it until it is his.
  (void)WalkTo(*driver, 300.0, 256.0, 40.0);
  std::string state = State(*driver);
  for (int tries = 0; tries < 6 && !StateLineOf(state, "pickup_key").empty(); ++tries) {
    (void)WalkTo(*driver, 300.0, 150.0, 30.0);
    state = State(*driver);
  }
  ASSERT_EQ(StateLineOf(state, "pickup_key"), "") << StateLineOf(state, "hero") << "\n" << Log();

  (void)WalkTo(*driver, 300.0, 256.0, 40.0);
  (void)WalkTo(*driver, 940.0, 256.0, 40.0);
  (void)LookAt(*driver, 952.0, 170.0, 120.0);
  Hold(*driver, "e");
  const std::string opened = LineWhen(*driver, "door_key", "angle", "90");
  EXPECT_EQ(Field(opened, "angle"), "90") << opened;
  EXPECT_EQ(Field(opened, "needskey"), "0") << opened;
  Stop();
}

// Once the spawn point has done and gone and the crates lie still, a quick save, a quick
// load and a quick save again: every object that writes `variables` writes them the same,
// but for what runs with the clock: a steam vent's phase (its first word) moves on between
// the saves, so of the vent only its period is compared.
TEST_F(PropsPlayGameTest, AQuickSaveLoadAndSaveWriteEveryObjectsVariablesTheSame) {
  std::unique_ptr<ConsoleDriver> driver = StartPlayLevel();
  ASSERT_TRUE(driver);
  const std::string calm = StateWhen(*driver, [](const std::string& state) {
    return !state.empty() && StateLineOf(state, "crate_spawner").empty();
  });
  ASSERT_EQ(StateLineOf(calm, "crate_spawner"), "") << "the spawn point has gone\n" << Log();
  std::this_thread::sleep_for(2s);  // the last crate's life ends

  const fs::path save = game / "saves" / "quicksave.sav";
  // F5 and the save it writes, whole: its document.
  auto quickSave = [&]() -> std::string {
    fs::remove(save);
    driver->HoldKey("F5");
    for (int i = 0; i < 300 && !fs::exists(save); ++i) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(1s);  // written whole
    const std::string text = ReadText(save);
    return text.size() > kSaveDocumentOffset ? text.substr(kSaveDocumentOffset) : "";
  };
  const std::string saved = quickSave();
  ASSERT_FALSE(saved.empty()) << Log();
  const size_t logged = driver->LogText().size();
  driver->HoldKey("F9");
  ASSERT_TRUE(driver->WaitForLogLine("LoadLevel(", logged)) << Log();
  std::this_thread::sleep_for(2s);
  const std::string again = quickSave();
  ASSERT_FALSE(again.empty()) << Log();

  const auto before = VariablesOf(saved);
  const auto after = VariablesOf(again);
  std::string names;
  for (const auto& [name, variables] : before) names += name + " ";
  for (const char* name : {"hero", "door_hinged", "door_key", "door_sliding", "door_locked"}) {
    EXPECT_NE(names.find(std::string(name) + " "), std::string::npos) << name << " among " << names;
  }
  ASSERT_EQ(before.size(), after.size());
  const std::string data = "<![CDATA[";
  auto settled = [&](const std::string& name, const std::string& variables) {
    const size_t at = variables.find(data);
    if (name != "steam_vent_play" || at == std::string::npos) return variables;
    return variables.substr(0, at + data.size()) + variables.substr(std::min(variables.size(), at + data.size() + 8));
  };
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].first, after[i].first);
    EXPECT_EQ(settled(before[i].first, before[i].second), settled(after[i].first, after[i].second))
        << before[i].first;
  }
  Stop();
}

}  // namespace
