// The hero of the play level in the running game, driven by keys and the mouse through
// xdotool and read back from dumpstate's hero line: walking, turning and pitching the
// view, hits from a script and the death view with the HUD face turned red, and a quick
// save and load that keep the hero's saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleDriver.h"
#include "FileText.h"
#include "HeroState.h"
#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

using namespace std::chrono_literals;

// A level of the test's own: the play level, and an object whose script hits the hero
// with the police baton (kind 108, 30 a hit) every 300 ms, 12 times.
constexpr const char* kHurtLevel =
    "<scene><includes><include name=\"start_level_play.xml\"/></includes><dynamic_objects>"
    "<object name=\"hurt\" scriptname=\"scripts\\hurt.scv\" ><position bonecount=\"1\"><bones>"
    "<bone bone_id=\"0\" radius=\"1\"><position x=\"0\" y=\"0\" z=\"-5000\"/><bbox x=\"1\" y=\"1\" z=\"1\"/>"
    "</bone></bones></position></object></dynamic_objects></scene>";

constexpr const char* kHurtScript =
    "#include korvel\n"
    "export ON_CREATE;\n"
    "export ON_TIME;\n"
    "int timer;\n"
    "void ON_CREATE() { timer = self->CreateTimer(300, 12); }\n"
    "void ON_TIME(int id) {\n"
    "  if (id != timer) return;\n"
    "  message m;\n"
    "  m.p_target = scene.FindObjectByName(\"hero\");\n"
    "  m.message_id = 14;\n"
    "  m.lparam = 0;\n"
    "  m.rparam = 108;\n"
    "  m.i[7] = 0x41F00000;\n"  // 30.0
    "  m.i[8] = 0;\n"
    "  scene.PostMessage(m);\n"
    "}\n";

class SampleHeroGameTest : public SampleGameFolder {
 protected:
  SampleHeroGameTest() : SampleGameFolder("korvel-sample-hero") {}

  // The game started, the level of that map name loaded and the console closed again;
  // the driver, or null when something failed (the failure is added).
  std::unique_ptr<ConsoleDriver> StartLevel(const std::string& mapName, const std::string& levelFile) {
    StartGame();
    auto driver = std::make_unique<ConsoleDriver>(xvfb->Display(), game, korvel, folder.path);
    if (!driver->WaitForLogLine("LoadLevel(Start.XML): ") || !driver->WaitForGameWindow()) {
      ADD_FAILURE() << "the game did not start\n" << Log();
      return nullptr;
    }
    const size_t logged = driver->LogText().size();
    if (!driver->EnterConsoleLine("map " + mapName) ||
        !driver->WaitForLogLine("LoadLevel(" + levelFile + "): ", logged)) {
      ADD_FAILURE() << "the level did not load\n" << Log();
      return nullptr;
    }
    driver->CloseConsole();
    std::this_thread::sleep_for(1500ms);  // the body settles on the floor
    return driver;
  }
  std::string HeroLine(ConsoleDriver& driver) {
    const std::string line = StateLineOf(driver.DumpState(), "hero");
    driver.CloseConsole();
    std::this_thread::sleep_for(300ms);  // the console slides away before keys count again
    return line;
  }
};

TEST_F(SampleHeroGameTest, HeroWalksAndTheMouseTurnsAndPitchesTheView) {
  std::unique_ptr<ConsoleDriver> driver = StartLevel("play", "start_level_play.xml");
  ASSERT_TRUE(driver);
  const std::string before = HeroLine(*driver);
  ASSERT_FALSE(before.empty()) << Log();
  EXPECT_EQ(Field(before, "controller"), "HeroController") << before;
  EXPECT_EQ(Field(before, "health"), "100") << before;
  EXPECT_EQ(Field(before, "playerView"), "1") << before;
  EXPECT_EQ(Field(before, "ground"), "1") << before;

  // Forward for 1.2 seconds, along +x through the hall (the passage's low ceiling stops
  // a standing hero some 850 units on).
  // The key is held for xdotool's own sleep between its key down and key up.
  const double heldSeconds = 1.2;
  (void)driver->Xdotool({"keydown", "w", "sleep", "1.2", "keyup", "w"});
  std::this_thread::sleep_for(1000ms);
  const std::string walked = HeroLine(*driver);
  const Point from = PointField(before, "pos");
  const Point to = PointField(walked, "pos");
  const double distance = std::hypot(to.x - from.x, to.y - from.y);
  // Running (p_always_run is on): the body's acceleration is 8 x 10 / 3 x 2.5 = 66.7;
  // each 1/30 s step adds it times 0.0729 and damps the speed by 0.8333 and 0.9091, so
  // the speed settles at 0.0729 x 66.7 x 0.7576 / (1 - 0.7576) = 15.2 units a step,
  // 456 a second. The start falls short of that pace by 15.2 x 0.7576 / (1 - 0.7576) =
  // 47.5 units, and the coast after the key goes the same 47.5 on: they cancel.
  // The game reads the keys once a frame, so a slow frame may see the press or the
  // release late: allow 0.15 s of running either way. A pace pushed once a frame
  // instead of once a step, or doubled, lies well outside.
  const double expected = 455.8 * heldSeconds;
  EXPECT_NEAR(distance, expected, 455.8 * 0.15) << before << "\n" << walked;
  std::printf("walked %.1f units, %.1f expected\n", distance, expected);

  // The mouse: right turns the heading down by m_yaw a count, down pitches the view.
  const double heading = Number(walked, "heading");
  const double pitch = Number(walked, "pitch");
  // The console slides away over a few frames and takes no input until it has gone: on a
  // slow machine that outlasts HeroLine's pause, so wait longer before the first step.
  // Each move goes in four steps, frames apart.
  std::this_thread::sleep_for(1000ms);
  for (int step = 0; step < 4; ++step) {
    (void)driver->Xdotool({"mousemove_relative", "--", "10", "0"});
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(200ms);
  for (int step = 0; step < 4; ++step) {
    (void)driver->Xdotool({"mousemove_relative", "--", "0", "10"});
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(300ms);
  const std::string turned = HeroLine(*driver);
  EXPECT_LT(Number(turned, "heading"), heading - 2.0) << walked << "\n" << turned;
  EXPECT_LT(Number(turned, "pitch"), pitch - 2.0) << walked << "\n" << turned;
  EXPECT_GE(Number(turned, "pitch"), 20.0) << turned;
}

TEST_F(SampleHeroGameTest, BatonHitsAreLoggedAndEndInTheDeathView) {
  WriteText(game / "start_level_hurt.xml", kHurtLevel);
  WriteText(game / "scripts" / "hurt.scv", kHurtScript);
  std::unique_ptr<ConsoleDriver> driver = StartLevel("hurt", "start_level_hurt.xml");
  ASSERT_TRUE(driver);
  ASSERT_TRUE(driver->WaitForLogLine("Попадание мент ударил дубинкой")) << Log();
  // Twelve hits of 0 to 60 each: 360 expected, the hero dead long before.
  std::this_thread::sleep_for(4000ms);
  const std::string dead = HeroLine(*driver);
  EXPECT_EQ(Field(dead, "health"), "0") << dead;
  EXPECT_EQ(Field(dead, "face"), "5") << dead;
  const Point body = PointField(dead, "pos");
  const Point eye = PointField(dead, "eye");
  EXPECT_NEAR(eye.z - body.z, 30.0, 0.5) << "the view on the floor\n" << dead;

  // The HUD face at health 0 shows the red quarter of its atlas (200, 30, 30), a 96 x 96
  // square about (80, 688); the console the screenshot is typed in drops from the top.
  const std::vector<std::filesystem::path> before = driver->FilesStartingWith("screen__");
  ASSERT_TRUE(driver->EnterConsoleLine("screenshot")) << Log();
  const std::filesystem::path shot = driver->WaitForNewFile("screen__", before);
  ASSERT_FALSE(shot.empty()) << Log();
  const std::optional<Picture> picture = ReadTga(shot);
  ASSERT_TRUE(picture);
  int red = 0;
  int outside = 0;
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  for (int y = 600; y < 768; ++y) {
    for (int x = 0; x < 200; ++x) {
      const uint8_t* pixel = picture->At(x, y);
      if (pixel[0] < 170 || pixel[1] > 70 || pixel[2] > 70) continue;
      const bool isInFace = x >= 30 && x <= 129 && y >= 638 && y <= 737;
      ++(isInFace ? red : outside);
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_GT(red, 96 * 96 * 2 / 3) << "the dead face";
  EXPECT_EQ(outside, 0) << "the face's square";
  // The dead face's clip turns it 25 degrees about its upright axis: still 96 high, its
  // width about 96 x cos 25 = 87.
  EXPECT_NEAR(bottom - top + 1, 96, 2) << "the dead face's height";
  EXPECT_NEAR(right - left + 1, 87, 3) << "the dead face's width";
}

TEST_F(SampleHeroGameTest, QuickSaveAndLoadKeepTheHerosVariables) {
  std::unique_ptr<ConsoleDriver> driver = StartLevel("play", "start_level_play.xml");
  ASSERT_TRUE(driver);
  const std::filesystem::path saveFile = game / "saves" / "quicksave.sav";
  const auto quickSave = [&] {
    std::filesystem::remove(saveFile);
    driver->HoldKey("F5");
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(saveFile) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(200ms);
    return ReadText(saveFile);
  };
  // The hero's saved state, the hex of its variables element.
  const auto heroVariables = [](const std::string& save) {
    const size_t hero = save.find("name=\"hero\"");
    if (hero == std::string::npos) return std::string();
    const size_t from = save.find("<variables >", hero);
    const size_t to = save.find("</variables>", from);
    return from == std::string::npos || to == std::string::npos ? std::string() : save.substr(from, to - from);
  };
  const std::string first = heroVariables(quickSave());
  ASSERT_FALSE(first.empty()) << Log();
  const size_t logged = driver->LogText().size();
  driver->HoldKey("F9");
  ASSERT_TRUE(driver->WaitForLogLine("LoadLevel(", logged)) << Log();
  std::this_thread::sleep_for(1000ms);
  const std::string second = heroVariables(quickSave());
  EXPECT_EQ(first, second);
}

// dumpstate typed right behind a key press, in one run of xdotool, so the state is
// taken while what the key started is still going on; the hero's line, "" when none.
std::string HeroLineRightAfter(ConsoleDriver& driver, const std::filesystem::path& game, const std::string& key) {
  const std::filesystem::path file = game / "state.txt";
  std::filesystem::remove(file);
  (void)driver.Xdotool({"keydown", key, "sleep", "0.1", "keyup", key, "sleep", "0.05", "key", "grave", "type",
                        "--delay", "5", "dumpstate"});
  (void)driver.Xdotool({"key", "Return"});
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  const std::string line = StateLineOf(ReadText(file), "hero");
  (void)driver.Xdotool({"key", "grave"});
  std::this_thread::sleep_for(1000ms);
  return line;
}

TEST_F(SampleHeroGameTest, HeroJumpsAndLandsAgain) {
  std::unique_ptr<ConsoleDriver> driver = StartLevel("play", "start_level_play.xml");
  ASSERT_TRUE(driver);
  const std::string jumping = HeroLineRightAfter(*driver, game, "space");
  EXPECT_GT(PointField(jumping, "pos").z, 10.0) << jumping;
  EXPECT_EQ(Field(jumping, "ground"), "0") << jumping;
  const std::string landed = HeroLine(*driver);
  EXPECT_NEAR(PointField(landed, "pos").z, 0.0, 1.0) << landed;
  EXPECT_EQ(Field(landed, "ground"), "1") << landed;
}

TEST_F(SampleHeroGameTest, CrouchedHeroGetsUnderTheLowCeiling) {
  std::unique_ptr<ConsoleDriver> driver = StartLevel("play", "start_level_play.xml");
  ASSERT_TRUE(driver);
  // Crouched, the body runs at 3 / 8 of the speed: 171 a second; some 1000 units along +x
  // take the hero into the passage, whose ceiling keeps it crouched when the key is let go.
  (void)driver->Xdotool({"keydown", "z", "keydown", "w", "sleep", "7", "keyup", "w", "keyup", "z"});
  std::this_thread::sleep_for(500ms);
  const std::string under = HeroLine(*driver);
  EXPECT_GT(PointField(under, "pos").x, 1024.0) << under;
  EXPECT_EQ(Field(under, "crouch"), "1") << under;
  const Point body = PointField(under, "pos");
  const Point eye = PointField(under, "eye");
  EXPECT_LT(eye.z - body.z, 100.0) << "the eye height halved\n" << under;
}

TEST_F(SampleHeroGameTest, HeroWalksToTheLadderAndClimbsIt) {
  std::unique_ptr<ConsoleDriver> driver = StartLevel("play", "start_level_play.xml");
  ASSERT_TRUE(driver);
  // A way that holds whatever the frame rate, each leg ending against something: ahead
  // (+x) until the wall above the passage stops the standing hero; left (+y) to the
  // ledge's front face; back and left, sliding along that face toward -x, until the
  // ladder (x 736 .. 800, in front of the ledge) stops him at its +x side.
  (void)driver->Xdotool({"keydown", "w", "sleep", "3", "keyup", "w"});
  (void)driver->Xdotool({"keydown", "a", "sleep", "1", "keyup", "a"});
  (void)driver->Xdotool({"keydown", "a", "keydown", "s", "sleep", "2", "keyup", "s", "keyup", "a"});
  std::this_thread::sleep_for(300ms);
  const std::string atLadder = HeroLine(*driver);
  EXPECT_EQ(Field(atLadder, "ladder"), "1") << atLadder;
  const Point foot = PointField(atLadder, "pos");
  EXPECT_NEAR(foot.z, 0.0, 1.0) << atLadder;
  EXPECT_NEAR(foot.x, 800.0, 60.0) << "beside the ladder\n" << atLadder;

  // Forward on a ladder climbs (no step ahead); let go, the hero hangs where he is, for
  // a ladder keeps no vertical speed and lets no gravity act. Left keeps him at it and,
  // over the top, takes him onto the ledge (160 high, out of a jump's reach).
  (void)driver->Xdotool({"keydown", "a", "keydown", "w", "sleep", "0.2", "keyup", "w", "keyup", "a"});
  std::this_thread::sleep_for(300ms);
  const std::string climbing = HeroLine(*driver);
  (void)driver->Xdotool({"keydown", "a", "keydown", "w", "sleep", "2", "keyup", "w", "keyup", "a"});
  std::this_thread::sleep_for(500ms);
  const std::string above = HeroLine(*driver);
  EXPECT_EQ(Field(climbing, "ladder"), "1") << climbing;
  EXPECT_GT(PointField(climbing, "pos").z, 10.0) << climbing;
  EXPECT_GT(PointField(above, "pos").z, 150.0) << "climbed to the ledge\n" << climbing << "\n" << above;
}

}  // namespace
