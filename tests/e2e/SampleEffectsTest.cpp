// The sample level's particle emitters in the running game: the hall's sparks (additive)
// and the yard's smoke (blended) are grabbed from their camera spots on path 4, once as
// the level has them and once from a copy whose emitters have empty pools. Each emitter
// brightens its own screen region and changes nothing far from it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "ChildProcess.h"
#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Region {
  int left, top, width, height;
};

// Mean of r + g + b over the region.
double Brightness(const Picture& picture, const Region& region) {
  double sum = 0;
  for (int y = region.top; y < region.top + region.height; ++y) {
    for (int x = region.left; x < region.left + region.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      sum += p[0] + p[1] + p[2];
    }
  }
  return sum / (region.width * region.height);
}

class SampleEffectsTest : public SampleGameFolder {
 protected:
  SampleEffectsTest() : SampleGameFolder("korvel-effects") {}

  // Frame `frame` from the camera spot, on path 4.
  std::optional<Picture> Grab(const char* spot, int frame = 3) {
    if (!RunToGrab(4, spot, frame, spot, 300s)) return std::nullopt;
    EXPECT_EQ(Log().find("Particle shader not found!"), std::string::npos) << Log();
    return ReadTga(game / "grab.tga");
  }
};

TEST_F(SampleEffectsTest, SparksAndSmokeBrightenTheirRegionsAndNothingElse) {
  struct Row {
    const char* spot;
    Region effect;  // where the emitter shows at frame 3
    Region away;    // a wall or floor far from it
    const char* reason;
  } rows[] = {
      {"camera_spot_hall", {860, 405, 50, 45}, {40, 150, 200, 150}, "the hall's sparks, additive"},
      {"camera_spot_yard", {830, 590, 90, 80}, {40, 60, 200, 150}, "the yard's smoke, blended"},
  };
  std::optional<Picture> with[2];
  for (int i = 0; i < 2; ++i) {
    with[i] = Grab(rows[i].spot);
    ASSERT_TRUE(with[i]) << rows[i].reason << "\n" << Log();
  }
  // The same level with every emitter's pool empty.
  const fs::path level = game / "Start.XML";
  const std::string text = ReadText(level);
  WriteText(level, std::regex_replace(text, std::regex("particle_count=\"[0-9]+\""), "particle_count=\"0\""));
  for (int i = 0; i < 2; ++i) {
    const Row& row = rows[i];
    const std::optional<Picture> without = Grab(row.spot);
    ASSERT_TRUE(without) << row.reason << "\n" << Log();
    const double gain = Brightness(*with[i], row.effect) - Brightness(*without, row.effect);
    // Which sparks are alive at frame 3 follows the engine's rand sequence, which every
    // change of the level's content moves; without the emitters the gain is 0.
    EXPECT_GT(gain, 1.0) << row.reason;
    EXPECT_NEAR(Brightness(*with[i], row.away), Brightness(*without, row.away), 0.5) << row.reason;
  }
}

}  // namespace

namespace {

// The hall's floor marks (Marks.XML, included by the level) once both lakes have grown to
// their full size: the log says so before the grabbed frame, and the picture matches its
// reference.
TEST_F(SampleEffectsTest, TheIncludedMarksMatchTheirPictureOnceTheLakesHaveStopped) {
  const std::optional<Picture> picture = Grab("camera_spot_hall", 700);
  ASSERT_TRUE(picture) << Log();
  const std::string log = Log();
  const size_t first = log.find("Blood lake stopped");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("Blood lake stopped", first + 1), std::string::npos) << "the green lake too\n" << log;
  const PictureMatch match =
      ComparePicture(*picture, fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures/SampleMarks_path4_camera_spot_hall.png",
                     PictureTolerance{}, {{512, 384}}, fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary",
                     "SampleMarks_path4_camera_spot_hall");
  EXPECT_TRUE(match.isMatch) << match.report;
}

}  // namespace
