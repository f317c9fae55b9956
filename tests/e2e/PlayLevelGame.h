// A fixture for end-to-end tests on the sample game's play level: starts the game, loads
// the level through the console ("map play") and stops the game, checking that it ended
// cleanly.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "SampleGameFolder.h"

class PlayLevelGame : public SampleGameFolder {
 protected:
  explicit PlayLevelGame(const char* folderName) : SampleGameFolder(folderName) {}

  // Starts the game and loads the play level through the console.
  void StartPlayLevel(ConsoleDriver& driver) {
    ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
    ASSERT_TRUE(driver.WaitForGameWindow()) << Log();
    ASSERT_TRUE(driver.EnterConsoleLine("map play")) << Log();
    ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(start_level_play.xml): ")) << Log();
  }
  void Stop() {
    ::kill(korvel, SIGTERM);
    const std::optional<int> status = WaitForExit(korvel, std::chrono::seconds(60));
    korvel = -1;
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
  }
};
