// The gunmen's level in the running game, typed at its console: "map gunmen" makes the
// pistol policeman and the zombie from their kits without a line of a bad kit, and
// "spawn probe" kills both, after which the live-monster count falls to 0.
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

TEST_F(GunmenGameTest, TheGunmenAreMadeFromTheirKitsAndTheProbeKillsThem) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();

  size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("map gunmen")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("PoliceAI2 create!", logged)) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("zombie create!", logged)) << Log();
  const std::string log = driver.LogText();
  for (const char* bad : {" bones, ", ": no walker link.", ": no ragdoll link.", ": no pool object", "has no mesh",
                          "controller not built yet"}) {
    EXPECT_EQ(log.find(bad, logged), std::string::npos) << bad << "\n" << log.substr(logged);
  }

  logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("spawn probe")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("probe: a killing blow posted to 2 monsters", logged)) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("Monster cleaned. Monsters left 0", logged)) << Log();

  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
}

}  // namespace
