// The police level in the running game, typed at its console: "map police" makes its
// two policemen, the level's script switches them on and the first, in reach of the
// hero, strikes him with his baton; "spawn probe" kills each with one blow, after which
// his ragdoll lies on the floor (dumpstate shows his posed bones there), a blood mark
// goes under him, his corpse goes as ten "gib1" pieces, and the live-monster count
// falls to 0. And a picture of
// the first policeman in his pen, lit by the spot over it, against its reference.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <thread>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "FileText.h"
#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr float kFloorHeight = 0.0f;
constexpr float kKneeHeight = 50.0f;

// What a dumpstate says of the policemen's ragdolls and of the gib pieces.
struct PoliceState {
  bool isRead = false;
  int policemen = 0;
  int lying = 0;  // policemen whose ragdoll lies on the floor (ReadState says how close)
  int gibs = 0;
  int bloodMarks = 0;  // quads of wallmark kind 2, the corpses' mark
  std::string ragdolls;
};

PoliceState ReadState(const std::string& text) {
  PoliceState state;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("time=", 0) == 0) state.isRead = true;
    if (line.rfind("WallMarks=", 0) == 0) {
      const std::string marks = "," + line.substr(10);
      const size_t kind2 = marks.find(",2:");
      if (kind2 != std::string::npos) state.bloodMarks = std::atoi(marks.c_str() + kind2 + 3);
    }
    if (line.rfind("object list=dynamic ", 0) != 0) continue;
    if (line.find(" name=\"gib1\"") != std::string::npos) ++state.gibs;
    if (line.find(" controller=PoliceAI ") == std::string::npos) continue;
    ++state.policemen;
    const size_t posed = line.find(" posed=");
    if (posed == std::string::npos) continue;
    state.ragdolls += line.substr(line.find(" ragdoll=")) + "\n";
    // Lying: every bone the ragdoll poses within its capsule + 1 of the floor (standing,
    // his bones reach 167).
    std::istringstream bones(line.substr(posed + 7));
    std::vector<std::pair<float, float>> heights;
    for (std::string bone; std::getline(bones, bone, ',');) {
      int id = 0;
      float height = 0.0f, radius = 0.0f;
      if (std::sscanf(bone.c_str(), "%d:%f:%f", &id, &height, &radius) != 3) break;
      heights.emplace_back(height, radius);
    }
    bool isLying = !heights.empty();
    for (const auto& [height, radius] : heights) {
      if (std::fabs(height - kFloorHeight) > radius + 1.0f) isLying = false;
    }
    const int count = static_cast<int>(heights.size());
    if (isLying && count > 0) ++state.lying;
  }
  return state;
}

class PoliceGameTest : public SampleGameFolder {
 protected:
  PoliceGameTest() : SampleGameFolder("korvel-police") {}
};

TEST_F(PoliceGameTest, TheProbeKillsThePolicemenWhoseRagdollsDropAndWhoseCorpsesGoAsGibs) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();

  size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("map police")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("PoliceAI create!", logged)) << Log();
  // The hero stands 320 from police1 (his baton reaches 350), who sees him over his
  // pen's fence once the level's script has woken him.
  ASSERT_TRUE(driver.WaitForLogLine("wake: police1", logged)) << Log();
  EXPECT_TRUE(driver.WaitForLogLine("Попадание мент ударил дубинкой", logged, 120s)) << Log();
  const std::string madeText = driver.DumpState();
  const PoliceState made = ReadState(madeText);
  ASSERT_TRUE(made.isRead) << Log();
  EXPECT_EQ(made.policemen, 2) << Log();
  std::string log = driver.LogText();
  EXPECT_EQ(log.find(" bones, PoliceAI uses", logged), std::string::npos) << log;
  EXPECT_EQ(log.find(": no walker link.", logged), std::string::npos) << log;
  EXPECT_EQ(log.find(": no ragdoll link.", logged), std::string::npos) << log;
  EXPECT_EQ(log.find(": no pool object", logged), std::string::npos) << log;
  EXPECT_EQ(log.find("has no mesh", logged), std::string::npos) << log;

  // Game time at a fifth of real time, so that dumpstates (typed, a second each) catch
  // the ragdolls in the seconds before the corpses go.
  ASSERT_TRUE(driver.EnterConsoleLine("m_gamespeed 0.2")) << Log();
  logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("spawn probe")) << Log();
  // Until the corpses go (20 to 39 think ticks), each dumpstate shows the ragdolls.
  int mostLying = 0;
  int mostGibs = 0;
  bool isMarkedBeforeGibs = false;  // a blood mark while both corpses still lie there
  std::string ragdolls;
  const auto end = std::chrono::steady_clock::now() + 180s;
  while (std::chrono::steady_clock::now() < end) {
    const PoliceState state = ReadState(driver.DumpState());
    if (!state.isRead) break;
    if (state.policemen > 0) ragdolls = state.ragdolls;
    mostLying = std::max(mostLying, state.lying);
    mostGibs = std::max(mostGibs, state.gibs);
    if (state.policemen > 0 && state.gibs == 0 && state.bloodMarks > 0) isMarkedBeforeGibs = true;
    if (driver.LogText().find("Monster cleaned. Monsters left 0", logged) != std::string::npos) break;
  }
  EXPECT_EQ(mostLying, 2) << "each ragdoll on the floor before its corpse went:\n"
                          << ragdolls << "\nat first:\n"
                          << madeText;
  EXPECT_TRUE(isMarkedBeforeGibs) << "the mark goes under a corpse at its tenth tick, before it goes as gibs";
  ASSERT_TRUE(driver.WaitForLogLine("Monster cleaned. Monsters left 0", logged)) << Log();
  const PoliceState gone = ReadState(driver.DumpState());
  mostGibs = std::max(mostGibs, gone.gibs);
  EXPECT_EQ(gone.policemen, 0);
  EXPECT_GE(mostGibs, 10) << "ten gib1 pieces of each corpse (a piece goes 3000 ms after its ball)";
  EXPECT_LE(mostGibs, 20);

  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
}

TEST_F(PoliceGameTest, APictureOfThePolicemanInHisPenMatchesItsReference) {
  // The police level is the one the game starts with.
  WriteText(game / "Start.XML", ReadText(game / "start_level_police.xml"));
  const std::string name = "Police_pen1";
  const std::optional<std::string> run = RunToGrab(4, "camera_spot_police1", 3, name);
  ASSERT_TRUE(run);
  EXPECT_NE(run->find("PoliceAI create!"), std::string::npos) << *run;
  for (const char* refusal : {"ERROR", "refused", "shader not found", "no pool object", "has no mesh"}) {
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
