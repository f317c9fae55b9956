// Grow places: the noise table, the surface reader and its refusals, the scatter (its
// repeatability, its density, the plant rows, the grid point cap) and the element.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <cmath>
#include <string>

#include "GrowFixture.h"
#include "objects/GrowPlace.h"
#include "objects/NoiseTable.h"
#include "scene/GameObject.h"
#include "scene/XmlColor.h"

namespace {

using core::vec3_t;
using objects::GrowInstance;
using objects::GrowPlace;
using test::GrowTest;
using test::SquareSurface;
using test::SurfaceBytes;

// Follows ground cover from file to plants: ParseGrowSurface turns bytes into triangles, LoadXml
// takes the surface and the scatter's settings from an element, and Update lays a grid over the
// triangles and fills instances, for which a noise table must be installed. The GrowTest fixture
// installs that table and writes the surface files; ReadPlace stops after loading, while
// GrownPlace also calls Update once. The fixture's loaded flag holds the latest read only, so it
// has to be checked before the next one.
TEST(NoiseTableTest, ValuesAreProductsOfTheSeedOverTheDigitPairsRoundedLevelByLevel) {
  auto table = std::make_unique<objects::NoiseTable>();
  table->Build();
  const auto& s = table->seed;
  struct Case {
    int i;
    int j;
    const char* reason;
  } cases[] = {
      {0, 0, "all digits zero: the first seed to the fourth power"},
      {255, 255, "all digits three"},
      {1, 2, "only the lowest digits differ from zero"},
      {64, 0, "only the highest digit of i"},
      {0, 192, "only the highest digit of j"},
      {27, 228, "digits 0123 against 3210"},
      {147, 58, "mixed digits"},
  };
  for (const Case& c : cases) {
    // An index is taken apart into four base 4 digits, lowest first. 147 has the digits 2103 and
    // 58 has 0322, so the value is s[3][2], then times s[0][2], s[1][3] and s[2][0].
    const float lowest = s[c.i % 4][c.j % 4];
    const float level16 = s[c.i / 4 % 4][c.j / 4 % 4] * lowest;
    const float level64 = s[c.i / 16 % 4][c.j / 16 % 4] * level16;
    const float expected = s[c.i / 64][c.j / 64] * level64;
    // Float products depend on their order through rounding, so the bits are sure to match only if
    // the table multiplies from the lowest digit up, as above.
    EXPECT_EQ(std::bit_cast<uint32_t>(table->At(c.i, c.j)), std::bit_cast<uint32_t>(expected)) << c.reason;
    EXPECT_EQ(table->level64[c.i % 64][c.j % 64], level64) << c.reason;
    EXPECT_EQ(table->level16[c.i % 16][c.j % 16], level16) << c.reason;
  }
  // The loop takes its seeds from the table itself and would not notice a changed seed, so three
  // are pinned here.
  EXPECT_EQ(s[0][0], 223.05f);
  EXPECT_EQ(s[3][3], 203.213f);
  EXPECT_EQ(s[1][2], 76.7093f);
}

TEST(GrowSurfaceTest, MalformedFilesAreRefusedAndTheLimitsAreAccepted) {
  const std::string good = SurfaceBytes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
  // Builds a header whose counts need not fit the data behind it. 0x15555556 vertices of 12 bytes
  // are 4294967304 bytes, which is 8 in 32 bits and would match the 8 bytes given if the size were
  // not computed wider.
  auto withCounts = [](uint32_t vertexCount, uint32_t indexCount, size_t dataBytes) {
    std::string bytes = "MEAT";
    test::AppendU32(bytes, objects::kSurfaceVersion);
    test::AppendU32(bytes, vertexCount);
    test::AppendU32(bytes, indexCount);
    return bytes + std::string(dataBytes, '\0');
  };
  struct Case {
    std::string bytes;
    bool isAccepted;
    const char* reason;
  } cases[] = {
      {good, true, "one triangle"},
      {SurfaceBytes({}, {}), true, "an empty surface is a surface"},
      {good.substr(0, good.size() - 1), false, "one byte short of the last index"},
      {good + "x", true, "bytes after the indices are ignored"},
      {good.substr(0, 15), false, "a header cut short"},
      {"MEAX" + good.substr(4), false, "other characters"},
      {SurfaceBytes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 48), false, "version 48"},
      {SurfaceBytes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 50), false, "version 50"},
      {SurfaceBytes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1}), false, "indices not a multiple of three"},
      {SurfaceBytes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}), false, "an index equal to the vertex count"},
      {withCounts(0x15555556u, 0, 8), false, "12 V wraps to 8 in 32 bits"},
      {withCounts(0, 0x80000003u, 6), false, "2 I wraps to 6 in 32 bits"},
      {withCounts(0xFFFFFFFFu, 0xFFFFFFFFu, 64), false, "both counts at their largest"},
  };
  for (const Case& c : cases) {
    objects::GrowSurface surface;
    EXPECT_EQ(objects::ParseGrowSurface(c.bytes, surface), c.isAccepted) << c.reason;
    // A refused file must leave the output empty, not half filled, so that a caller does not work
    // on part of a surface.
    if (!c.isAccepted) {
      EXPECT_TRUE(surface.vertices.empty() && surface.indices.empty()) << c.reason;
    }
  }
  objects::GrowSurface surface;
  ASSERT_TRUE(objects::ParseGrowSurface(good, surface));
  ASSERT_EQ(surface.vertices.size(), 3u);
  EXPECT_EQ(surface.vertices[1].x, 1.0f);
  EXPECT_EQ(surface.indices[2], 2);
}

TEST_F(GrowTest, VersionFortyEightIsRefusedWithTheLoadErrorLineAndGrowsNothing) {
  // The triangle is large enough to grow plants, so the version alone keeps the place empty.
  // GrownPlace still calls Update, which has to cope with a place that has no surface.
  WriteSurface("old.meat", SurfaceBytes({{0, 0, 0}, {500, 0, 0}, {0, 500, 0}}, {0, 1, 2}, 48));
  const auto place = GrownPlace("old.meat");
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(place->HasSurface());
  EXPECT_TRUE(place->instances.empty());
  EXPECT_NE(LogText().find("Ошибка загрузки рассадника old.meat"), std::string::npos) << LogText();
}

TEST_F(GrowTest, MissingFileOrNameIsReportedAndTheNodeStaysEmpty) {
  scene::GAME_OBJECT parent;
  parent.SetName("floor_patch");
  const auto missing = GrownPlace("nowhere.meat");
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(missing->instances.empty());
  // Without a file name there is only the parent's name to report, hence the named object passed
  // in.
  const auto nameless = ReadPlace("<grow_place grow_density=\"2\"/>", &parent);
  EXPECT_FALSE(loaded);
  EXPECT_NE(LogText().find("Ошибка загрузки рассадника nowhere.meat"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("Рассадник без мяса floor_patch"), std::string::npos) << LogText();
}

TEST_F(GrowTest, NamesUpToSixtyThreeCharactersLoadAndLongerOnesAreRefused) {
  const std::string name63 = std::string(58, 'a') + ".meat";
  const std::string name64 = std::string(59, 'a') + ".meat";
  // Both files exist and hold the same square, so the second can be refused only for the length of
  // its name: 59 + 5 = 64 characters.
  WriteSurface(name63, SquareSurface(100));
  WriteSurface(name64, SquareSurface(100));
  const auto fits = ReadPlace("<grow_place meatname=\"" + name63 + "\"/>");
  EXPECT_TRUE(loaded);
  EXPECT_EQ(std::string(fits->meatName), name63);
  const auto tooLong = ReadPlace("<grow_place meatname=\"" + name64 + "\"/>");
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(tooLong->HasSurface());
  EXPECT_NE(LogText().find("Ошибка загрузки рассадника " + name64), std::string::npos);
}

TEST_F(GrowTest, TheSameFileTwiceGivesTheSameInstancesBitForBit) {
  WriteSurface("patch.meat", SurfaceBytes({{0, 0, 0}, {600, 0, 30}, {600, 400, 60}, {0, 400, 10}}, {0, 1, 2, 0, 2, 3}));
  const auto first = GrownPlace("patch.meat", "grow_density=\"1.5\" grow_size=\"2\"");
  const auto second = GrownPlace("patch.meat", "grow_density=\"1.5\" grow_size=\"2\"");
  // Step 15 / 1.5 = 10 on 600 by 400 gives about 2400 plants; the lower bound keeps two empty
  // lists from passing as equal.
  ASSERT_GT(first->instances.size(), 1000u);
  ASSERT_EQ(first->instances.size(), second->instances.size());
  // Comparing raw memory works while GrowInstance has no padding; a new field that brings some
  // would put indeterminate bytes into the comparison.
  EXPECT_EQ(std::memcmp(first->instances.data(), second->instances.data(),
                        first->instances.size() * sizeof(GrowInstance)),
            0);
  // The clone loads the surface again and scatters anew, to the same places.
  std::unique_ptr<scene::LINK> clone(first->Clone());
  auto& copy = static_cast<GrowPlace&>(*clone);
  EXPECT_TRUE(copy.HasSurface());
  EXPECT_FALSE(copy.HasInstances());
  copy.Update(7);
  ASSERT_EQ(copy.instances.size(), first->instances.size());
  EXPECT_EQ(std::memcmp(copy.instances.data(), first->instances.data(), first->instances.size() * sizeof(GrowInstance)),
            0);
}

TEST_F(GrowTest, InstancesLieInTheirTrianglesOnThePlaneAboutAreaOverStepSquaredOfThem) {
  struct Case {
    float size;
    float density;
    const char* reason;
  } cases[] = {
      {2000, 1, "the sample floor patch: step 15"},
      {600, 0.5f, "step 30"},
      {300, 4, "step 3.75"},
  };
  for (const Case& c : cases) {
    const std::string name = "square" + std::to_string(int(c.size)) + ".meat";
    // The square starts at negative x and at y 100, so the grid is tested across zero and away
    // from the origin.
    WriteSurface(name, SquareSurface(c.size, -c.size / 2, 100));
    char attributes[64];
    std::snprintf(attributes, sizeof attributes, "grow_density=\"%g\"", c.density);
    const auto place = GrownPlace(name, attributes);
    const float step = 15.0f / c.density;
    // About one plant per grid point: 2000 * 2000 / 225 is about 17778 for the first row, and
    // 90000 / 14.0625 = 6400 for the last.
    const double expected = double(c.size) * c.size / (double(step) * step);
    EXPECT_NEAR(double(place->instances.size()), expected, 0.15 * expected) << c.reason;
    for (const GrowInstance& instance : place->instances) {
      // The grid point is inside the triangle; the jitter moves it by at most half a step.
      ASSERT_GE(instance.position.x, -c.size / 2 - step / 2) << c.reason;
      ASSERT_LE(instance.position.x, c.size / 2 + step / 2) << c.reason;
      ASSERT_GE(instance.position.y, 100 - step / 2) << c.reason;
      ASSERT_LE(instance.position.y, 100 + c.size + step / 2) << c.reason;
      // The surface is at height 0, so what remains is the lift of a quarter of the plant's scale.
      ASSERT_FLOAT_EQ(instance.position.z, instance.scale * 0.25f) << c.reason;
      ASSERT_GE(instance.scale, 0.5f) << c.reason;
      ASSERT_LT(instance.scale, 1.0f) << c.reason;
      ASSERT_GE(instance.angleDeg, 0.0f);
      ASSERT_LE(instance.angleDeg, 360.0f);
      ASSERT_GE(instance.swayGroup, 0.0f);
      ASSERT_LE(instance.swayGroup, 15.0f);
      ASSERT_GE(instance.plant, 0);
      ASSERT_LE(instance.plant, 30);
    }
  }
}

TEST_F(GrowTest, SlopedSurfaceRaisesEachPlantOnItsPlaneAndTheOwnerBonePlacesIt) {
  // z = x / 10 over a 300 square, under an object moved by (1000, 0, 50).
  WriteSurface("slope.meat", SurfaceBytes({{0, 0, 0}, {300, 0, 30}, {300, 300, 30}, {0, 300, 0}}, {0, 1, 2, 0, 2, 3}));
  scene::GAME_OBJECT owner;
  ASSERT_TRUE(owner.MakeBones(1));
  // Elements 12 and 14 are the x and z translation of bone 0, the bone that places the instances
  // here; MakeBones has to come first.
  owner.FindBone(0)->world.m[12] = 1000.0f;
  owner.FindBone(0)->world.m[14] = 50.0f;
  const auto place = ReadPlace("<grow_place meatname=\"slope.meat\"/>", &owner);
  place->Update(1);
  ASSERT_GT(place->instances.size(), 300u);
  const float step = 15.0f;
  for (const GrowInstance& instance : place->instances) {
    const float x = instance.position.x - 1000.0f;
    ASSERT_GE(x, -step / 2);
    ASSERT_LE(x, 300 + step / 2);
    // The plane is taken at the grid point, up to half a step from the plant.
    const float planeZ = instance.position.z - 50.0f - instance.scale * 0.25f;
    // Half a step is 7.5 in x, and a slope of 1 in 10 turns it into 0.75 of height, which is step
    // / 20; the 0.01 leaves room for rounding.
    ASSERT_NEAR(planeZ, x / 10.0f, step / 20.0f + 0.01f);
  }
}

TEST_F(GrowTest, DensityZeroLeavesSmallTrianglesEmptyAndNarrowTrianglesGetNothing) {
  WriteSurface("big.meat", SquareSurface(2000));
  // 14 wide: narrower than one step of 15 in x, long in y.
  WriteSurface("narrow.meat", SurfaceBytes({{0, 0, 0}, {14, 0, 0}, {14, 2000, 0}, {0, 2000, 0}}, {0, 1, 2, 0, 2, 3}));
  // 16 wide: just wider than a step, so it is not empty.
  WriteSurface("wide.meat", SurfaceBytes({{0, 0, 0}, {16, 0, 0}, {16, 2000, 0}, {0, 2000, 0}}, {0, 1, 2, 0, 2, 3}));
  const auto zero = GrownPlace("big.meat", "grow_density=\"0\"");
  // Density 0 is raised to 0.0001, as the step is 15 divided by it. The step is then 150000, far
  // wider than the square of 2000, and a triangle narrower than one step gets nothing.
  EXPECT_EQ(zero->growDensity, 0.0001f);
  // HasInstances tells that the scatter has run, not that it found room for a plant.
  EXPECT_TRUE(zero->HasInstances());
  EXPECT_TRUE(zero->instances.empty());
  const auto negative = GrownPlace("big.meat", "grow_density=\"-3\" grow_size=\"0\"");
  EXPECT_EQ(negative->growDensity, 0.0001f);
  EXPECT_EQ(negative->growSize, 0.0001f);
  EXPECT_TRUE(negative->instances.empty());
  EXPECT_TRUE(GrownPlace("narrow.meat")->instances.empty());
  EXPECT_FALSE(GrownPlace("wide.meat")->instances.empty());
}

TEST_F(GrowTest, PlantRowsComeFromTheRunOfTheTable) {
  WriteSurface("floor.meat", SquareSurface(1000));
  const auto grass = GrownPlace("floor.meat", "meat_count=\"1\" start_meat=\"18\"");
  ASSERT_FALSE(grass->instances.empty());
  for (const GrowInstance& instance : grass->instances) ASSERT_EQ(instance.plant, 18);
  const auto stones = GrownPlace("floor.meat", "meat_count=\"3\" start_meat=\"15\"");
  int seen[3] = {};
  for (const GrowInstance& instance : stones->instances) {
    ASSERT_GE(instance.plant, 15);
    ASSERT_LE(instance.plant, 17);
    ++seen[instance.plant - 15];
  }
  // About 4444 plants fall on this floor, near 1480 for each row if evenly spread, so 100 is a
  // loose bound.
  for (int row = 0; row < 3; ++row) EXPECT_GT(seen[row], 100) << "row " << 15 + row << " is used";
}

TEST_F(GrowTest, MeatCountBelowOneMakesNoInstancesWithALogLine) {
  WriteSurface("floor.meat", SquareSurface(500));
  for (const char* count : {"0", "-2"}) {
    const auto place = GrownPlace("floor.meat", std::string("meat_count=\"") + count + "\"");
    // A count below one is not a load failure: the surface is read, and the scatter counts as run
    // with nothing in it.
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(place->HasInstances());
    EXPECT_TRUE(place->instances.empty()) << count;
    EXPECT_NE(LogText().find(std::string("meat_count ") + count + ", no plants"), std::string::npos) << count;
  }
}

TEST_F(GrowTest, VerticalTrianglesAreSkippedAndTheRestStillGrows) {
  // A wall standing on the x axis, then a floor triangle.
  WriteSurface("wall.meat", SurfaceBytes({{0, 0, 0}, {500, 0, 0}, {500, 0, 300}, {0, 0, 0}, {500, 0, 0}, {500, 500, 0}},
                                         {0, 1, 2, 3, 4, 5}));
  const auto place = GrownPlace("wall.meat");
  ASSERT_FALSE(place->instances.empty());
  for (const GrowInstance& instance : place->instances) {
    // The first triangle has no extent in y, so no height follows from x and y; solving its plane
    // for z would divide by 0 and give infinite or NaN heights.
    ASSERT_TRUE(std::isfinite(instance.position.z));
    ASSERT_FLOAT_EQ(instance.position.z, instance.scale * 0.25f);
  }
}

TEST_F(GrowTest, TheScatterStopsAtTheGridPointCapWithALogLine) {
  // 60 / 15 = 4 columns and rows of grid points in the box of each triangle: 16 points
  // for the first triangle, 32 in all.
  WriteSurface("small.meat", SquareSurface(60));
  const auto whole = ReadPlace("<grow_place meatname=\"small.meat\"/>");
  // The limit is set between reading and the first Update, as the scatter runs only once. Exactly
  // 32 points are still allowed; a limit of 31 is passed in the second triangle.
  whole->gridPointLimit = 32;
  whole->Update(1);
  const auto cut = ReadPlace("<grow_place meatname=\"small.meat\"/>");
  cut->gridPointLimit = 31;
  cut->Update(1);
  EXPECT_FALSE(whole->instances.empty());
  EXPECT_LT(cut->instances.size(), whole->instances.size());
  // Both places write to the same log; the limit inside the line tells whose it is.
  EXPECT_EQ(LogText().find("more than 32 grid points"), std::string::npos);
  EXPECT_NE(LogText().find("Grow place small.meat: more than 31 grid points, scatter stopped"), std::string::npos);
  EXPECT_EQ(objects::kMaxGridPoints, 16 * 1024 * 1024);
}

TEST_F(GrowTest, WithoutANoiseTableNothingIsScatteredUntilOneIsInstalled) {
  WriteSurface("floor.meat", SquareSurface(300));
  objects::InstallNoiseTable(nullptr);
  const auto place = GrownPlace("floor.meat");
  // A try without a table must not count as done, or the later Update would skip the place for
  // good.
  EXPECT_FALSE(place->HasInstances());
  objects::InstallNoiseTable(noise.get());
  place->Update(2);
  EXPECT_FALSE(place->instances.empty());
  const size_t count = place->instances.size();
  place->Update(3);
  EXPECT_EQ(place->instances.size(), count) << "generated once";
}

TEST_F(GrowTest, TheElementIsWrittenWithItsColourAndReadBack) {
  WriteSurface("floor.meat", SquareSurface(300));
  const auto place = ReadPlace(
      "<grow_place meatname=\"floor.meat\" grow_density=\"2.5\" start_meat=\"15\" meat_count=\"3\">"
      "<color r=\"0.5\" g=\"0.25\" b=\"2\" a=\"0\"/></grow_place>");
  EXPECT_TRUE(loaded);
  // Blue 2 is kept as read, not limited to 1.
  EXPECT_EQ(place->colour[2], 2.0f);
  const std::string text = place->SaveXML();
  // The absent grow_size is written as its default 1, floats get four decimals, and the colour is
  // written with alpha 1 although the input had 0.
  EXPECT_EQ(text,
            "<grow_place meatname=\"floor.meat\" grow_density=\"2.5000\" grow_size=\"1.0000\" start_meat=\"15\" "
            "meat_count=\"3\">" +
                scene::WriteXmlColor("color", scene::Color{0.5f, 0.25f, 2.0f, 1.0f}) + "</grow_place>\n\r");
  const auto again = ReadPlace(text);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(again->SaveXML(), text);
  EXPECT_EQ(place->GetType(), 12);
}

// The sample game's floor patch, as tools/growsurface writes it into data/trash.
TEST_F(GrowTest, TheSampleFloorPatchIsTwoUpwardTrianglesThatGrowAboutArea225Plants) {
  const std::filesystem::path patch = std::filesystem::path(KORVEL_SOURCE_DIR) / "data" / "trash" / "floor_patch.meat";
  const std::string bytes = ReadText(patch);
  objects::GrowSurface surface;
  ASSERT_TRUE(objects::ParseGrowSurface(bytes, surface)) << patch;
  EXPECT_EQ(surface.vertices.size(), 4u);
  EXPECT_EQ(surface.indices.size(), 6u);
  // The patch is copied into the test folder because surfaces are looked up through the search
  // list, whose one path is that folder.
  WriteSurface("floor_patch.meat", bytes);
  const auto place = GrownPlace("floor_patch.meat", "meat_count=\"1\" start_meat=\"18\"");
  const double expected = 2000.0 * 2000.0 / (15.0 * 15.0);
  EXPECT_NEAR(double(place->instances.size()), expected, 0.15 * expected);
  for (const GrowInstance& instance : place->instances) ASSERT_GT(instance.position.z, 0.0f) << "facing +z";
}

}  // namespace
