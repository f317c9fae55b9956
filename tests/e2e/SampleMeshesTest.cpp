// The real korvel program on the sample level: every mesh, material and texture Start.XML
// names is found (no "not found" line for any of them), and a level whose mesh file is
// broken logs the refusal, goes on without that mesh and still ends cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SampleMeshesTest : public SampleGameFolder {
 protected:
  SampleMeshesTest() : SampleGameFolder("korvel-meshes") {}

  // Starts the game, waits for the level's load line and ends the game with SIGTERM;
  // log.out as it stands then. The exit must be a clean 0.
  std::string RunUntilLoaded() {
    StartGame();
    bool isLoaded = false;
    for (int i = 0; i < 6000 && !isLoaded; ++i) {
      isLoaded = Log().find("LoadLevel(Start.XML):") != std::string::npos;
      if (!isLoaded) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(isLoaded) << Log();
    EXPECT_EQ(::kill(korvel, SIGTERM), 0);
    const std::optional<int> status = WaitForExit(korvel, 30s);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadText(folder.path / "out.txt");
    korvel = -1;
    return Log();
  }
};

TEST_F(SampleMeshesTest, EveryMeshMaterialAndTextureOfTheSampleLevelIsFound) {
  const std::string log = RunUntilLoaded();
  for (const char* missing : {"Объект не найден", "Объект без мяса", "Материал не найден", "Текстура не найдена",
                              "Неверно назначен декол", "Error loading", "MEGAERROR"}) {
    EXPECT_EQ(log.find(missing), std::string::npos) << missing << "\n" << log;
  }
}

TEST_F(SampleMeshesTest, ALevelWithABrokenMeshLogsTheRefusalAndGoesOn) {
  std::string crate = ReadText(game / "meshes" / "crate.meat3");
  ASSERT_GT(crate.size(), 100u);
  crate.resize(crate.size() - 100);
  WriteText(game / "meshes" / "crate.meat3", crate);
  const std::string log = RunUntilLoaded();
  EXPECT_NE(log.find("meshes\\crate.meat3: the counts need "), std::string::npos) << log;
  EXPECT_NE(log.find("Объект не найден: meshes\\crate.meat3\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Материал не найден"), std::string::npos) << "the other meshes load\n" << log;
}

}  // namespace
