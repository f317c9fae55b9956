// The picture tests' switch of the real program: on the stepped clock it grabs the
// chosen frame into a TGA, closes its window and ends as after a close; the grab is the
// window as the effect drew it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "GameFixture.h"
#include "Picture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PictureSwitchTest : public GameFixture {
 protected:
  // Runs the game until it ends by itself; its exit status.
  std::optional<int> RunGrab(const std::string& frame) {
    SpawnOptions options = GameOptions();
    options.environment.push_back("KORVEL_GRAB_FRAME=" + frame);
    korvel = Spawn({KORVEL_EXE}, options);
    if (korvel <= 0) return std::nullopt;
    const std::optional<int> status = WaitForExit(korvel, 120s);
    if (status) korvel = -1;
    return status;
  }
};

TEST_F(PictureSwitchTest, GrabsTheChosenFrameAndEnds) {
  // Red across, green up: the grab's rows and channels show where they went.
  WriteDefaultEffect("!!ARBfp1.0\nMOV result.color, fragment.texcoord[0];\nEND\n");
  const std::optional<int> status = RunGrab("4");
  ASSERT_TRUE(status) << "the game did not end by itself\n" << Diagnostics();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
  const std::string log = ReadText(game / "log.out");
  EXPECT_NE(log.find("Frame 4 grabbed into grab.tga."), std::string::npos) << log;
  EXPECT_NE(log.find("Main loop ended after 4 frames."), std::string::npos) << log;

  const std::optional<Picture> picture = ReadTga(game / "grab.tga");
  ASSERT_TRUE(picture) << "no TGA written";
  ASSERT_EQ(picture->width, kScreenWidth);
  ASSERT_EQ(picture->height, kScreenHeight);
  // Probes: the corners (black bottom left, red bottom right, green top left, yellow top
  // right) and the middle.
  const PictureMatch match =
      ComparePicture(*picture, fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures/GradientEffect.png",
                     PictureTolerance{}, {{0, 767}, {1023, 767}, {0, 0}, {1023, 0}, {512, 384}},
                     fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary", "GradientEffect");
  EXPECT_TRUE(match.isMatch) << match.report;
}

TEST_F(PictureSwitchTest, ANonsenseFrameNumberIsLoggedAndTheGameRunsOn) {
  SpawnOptions options = GameOptions();
  options.environment.push_back("KORVEL_GRAB_FRAME=-2");
  korvel = Spawn({KORVEL_EXE}, options);
  ASSERT_GT(korvel, 0);
  ASSERT_TRUE(WaitForLoop()) << Diagnostics();
  // Read before the log opens: the line reaches the terminal.
  EXPECT_NE(ReadText(folder.path / "korvel.txt").find("KORVEL_GRAB_FRAME \"-2\" is no frame number; nothing is grabbed."),
            std::string::npos)
      << Diagnostics();
  EXPECT_FALSE(WaitForExit(korvel, 500ms)) << "the game ended by itself";
}

}  // namespace
