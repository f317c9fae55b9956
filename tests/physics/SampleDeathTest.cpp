// A death on the sample level, as game logic will make it: the level's pacing figure is
// switched to its ragdoll and falls, and gibs are thrown where it stood. The level is the
// generated Start.XML read by the scene's own loader, stepped by the scene's frame; the
// floor the bodies meet is a box in every room (the room shells' meshes belong to the
// renderer, which this test leaves out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "FileText.h"
#include "core/Random.h"
#include "physics/GibAnimation.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "physics/RagdollAnimation.h"
#include "physics/RagdollBody.h"
#include "physics/RigidBody.h"
#include "physics/ZRigidBall.h"
#include "scene/FakeObjectGeometry.h"
#include "scene/ObjectGeometry.h"
#include "scene/SceneFileFixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";

struct CountingMarks : physics::MarkSeam {
  void PutMarkAtDirection(const core::vec3_t&, const core::vec3_t&, int, float, float, float) override { ++count; }
  int count = 0;
};

class SampleDeathTest : public test::SceneFileTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "Start.XML")) GTEST_SKIP() << "the sample game is not built";
    SceneFileTest::SetUp();
    fs::copy(kData / "Start.XML", root / "Start.XML");
    hooks.processPhysics = [this](bool isForced) { (void)world->ProcessPhysics(isForced); };
    hooks.setPhysicsInterpolation = [this](float factor) { world->SetPhysicsInterpolation(factor); };
    hooks.freeLevelResources = [this](int) { world->FreeLevel(); };
    hooks.postLoad = [this] { AddFloor(); };  // before the settling steps
    MakeScene();
    world = std::make_unique<physics::PhysicsWorld>(&Scene());
    links = {.world = world.get(), .scene = &Scene(), .marks = &marks};
    physics::InstallPhysicsLinkContext(&links);
    physics::RegisterPhysicsKinds(services);
    scene::InstallObjectGeometry(&geometry);
    Scene().LoadLevel("Start.XML");
    Frame(16);
  }
  void TearDown() override {
    if (!world) return;
    Scene().FreeScene(scene::kDeleteAll);
    physics::InstallPhysicsLinkContext(nullptr);
    world.reset();
    scene::InstallObjectGeometry(nullptr);
    SceneFileTest::TearDown();
  }

  // The floor at z = 0 under the whole level, in every room.
  void AddFloor() {
    auto* floor = new scene::GAME_OBJECT;
    floor->SetName("test_floor");
    (void)floor->MakeBones(1);
    (void)floor->SetBonePosition(0, {768, 256, -50});
    (void)floor->SetBoneBBox(0, core::vec3_t(1000, 1000, 50).Len(), {1000, 1000, 50});
    floor->UpdateBones(1);
    floor->superclass = scene::kSuperclassGeometry;
    auto* box = new test::FakeOccluderNode;
    floor->Attach(box);
    scene::OccluderBox shape;
    shape.halfSize = {1000, 1000, 50};
    shape.matrix.Identity();
    shape.isEnabled = 1;
    geometry.boxes[box] = {shape};
    Scene().Add(floor, 0);
    floor->room = 0;
    for (int r = 0; r < Scene().areas.RoomCount(); ++r) (void)Scene().areas.GetRoom(r).AddEntry(floor);
  }

  // One frame of d ms (its physics steps included), then the dynamic objects' walk at
  // the new game time, as the render device's pass does it.
  void GameFrame(uint32_t dMs) {
    Frame(dMs);
    for (scene::GAME_OBJECT* object : std::vector<scene::GAME_OBJECT*>(Scene().DynamicObjects())) {
      scene::LINK::UpdateTree(object, Scene().GetTime());
    }
  }
  int CountDynamic(const char* name) const {
    const auto& list = theScene->DynamicObjects();
    return static_cast<int>(std::count_if(list.begin(), list.end(), [name](const scene::GAME_OBJECT* object) {
      return std::strcmp(object->name, name) == 0;
    }));
  }

  test::FakeGeometry geometry;
  std::unique_ptr<physics::PhysicsWorld> world;
  physics::PhysicsLinkContext links;
  CountingMarks marks;
};

physics::RAGDOLL_ANI* RagdollOf(scene::GAME_OBJECT& object) {
  for (scene::ANILINK* link = object.GetAniLink(); link; link = link->GetChild()) {
    if (auto* ragdoll = dynamic_cast<physics::RAGDOLL_ANI*>(link)) return ragdoll;
  }
  return nullptr;
}

// The crates the level places in the air come down during the load's settling steps:
// the first frame after the load, which steps no physics, poses each bone from its body
// resting on the floor (crate_b on crate_a), asleep as they are.
TEST_F(SampleDeathTest, CratesPlacedInTheAirRestOnTheFloorAtTheFirstFrame) {
  const struct {
    const char* name;
    float x, y, z;  // z: the floor, or crate_a's top, + the half size
  } crates[] = {{"crate_a", 220, 300, 24}, {"crate_b", 230, 290, 48 + 20}, {"path_crate", 760, 60, 16}};
  GameFrame(1);  // 17 ms since the load: no physics step
  for (const auto& crate : crates) {
    scene::GAME_OBJECT* object = Find(crate.name);
    ASSERT_NE(object, nullptr) << crate.name;
    auto* link = dynamic_cast<physics::PhysicsAnimation*>(object->GetAniLink());
    ASSERT_TRUE(link && link->Body()) << crate.name;
    EXPECT_TRUE(link->Body()->isAsleep) << crate.name;
    const scene::Bone& bone = object->bones[0];
    EXPECT_NEAR(bone.world.m[14], crate.z, 0.5f) << crate.name;
    EXPECT_NEAR(bone.world.m[12], crate.x, 12.0f) << crate.name;
    EXPECT_NEAR(bone.world.m[13], crate.y, 12.0f) << crate.name;
  }
}

// The walk moves the pacer's root along +x (here the test moves it, 2 units a frame, as
// the FreeWalk of the running game does); its ragdoll follows the bones and its root
// pushes the crate that stands in the way.
TEST_F(SampleDeathTest, TheLivingPacersRootPushesTheCrateInItsPath) {
  scene::GAME_OBJECT* pacer = Find("pacer");
  scene::GAME_OBJECT* crate = Find("path_crate");
  ASSERT_NE(pacer, nullptr);
  ASSERT_NE(crate, nullptr);
  for (int frame = 0; frame < 10; ++frame) GameFrame(33);  // the crate settles, out of reach
  core::vec3_t start;
  ASSERT_TRUE(crate->GetBonePosition(0, start));
  EXPECT_NEAR(start.x, 760.0f, 0.5f) << "out of the root's reach (the figure's radius, 114)";
  for (int frame = 0; frame < 60; ++frame) {
    pacer->bones[0].position.x += 2.0f;
    GameFrame(33);
  }
  core::vec3_t end;
  ASSERT_TRUE(crate->GetBonePosition(0, end));
  EXPECT_GT(end.x, start.x + 20.0f) << "pushed along +x";
  EXPECT_NEAR(end.y, start.y, 8.0f);
  EXPECT_FALSE(RagdollOf(*pacer)->Body()->isSimulating);
}

TEST_F(SampleDeathTest, ThePacerDroppedDeadLiesOnTheFloorAndSleeps) {
  EXPECT_EQ(LogText().find("refused"), std::string::npos) << LogText();
  scene::GAME_OBJECT* pacer = Find("pacer");
  ASSERT_NE(pacer, nullptr);
  physics::RAGDOLL_ANI* ragdoll = RagdollOf(*pacer);
  ASSERT_NE(ragdoll, nullptr);
  ASSERT_NE(ragdoll->Body(), nullptr);
  EXPECT_EQ(ragdoll->Body()->pointCount, 8);
  GameFrame(33);  // alive for a frame: the ragdoll follows the bones
  ragdoll->SetPhysicsState(1);
  ragdoll->Hit({1, 0, 0.2f}, 3, 5.0f);  // the blow that killed it, on the head
  for (int frame = 0; frame < 300; ++frame) GameFrame(33);
  const physics::RagdollBody& body = *ragdoll->Body();
  EXPECT_TRUE(body.isAsleep);
  pacer->UpdateBones(1);
  int posed = 0;
  for (int b = 0; b < pacer->BoneCount(); ++b) {
    // Only bones with a segment starting at them are posed; the leaves (head, arms and
    // legs of this figure) ride on their parents.
    bool isPosed = false;
    for (int c = 0; c < body.constraintCount; ++c) {
      const physics::VerletConstraint& segment = body.constraints[static_cast<size_t>(c)];
      isPosed = isPosed || (segment.type == physics::kConstraintStick && segment.i == b);
    }
    if (!isPosed) continue;
    ++posed;
    const scene::Bone& bone = pacer->bones[static_cast<size_t>(b)];
    EXPECT_LE(bone.world.m[14], bone.radius + 1.0f) << "bone " << b;
    EXPECT_GE(bone.world.m[14], -1.0f) << "bone " << b;
  }
  EXPECT_EQ(posed, 3) << "root, pelvis and chest";
}

TEST_F(SampleDeathTest, ThrownGibsLandLeaveOneFountainEachAndAreGoneWithinThreeSeconds) {
  core::SeedRandom(5);
  constexpr int kGibs = 6;
  physics::SpawnGibs("gib_piece", {600, 300, 0}, kGibs, physics::kGibKindRed);
  ASSERT_EQ(CountDynamic("gib_piece"), kGibs);
  for (int slot = 0; slot < kGibs; ++slot) ASSERT_NE(world->Gib(slot), nullptr);
  // Whether each piece had touched the level when last seen flying.
  bool hasLanded[kGibs] = {};
  uint32_t elapsedMs = 0;
  while (elapsedMs < 3200 && CountDynamic("gib_piece") > 0) {
    for (int slot = 0; slot < kGibs; ++slot) {
      const physics::ZRigidBall* ball = world->Gib(slot);
      if (ball && ball->object != 0) hasLanded[slot] = ball->hitObject != 0;
    }
    GameFrame(33);
    elapsedMs += 33;

  }
  EXPECT_EQ(CountDynamic("gib_piece"), 0) << "every piece is gone within 3.2 s";
  const int landed = static_cast<int>(std::count(hasLanded, hasLanded + kGibs, true));
  EXPECT_GT(landed, 0);
  EXPECT_EQ(marks.count, landed) << "one mark for each piece that landed";
  EXPECT_EQ(CountDynamic("gibs_blood_fountain"), landed) << "and one fountain";
}

}  // namespace
