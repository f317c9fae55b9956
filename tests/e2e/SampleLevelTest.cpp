// The real korvel program in a copy of the sample game folder (data/, made by the
// tools): the first level, Start.XML, loads through the scene loader (its rooms and
// objects, the settling steps and the load-time line, nothing refused), and frames run
// after it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kShowRequest = "Another start asked for the window after ";

class SampleLevelTest : public SampleGameFolder {
 protected:
  SampleLevelTest() : SampleGameFolder("korvel-level") {}

  // Waits up to 60 s for text in log.out; false when the game ended first.
  bool WaitForLog(const std::string& text) const {
    for (int i = 0; i < 6000; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      if (WaitForExit(korvel, 0ms)) return false;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // The frame count the game logs when asked to show its window (what a second start
  // asks with SIGUSR1); -1 when no answer came.
  int AskFrameCount() const {
    const size_t before = Log().rfind(kShowRequest);
    if (::kill(korvel, SIGUSR1) != 0) return -1;
    for (int i = 0; i < 3000; ++i) {
      const std::string log = Log();
      const size_t at = log.rfind(kShowRequest);
      if (at != std::string::npos && at != before) return std::atoi(log.c_str() + at + std::strlen(kShowRequest));
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

  std::string Diagnostics() const { return "log.out:\n" + Log() + "\noutput:\n" + ReadText(folder.path / "out.txt"); }
};

TEST_F(SampleLevelTest, StartXmlLoadsThroughTheSceneLoaderAndFramesRunAfterIt) {
  StartGame();
  ASSERT_TRUE(WaitForLog("LoadLevel(Start.XML):")) << Diagnostics();

  const std::string log = Log();
  // The physics world settles the level, then the load reports its time.
  const size_t settling = log.find("ProcessPhysics\n");
  const size_t loadTime = log.find("Время загрузки уровня: ");
  EXPECT_NE(settling, std::string::npos) << log;
  EXPECT_NE(loadTime, std::string::npos) << log;
  EXPECT_LT(settling, loadTime) << log;
  // The sample level's six rooms (the bay, the garden and the showroom apart from the
  // three in a row), and objects in the lists.
  EXPECT_NE(log.find("LoadLevel(Start.XML): 6 rooms; objects: "), std::string::npos) << log;
  EXPECT_EQ(log.find("LoadLevel(Start.XML): 6 rooms; objects: 0 static"), std::string::npos) << log;
  for (const char* refusal : {"refused", "skipped", "not read", "dropped", "ignored", "placed as room", "cut."}) {
    EXPECT_EQ(log.find(refusal), std::string::npos) << "the sample level has bad data: " << refusal << "\n" << log;
  }
  // The fan's and the walker's clips load: no clip line of any kind.
  for (const char* clipError : {"ERROR: Failed to find animation file", "ERROR: Signature EZA2.0 not found!",
                                ".eza: ", "simple_ani"}) {
    EXPECT_EQ(log.find(clipError), std::string::npos) << "a clip of the sample level: " << clipError << "\n" << log;
  }

  int frames = AskFrameCount();
  for (int i = 0; i < 600 && frames >= 0 && frames < 100; ++i) {
    std::this_thread::sleep_for(100ms);
    frames = AskFrameCount();
  }
  EXPECT_GE(frames, 100) << Diagnostics();
  ASSERT_EQ(::kill(korvel, SIGTERM), 0);
  const std::optional<int> status = WaitForExit(korvel, 30s);
  ASSERT_TRUE(status) << "no exit after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
  korvel = -1;
}

}  // namespace
