// The world's step: the skip rule, the step counts and posing factors the scene frame
// gives it, the body tables (their limit and what a scene clear leaves of them), the
// player's cache refreshes, and the determinism of a long run.
#include <gtest/gtest.h>

#include <cmath>

#include "BodyFixture.h"
#include "PhysicsFixture.h"
#include "RagdollFixture.h"
#include "core/Random.h"
#include "physics/GibAnimation.h"
#include "physics/ZRigidBall.h"
#include "tools/meshgen/MeshShapes.h"

namespace {

using core::vec3_t;
using physics::PhysicsWorld;
using physics::PlayerBody;

class PhysicsWorldTest : public test::PhysicsTest {};

// Stands in for a body of a kind the world only points to; never dereferenced.
// Rigid bodies are real: removing one reads the others (their masters).
std::vector<std::unique_ptr<physics::RigidBody>> RealBodies(int count) {
  std::vector<std::unique_ptr<physics::RigidBody>> bodies;
  for (int i = 0; i < count; ++i) bodies.push_back(std::make_unique<physics::RigidBody>("crate", nullptr));
  return bodies;
}

template <typename Body>
Body* FakeBody(int& slot) {
  return reinterpret_cast<Body*>(&slot);
}

TEST_F(PhysicsWorldTest, WithoutAPlayerEvery61stStepIsSkipped) {
  int stepsRun = 0;
  for (int call = 1; call <= 180; ++call) {
    const bool ran = world->ProcessPhysics(false);
    stepsRun += ran ? 1 : 0;
    EXPECT_EQ(ran, call != 61 && call != 122) << "call " << call;
  }
  EXPECT_EQ(stepsRun, 178);
  EXPECT_EQ(world->StepCounter(), 180 - 122);
}

TEST_F(PhysicsWorldTest, WithAPlayerEveryStepRuns) {
  AddFloor();
  AddPlayer({0, 0, 0});
  int stepsRun = 0;
  for (int call = 1; call <= 180; ++call) stepsRun += world->ProcessPhysics(false) ? 1 : 0;
  EXPECT_EQ(stepsRun, 180);
}

TEST_F(PhysicsWorldTest, TheSceneFrameGivesEachFrameTimeItsStepsAndFactor) {
  struct Row {
    const char* reason;
    uint32_t frameMs;
    int steps;
    float factor;
  };
  const Row rows[] = {
      {"nothing happened: no step, factor 0", 0, 0, 0.0f},
      {"33 ms is no whole step yet", 33, 0, 1.0f},
      {"34 ms: one step, 1 ms left", 34, 1, 1.0f / 33.0f},
      {"50 ms, the longest frame counted as it is: one step, 17 left", 50, 1, 17.0f / 33.0f},
      {"a slower frame counts 50 ms too", 200, 1, 17.0f / 33.0f},
  };
  for (const Row& row : rows) {
    hooks.processPhysics = [this](bool isForced) {
      EXPECT_FALSE(isForced) << "the frame never forces a step";
      (void)world->ProcessPhysics(isForced);
    };
    hooks.setPhysicsInterpolation = [this](float factor) { world->SetPhysicsInterpolation(factor); };
    MakeScene();
    world = std::make_unique<PhysicsWorld>(&Scene());
    Frame(row.frameMs);
    EXPECT_EQ(world->StepCounter(), row.steps) << row.reason;
    EXPECT_NEAR(world->Interpolation(), row.factor, 1e-6f) << row.reason;
  }
}

TEST_F(PhysicsWorldTest, PlayerIsPosedBetweenStepsByTheFactor) {
  AddFloor();
  PlayerBody& body = AddPlayer({0, 0, 0});
  body.point.acceleration = vec3_t(100, 0, 0);
  world->SetPhysicsInterpolation(0.25f);
  ASSERT_TRUE(world->ProcessPhysics(false));
  const physics::MassPoint& point = body.point;
  EXPECT_FLOAT_EQ(body.drawnPosition.x, point.previous.x * 0.75f + point.position.x * 0.25f);
  EXPECT_GT(point.position.x, point.previous.x);
}

// The hero sets his walk once a frame; a slow frame that runs three steps pushes in all
// three, so he covers what three frames of one step each would.
TEST_F(PhysicsWorldTest, TheWalkPushesInEveryStepOfAFrame) {
  AddFloor();
  PlayerBody& slow = AddPlayer({0, 0, 0});
  slow.walkAcceleration = vec3_t(100, 0, 0);
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(world->ProcessPhysics(false));
  const float slowDistance = slow.point.position.x;
  EXPECT_GT(slowDistance, 0.0f);
  EXPECT_EQ(slow.walkAcceleration.x, 100.0f) << "kept until the hero sets it again";
  EXPECT_EQ(slow.point.acceleration.x, 0.0f) << "the step's own sum is cleared";

  world->FreeLevel();
  PlayerBody& fast = AddPlayer({0, 0, 0});
  for (int step = 0; step < 3; ++step) {
    fast.walkAcceleration = vec3_t(100, 0, 0);
    ASSERT_TRUE(world->ProcessPhysics(false));
  }
  EXPECT_FLOAT_EQ(fast.point.position.x, slowDistance);
}

TEST_F(PhysicsWorldTest, ThePlayersFirstStepAlwaysRefreshesItsCacheAndLaterOnesOnlyWhenFar) {
  AddFloor();
  PlayerBody& body = AddPlayer({0, 0, 0});
  // The eye starts 80 from the cache centre (0, 0, 0): near enough, but never built.
  ASSERT_FALSE(world->HasBuiltPlayerCache());
  ASSERT_TRUE(world->ProcessPhysics(false));
  EXPECT_TRUE(world->HasBuiltPlayerCache());
  EXPECT_EQ(body.cache.triangleCount, 4);  // the floor's top and bottom faces
  AddBoxObject("crate", {60, 0, 20}, {20, 20, 20});
  ASSERT_TRUE(world->ProcessPhysics(false));
  EXPECT_EQ(body.cache.triangleCount, 4) << "the eye has not moved: the cache stays";
  ASSERT_TRUE(world->ProcessPhysics(true));
  EXPECT_EQ(body.cache.triangleCount, 16) << "forced";
  // A second world starts over: its player's first step refreshes again.
  world = std::make_unique<PhysicsWorld>(&Scene());
  PlayerBody& again = AddPlayer({0, 0, 0});
  ASSERT_TRUE(world->ProcessPhysics(false));
  EXPECT_EQ(again.cache.triangleCount, 16);
}

TEST_F(PhysicsWorldTest, BodyTablesTakeTheFirstFreeEntryAndRefuseThe257th) {
  int slots[300] = {};
  const auto rigid = RealBodies(258);
  for (int i = 0; i < physics::kMaxRigidBodies; ++i) {
    ASSERT_EQ(world->AddBody(rigid[i].get()), i);
  }
  EXPECT_EQ(world->AddBody(rigid[256].get()), -1);
  EXPECT_NE(LogText().find("Physics: more than 256 rigid bodies, the new one is not simulated."), std::string::npos);
  EXPECT_EQ(world->BodyCount(), 256);
  world->RemoveBody(7, rigid[7].get());
  EXPECT_EQ(world->Body(7), nullptr);
  EXPECT_EQ(world->AddBody(rigid[257].get()), 7);
  for (int i = 0; i < physics::kMaxRagdolls; ++i) {
    ASSERT_EQ(world->AddRagdoll(FakeBody<physics::RagdollBody>(slots[i])), i);
  }
  EXPECT_EQ(world->AddRagdoll(FakeBody<physics::RagdollBody>(slots[256])), -1);
  EXPECT_NE(LogText().find("Physics: more than 256 ragdolls"), std::string::npos);
}

TEST_F(PhysicsWorldTest, ASceneClearKeepsTheBodiesThatSurviveIt) {
  const auto rigid = RealBodies(4);
  auto* a = rigid[0].get();
  auto* b = rigid[1].get();
  auto* c = rigid[2].get();
  auto* d = rigid[3].get();
  ASSERT_EQ(world->AddBody(a), 0);
  ASSERT_EQ(world->AddBody(b), 1);
  ASSERT_EQ(world->AddBody(c), 2);
  AddPlayer({0, 0, 0});
  // A clear of the pool alone: c's object went with it, a and b stay.
  world->RemoveBody(2, c);
  world->FreeLevel();
  EXPECT_EQ(world->Player(), nullptr) << "the player's body is deleted";
  EXPECT_EQ(world->BodyCount(), 2) << "a and b are still stepped";
  EXPECT_EQ(world->Body(0), a);
  EXPECT_EQ(world->AddBody(d), 2) << "a new body takes a free entry, not a's or b's";
  // A destructor that comes late frees only its own entry.
  world->RemoveBody(2, c);
  EXPECT_EQ(world->Body(2), d);
  world->RemoveBody(0, a);
  world->RemoveBody(1, b);
  world->RemoveBody(2, d);
  world->FreeLevel();
  EXPECT_EQ(world->BodyCount(), 0);
}

// The determinism scene: a walled yard with a crate, a low ceiling, a ladder and a
// ramp mesh from the mesh generator, a player driven by a fixed pattern of keys, a pile
// of rigid bodies, four ragdolls dropped dead and 32 gibs thrown from the seeded
// generator. The scene's clock runs a frame of 33 ms per step, so the gibs die, leave
// their fountains and go with their objects during the run.
class DeterminismTest : public test::RagdollTest {
 protected:
  void BuildYard() {
    for (const char* name : {"gib_piece", "gibs_blood_fountain"}) {
      auto* piece = new scene::GAME_OBJECT;
      piece->SetName(name);
      (void)piece->MakeBones(1);
      if (name[3] == '_') piece->AppendAniLink(new physics::GibAnimation(piece));
      Scene().Add(piece, scene::kListPool);
    }
    AddFloor();
    AddBoxObject("north", {0, 520, 200}, {600, 20, 200});
    AddBoxObject("south", {0, -520, 200}, {600, 20, 200});
    AddBoxObject("east", {520, 0, 200}, {20, 600, 200});
    AddBoxObject("west", {-520, 0, 200}, {20, 600, 200});
    AddBoxObject("crate", {200, 200, 30}, {40, 40, 30});
    AddBoxObject("shelf", {-300, 300, 150}, {150, 150, 50});  // underside at 100
    AddBoxObject("ladder", {-480, -300, 300}, {20, 60, 300}, 1, physics::kClassLadder);
    meshgen::Mesh ramp;
    meshgen::BuildRamp(ramp, {300, 200, 80}, "ramp", 64.0f);
    scene::GAME_OBJECT* rampObject = PlaceObject("ramp", {250, 0, 40}, {150, 100, 40}, 1, 6);
    AddMesh(*rampObject, test::FakeMeshFrom(ramp, {250, 0, 0}));
  }

  // 600 steps of the key pattern (walk east up the ramp, then around the yard, under
  // the shelf crouching, up the ladder); returns the world's hash and notes what the
  // player reached.
  uint64_t Run() {
    for (scene::GAME_OBJECT* object : std::vector<scene::GAME_OBJECT*>(Scene().DynamicObjects())) {
      Scene().DeleteObjectNow(object);
    }
    pile.clear();
    ragdolls.clear();
    DropPile();
    DropRagdolls();
    core::SeedRandom(2);
    physics::SpawnGibs("gib_piece", {100, -250, 40}, 32, physics::kGibKindRed);
    gibsAlive = 0;
    PlayerBody& body = AddPlayer({0, 0, 0});
    static const vec3_t kDirections[8] = {{1, 0, 0}, {1, 1, 0},  {0, 1, 0},  {-1, 1, 0},
                                          {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}};
    for (int step = 0; step < 600; ++step) {
      const vec3_t& direction = kDirections[(step / 37) % 8];
      body.point.acceleration = vec3_t(direction.x * 90.0f, direction.y * 70.0f, 0.0f);
      body.isJumpRequested = step % 53 == 40 ? 1 : 0;
      body.isCrouching = (step / 90) % 3 == 2 ? 1 : 0;
      world->SetPhysicsInterpolation(static_cast<float>(step % 33) / 33.0f);
      (void)world->ProcessPhysics(step == 0);
      for (scene::GAME_OBJECT* object : pile) LinkOf(*object).Update(static_cast<uint32_t>(step + 1));
      for (physics::RAGDOLL_ANI* ragdoll : ragdolls) ragdoll->Update(static_cast<uint32_t>(step + 1));
      if (step == 5) {
        for (int slot = 0; slot < physics::kGibSlots; ++slot) gibsAlive += world->Gib(slot) ? 1 : 0;
      }
      Frame(33);
      if (step == 300) {
        awakeAt300 = 0;
        for (scene::GAME_OBJECT* object : pile) awakeAt300 += LinkOf(*object).Body()->isAsleep ? 0 : 1;
      }
      const vec3_t& p = body.point.position;
      if (body.isOnGround && p.x > 100 && p.x < 400 && std::fabs(p.y) < 100) maxRampZ = std::max(maxRampZ, p.z);
      if (body.isOnLadder) maxLadderZ = std::max(maxLadderZ, p.z);
      maxX = std::max(maxX, body.point.position.x);
    }
    lowestPile = 1e9f;
    for (scene::GAME_OBJECT* object : pile) lowestPile = std::min(lowestPile, LinkOf(*object).Body()->centre.z);
    return world->StateHash();
  }
  float lowestPile = 0.0f;  // the lowest centre of the pile at the end

  // Four chains dropped flat from 150 to 300 high, simulating from the start.
  void DropRagdolls() {
    for (int n = 0; n < 4; ++n) {
      const std::string name = "dead" + std::to_string(n);
      scene::GAME_OBJECT* object =
          AddFigure(name.c_str(), {-60.0f + 40.0f * static_cast<float>(n), -400.0f + 7.0f * static_cast<float>(n),
                                   150.0f + 50.0f * static_cast<float>(n)});
      ragdolls.push_back(&AddRagdoll(*object, test::ChainElement()));
      ragdolls.back()->SetPhysicsState(1);
      ragdolls.back()->Update(0xFFFFFFFFu);  // active and simulating
    }
  }
  std::vector<physics::RAGDOLL_ANI*> ragdolls;
  int gibsAlive = 0;  // gib slots in use after five steps

  // 64 crates and barrels in four layers of 4 x 4, dropped from up to 200 high with
  // small offsets, so they land on each other. A fresh world each time: the former
  // pile goes first.
  void DropPile() {
    for (scene::GAME_OBJECT* object : pile) Scene().DeleteObjectNow(object);
    pile.clear();
    world = std::make_unique<PhysicsWorld>(&Scene());
    links.world = world.get();
    for (int n = 0; n < 64; ++n) {
      const int layer = n / 16;
      const float x = -250.0f + static_cast<float>(n % 4) * 36.0f + static_cast<float>(layer) * 7.0f;
      const float y = -100.0f + static_cast<float>((n / 4) % 4) * 36.0f - static_cast<float>(layer) * 5.0f;
      const float z = 40.0f + static_cast<float>(layer) * 45.0f;
      const std::string name = "pile" + std::to_string(n);
      pile.push_back(AddBodyObject(name.c_str(), {x, y, z}, {15, 15, 15},
                                   RigidElement(n % 3 == 0 ? "#barrel" : "crate", n % 2 ? "5" : "20")));
      LinkOf(*pile.back()).Update(0xFFFFFFFFu);  // placed at its bone
    }
  }

  std::vector<scene::GAME_OBJECT*> pile;
  int awakeAt300 = -1;
  float maxRampZ = 0.0f;    // standing on the ramp mesh
  float maxLadderZ = 0.0f;  // on the ladder box
  float maxX = -1e9f;
};

// Recorded from the run below; it changes only with a deliberate change of the
// physics, said in the commit that changes it.
constexpr uint64_t kRecordedHash = 0xd74db7dd7c61656a;

TEST_F(DeterminismTest, SixHundredStepsGiveTheSameWorldBitForBit) {
  BuildYard();
  const uint64_t first = Run();
  EXPECT_EQ(awakeAt300, 0) << "the pile is asleep by step 300";
  EXPECT_GT(lowestPile, 10.0f) << "every crate rests on the floor or on others";
  EXPECT_EQ(gibsAlive, 32);
  for (physics::RAGDOLL_ANI* ragdoll : ragdolls) {
    const physics::RagdollBody& body = *ragdoll->Body();
    EXPECT_TRUE(body.isAsleep) << "every ragdoll came to rest";
    for (int k = 0; k < body.pointCount; ++k) EXPECT_GT(body.points[static_cast<size_t>(k)].position.z, -1.0f);
  }
  for (int slot = 0; slot < physics::kGibSlots; ++slot) EXPECT_EQ(world->Gib(slot), nullptr) << "every gib is gone";
  const uint64_t second = Run();
  EXPECT_EQ(first, second) << "two fresh worlds in one process";
  EXPECT_EQ(first, kRecordedHash) << std::hex << "0x" << first;
  // The pattern reaches the geometry it is meant to.
  EXPECT_GT(maxRampZ, 20.0f) << "the player never walked up the ramp";
  EXPECT_GT(maxLadderZ, 20.0f) << "the player never climbed the ladder";
  EXPECT_LT(maxX, 520.0f - 20.0f) << "the east wall stops the player";
}

}  // namespace
