// The sample level as the player sees it: the real program on each of the six render
// paths (4 ARB, 3 R200, 1 NV30, 5 NV40, and 0 NV20 and 2 NV30x on the combiner
// emulation) grabs its third frame from each camera spot of the level, and the
// pictures are compared with their references. Between them the spots
// show the opaque rooms and props, the sky and clouds over the open yard, the glass in
// the portals drawn in the transparent pass, the two-bone bar skinned on the card and the
// 64-bone strip skinned on the CPU (on the R200 path too many bones for the card), and
// the yard's mirror, which shows the crate standing before it. The rigid-body crates
// and the pacer pushing one are seen from their own spots. The level lightmap tints the
// hall's props red and the gallery's blue.
// No run may miss a shader or a post-process effect. Every path's picture must also agree
// with path 4's reference within a looser bound: the paths draw one level (but for the
// rooms lit by the level's lights on the R200 path, whose light pass has no fade; see
// below).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileText.h"
#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The yard spot's view of the crate in the mirror.
constexpr ProbePoint kMirroredCrate{650, 425};
// Props the level lightmap tints: the hall's pillar in the middle of the hall spot's
// view (the map red there), the gallery's ramp on the right of the gallery spot's (blue).
constexpr ProbePoint kHallPillar{512, 384};
constexpr ProbePoint kGalleryRamp{860, 610};

// The mean colour of the square of pixels reaching this far around a point (17 x 17).
std::array<double, 3> MeanColour(const Picture& picture, ProbePoint centre, int reach = 8) {
  std::array<double, 3> sum{};
  int count = 0;
  for (int y = centre.y - reach; y <= centre.y + reach; ++y) {
    for (int x = centre.x - reach; x <= centre.x + reach; ++x) {
      const uint8_t* p = picture.At(x, y);
      for (int c = 0; c < 3; ++c) sum[size_t(c)] += p[c];
      ++count;
    }
  }
  for (double& channel : sum) channel /= count;
  return sum;
}

// A surface tinted towards one channel (0 red, 2 blue) shows it at least twice as
// strong as either other channel.
void ExpectTinted(const Picture& picture, ProbePoint at, int channel, const std::string& what) {
  const std::array<double, 3> colour = MeanColour(picture, at);
  for (int other = 0; other < 3; ++other) {
    if (other == channel) continue;
    EXPECT_GT(colour[size_t(channel)], 2.0 * colour[size_t(other)])
        << what << " at " << at.x << "," << at.y << ": " << colour[0] << ", " << colour[1] << ", " << colour[2];
  }
}

class SampleLevelPicturesTest : public SampleGameFolder {
 protected:
  SampleLevelPicturesTest() : SampleGameFolder("korvel-pictures") {}

  PictureMatch CompareWithReference(const Picture& picture, const std::string& reference,
                                    const PictureTolerance& tolerance, const std::vector<ProbePoint>& probes,
                                    const std::string& name) {
    return ComparePicture(picture, fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures" / (reference + ".png"),
                          tolerance, probes, fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary", name);
  }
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
      {0, "camera_spot_hall"}, {0, "camera_spot_portals"}, {0, "camera_spot_yard"},
      {2, "camera_spot_hall"}, {2, "camera_spot_portals"}, {2, "camera_spot_yard"},
  };
  // Paths differ in precision, fog and specular terms; a missing pass or a wrong texture
  // still fails this.
  const PictureTolerance acrossPaths{40, 0.90, 24.0};
  const char* update = std::getenv("KORVEL_UPDATE_PICTURES");
  const bool isUpdate = update && update[0] != '\0' && update[0] != '0';
  for (const Row& row : rows) {
    const std::string name = "SampleLevel_path" + std::to_string(row.path) + "_" + row.spot;
    const std::optional<std::string> run = RunToGrab(row.path, row.spot, 3, name);
    ASSERT_TRUE(run);
    const std::string& log = *run;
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
        CompareWithReference(*picture, name, PictureTolerance{}, probes, name);
    EXPECT_TRUE(match.isMatch) << name << ": " << match.report;
    // The level lightmap is red over the hall's props: its pillar shows red on every path.
    if (std::string(row.spot) == "camera_spot_hall") ExpectTinted(*picture, kHallPillar, 0, name + ": the pillar");
    if (std::string(row.spot) == "camera_spot_yard") {
      // Inside the mirror, where the reflected crate shows: the crate's brown (red over
      // green over blue), not the grey floor or the red bricks the mirror shows around
      // it, nor the wall a mirror without its picture would leave.
      const uint8_t* mirrored = picture->At(kMirroredCrate.x, kMirroredCrate.y);
      EXPECT_TRUE(mirrored[0] > mirrored[1] + 5 && mirrored[1] > mirrored[2] + 5)
          << name << ": the mirror shows " << int(mirrored[0]) << ", " << int(mirrored[1]) << ", " << int(mirrored[2]);
    }
    if (row.path == 4 || isUpdate) continue;  // an update must not rewrite path 4's references
    // The hall and the portal view are lit by the hall lamp and the gallery's spot, and a
    // light's pass is the path's own program: the R200 pass has no room for the fade
    // towards the light's radius, so its rooms are lit further. Its own references hold
    // these pictures; its yard (the sun only) is still held to path 4.
    const bool isLitRoom = std::string(row.spot) != "camera_spot_yard";
    if (isLitRoom && row.path == 3) continue;
    const std::string path4 = std::string("SampleLevel_path4_") + row.spot;
    const PictureMatch agreement = CompareWithReference(*picture, path4, acrossPaths, {}, name + "_vs_path4");
    EXPECT_TRUE(agreement.isMatch) << name << " against path 4: " << agreement.report;
  }
}

// The gallery's spot light on the two paths that draw each light in a pass of its own.
// From camera_spot_gallery (looking along the gallery at the cone on the floor) the floor
// inside the cone is lit and everything outside it stays dark; from
// camera_spot_gallery_flare (below the light, looking up into the cone) its flare shows.
// Both views are held to their references, and grabbed once more from a copy of the
// level whose spot has neither shaft nor flare: the shaft must brighten the air inside
// the cone and nothing outside it, the flare the ceiling round the light. The level
// lightmap tints the gallery's ramp blue (the hall's props are red in the hall spot's
// pictures, where the hall lamp, a point light, lights the hall).
double MeanBrightness(const Picture& picture, ProbePoint centre, int reach = 8) {
  const std::array<double, 3> colour = MeanColour(picture, centre, reach);
  return (colour[0] + colour[1] + colour[2]) / 3.0;
}

TEST_F(SampleLevelPicturesTest, TheGallerySpotLightsOnlyItsConeAndShowsItsShaftAndFlare) {
  constexpr ProbePoint kConeFloor{520, 620};
  struct Outside {
    ProbePoint at;
    const char* what;
  };
  const Outside outside[] = {
      {{120, 700}, "the floor beside the cone, near the eye"},
      {{900, 700}, "the floor on the other side"},
      {{280, 540}, "the floor between the cone and the far wall"},
      {{120, 400}, "the left wall"},
      {{920, 400}, "the right wall"},
  };
  constexpr ProbePoint kShaft{520, 500};  // the air under the caster, inside the cone
  constexpr ProbePoint kFlare{520, 345};  // the ceiling round the light, above the caster
  constexpr ProbePoint kCeiling{660, 250};
  const std::string level = ReadText(game / "Start.XML");
  const std::string lit = "draw_shaft=\"1\" flare_size=\"120.0000\"";
  const size_t litAt = level.find(lit);
  ASSERT_NE(litAt, std::string::npos) << "the gallery spot's shaft and flare";
  std::string bare = level;
  bare.replace(litAt, lit.size(), "draw_shaft=\"0\" flare_size=\"0.0000\"");

  for (const int path : {4, 3}) {
    const std::string prefix = "SampleLevel_path" + std::to_string(path) + "_";
    const auto grab = [&](const char* spot, const std::string& name) -> std::optional<Picture> {
      const std::optional<std::string> run = RunToGrab(path, spot, 3, name);
      if (!run) return std::nullopt;
      EXPECT_EQ(run->find("refused"), std::string::npos) << name << "\n" << *run;
      EXPECT_EQ(run->find("not found"), std::string::npos) << name << "\n" << *run;
      std::optional<Picture> picture = ReadTga(game / "grab.tga");
      EXPECT_TRUE(picture) << name << ": no TGA written\n" << *run;
      return picture;
    };
    WriteText(game / "Start.XML", level);
    const std::string floorName = prefix + "camera_spot_gallery";
    const std::optional<Picture> floor = grab("camera_spot_gallery", floorName);
    const std::string flareName = prefix + "camera_spot_gallery_flare";
    const std::optional<Picture> flare = grab("camera_spot_gallery_flare", flareName);
    WriteText(game / "Start.XML", bare);
    const std::optional<Picture> floorBare = grab("camera_spot_gallery", floorName + "_bare");
    const std::optional<Picture> flareBare = grab("camera_spot_gallery_flare", flareName + "_bare");
    WriteText(game / "Start.XML", level);
    ASSERT_TRUE(floor && flare && floorBare && flareBare);

    std::vector<ProbePoint> probes = {kConeFloor, kShaft};
    for (const Outside& point : outside) probes.push_back(point.at);
    const PictureMatch floorMatch = CompareWithReference(*floor, floorName, PictureTolerance{}, probes, floorName);
    EXPECT_TRUE(floorMatch.isMatch) << floorName << ": " << floorMatch.report;
    const PictureMatch flareMatch =
        CompareWithReference(*flare, flareName, PictureTolerance{}, {kFlare, kCeiling}, flareName);
    EXPECT_TRUE(flareMatch.isMatch) << flareName << ": " << flareMatch.report;

    const double cone = MeanBrightness(*floor, kConeFloor);
    for (const Outside& point : outside) {
      const double dark = MeanBrightness(*floor, point.at);
      EXPECT_GT(cone, dark + 100.0) << floorName << ": inside the cone " << cone << ", " << point.what << " " << dark;
      EXPECT_LT(dark, 70.0) << floorName << ": " << point.what << " is lit";
      EXPECT_NEAR(dark, MeanBrightness(*floorBare, point.at), 2.0)
          << floorName << ": the shaft reaches " << point.what;
    }
    const double shaft = MeanBrightness(*floor, kShaft) - MeanBrightness(*floorBare, kShaft);
    EXPECT_GT(shaft, 40.0) << floorName << ": the shaft adds " << shaft << " inside the cone";
    const double glow = MeanBrightness(*flare, kFlare, 3) - MeanBrightness(*flareBare, kFlare, 3);
    EXPECT_GT(glow, 30.0) << flareName << ": the flare adds " << glow << " round the light";
    EXPECT_NEAR(MeanBrightness(*flare, kCeiling), MeanBrightness(*flareBare, kCeiling), 2.0)
        << flareName << ": the flare reaches the far ceiling";
    // The level lightmap is blue over the gallery's props (the floor, the room's own
    // shell, stays untinted).
    ExpectTinted(*floor, kGalleryRamp, 2, floorName + ": the ramp");
  }
}

// The clips on the stepped clock: the fan's blades 30 frames (990 ms, 119 degrees at the
// clip's 120 a second) apart, and the walker at its start, further along its walk, and
// walking back after its half turn. No clip or walk may be refused on the way.
TEST_F(SampleLevelPicturesTest, ClipsPoseTheFanAndTheWalkerFrameByFrame) {
  struct Row {
    const char* spot;
    int frame;
    const char* name;
    std::vector<ProbePoint> probes;  // on and off the blade in each of its two poses
  };
  const Row rows[] = {
      {"camera_spot_fan", 10, "SampleLevel_fan_frame10", {{300, 246}, {700, 501}, {300, 499}, {700, 274}}},
      {"camera_spot_fan", 40, "SampleLevel_fan_frame40", {{300, 246}, {700, 501}, {300, 499}, {700, 274}}},
      {"camera_spot_walker", 3, "SampleLevel_walker_frame3", {}},
      {"camera_spot_walker", 30, "SampleLevel_walker_frame30", {}},
      {"camera_spot_walker", 75, "SampleLevel_walker_frame75", {}},
  };
  for (const Row& row : rows) {
    const std::optional<std::string> run = RunToGrab(4, row.spot, row.frame, row.name);
    ASSERT_TRUE(run);
    for (const char* refusal : {"ERROR", "refused", "skipped", "plays nothing"}) {
      EXPECT_EQ(run->find(refusal), std::string::npos) << row.name << ": " << refusal << "\n" << *run;
    }
    const std::optional<Picture> picture = ReadTga(game / "grab.tga");
    ASSERT_TRUE(picture) << row.name << ": no TGA written\n" << *run;
    const PictureMatch match = CompareWithReference(*picture, row.name, PictureTolerance{}, row.probes, row.name);
    EXPECT_TRUE(match.isMatch) << row.name << ": " << match.report;
  }
}

// Crates the level places in the air come down while it loads: the very first frame
// shows crate_a resting on the hall floor and crate_b on crate_a, as the reference does
// (probes on both, exact).
TEST_F(SampleLevelPicturesTest, CratesPlacedInTheAirRestOnTheFloorInTheFirstFrame) {
  const std::string name = "SampleLevel_crates_frame1";
  const std::optional<std::string> run = RunToGrab(4, "camera_spot_crates", 1, name);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->find("refused"), std::string::npos) << *run;
  const std::optional<Picture> picture = ReadTga(game / "grab.tga");
  ASSERT_TRUE(picture) << name << ": no TGA written\n" << *run;
  const std::vector<ProbePoint> crates = {{512, 540}, {470, 360}};  // crate_a, crate_b
  const PictureMatch match = CompareWithReference(*picture, name, PictureTolerance{}, crates, name);
  EXPECT_TRUE(match.isMatch) << name << ": " << match.report;
}

// Where the crate's wood shows below the window wall of the walker's view: the mean
// column of its pixels (redder than blue by more than the grey floor, the bluish walls
// and the bars ever are), and how many there are.
struct WoodSpot {
  int count = 0;
  double x = 0;
};
WoodSpot FindWood(const Picture& picture) {
  WoodSpot spot;
  for (int y = 300; y < 600; ++y) {
    for (int x = 60; x < 640; ++x) {
      const uint8_t* p = picture.At(x, y);
      if (p[0] > p[2] + 12 && p[1] > p[2] + 4) {
        ++spot.count;
        spot.x += x;
      }
    }
  }
  if (spot.count > 0) spot.x /= spot.count;
  return spot;
}

// The running game: the pacer walks and its ragdoll's root pushes path_crate along the
// window wall, so between the two frames the crate has moved well to the left of the
// walker's view, as the references show.
TEST_F(SampleLevelPicturesTest, ThePacersRootPushesTheCrateAlongItsPath) {
  const struct {
    int frame;
    const char* name;
  } rows[] = {{10, "SampleLevel_pacer_push_frame10"}, {45, "SampleLevel_pacer_push_frame45"}};
  WoodSpot spots[2];
  for (int i = 0; i < 2; ++i) {
    const std::optional<std::string> run = RunToGrab(4, "camera_spot_walker", rows[i].frame, rows[i].name);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->find("refused"), std::string::npos) << rows[i].name << "\n" << *run;
    const std::optional<Picture> picture = ReadTga(game / "grab.tga");
    ASSERT_TRUE(picture) << rows[i].name << ": no TGA written\n" << *run;
    spots[i] = FindWood(*picture);
    EXPECT_GT(spots[i].count, 2000) << rows[i].name << ": the crate is in sight";
    const PictureMatch match = CompareWithReference(*picture, rows[i].name, PictureTolerance{}, {}, rows[i].name);
    EXPECT_TRUE(match.isMatch) << rows[i].name << ": " << match.report;
  }
  EXPECT_LT(spots[1].x, spots[0].x - 30.0) << "pushed: from column " << spots[0].x << " to " << spots[1].x;
}

}  // namespace
