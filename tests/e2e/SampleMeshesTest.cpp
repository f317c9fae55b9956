// The real korvel program on the sample level: every mesh, material and texture Start.XML
// names is found (no "not found" line for any of them), and a level whose mesh file is
// broken logs the refusal, goes on without that mesh and still ends cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "FileText.h"
#include "TestFolder.h"
#include "XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SampleMeshesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = folder.path / "game";
    fs::copy(fs::path(KORVEL_SOURCE_DIR) / "data", game, fs::copy_options::recursive);
    fs::remove(game / "log.out");
    fs::remove(game / "config.cfg");
    xvfb = std::make_unique<XvfbServer>(folder.path / "xvfb.txt", 1024, 768);
    ASSERT_FALSE(xvfb->Display().empty()) << xvfb->Failure();
  }
  void TearDown() override {
    KillChild(korvel);
    xvfb.reset();
  }

  // Starts the game, waits for the level's load line and ends the game with SIGTERM;
  // log.out as it stands then. The exit must be a clean 0.
  std::string RunUntilLoaded() {
    SpawnOptions options;
    options.environment = {"DISPLAY=" + xvfb->Display(), "LIBGL_ALWAYS_SOFTWARE=1", "KORVEL_UNATTENDED=1",
                           "XDG_RUNTIME_DIR=" + folder.path.string(), "ALSOFT_DRIVERS=null"};
    options.folder = game.string();
    options.outputFile = (folder.path / "out.txt").string();
    korvel = Spawn({KORVEL_EXE}, options);
    EXPECT_GT(korvel, 0);
    bool isLoaded = false;
    for (int i = 0; i < 6000 && !isLoaded; ++i) {
      isLoaded = ReadText(game / "log.out").find("LoadLevel(Start.XML):") != std::string::npos;
      if (!isLoaded) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(isLoaded) << ReadText(game / "log.out");
    EXPECT_EQ(::kill(korvel, SIGTERM), 0);
    const std::optional<int> status = WaitForExit(korvel, 30s);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadText(folder.path / "out.txt");
    korvel = -1;
    return ReadText(game / "log.out");
  }

  TestFolder folder{"korvel-meshes"};
  fs::path game;
  std::unique_ptr<XvfbServer> xvfb;
  pid_t korvel = -1;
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
