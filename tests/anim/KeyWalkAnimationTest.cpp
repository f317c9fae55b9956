// Keyboard walks read from a position element, with keys and mouse movement put into an
// input state the test owns and box occluders on dynamic objects given through a fake of
// the object geometry seam: the turns, the step and the fall, the floor, the wall, the
// slide along it and the cap on slides.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/Animation.h"
#include "anim/KeyWalkAnimation.h"
#include "core/HandleTable.h"
#include "core/Input.h"
#include "platform/Xml.h"
#include "scene/FakeObjectGeometry.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

constexpr int kUp = 200, kLeft = 203, kRight = 205, kDown = 208;

// Counts the box queries, so a test sees how many sweeps an update made.
class CountingGeometry : public test::FakeGeometry {
 public:
  const scene::OccluderBox* GetOccluderBoxes(const scene::LINK& node, int& boxCount) const override {
    ++queryCount;
    return FakeGeometry::GetOccluderBoxes(node, boxCount);
  }
  mutable int queryCount = 0;
};

scene::OccluderBox Box(core::vec3_t half, core::vec3_t centre, float yawDeg = 0.0f) {
  scene::OccluderBox box;
  box.halfSize = half;
  box.centre = centre;
  box.matrix.Identity();
  if (yawDeg != 0.0f) box.matrix.Rotate(yawDeg, 0, 0, 1);
  box.matrix.m[12] = centre.x;
  box.matrix.m[13] = centre.y;
  box.matrix.m[14] = centre.z;
  box.isEnabled = 1;
  return box;
}

class KeyWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene::InstallNodeServices(&services);
    anim::RegisterAnimationKinds(services);
    scene::InstallObjectGeometry(&geometry);
    context.frameTimeMs = [this] { return frameMs; };
    context.input = &input;
    context.dynamicObjects = &dynamicObjects;
    anim::InstallAnimationContext(&context);
    input = {};
  }
  void TearDown() override {
    walker.reset();
    objects.clear();
    anim::InstallAnimationContext(nullptr);
    scene::InstallObjectGeometry(nullptr);
    scene::InstallNodeServices(nullptr);
  }

  void ReadWalker(core::vec3_t at, float yawDeg = 0.0f) {
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse("<position owner_bone_id=\"0\" bonecount=\"1\"><bones><bone bone_id=\"0\"/></bones>"
                               "<animations><manual_control/></animations></position>"));
    walker = std::make_unique<scene::GAME_OBJECT>();
    walker->SetName("walker");
    ASSERT_TRUE(walker->LoadPosition(*document.Root()));
    ASSERT_NE(dynamic_cast<anim::KeyWalkAnimation*>(walker->GetAniLink()), nullptr);
    Root().position = at;
    Root().SetRotationEuler(0, 0, yawDeg);
    walker->bones[0].world.Identity();
    walker->bones[0].world.Rotate(yawDeg, 0, 0, 1);
  }
  // A dynamic object at `at` whose first occluder holds the boxes.
  void AddObject(core::vec3_t at, std::vector<scene::OccluderBox> boxes) {
    auto object = std::make_unique<scene::GAME_OBJECT>();
    object->bones.assign(1, scene::Bone());
    object->bones[0].position = at;
    object->bones[0].world.Identity();
    object->bones[0].world.m[12] = at.x;
    object->bones[0].world.m[13] = at.y;
    object->bones[0].world.m[14] = at.z;
    auto* node = new test::FakeOccluderNode;
    object->Attach(node);
    geometry.boxes[node] = std::move(boxes);
    dynamicObjects.push_back(object.get());
    objects.push_back(std::move(object));
  }
  // One frame of stepMs with these keys held; the node's update turns the bone into its
  // world matrix afterwards, as the scene's walk does.
  void Frame(uint32_t stepMs, std::vector<int> held = {}, int32_t mouseX = 0) {
    for (uint8_t& key : input.keys) key = 0;
    for (const int key : held) input.keys[key] = key == core::kKeyMouse1 ? 1 : core::kKeyDown;
    input.mousex = mouseX;
    frameMs = stepMs;
    scene::LINK::UpdateTree(walker.get(), ++timeMs);
    walker->bones[0].world.Identity();
    walker->bones[0].world.Rotate(Root().GetRotationEuler().z, 0, 0, 1);
  }
  scene::Bone& Root() const { return walker->bones[0]; }

  HandleTable handles;
  scene::NodeServices services{&handles};
  CountingGeometry geometry;
  anim::AnimationContext context;
  core::InputState input{};
  uint32_t frameMs = 0;
  uint32_t timeMs = 0;
  std::vector<scene::GAME_OBJECT*> dynamicObjects;
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
  std::unique_ptr<scene::GAME_OBJECT> walker;
};

TEST_F(KeyWalkTest, KeysAndMouseTurnAboutZ) {
  struct Case {
    std::vector<int> held;
    int32_t mouseX;
    uint32_t stepMs;
    float yawDeg;
    const char* why;
  };
  const Case cases[] = {
      {{kLeft}, 0, 1000, 125.0f, "125 degrees a second to the left"},
      {{kRight}, 0, 1000, -125.0f, "and to the right"},
      {{core::kKeyMouse1}, -7, 16, 1.0f, "-7 / 5 = -1, turned by +1"},
      {{core::kKeyMouse1}, 12, 16, -2.0f, "12 / 5 = 2"},
      {{core::kKeyMouse1}, -4, 16, 0.0f, "-4 / 5 truncates to 0"},
      {{}, -7, 16, 0.0f, "the mouse turns only with the right button held"},
      {{kLeft, core::kKeyMouse1}, -7, 40, 5.0f, "the key wins over the mouse"},
  };
  for (const Case& c : cases) {
    ReadWalker({0, 0, 0});
    Frame(c.stepMs, c.held, c.mouseX);
    EXPECT_NEAR(Root().GetRotationEuler().z, c.yawDeg, 1e-3f) << c.why;
  }
}

TEST_F(KeyWalkTest, StepsAlongMinusXAndFallsToTheFloor) {
  struct Case {
    std::vector<int> held;
    float startZ, x, z;
    const char* why;
  };
  const Case cases[] = {
      {{kUp}, 3.0f, -1.0f, 0.5f, "1 unit in 100 ms along -x, a fall of 2.5"},
      {{kDown}, 3.0f, 1.0f, 0.5f, "down walks along +x"},
      {{kUp, kDown}, 3.0f, 1.0f, 0.5f, "down wins when both are held"},
      {{}, -6.0f, 0.0f, -7.0f, "the floor stops the fall at -7"},
      {{}, -6.9f, 0.0f, -7.0f, "just above the floor"},
      {{}, -4.5f, 0.0f, -7.0f, "2.5 down lands exactly on the floor"},
      {{}, -4.4f, 0.0f, -6.9f, "just short of it"},
  };
  for (const Case& c : cases) {
    ReadWalker({0, 0, c.startZ});
    Frame(100, c.held);
    EXPECT_NEAR(Root().position.x, c.x, 1e-5f) << c.why;
    EXPECT_NEAR(Root().position.y, 0.0f, 1e-5f) << c.why;
    EXPECT_NEAR(Root().position.z, c.z, 1e-5f) << c.why;
  }
  ReadWalker({0, 0, 0}, 90.0f);
  Frame(100, {kUp});
  EXPECT_NEAR(Root().position.x, 0.0f, 1e-5f) << "turned by 90, -x of the bone is -y";
  EXPECT_NEAR(Root().position.y, -1.0f, 1e-5f);
}

TEST_F(KeyWalkTest, PlatformCarriesAndWallStops) {
  AddObject({0, 0, -1}, {Box({10, 10, 1}, {})});       // top at z = 0
  AddObject({-3, 0, 0}, {Box({0.5f, 5, 5}, {0, 0, 0})});  // face at x = -2.5
  ReadWalker({0, 0, 0.5f});
  Frame(100);
  EXPECT_NEAR(Root().position.z, 0.1f, 1e-5f) << "falls onto the platform, the radius above it";
  for (int i = 0; i < 5; ++i) Frame(100, {kUp});
  EXPECT_NEAR(Root().position.x, -2.4f, 1e-4f) << "the radius short of the wall";
  EXPECT_NEAR(Root().position.z, 0.1f, 1e-5f) << "still on the platform";
  Frame(100, {kDown});
  EXPECT_NEAR(Root().position.x, -1.4f, 1e-4f) << "walks away from the wall again";
}

TEST_F(KeyWalkTest, SlidesAlongTheWall) {
  AddObject({-3, 0, 0}, {Box({0.5f, 5, 5}, {})});
  // Turned by 45: up walks toward (-1, -1) / sqrt 2, into the wall at an angle.
  ReadWalker({-2.0f, 0, 0}, 45.0f);
  Frame(100, {kUp});
  // 0.4 along x reaches the wall after 0.4 sqrt 2 of the 1; the rest, times cos 45,
  // runs on along -y.
  const float toWall = 0.4f * std::sqrt(2.0f);
  const float slid = (1.0f - toWall) * std::sqrt(0.5f);
  EXPECT_NEAR(Root().position.x, -2.4f, 1e-4f);
  EXPECT_NEAR(Root().position.y, -0.4f - slid, 1e-4f) << "slides along the face";
}

TEST_F(KeyWalkTest, SlidesStopAfterEightInANarrowWedge) {
  // Two walls meeting at the origin at 5 degrees either side of +x: a sphere pushed into
  // the tip bounces from face to face, each bounce keeping cos 10 of what is left.
  const float theta = 5.0f;
  const float rad = theta * 3.14159265f / 180.0f;
  AddObject({}, {Box({5, 0.5f, 2}, {5 * std::cos(rad) - 0.5f * std::sin(rad), 5 * std::sin(rad) + 0.5f * std::cos(rad), 0},
                     theta)});
  AddObject({}, {Box({5, 0.5f, 2}, {5 * std::cos(rad) - 0.5f * std::sin(rad), -5 * std::sin(rad) - 0.5f * std::cos(rad), 0},
                     -theta)});
  ReadWalker({3, 0, 0});
  geometry.queryCount = 0;
  Frame(300, {kUp});
  // Two objects: the move and eight slides, then the fall.
  EXPECT_EQ(geometry.queryCount, 2 * (1 + anim::KeyWalkAnimation::kMaxSlides) + 2);
  EXPECT_TRUE(std::isfinite(Root().position.x) && std::isfinite(Root().position.y));
  EXPECT_GT(Root().position.x, 1.0f) << "stopped at the walls, not through the tip";
}

}  // namespace
