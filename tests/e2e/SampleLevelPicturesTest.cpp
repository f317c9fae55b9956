// The sample level as the player sees it: the real program on each render path Mesa can
// run (4 ARB, 3 R200, 1 NV30, 5 NV40) grabs its third frame from each camera spot of the
// level, and the pictures are compared with their references. Between them the spots
// show the opaque rooms and props, the sky and clouds over the open yard, the glass in
// the portals drawn in the transparent pass, the two-bone bar skinned on the card and the
// 64-bone strip skinned on the CPU (on the R200 path too many bones for the card), and
// the yard's mirror, which shows the crate standing before it.
// No run may miss a shader or a post-process effect. Every path's picture must also agree
// with path 4's reference within a looser bound: the paths draw one level.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The yard spot's view of the crate in the mirror.
constexpr ProbePoint kMirroredCrate{650, 425};

class SampleLevelPicturesTest : public SampleGameFolder {
 protected:
  SampleLevelPicturesTest() : SampleGameFolder("korvel-pictures") {}
};

TEST_F(SampleLevelPicturesTest, EveryCameraSpotOnEveryPathMatchesItsReference) {
  struct Row {
    int path;
    const char* spot;
  };
  const Row rows[] = {
      {4, "camera_spot_hall"}, {4, "camera_spot_portals"}, {4, "camera_spot_yard"},
      {3, "camera_spot_hall"}, {3, "camera_spot_portals"}, {3, "camera_spot_yard"},
      {1, "camera_spot_hall"}, {1, "camera_spot_portals"}, {1, "camera_spot_yard"},
      {5, "camera_spot_hall"}, {5, "camera_spot_portals"}, {5, "camera_spot_yard"},
  };
  // Paths differ in precision, fog and specular terms; a missing pass or a wrong texture
  // still fails this.
  const PictureTolerance acrossPaths{40, 0.90, 24.0};
  const char* update = std::getenv("KORVEL_UPDATE_PICTURES");
  const bool isUpdate = update && update[0] != '\0' && update[0] != '0';
  for (const Row& row : rows) {
    const std::string name = "SampleLevel_path" + std::to_string(row.path) + "_" + row.spot;
    WriteText(game / "config.cfg", "r_renderpath \"" + std::to_string(row.path) + "\"\n");
    fs::remove(game / "log.out");
    SpawnOptions options;
    options.environment = {"DISPLAY=" + xvfb->Display(), "LIBGL_ALWAYS_SOFTWARE=1", "KORVEL_UNATTENDED=1",
                           "XDG_RUNTIME_DIR=" + folder.path.string(), "ALSOFT_DRIVERS=null",
                           "KORVEL_GRAB_FRAME=3", "KORVEL_GRAB_FILE=grab.tga",
                           std::string("KORVEL_GRAB_CAMERA=") + row.spot};
    options.folder = game.string();
    options.outputFile = (folder.path / "out.txt").string();
    korvel = Spawn({KORVEL_EXE}, options);
    ASSERT_GT(korvel, 0);
    const std::optional<int> status = WaitForExit(korvel, 120s);
    ASSERT_TRUE(status) << name << ": the game did not end by itself\n" << Log();
    korvel = -1;
    const std::string log = Log();
    ASSERT_NE(log.find("Render: set path " + std::to_string(row.path)), std::string::npos) << name << "\n" << log;
    EXPECT_EQ(log.find("Post process shader"), std::string::npos) << name << "\n" << log;
    EXPECT_EQ(log.find("Shader "), std::string::npos) << name << "\n" << log;
    EXPECT_EQ(log.find("shader not found"), std::string::npos) << name << "\n" << log;

    const std::optional<Picture> picture = ReadTga(game / "grab.tga");
    ASSERT_TRUE(picture) << name << ": no TGA written\n" << log;
    // Probes: the middle and a point on each side of it, all on surfaces.
    std::vector<ProbePoint> probes = {{512, 384}, {256, 600}, {768, 600}};
    if (std::string(row.spot) == "camera_spot_yard") probes.push_back(kMirroredCrate);
    const PictureMatch match =
        ComparePicture(*picture, fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures" / (name + ".png"),
                       PictureTolerance{}, probes,
                       fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary", name);
    EXPECT_TRUE(match.isMatch) << name << ": " << match.report;
    if (std::string(row.spot) == "camera_spot_yard") {
      // Inside the mirror, where the reflected crate shows: the crate's brown (red over
      // green over blue), not the grey floor or the red bricks the mirror shows around
      // it, nor the wall a mirror without its picture would leave.
      const uint8_t* mirrored = picture->At(kMirroredCrate.x, kMirroredCrate.y);
      EXPECT_TRUE(mirrored[0] > mirrored[1] + 5 && mirrored[1] > mirrored[2] + 5)
          << name << ": the mirror shows " << int(mirrored[0]) << ", " << int(mirrored[1]) << ", " << int(mirrored[2]);
    }
    if (row.path == 4 || isUpdate) continue;  // an update must not rewrite path 4's references
    const std::string path4 = std::string("SampleLevel_path4_") + row.spot;
    const PictureMatch agreement =
        ComparePicture(*picture, fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures" / (path4 + ".png"), acrossPaths,
                       {}, fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary", name + "_vs_path4");
    EXPECT_TRUE(agreement.isMatch) << name << " against path 4: " << agreement.report;
  }
}

}  // namespace
