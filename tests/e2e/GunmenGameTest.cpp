// The gunmen's level in the running game, typed at its console: "map gunmen" makes the
// pistol policeman, the zombie and the SWAT from their kits without a line of a bad kit,
// each of them hits the hero (his journal's lines of the makarov, the rifle and the
// zombie's bite), and "spawn probe" kills all three, after which the live-monster count
// falls to 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "FileText.h"
#include "SampleGameFolder.h"

namespace {

using namespace std::chrono_literals;

class GunmenGameTest : public SampleGameFolder {
 protected:
  GunmenGameTest() : SampleGameFolder("korvel-gunmen") {}
};

TEST_F(GunmenGameTest, TheGunmenAreMadeFromTheirKitsHitTheHeroAndTheProbeKillsThem) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();

  size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("map gunmen")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("PoliceAI2 create!", logged)) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("zombie create!", logged)) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("SWATAI create!", logged)) << Log();
  const std::string log = driver.LogText();
  // (Only the three kinds' controllers count: the effects' pool has others that may not
  // be built yet.)
  for (const char* bad : {" bones, ", ": no walker link.", ": no ragdoll link.", ": the walker has no state",
                          ": no pool object", "has no mesh", ": no mesh \"", "PoliceAI2: controller not built yet",
                          "ZombieAI: controller not built yet", "SWATAI: controller not built yet"}) {
    EXPECT_EQ(log.find(bad, logged), std::string::npos) << bad << "\n" << log.substr(logged);
  }

  // The SWAT wears the hands of "swat_parts" and holds the rifle "swat_groza".
  const std::string state = driver.DumpState();
  const size_t swat = state.find("name=\"swat1\"");
  ASSERT_NE(swat, std::string::npos) << state;
  const std::string swatLine = state.substr(swat, state.find('\n', swat) - swat);
  EXPECT_NE(swatLine.find(" leftHand=1 rightHand=1 gun=1 "), std::string::npos) << swatLine;

  // Woken by the level's script, the pistol policeman shoots as soon as he sees the hero
  // and the zombie walks up to bite; the SWAT waits up to 10 s before his first attack
  // and his rifle spreads wide, so a hit of his may take a few bursts.
  ASSERT_TRUE(driver.WaitForLogLine("wake: swat1", logged)) << Log();
  for (const char* hit : {"Попадание из макарова", "Попадание зомбик покоцал", "Попадание из автомата"}) {
    EXPECT_TRUE(driver.WaitForLogLine(hit, logged, 60s)) << hit << "\n" << Log();
  }

  logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("spawn probe")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("probe: a killing blow posted to 3 monsters", logged)) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("Monster cleaned. Monsters left 0", logged)) << Log();

  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
}

}  // namespace
