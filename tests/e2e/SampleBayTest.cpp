// The sample level's bay (room 4), where the moving links of splines, keyboard walks and
// texture-coordinate animations show on their own. On the picture switch's stepped clock
// the door stands at two points of its loop 30 frames apart and the pool has scrolled and
// flipped its texture; with the up arrow held through xdotool the walker walks into its
// wall and stays there, as a typed screenshot shows. No run logs a misplaced material
// index or a refused link.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "ConsoleDriver.h"
#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kPictures = fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures";
const fs::path kOutput = fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary";

// "Неверно назначен индекс материала в текстурной анимации"
constexpr const char* kMisplacedMaterial = "Неверно назначен индекс материала в текстурной анимации";

// The walker's way from its start to the wall, and the wall, below the rows the open
// console covers: the door and the pool, which move on, are outside it.
constexpr int kWalkerLeft = 452, kWalkerTop = 400, kWalkerWidth = 118, kWalkerHeight = 368;
// Where the walker stops: the wall's face at y 882 plus the walker's half size of 4.
constexpr float kWalkerStopY = 886.1f;

class SampleBayTest : public SampleGameFolder {
 protected:
  SampleBayTest() : SampleGameFolder("korvel-bay") {}

  static void ExpectNoRefusal(const std::string& log, const std::string& name) {
    for (const char* refusal : {kMisplacedMaterial, "spline", "uv_ani", "ERROR"}) {
      EXPECT_EQ(log.find(refusal), std::string::npos) << name << ": " << refusal << "\n" << log;
    }
  }
};

TEST_F(SampleBayTest, DoorAndPoolMoveBetweenTwoFrames) {
  struct Row {
    int frame;
    const char* name;
  };
  const Row rows[] = {{10, "SampleBay_frame10"}, {40, "SampleBay_frame40"}};
  std::optional<Picture> first;
  for (const Row& row : rows) {
    const std::optional<std::string> run = RunToGrab(4, "camera_spot_bay", row.frame, row.name);
    ASSERT_TRUE(run);
    ExpectNoRefusal(*run, row.name);
    std::optional<Picture> picture = ReadTga(game / "grab.tga");
    ASSERT_TRUE(picture) << row.name << ": no TGA written\n" << *run;
    const PictureMatch match =
        ComparePicture(*picture, kPictures / (std::string(row.name) + ".png"), PictureTolerance{}, {}, kOutput, row.name);
    EXPECT_TRUE(match.isMatch) << row.name << ": " << match.report;
    if (!first) {
      first = std::move(picture);
      continue;
    }
    // A link that stood still would leave the two frames alike: the door (a 64 crate)
    // and the pool cover thousands of pixels that change between them.
    int changed = 0;
    for (int y = 0; y < picture->height; ++y) {
      for (int x = 0; x < picture->width; ++x) {
        const uint8_t* a = picture->At(x, y);
        const uint8_t* b = first->At(x, y);
        changed += std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8 || std::abs(a[2] - b[2]) > 8;
      }
    }
    EXPECT_GT(changed, 3000) << "the door and the pool stood still";
  }
}

TEST_F(SampleBayTest, UpArrowWalksTheWalkerIntoTheWall) {
  // The switch places the camera on the bay's spot and steps the clock by whole frames;
  // its frame is never reached while the test runs.
  StartGame({"KORVEL_GRAB_FRAME=1000000", "KORVEL_GRAB_FILE=never.tga", "KORVEL_GRAB_CAMERA=camera_spot_bay"});
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();
  // 74 units at 10 a second of game time; frames come slowly on a busy machine, so the
  // key is held in rounds until a typed dumpstate finds the walker stopped at the wall
  // (y 886.1 before the wall's face at 880) or time runs out.
  float walkerY = 960.0f;
  for (int round = 0; round < 12 && walkerY > kWalkerStopY + 0.5f; ++round) {
    driver.CloseConsole();
    (void)driver.Xdotool({"keydown", "Up"});
    std::this_thread::sleep_for(10s);
    (void)driver.Xdotool({"keyup", "Up"});
    const std::string line = StateLineOf(driver.DumpState(), "bay_walker");
    const size_t y = line.find(" y=");
    ASSERT_NE(y, std::string::npos) << Log();
    walkerY = std::strtof(line.c_str() + y + 3, nullptr);
  }
  EXPECT_NEAR(walkerY, kWalkerStopY, 0.5f) << "the walker stops at the wall, not in it";

  const std::vector<fs::path> before = driver.FilesStartingWith("screen__");
  ASSERT_TRUE(driver.EnterConsoleLine("screenshot")) << Log();
  const fs::path shot = driver.WaitForNewFile("screen__", before);
  ASSERT_FALSE(shot.empty()) << Log();
  const std::optional<Picture> picture = ReadTga(shot);
  ASSERT_TRUE(picture);
  const Picture walker = CropPicture(*picture, kWalkerLeft, kWalkerTop, kWalkerWidth, kWalkerHeight);
  const PictureMatch match = ComparePicture(walker, kPictures / "SampleBay_walker_at_wall.png", PictureTolerance{},
                                            {}, kOutput, "SampleBay_walker_at_wall");
  EXPECT_TRUE(match.isMatch) << match.report;
  ExpectNoRefusal(Log(), "keyboard walk");
}

}  // namespace
