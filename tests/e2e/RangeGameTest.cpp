// The hero's weapons at the range in the running game, driven by keys through xdotool and
// read back from dumpstate's hero line (`weapon=`, `arms=`, `busy=`, and `arsenal=` with
// each owned weapon's "id:clip/reserve"): the makarov's shot at a target, its reload, the
// fists and back, an f1 grenade that explodes, a quick save and load that keep the
// arsenal; and a picture of the makarov in the hero's hands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ConsoleDriver.h"
#include "FileText.h"
#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

using namespace std::chrono_literals;

// The range level's arsenal (tools/levelgen/RangeLevel.txt): slots 1, 2 and 5 hold the
// fists, the makarov and the f1; the makarov has 8 in its clip and 24 in reserve, the f1
// two grenades.
constexpr const char* kFists = "1";
constexpr const char* kMakarov = "5";
constexpr const char* kF1 = "10";
constexpr const char* kAttackKey = "Control_L";

class RangeGameTest : public SampleGameFolder {
 protected:
  RangeGameTest() : SampleGameFolder("korvel-range") {}

  // The game started, "map range" loaded and the console closed again; null (and a
  // failure) when something failed.
  std::unique_ptr<ConsoleDriver> StartRange() {
    StartGame();
    auto driver = std::make_unique<ConsoleDriver>(xvfb->Display(), game, korvel, folder.path);
    if (!driver->WaitForLogLine("LoadLevel(Start.XML): ") || !driver->WaitForGameWindow()) {
      ADD_FAILURE() << "the game did not start\n" << Log();
      return nullptr;
    }
    const size_t logged = driver->LogText().size();
    if (!driver->EnterConsoleLine("map range") ||
        !driver->WaitForLogLine("LoadLevel(start_level_range.xml): ", logged)) {
      ADD_FAILURE() << "the level did not load\n" << Log();
      return nullptr;
    }
    driver->CloseConsole();
    return driver;
  }

  // The hero's dumpstate line, the console closed again after it.
  static std::string HeroLine(ConsoleDriver& driver) {
    const std::string line = StateLineOf(driver.DumpState(), "hero");
    driver.CloseConsole();
    std::this_thread::sleep_for(300ms);  // the console slides away before keys count again
    return line;
  }

  // Takes the hero's line until isDone holds for it (a minute at most); the last line.
  static std::string HeroLineWhen(ConsoleDriver& driver, const std::function<bool(const std::string&)>& isDone) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    std::string line;
    do {
      line = HeroLine(driver);
      if (isDone(line)) break;
      std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < end);
    return line;
  }

  // The hero at rest with that weapon in his hands: no action or switch going on.
  static std::string HeroReadyWith(ConsoleDriver& driver, const std::string& weapon) {
    return HeroLineWhen(driver, [&](const std::string& line) {
      return Field(line, "weapon") == weapon && Field(line, "busy") == "0" && Field(line, "switching") == "0";
    });
  }

  // A key held long enough for a slow frame to see it.
  static void Hold(ConsoleDriver& driver, const std::string& key, const char* seconds = "0.3") {
    (void)driver.Xdotool({"keydown", key, "sleep", seconds, "keyup", key});
  }

 public:
  // The value after " key=" in a dumpstate line, "" when there is none.
  static std::string Field(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
  }

  // "clip/reserve" of that weapon in the line's arsenal, "" when it is not owned.
  static std::string ClipOf(const std::string& line, const std::string& weapon) {
    const std::string arsenal = "," + Field(line, "arsenal") + ",";
    const size_t at = arsenal.find("," + weapon + ":");
    if (at == std::string::npos) return "";
    const size_t from = at + weapon.size() + 2;
    return arsenal.substr(from, arsenal.find(',', from) - from);
  }
};

TEST_F(RangeGameTest, TheMakarovHitsATargetReloadsGivesWayToTheFistsAndSurvivesAQuickSave) {
  std::unique_ptr<ConsoleDriver> driver = StartRange();
  ASSERT_TRUE(driver);
  const std::string armed = HeroReadyWith(*driver, kMakarov);
  ASSERT_EQ(Field(armed, "weapon"), kMakarov) << armed << "\n" << Log();
  EXPECT_EQ(ClipOf(armed, kMakarov), "8/24") << armed;
  EXPECT_EQ(ClipOf(armed, kFists), "0/0") << armed;
  EXPECT_EQ(ClipOf(armed, kF1), "0/2") << armed;

  // One shot at the target straight ahead: the hit line, the target's script, the clip.
  size_t logged = driver->LogText().size();
  Hold(*driver, kAttackKey);
  ASSERT_TRUE(driver->WaitForLogLine("Попал в объект target, дистанция ", logged)) << Log();
  EXPECT_TRUE(driver->WaitForLogLine("target.scv: ON_DAMAGE ", logged)) << Log();
  const std::string shot = HeroReadyWith(*driver, kMakarov);
  EXPECT_EQ(ClipOf(shot, kMakarov), "7/24") << shot;
  const std::string played = driver->LogText().substr(logged);
  const size_t hit = played.find("Попал в объект target, дистанция ");
  // The target's near face is 448 from the eye; the makarov reaches further.
  const double distance = std::atof(played.c_str() + hit + std::string("Попал в объект target, дистанция ").size());
  EXPECT_NEAR(distance, 4.48, 0.05) << played;

  // The reload fills the clip from the reserve.
  Hold(*driver, "r");
  const std::string reloaded =
      HeroLineWhen(*driver, [](const std::string& line) { return ClipOf(line, kMakarov) == "8/23"; });
  EXPECT_EQ(ClipOf(reloaded, kMakarov), "8/23") << reloaded;

  // Key 1: the fists; their attack is a punch (the arms' state 95, busy while it goes on).
  (void)HeroReadyWith(*driver, kMakarov);
  Hold(*driver, "1");
  const std::string fists = HeroReadyWith(*driver, kFists);
  ASSERT_EQ(Field(fists, "weapon"), kFists) << fists;
  EXPECT_EQ(Field(fists, "slot"), "0") << fists;
  const std::filesystem::path stateFile = game / "state.txt";
  std::filesystem::remove(stateFile);
  // dumpstate typed right behind the key, so the state is taken while the punch goes on.
  (void)driver->Xdotool({"keydown", kAttackKey, "sleep", "0.3", "keyup", kAttackKey, "key", "grave", "type",
                         "--delay", "5", "dumpstate"});
  (void)driver->Xdotool({"key", "Return"});
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!std::filesystem::exists(stateFile) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  const std::string punching = StateLineOf(ReadText(stateFile), "hero");
  (void)driver->Xdotool({"key", "grave"});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Field(punching, "arms"), "95") << punching;
  EXPECT_EQ(Field(punching, "busy"), "1") << punching;

  // Key 2: the makarov again, its clip as it was.
  (void)HeroReadyWith(*driver, kFists);
  Hold(*driver, "2");
  const std::string back = HeroReadyWith(*driver, kMakarov);
  ASSERT_EQ(Field(back, "weapon"), kMakarov) << back;
  EXPECT_EQ(Field(back, "slot"), "1") << back;
  EXPECT_EQ(ClipOf(back, kMakarov), "8/23") << back;

  // A second shot, then a quick save and a quick load: the weapon, clip and reserve stay.
  logged = driver->LogText().size();
  Hold(*driver, kAttackKey);
  ASSERT_TRUE(driver->WaitForLogLine("target.scv: ON_DAMAGE ", logged)) << Log();
  const std::string saved = HeroReadyWith(*driver, kMakarov);
  EXPECT_EQ(ClipOf(saved, kMakarov), "7/23") << saved;
  const std::filesystem::path saveFile = game / "saves" / "quicksave.sav";
  std::filesystem::remove(saveFile);
  driver->HoldKey("F5");
  const auto saveEnd = std::chrono::steady_clock::now() + 60s;
  while (!std::filesystem::exists(saveFile) && std::chrono::steady_clock::now() < saveEnd) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(std::filesystem::exists(saveFile)) << Log();
  std::this_thread::sleep_for(500ms);
  // Something else in the hands and the clip spent before the load.
  Hold(*driver, "1");
  (void)HeroReadyWith(*driver, kFists);
  logged = driver->LogText().size();
  driver->HoldKey("F9");
  ASSERT_TRUE(driver->WaitForLogLine("LoadLevel(", logged)) << Log();
  const std::string loaded = HeroReadyWith(*driver, kMakarov);
  EXPECT_EQ(Field(loaded, "weapon"), kMakarov) << loaded;
  EXPECT_EQ(Field(loaded, "slot"), "1") << loaded;
  EXPECT_EQ(Field(loaded, "arsenal"), Field(saved, "arsenal")) << saved << "\n" << loaded;
}

TEST_F(RangeGameTest, AThrownF1Explodes) {
  std::unique_ptr<ConsoleDriver> driver = StartRange();
  ASSERT_TRUE(driver);
  (void)HeroReadyWith(*driver, kMakarov);
  Hold(*driver, "5");
  const std::string grenade = HeroReadyWith(*driver, kF1);
  ASSERT_EQ(Field(grenade, "weapon"), kF1) << grenade << "\n" << Log();
  EXPECT_EQ(ClipOf(grenade, kF1), "0/2") << grenade;
  // Game time at a fifth of real time, so that dumpstates (typed, a second each) catch
  // the explosion in the frames it lasts.
  ASSERT_TRUE(driver->EnterConsoleLine("m_gamespeed 0.2")) << Log();
  driver->CloseConsole();
  std::this_thread::sleep_for(300ms);
  Hold(*driver, kAttackKey, "1");
  bool isExploded = false;
  std::string spent;
  std::string state;
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (!isExploded && std::chrono::steady_clock::now() < end) {
    state = driver->DumpState();
    driver->CloseConsole();
    const std::string hero = StateLineOf(state, "hero");
    if (ClipOf(hero, kF1) == "0/1") spent = hero;
    isExploded = !StateLineOf(state, "explosion").empty();
  }
  EXPECT_TRUE(isExploded) << state << "\n" << Log();
  EXPECT_FALSE(spent.empty()) << "one grenade spent\n" << state;
}

TEST_F(RangeGameTest, APictureOfTheMakarovInTheHerosHandsMatchesItsReference) {
  // The range level is the one the game starts with; the frame is the hero's view.
  WriteText(game / "Start.XML", ReadText(game / "start_level_range.xml"));
  const std::string name = "Range_makarov_in_hands";
  const std::optional<std::string> run = RunToGrab(4, "", 20, name);
  ASSERT_TRUE(run);
  for (const char* refusal : {"ERROR", "refused", "not found", "не найден", "no view model", "has no mesh"}) {
    EXPECT_EQ(run->find(refusal), std::string::npos) << refusal << "\n" << *run;
  }
  const std::optional<Picture> picture = ReadTga(game / "grab.tga");
  ASSERT_TRUE(picture) << "no TGA written\n" << *run;
  const PictureMatch match =
      ComparePicture(*picture, std::filesystem::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures" / (name + ".png"),
                     PictureTolerance{}, {}, std::filesystem::path(KORVEL_BINARY_DIR) / "Testing/Temporary", name);
  EXPECT_TRUE(match.isMatch) << match.report;
}

}  // namespace
