// Gib balls and the gib link: the launch, the scale of the piece, bounces, the table of
// 128, missing pool objects, the death's decal and fountain, and clearing the level
// while gibs fly. The generator is seeded, so every random launch is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BodyFixture.h"
#include "core/Random.h"
#include "physics/GibAnimation.h"
#include "physics/ZRigidBall.h"
#include "scene/Scene.h"

namespace {

using core::vec3_t;
using physics::GibAnimation;
using physics::ZRigidBall;

// Every PutMarkAtDirection the deaths asked for.
struct RecordingMarks : physics::MarkSeam {
  // Holds copies of the arguments, because from and direction arrive as references and the tests
  // read them only after the physics step has returned.
  struct Mark {
    vec3_t from;
    vec3_t direction;
    int wallmarkId;
    float dist;
    float size;
    float speed;
  };
  void PutMarkAtDirection(const vec3_t& from, const vec3_t& direction, int wallmarkId, float dist, float size,
                          float speed) override {
    marks.push_back({from, direction, wallmarkId, dist, size, speed});
  }
  std::vector<Mark> marks;
};

class GibTest : public test::BodyTest {
 protected:
  // The base SetUp runs first, because it fills links and installs them as the link context; the
  // recorder is then added to those links. Seeding with a fixed number makes the launches and
  // lifetimes drawn in each test repeatable.
  void SetUp() override {
    BodyTest::SetUp();
    links.marks = &recorder;
    core::SeedRandom(1);
    AddPoolObject("gib_piece", true);
    AddPoolObject("gibs_blood_fountain", false);
    AddPoolObject("gibs_green_fountain", false);
    AddPoolObject("plain_piece", false);
  }

  // A pool object of one bone, with a gib link when asked.
  void AddPoolObject(const char* name, bool hasGibLink) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(1);
    // The template carries a gib link but never a ball, which is why clearing the whole scene logs
    // one bad index for it.
    if (hasGibLink) object->AppendAniLink(new GibAnimation(object));
    Scene().Add(object, scene::kListPool);
  }
  int CountDynamic(const char* name) const {
    // Only the dynamic list is searched. The templates of the same name sit in the pool list, so a
    // count of 0 means that no clone is left.
    const auto& list = theScene->DynamicObjects();
    return static_cast<int>(std::count_if(list.begin(), list.end(), [name](const scene::GAME_OBJECT* object) {
      return std::strcmp(object->name, name) == 0;
    }));
  }
  int UsedSlots() const {
    int used = 0;
    // Looks at every slot instead of stopping at the first empty one, since a deleted piece can
    // leave a hole before slots still in use.
    for (int slot = 0; slot < physics::kGibSlots; ++slot) used += world->Gib(slot) ? 1 : 0;
    return used;
  }
  static int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }

  // The link context keeps a pointer to this member. It stays valid because TearDown uninstalls
  // the context before the fixture's members are destroyed.
  RecordingMarks recorder;
};

TEST_F(GibTest, ALaunchOfSixAndOneHundredTwentyRisesByTheVerletFactorAndDriftsEverFaster) {
  ZRigidBall ball("gib_piece", {0, 0, 100}, {6, 0, 120}, 1, 0.0f, 1, physics::kGibKindRed);
  // A drawn lifetime is 3099 ms at most; moving the deadline far ahead keeps age from ending the
  // ball within the forty steps.
  ball.deathTimeMs = static_cast<int>(Scene().GetTime()) + 100000;
  ASSERT_TRUE(ball.Step(Scene().GetTime()));
  // Both parts of the launch are scaled by 0.0729: 120 gives 8.748 and 6 gives 0.4374. The first
  // rise is the full 8.748 because gravity has not acted yet.
  EXPECT_NEAR(ball.point.position.z - 100.0f, 8.748f, 1e-4f);
  EXPECT_NEAR(ball.point.position.x, 0.4374f, 1e-6f);
  EXPECT_FLOAT_EQ(ball.point.acceleration.z, -9.8f) << "gravity from the second step on";
  for (int step = 2; step <= 40; ++step) {
    const float before = ball.point.position.x;
    ASSERT_TRUE(ball.Step(Scene().GetTime()));
    // The sideways push stays on as an acceleration, so each step is 0.4374 longer than the one
    // before: 0.8748 at step 2, 17.496 at step 40.
    EXPECT_NEAR(ball.point.position.x - before, 0.4374f * static_cast<float>(step), 1e-3f) << "step " << step;
  }
  // Turning the horizontal launch (6, 0) by a quarter gives (0, 6), and a hundredth of that 6 is
  // 0.06.
  EXPECT_FLOAT_EQ(ball.spinDeg.y, 0.06f) << "the launch turned a quarter, a hundredth of it";
}

TEST_F(GibTest, KindOneHundredThirtySixKeepsTheScaleAndOthersScaleAllAxesAlike) {
  for (const int kind : {physics::kGibKindRedKeepsScale, physics::kGibKindRed, physics::kGibKindGreen}) {
    SCOPED_TRACE(kind);
    core::SeedRandom(42);
    // Peeks at the two numbers the constructor is about to draw; seeding again with 42 below makes
    // it draw the same ones.
    const int first = core::Random();
    const int second = core::Random();
    core::SeedRandom(42);
    ZRigidBall ball("gib_piece", {0, 0, 0}, {0, 0, 0}, 1, 0.0f, 1, kind);
    vec3_t scale;
    ASSERT_TRUE(ball.Object()->GetBoneScale(0, scale));
    const bool keeps = kind == physics::kGibKindRedKeepsScale;
    // A draw of 10000 would give 0.4578 + 0.5 = 0.9578.
    const float s = static_cast<float>(first) * 4.5777764e-05f + 0.5f;
    EXPECT_FLOAT_EQ(scale.x, keeps ? 1.0f : s);
    EXPECT_EQ(scale.y, scale.x);
    EXPECT_EQ(scale.z, scale.x);
    // A ball that keeps its scale draws nothing for it, so its lifetime comes from the first
    // number instead of the second. A draw of 10000 would give 10000 % 3000 + 100 = 1100 ms.
    EXPECT_EQ(ball.lifetimeMs, (keeps ? first : second) % 3000 + 100);
    EXPECT_EQ(ball.deathTimeMs, static_cast<int>(Scene().GetTime()) + ball.lifetimeMs);
  }
  EXPECT_EQ(CountDynamic("gib_piece"), 0) << "each ball took its object with it";
}

TEST_F(GibTest, AGibBouncesOffTheFloorWithItsRemainingLifeAndRecordsTheHit) {
  scene::GAME_OBJECT* floor = AddFloor();
  struct Case {
    int remainingMs;
    float bounce;
  };
  // The bounce is the share of life left times the last step of 10: 500 / 1000 x 10 = 5 and 20 /
  // 1000 x 10 = 0.2.
  for (const Case& c : {Case{500, 5.0f}, Case{20, 0.2f}}) {
    SCOPED_TRACE(c.remainingMs);
    ZRigidBall ball("gib_piece", {0, 0, 5}, {0, 0, 0}, 1, 0.0f, 1, physics::kGibKindRed);
    // Replaces the drawn lifetime, so that the share of life left is known exactly.
    ball.lifetimeMs = 1000;
    ball.deathTimeMs = static_cast<int>(Scene().GetTime()) + c.remainingMs;
    // Collide is called directly here, so the test must fill the ball's cache itself: first gather
    // the sources, then build the triangles from them.
    physics::GatherSources(&Scene(), *ball.cache, ball.point.position, 100, 100, nullptr, 0);
    ball.BuildCollisionCache();
    ASSERT_GT(ball.cache->triangleCount, 0);
    // The last step is written by hand and crosses the floor's top at z = 0. The speed has to
    // match its length, from 5 down to -5.
    ball.point.previous = {0, 0, 5};
    ball.point.position = {0, 0, -5};
    ball.point.speed = 10.0f;
    ball.Collide(Scene().GetTime());
    EXPECT_NEAR(ball.point.position.z - ball.point.previous.z, c.bounce, 1e-4f) << "up by q x the last step";
    EXPECT_EQ(ball.hitCount, 1);
    EXPECT_EQ(ball.hitObject, floor->Handle());
    // Cached normals point into the solid, here down, so the recorded hit normal is the reverse of
    // the triangle's.
    EXPECT_FLOAT_EQ(ball.hitNormal.z, 1.0f) << "out of the floor";
    EXPECT_NEAR(ball.hitPoint.z, 0.0f, 1e-4f);
    EXPECT_TRUE(ball.hitTriangle >= 0 && ball.hitTriangle < 12) << "a face of the floor's box";
  }
}

TEST_F(GibTest, TheHundredTwentyNinthGibIsDiscardedWithItsObject) {
  const std::string before = LogText();
  physics::SpawnGibs("gib_piece", {0, 0, 100}, 129, physics::kGibKindRed);
  EXPECT_EQ(UsedSlots(), 128);
  EXPECT_EQ(CountDynamic("gib_piece"), 128);
  EXPECT_EQ(Occurrences(LogText().substr(before.size()), "Ivalid gib index!"), 1)
      << "the discarded piece's link never had a slot";
  for (int slot = 0; slot < physics::kGibSlots; ++slot) {
    const ZRigidBall* ball = world->Gib(slot);
    ASSERT_NE(ball, nullptr);
    EXPECT_NE(ball->Object(), nullptr);
    // The remainder of a division by 3000 is 0 to 2999, and 100 is added to it.
    EXPECT_GE(ball->lifetimeMs, 100);
    EXPECT_LE(ball->lifetimeMs, 3099);
  }
}

TEST_F(GibTest, AMissingPoolObjectLogsOnceAndAPieceWithoutGibLinkIsNotKept) {
  const std::string before = LogText();
  physics::SpawnGibs("no_such_piece", {0, 0, 100}, 1, physics::kGibKindRed);
  const std::string logged = LogText().substr(before.size());
  EXPECT_EQ(Occurrences(logged, "ERROR: Can`t clone gibobject no_such_piece (file: "), 1) << logged;
  EXPECT_EQ(UsedSlots(), 0);
  physics::SpawnGibs("plain_piece", {0, 0, 100}, 3, physics::kGibKindRed);
  EXPECT_EQ(CountDynamic("plain_piece"), 0) << "nothing would pose or free it";
  EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(GibTest, EachDeadGibLeavesOneMarkAndOneFountainWhateverTheStepsBeforeItsObjectGoes) {
  scene::GAME_OBJECT* floor = AddFloor();
  struct Case {
    int kind;
    int wallmarkId;  // 0: none
    const char* fountain;
  };
  // The last row uses a kind with no mark or fountain of its own; its pieces must still be removed
  // like the others.
  for (const Case& c : {Case{physics::kGibKindRed, 3, "gibs_blood_fountain"},
                        Case{physics::kGibKindRedKeepsScale, 3, "gibs_blood_fountain"},
                        Case{physics::kGibKindGreen, 16, "gibs_green_fountain"}, Case{100, 0, ""}}) {
    SCOPED_TRACE(c.kind);
    recorder.marks.clear();
    physics::SpawnGibs("gib_piece", {0, 0, 100}, 2, c.kind);
    ASSERT_EQ(UsedSlots(), 2);
    for (int slot = 0; slot < 2; ++slot) {
      ZRigidBall& ball = *world->Gib(slot);
      // Without a recorded level hit a death leaves neither mark nor fountain, so the test
      // supplies one.
      ball.hitObject = floor->Handle();
      ball.deathTimeMs = static_cast<int>(Scene().GetTime()) - 1;
    }
    // Both points are copied before the steps: the mark must start from the previous one, the
    // fountain must stand at the current one.
    const vec3_t position = world->Gib(0)->point.position;
    const vec3_t previous = world->Gib(0)->point.previous;
    // No frame runs between these steps, so the dead pieces are still in the scene and a death
    // handled twice would show as extra marks.
    for (int step = 0; step < 3; ++step) (void)world->ProcessPhysics(false);
    const int expected = c.wallmarkId ? 2 : 0;
    ASSERT_EQ(static_cast<int>(recorder.marks.size()), expected) << "once per gib, not once per step";
    if (expected) {
      const RecordingMarks::Mark& mark = recorder.marks[0];
      EXPECT_EQ(mark.from.z, previous.z);
      EXPECT_EQ(mark.direction.z, -1.0f);
      EXPECT_EQ(mark.wallmarkId, c.wallmarkId);
      EXPECT_EQ(mark.dist, 80.0f);
      EXPECT_EQ(mark.size, -1.0f);
      EXPECT_EQ(mark.speed, -1.0f);
      EXPECT_EQ(CountDynamic(c.fountain), 2);
      vec3_t at;
      // The two fountains are the newest dynamic objects, so the one before the last belongs to
      // the gib in slot 0.
      ASSERT_TRUE(theScene->DynamicObjects()[theScene->DynamicObjects().size() - 2]->GetBonePosition(0, at));
      EXPECT_EQ(at.z, position.z) << "the first fountain stands where its gib died";
    }
    // A zero handle marks the death as handled. The ball itself keeps its slot until its piece is
    // deleted.
    EXPECT_EQ(world->Gib(0)->object, 0u);
    Frame(1);  // the deletions are delivered with the frame's messages
    EXPECT_EQ(CountDynamic("gib_piece"), 0);
    EXPECT_EQ(UsedSlots(), 0) << "each link took its ball with it";
    // The first two rows share the red fountain, so leftovers would make the second row count four
    // instead of two.
    for (const char* fountain : {"gibs_blood_fountain", "gibs_green_fountain"}) {
      while (scene::GAME_OBJECT* found = Scene().FindObjectByName(fountain)) Scene().DeleteObjectNow(found);
    }
  }
}

// Nothing sets hitObject here, unlike in the test above, which is the only reason the mark and
// fountain are absent.
TEST_F(GibTest, ADeadGibWithoutALevelHitLeavesNothingButGoes) {
  physics::SpawnGibs("gib_piece", {0, 0, 100}, 1, physics::kGibKindRed);
  world->Gib(0)->deathTimeMs = static_cast<int>(Scene().GetTime()) - 1;
  (void)world->ProcessPhysics(false);
  EXPECT_TRUE(recorder.marks.empty());
  EXPECT_EQ(CountDynamic("gibs_blood_fountain"), 0);
  Frame(1);
  EXPECT_EQ(CountDynamic("gib_piece"), 0);
}

TEST_F(GibTest, TheLinkPosesItsPieceAndDeletesItThreeSecondsAfterTheBallsDeath) {
  physics::SpawnGibs("gib_piece", {0, 0, 100}, 1, physics::kGibKindRed);
  ZRigidBall& ball = *world->Gib(0);
  scene::GAME_OBJECT* piece = ball.Object();
  auto& link = static_cast<GibAnimation&>(*piece->GetAniLink());
  EXPECT_EQ(link.Slot(), 0);
  // Written straight into the ball without a physics step, so the piece can only get this position
  // from the link's Update.
  ball.point.position = {7, 8, 9};
  link.Update(1);
  vec3_t at;
  ASSERT_TRUE(piece->GetBonePosition(0, at));
  EXPECT_EQ(at.x, 7.0f);
  ball.object = 0;  // its death was handled; the piece lingers
  ball.deathTimeMs = static_cast<int>(Scene().GetTime()) - 3000;
  link.Update(2);
  Frame(1);
  EXPECT_EQ(CountDynamic("gib_piece"), 1) << "3000 ms after its death is not more than 3000";
  // The age is now at least 3002 ms, past the strict limit.
  ball.deathTimeMs -= 2;
  link.Update(3);
  Frame(1);
  EXPECT_EQ(CountDynamic("gib_piece"), 0);
}

TEST_F(GibTest, ClearingTheLevelWithFlyingGibsDeletesEachBallAndObjectOnce) {
  AddFloor();
  physics::SpawnGibs("gib_piece", {0, 0, 100}, 12, physics::kGibKindRed);
  for (int step = 0; step < 5; ++step) (void)world->ProcessPhysics(step == 0);
  ASSERT_EQ(UsedSlots(), 12);
  const std::string before = LogText();
  world->FreeLevel();  // the scene's clearing calls the world first
  Scene().FreeScene(scene::kDeleteAll);
  EXPECT_EQ(UsedSlots(), 0);
  EXPECT_EQ(CountDynamic("gib_piece"), 0);
  EXPECT_EQ(Occurrences(LogText().substr(before.size()), "Ivalid gib index!"), 1)
      << "only the pool's template, which never has a ball";
  // With the template gone there is nothing to clone, so no ball may take a slot.
  physics::SpawnGibs("gib_piece", {0, 0, 100}, 3, physics::kGibKindRed);
  EXPECT_EQ(UsedSlots(), 0) << "the pool went with the level";
}

TEST_F(GibTest, APieceDeletedWhileItsGibFliesFreesTheSlot) {
  physics::SpawnGibs("gib_piece", {0, 0, 100}, 2, physics::kGibKindRed);
  scene::GAME_OBJECT* piece = world->Gib(0)->Object();
  Scene().DeleteObjectNow(piece);
  // The slot is free at once, without a frame, and the other gib keeps its number instead of
  // moving down; its link finds the ball by that number.
  EXPECT_EQ(world->Gib(0), nullptr);
  EXPECT_NE(world->Gib(1), nullptr);
  // Stepping on checks that the world passes over the empty slot 0 while slot 1 still flies.
  for (int step = 0; step < 3; ++step) (void)world->ProcessPhysics(false);
}

}  // namespace
