// Bee swarms: the size (20, a spawn point's, at most 50, none below 0), the bees hung on
// the swarm and placed by their boids, the rules seen on a few boids set by hand (two
// identical boids do not see each other, the wall pushes by 7 up to the speed cap, a
// lone bee), a swarm of 20 spreading from one point, and a spawn point's swarm sized by
// its count.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectFixture.h"
#include "game/Boids.h"
#include "game/Respawn.h"

namespace {

using core::vec3_t;
using game::BoidsController;

class BoidsTest : public test::EffectTest {
 protected:
  void SetUp() override {
    test::EffectTest::SetUp();
    AddPoolObject("bee", "", 2.0f);
  }
  // A swarm in a box of half size half at position, run by "_boids"; before its
  // EM_CREATE, override (when not 0) sets its size as a spawn point does.
  BoidsController* MakeSwarm(vec3_t position, float half, int override = 0) {
    swarm = MakeBody("swarm", 1, position, half);
    swarm->CreateController("_boids", nullptr);
    auto* boids = ControllerOf<BoidsController>(swarm);
    if (!boids) return nullptr;
    if (override != 0) boids->SetCountOverride(override);
    Post(swarm, scene::EM_CREATE);
    Scene().DispatchMessages();
    return boids;
  }
  int BeesOnSwarm() const {
    int bees = 0;
    for (const scene::LINK* node = swarm->GetChild(); node; node = node->GetChild()) {
      bees += node->parent == swarm && std::string(static_cast<const scene::GAME_OBJECT*>(node)->name) == "bee";
    }
    return bees;
  }

  scene::GAME_OBJECT* swarm = nullptr;
};

TEST_F(BoidsTest, ASwarmHas20BeesOrTheSpawnPointsCountAtMost50) {
  struct Row {
    int override;
    int bees;
    const char* log;  // the line the size writes, "" for none
  };
  const Row rows[] = {
      {0, 20, ""},
      {25, 25, ""},
      {50, 50, ""},
      {51, 50, "swarm: a swarm of 51 bees, cut to 50.\n"},
      {1, 1, ""},
      {-3, 0, "swarm: a swarm of -3 bees, none made.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.override);
    const std::string before = LogText();
    BoidsController* boids = MakeSwarm(vec3_t(0, 0, 1000), 100.0f, row.override);
    ASSERT_NE(boids, nullptr);
    EXPECT_EQ(boids->count, row.bees);
    EXPECT_EQ(BeesOnSwarm(), row.bees);
    EXPECT_EQ(LogText(), before + row.log);
    EXPECT_EQ(swarm->objectClass, 5);
    for (int i = 0; i < 3; ++i) boids->Step();
    for (int i = 0; i < boids->count; ++i) {
      EXPECT_TRUE(std::isfinite(boids->boids[i].position.x) && std::isfinite(boids->boids[i].yaw) &&
                  std::isfinite(boids->boids[i].pitch))
          << "bee " << i;
    }
    Scene().DeleteObjectNow(swarm);
  }
}

TEST_F(BoidsTest, TwentyBeesStartAtOnePointAndSpreadTheirBeesFollowingTheirBoids) {
  BoidsController* boids = MakeSwarm(vec3_t(0, 0, 1000), 200.0f);
  ASSERT_EQ(boids->count, 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(boids->boids[i].position.Len(), 0.0f);
    EXPECT_EQ(boids->boids[i].velocity.x, static_cast<float>(i));
    EXPECT_EQ(boids->boids[i].velocity.y, i * 0.5f);
    EXPECT_EQ(boids->boids[i].velocity.z, static_cast<float>(i + 1));
  }
  for (int tick = 0; tick < 5; ++tick) boids->Step();
  float widest = 0.0f;
  for (int i = 0; i < 20; ++i) {
    for (int k = 0; k < 20; ++k) widest = std::max(widest, boids->boids[i].position.Minus(boids->boids[k].position).Len());
    EXPECT_LE(boids->boids[i].velocity.Len(), 10.0f + 1e-4f);
    const scene::GAME_OBJECT* bee = game::ObjectOf(boids->boids[i].bee);
    ASSERT_NE(bee, nullptr);
    vec3_t position;
    (void)bee->GetBonePosition(0, position);
    EXPECT_EQ(position.Minus(boids->boids[i].position).Len(), 0.0f) << "bee " << i;
  }
  EXPECT_GT(widest, 20.0f) << "spread within five ticks";

  // The swarm ticks on its own 10 ms timer, once a frame.
  const vec3_t before = boids->boids[5].position;
  Frame(16);
  Frame(16);
  EXPECT_GT(boids->boids[5].position.Minus(before).Len(), 0.0f);
}

// Boid 0 and boid 1 are the same: boid 0 sees only boid 2, yet the means divide by
// count - 1 = 2. Cohesion: ((20, 0, 0) / 2 - (10, 0, 0)) x 0.02 = 0; separation (boid 0
// within 25 of the origin): -((20 - 10) x 0.008) = -0.08; alignment: ((3 / 2) - 1) x
// 0.02 = 0.01. Had boid 1 counted, cohesion alone would give 0.1.
TEST_F(BoidsTest, IdenticalBoidsDoNotCountEachOtherButTheMeansDivideByCountLessOne) {
  BoidsController* boids = MakeSwarm(vec3_t(0, 0, 1000), 1000.0f, 3);
  for (int i = 0; i < 2; ++i) {
    boids->boids[i].position = vec3_t(10, 0, 0);
    boids->boids[i].velocity = vec3_t(1, 0, 0);
  }
  boids->boids[2].position = vec3_t(20, 0, 0);
  boids->boids[2].velocity = vec3_t(3, 0, 0);
  boids->Step();
  EXPECT_NEAR(boids->boids[0].velocity.x, 0.93f, 1e-5f);
  EXPECT_NEAR(boids->boids[0].position.x, 10.93f, 1e-5f);
  EXPECT_NEAR(boids->boids[0].yaw, -90.0, 1e-3) << "atan2(-x, -z) of +x";
  EXPECT_NEAR(boids->boids[0].pitch, 90.0, 1e-3);
}

TEST_F(BoidsTest, ALoneBeeFarOutsideIsPushedBackBy7PerTickUpToTheSpeedCap) {
  BoidsController* boids = MakeSwarm(vec3_t(0, 0, 1000), 100.0f, 1);
  boids->boids[0].position = vec3_t(1000, 0, 0);
  boids->boids[0].velocity = vec3_t();
  boids->Step();
  EXPECT_EQ(boids->boids[0].velocity.x, -7.0f) << "one push";
  EXPECT_EQ(boids->boids[0].position.x, 993.0f);
  boids->Step();
  EXPECT_NEAR(boids->boids[0].velocity.x, -10.0f, 1e-5f) << "14 capped at 10";
  boids->Step();
  EXPECT_NEAR(boids->boids[0].velocity.x, -10.0f, 1e-5f);

  // Outside on three axes: pushed on each, the sum (length 12.1) capped at 10.
  boids->boids[0].position = vec3_t(1000, 1000, -1000);
  boids->boids[0].velocity = vec3_t();
  boids->Step();
  const float each = 10.0f / std::sqrt(3.0f);
  EXPECT_NEAR(boids->boids[0].velocity.x, -each, 1e-5f);
  EXPECT_NEAR(boids->boids[0].velocity.y, -each, 1e-5f);
  EXPECT_NEAR(boids->boids[0].velocity.z, each, 1e-5f);
}

// The spawn point's count is the size of the swarm it copies: 25 bees, 24 spawns left.
TEST_F(BoidsTest, ASpawnPointsSwarmOf25TakesItsCountAsItsSize) {
  AddPoolObject("boids", "_boids", 10.0f);
  scene::GAME_OBJECT* point = MakeBody("spawner", 1, vec3_t(500, 0, 100), 8.0f);
  point->CreateController("_respawn_boids_25", nullptr);
  Post(point, scene::EM_CREATE);
  Scene().DispatchMessages();
  scene::message spawn = scene::MakeMessage(scene::EM_NOTIFY, point->Handle());
  spawn.lparam = game::kNotifySpawnNow;
  ASSERT_TRUE(Scene().PostMessage(spawn));
  Scene().DispatchMessages();
  Scene().DispatchMessages();  // the copy's EM_CREATE
  auto* respawn = ControllerOf<game::RespawnController>(point);
  ASSERT_NE(respawn, nullptr);
  EXPECT_EQ(respawn->remaining, 24);
  swarm = Scene().FindObjectByName("boids");
  ASSERT_NE(swarm, nullptr);
  auto* boids = ControllerOf<BoidsController>(swarm);
  ASSERT_NE(boids, nullptr);
  EXPECT_EQ(boids->count, 25);
  EXPECT_EQ(BeesOnSwarm(), 25);
}

TEST_F(BoidsTest, WithoutABeeInThePoolTheSwarmFliesItsBoidsAlone) {
  Scene().Pool().objects.back()->SetName("wasp");
  BoidsController* boids = MakeSwarm(vec3_t(0, 0, 1000), 100.0f);
  ASSERT_EQ(boids->count, 20);
  EXPECT_EQ(BeesOnSwarm(), 0);
  EXPECT_EQ(boids->boids[3].bee, 0u);
  boids->Step();
  EXPECT_GT(boids->boids[3].position.Len(), 0.0f);
}

}  // namespace
