// Environment points: the view matrix of a face, the clean-up of a read-back face, the
// table (registration, the nearest point, the default map) and clones' own maps. The
// GL side is answered by a recording stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "objects/EnvPoint.h"
#include "render/EnvironmentMaps.h"
#include "scene/GameObject.h"

namespace {

using core::vec3_t;
using objects::EnvPoint;

vec3_t Transformed(const core::Matrix4x4& m, const vec3_t& p) {
  vec3_t out;
  p.Transform(m, out);
  return out;
}

TEST(EnvLookAtTest, EachFaceLooksDownMinusZWithItsUpOnPlusY) {
  const vec3_t eye(10, -20, 30);
  struct Case {
    vec3_t direction;
    vec3_t up;
    const char* face;
  } cases[] = {
      {{1, 0, 0}, {0, -1, 0}, "+x"}, {{-1, 0, 0}, {0, -1, 0}, "-x"}, {{0, 1, 0}, {0, 0, 1}, "+y"},
      {{0, -1, 0}, {0, 0, -1}, "-y"}, {{0, 0, 1}, {0, -1, 0}, "+z"}, {{0, 0, -1}, {0, -1, 0}, "-z"},
  };
  for (const Case& c : cases) {
    vec3_t target, above;
    eye.Add(target, c.direction);
    eye.Add(above, c.up);
    core::Matrix4x4 view;
    view.LookAt(eye, target, c.up);
    const vec3_t ahead = Transformed(view, target);
    const vec3_t up = Transformed(view, above);
    const vec3_t origin = Transformed(view, eye);
    EXPECT_NEAR(ahead.z, -1.0f, 1e-5f) << c.face;
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f) << c.face;
    EXPECT_NEAR(up.y, 1.0f, 1e-5f) << c.face;
    EXPECT_NEAR(origin.Len(), 0.0f, 1e-4f) << c.face;
    EXPECT_EQ(view.m[3], 0.0f);
    EXPECT_EQ(view.m[15], 1.0f);
  }
  // s = up x f is not normalised: an up of length 2 gives an s of length 2.
  core::Matrix4x4 view;
  view.LookAt(vec3_t(0, 0, 0), vec3_t(-1, 0, 0), vec3_t(0, 2, 0));
  EXPECT_EQ(view.m[0], 0.0f);
  EXPECT_EQ(view.m[8], -2.0f);
  EXPECT_EQ(view.m[2], 1.0f) << "f = eye - target";
  // An eye on the target leaves f zero instead of dividing by 0.
  view.LookAt(vec3_t(1, 1, 1), vec3_t(1, 1, 1), vec3_t(0, 0, 1));
  for (float element : view.m) EXPECT_TRUE(std::isfinite(element));
}

TEST(EnvFaceTest, TexelsAreSquaredSo128Gives64) {
  struct Case {
    uint8_t in;
    uint8_t out;
  } cases[] = {{0, 0}, {1, 0}, {16, 1}, {127, 63}, {128, 64}, {200, 156}, {254, 253}, {255, 255}};
  for (const Case& c : cases) {
    uint8_t pixel[4] = {c.in, c.in, c.in, c.in};
    render::SquareTexels(pixel, 1);
    for (uint8_t channel : pixel) EXPECT_EQ(channel, c.out) << int(c.in) << ", alpha too";
  }
}

TEST(EnvFaceTest, BlurOfAFourByFourPictureMeansBlocksAndMovesItTowardsTheTopLeft) {
  constexpr int n = 4;
  uint8_t picture[n * n * 4];
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      for (int channel = 0; channel < 3; ++channel) {
        picture[4 * (r * n + c) + channel] = uint8_t((r * 37 + c * c * 11 + channel * 5 + r * c * 13) % 256);
      }
      picture[4 * (r * n + c) + 3] = uint8_t(200 + r * 4 + c);
    }
  }
  render::BlurPicture(picture, n);
  // Worked out by hand from the rule: 3 x 3 means for (0..1, 0..1), 2 x 2 means for the
  // rest of rows and columns 0..2, the last row and column as they were.
  const int expected[3][16] = {
      {68, 114, 106, 99, 118, 148, 175, 175, 114, 168, 181, 251, 111, 161, 233, 71},
      {73, 90, 111, 104, 123, 125, 116, 180, 119, 173, 122, 0, 116, 166, 238, 76},
      {78, 95, 116, 109, 128, 130, 121, 185, 124, 178, 127, 5, 121, 171, 243, 81},
  };
  for (int channel = 0; channel < 3; ++channel) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(picture[4 * i + channel], expected[channel][i]) << "pixel " << i;
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(picture[4 * i + 3], 200 + i) << "alpha stays";
}

// Points on objects at given places, with a recording renderer.
class EnvPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.renderCubeMap = [this](const char* name, const vec3_t& eye) {
      record.push_back(std::string("render ") + name);
      eyes.push_back(eye);
      // A reflective pass drawn into a face asks for a map again.
      if (asksWhileDrawing) objects::EnvPoints().BindNearest(eye);
      return uint32_t(100 + ++renderCount);
    };
    services.bindCubeMap = [this](uint32_t texture) { record.push_back("bind " + std::to_string(texture)); };
    services.bindDefault = [this] { record.push_back("bind sky_cube"); };
    services.releaseCubeMap = [this](uint32_t texture) { record.push_back("release " + std::to_string(texture)); };
    objects::InstallEnvironmentServices(&services);
  }
  void TearDown() override {
    owners.clear();
    objects::InstallEnvironmentServices(nullptr);
    EXPECT_EQ(objects::EnvPoints().Count(), 0);
  }

  // An object at position with a point under it.
  EnvPoint& AddPoint(const char* name, vec3_t position) {
    owners.push_back(std::make_unique<scene::GAME_OBJECT>());
    scene::GAME_OBJECT& object = *owners.back();
    object.SetName(name);
    EXPECT_TRUE(object.MakeBones(1));
    object.FindBone(0)->world.m[12] = position.x;
    object.FindBone(0)->world.m[13] = position.y;
    object.FindBone(0)->world.m[14] = position.z;
    auto* point = new EnvPoint(&object);
    object.Attach(point);
    return *point;
  }

  objects::EnvironmentServices services;
  std::vector<std::string> record;
  std::vector<vec3_t> eyes;
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> owners;
  int renderCount = 0;
  bool asksWhileDrawing = false;
};

TEST_F(EnvPointTest, NoPointsBindsTheSkyCube) {
  objects::EnvPoints().BindNearest(vec3_t(1, 2, 3));
  EXPECT_EQ(record, std::vector<std::string>{"bind sky_cube"});
}

TEST_F(EnvPointTest, TheNearestPointIsDrawnOnceAtItsFirstUseAndBoundFromThenOn) {
  AddPoint("far", {100, 0, 0});
  AddPoint("near", {10, 0, 0});
  asksWhileDrawing = true;
  objects::EnvPoints().BindNearest(vec3_t(0, 0, 0));
  objects::EnvPoints().BindNearest(vec3_t(1, 0, 0));
  EXPECT_EQ(record, (std::vector<std::string>{"render emnear", "bind sky_cube", "bind 101", "bind 101"}))
      << "drawn from its object's bone 0, with the default map for passes inside";
  ASSERT_EQ(eyes.size(), 1u);
  EXPECT_EQ(eyes[0].x, 10.0f);
}

TEST_F(EnvPointTest, EqualDistancesChooseTheLowerSlot) {
  EnvPoint& first = AddPoint("first", {-5, 0, 0});
  EnvPoint& second = AddPoint("second", {5, 0, 0});
  EXPECT_LT(first.Slot(), second.Slot());
  objects::EnvPoints().BindNearest(vec3_t(0, 7, 0));
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record[0], "render emfirst");
  EXPECT_FALSE(second.IsRendered());
}

TEST_F(EnvPointTest, PointsWithoutAParentAreNeitherDrawnNorChosen) {
  auto lone = std::make_unique<EnvPoint>();
  objects::EnvPoints().BindNearest(vec3_t(0, 0, 0));
  objects::EnvPoints().RenderAll();
  EXPECT_EQ(record, std::vector<std::string>{"bind sky_cube"});
  AddPoint("room", {1000, 0, 0});
  objects::EnvPoints().BindNearest(vec3_t(0, 0, 0));
  EXPECT_EQ(record.back(), "bind 101") << "the far point with a parent wins over the one without";
}

TEST_F(EnvPointTest, RenderAllDrawsEveryPointOnceWithoutBinding) {
  AddPoint("a", {0, 0, 0});
  AddPoint("b", {0, 0, 0});
  objects::EnvPoints().RenderAll();
  objects::EnvPoints().RenderAll();
  EXPECT_EQ(record, (std::vector<std::string>{"render ema", "render emb"}));
}

TEST_F(EnvPointTest, ACloneGetsItsOwnMapAndAGoneOneReleasesIt) {
  EnvPoint& original = AddPoint("sphere", {0, 0, 0});
  objects::EnvPoints().BindNearest(vec3_t(0, 0, 0));
  // The copy of the object with its point, moved elsewhere.
  owners.push_back(std::make_unique<scene::GAME_OBJECT>());
  scene::GAME_OBJECT& copy = *owners.back();
  copy.SetName("sphere_copy");
  ASSERT_TRUE(copy.MakeBones(1));
  copy.FindBone(0)->world.m[12] = 500.0f;
  auto* clone = static_cast<EnvPoint*>(original.Clone());
  clone->parent = &copy;
  copy.Attach(clone);
  EXPECT_FALSE(clone->IsRendered());
  EXPECT_NE(clone->Slot(), original.Slot());
  objects::EnvPoints().BindNearest(vec3_t(490, 0, 0));
  EXPECT_TRUE(clone->IsRendered());
  EXPECT_NE(clone->Texture(), original.Texture());
  EXPECT_EQ(record[2], "render emsphere_copy");
  const uint32_t texture = clone->Texture();
  owners.pop_back();
  EXPECT_EQ(record.back(), "release " + std::to_string(texture));
  EXPECT_EQ(objects::EnvPoints().Count(), 1);
}

TEST_F(EnvPointTest, TheTableHoldsTwoHundredFiftySixPointsAndReusesFreedSlots) {
  std::vector<std::unique_ptr<EnvPoint>> points;
  for (int i = 0; i < 256; ++i) points.push_back(std::make_unique<EnvPoint>());
  EXPECT_EQ(points.back()->Slot(), 255);
  auto extra = std::make_unique<EnvPoint>();
  EXPECT_EQ(extra->Slot(), -1) << "the 257th is not registered";
  EXPECT_EQ(objects::EnvPoints().Count(), 256);
  extra.reset();
  EXPECT_EQ(objects::EnvPoints().Count(), 256) << "an unregistered point gives nothing back";
  points[7].reset();
  auto again = std::make_unique<EnvPoint>();
  EXPECT_EQ(again->Slot(), 7);
  points.clear();
  again.reset();
}

}  // namespace
