// The sample level's showroom (room 6): a shiny sphere whose material adds the picture of
// its environment point, drawn once after the load from the sphere's centre, over its
// dark polish. From camera_spot_sphere, paths 4 (ARB) and 3 (R200) match their
// references, and the sphere carries the room's colours where a mirror would: its middle
// the red panel on the wall behind the camera spot, its left side the blue panel on the
// left wall, neither of which the spot sees, while the white wall beyond the sphere shows
// neither. A run without the environment map (the sky cube, or no reflection at all), or
// one whose map was drawn without the room's lamp, shows no strong red or blue in the
// sphere and fails. The room is lit by its lamp, which path 3's light program lights
// brighter (it has no fade towards the radius), so path 3 is not held to path 4's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPictures = fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures";
const fs::path kOutput = fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary";

class SampleShowroomTest : public SampleGameFolder {
 protected:
  SampleShowroomTest() : SampleGameFolder("korvel-showroom") {}
};

struct Mean {
  double r = 0, g = 0, b = 0;
};

// The mean colour of a square of side 2 * half around (x, y).
Mean MeanAround(const Picture& picture, int x, int y, int half) {
  Mean mean;
  int count = 0;
  for (int py = y - half; py <= y + half; ++py) {
    for (int px = x - half; px <= x + half; ++px) {
      const uint8_t* p = picture.At(px, py);
      mean.r += p[0];
      mean.g += p[1];
      mean.b += p[2];
      ++count;
    }
  }
  mean.r /= count;
  mean.g /= count;
  mean.b /= count;
  return mean;
}

std::string Text(const Mean& m) {
  return "(" + std::to_string(int(m.r)) + ", " + std::to_string(int(m.g)) + ", " + std::to_string(int(m.b)) + ")";
}

TEST_F(SampleShowroomTest, TheShinySphereReflectsTheRoomOnPaths4And3) {
  const PictureTolerance tolerance{.channel = 12, .matchingShare = 0.98, .blockMean = 6.0};
  for (const int path : {4, 3}) {
    const std::string name = "SampleShowroom_path" + std::to_string(path);
    const std::optional<std::string> run = RunToGrab(path, "camera_spot_sphere", 3, name);
    ASSERT_TRUE(run) << name;
    EXPECT_NE(run->find("Render: set path " + std::to_string(path)), std::string::npos) << name << "\n" << *run;
    EXPECT_EQ(run->find("ERROR"), std::string::npos) << name << "\n" << *run;
    EXPECT_EQ(run->find("not found"), std::string::npos) << name << "\n" << *run;
    const std::optional<Picture> picture = ReadTga(game / "grab.tga");
    ASSERT_TRUE(picture) << name << ": no TGA written\n" << *run;

    // The sphere sits in the middle of the picture, some 290 pixels across.
    const Mean red = MeanAround(*picture, 510, 392, 12);    // its middle: the panel behind the spot
    const Mean blue = MeanAround(*picture, 424, 385, 8);    // its left side: the left wall's panel
    const Mean wall = MeanAround(*picture, 512, 170, 20);   // the white wall beyond it
    EXPECT_TRUE(red.r > red.g + 80 && red.r > red.b + 80) << name << ": the sphere's middle is " << Text(red);
    EXPECT_TRUE(blue.b > blue.r + 80 && blue.b > blue.g + 80) << name << ": the sphere's left is " << Text(blue);
    EXPECT_TRUE(wall.r > 100 && std::abs(wall.r - wall.b) < 25 && std::abs(wall.r - wall.g) < 25)
        << name << ": the wall beyond the sphere is " << Text(wall);

    const PictureMatch match = ComparePicture(*picture, kPictures / (name + ".png"), tolerance, {}, kOutput, name);
    EXPECT_TRUE(match.isMatch) << name << ": " << match.report;
  }
}

}  // namespace
