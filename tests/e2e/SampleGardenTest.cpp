// The sample level's garden (room 5): two grow places scatter grass tufts and low stones
// over its floor patch, and the vegetation cells draw them with the "_grow" programs and
// the stones' shadow blobs with "_grow_shadow". From camera_spot_garden, once the grid
// has been built cell by cell, paths 4 (ARB) and 3 (R200) match their references, path
// 3 agrees with path 4, and the picture holds a field of grass (green pixels) and dark
// blobs under the stones; a run that loads no plant, no leaf material or no program
// shows bare concrete there and fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPictures = fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures";
const fs::path kOutput = fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary";

class SampleGardenTest : public SampleGameFolder {
 protected:
  SampleGardenTest() : SampleGameFolder("korvel-garden") {}
};

struct Counts {
  int green = 0;  // grass blades: green well above red and blue
  int dark = 0;   // shadow blobs' cores on the concrete: nearly black
};

// The lower 40% of the picture, where only the lit floor, the plants and the blobs show
// (the dark brick walls stand above it).
Counts CountGrassAndBlobs(const Picture& picture) {
  Counts counts;
  for (int y = picture.height * 6 / 10; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      const int r = p[0], g = p[1], b = p[2];
      if (g > r + 30 && g > b + 30) ++counts.green;
      if (r < 16 && g < 16 && b < 16) ++counts.dark;
    }
  }
  return counts;
}

TEST_F(SampleGardenTest, GrassAndStonesWithTheirBlobsOnPaths4And3) {
  const bool isUpdate = std::getenv("KORVEL_UPDATE_PICTURES") != nullptr;
  // The wind sways the blades a little from frame to frame of the stepped clock: the
  // paths and the references agree in the broad picture, not every blade's edge.
  const PictureTolerance tolerance{.channel = 24, .matchingShare = 0.95, .blockMean = 10.0};
  const PictureTolerance acrossPaths{.channel = 40, .matchingShare = 0.85, .blockMean = 24.0};
  for (const int path : {4, 3}) {
    const std::string name = "SampleGarden_path" + std::to_string(path);
    // Nine frames build the nine cells; a few more for good measure.
    const std::optional<std::string> run = RunToGrab(path, "camera_spot_garden", 14, name);
    ASSERT_TRUE(run) << name;
    EXPECT_NE(run->find("Render: set path " + std::to_string(path)), std::string::npos) << name << "\n" << *run;
    EXPECT_EQ(run->find("ERROR"), std::string::npos) << name << "\n" << *run;
    const std::optional<Picture> picture = ReadTga(game / "grab.tga");
    ASSERT_TRUE(picture) << name << ": no TGA written\n" << *run;

    const Counts counts = CountGrassAndBlobs(*picture);
    // The references hold some 35000 green and 41000 nearly black pixels there; bare
    // concrete has neither.
    EXPECT_GT(counts.green, 15000) << name << ": too little grass";
    EXPECT_GT(counts.dark, 15000) << name << ": no shadow blobs under the stones";

    const PictureMatch match = ComparePicture(*picture, kPictures / (name + ".png"), tolerance, {}, kOutput, name);
    EXPECT_TRUE(match.isMatch) << name << ": " << match.report;
    if (path == 4 || isUpdate) continue;
    const PictureMatch agreement =
        ComparePicture(*picture, kPictures / "SampleGarden_path4.png", acrossPaths, {}, kOutput, name + "_vs_path4");
    EXPECT_TRUE(agreement.isMatch) << name << " against path 4: " << agreement.report;
  }
}

}  // namespace
