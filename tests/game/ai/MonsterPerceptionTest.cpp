// How monsters see, follow, hear and stop: sight round the pillar and past other
// bodies, the sight distance, the trail, the ground, front obstacles, hearing and the
// bearing's angle.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "MonsterFixture.h"

namespace {

using core::vec3_t;
using game::ai::MonsterAI;

// Each test spawns monsters around one pillar, moves bodies directly and calls a single stage of
// the AI, so a failure points at sight, trail, ground, obstacle or hearing logic and not at a
// whole tick.
class MonsterPerceptionTest : public test::MonsterTest {
 protected:
  void Place(MonsterAI* monster, vec3_t position) {
    (void)monster->owner->SetBonePosition(0, position);
    monster->owner->UpdateBones(Scene().GetTime() + 1);
  }
  // Runs sensing and perception alone, rays first, without a MoveStep or FlyStep, so a test
  // decides where everybody stands between two looks.
  static void Look(MonsterAI* monster) {
    monster->CastSensorRays(false);
    monster->Perceive(false, false);
  }
  // An occluder box of half size 40 about bone 0 of object, as the game's bodies have.
  void AddOccluder(scene::GAME_OBJECT* object) {
    // The box is registered under the node and the object gets the occluder flag as well; the node
    // alone carries no shape. Half size 40 makes a cube 80 wide.
    auto* node = new test::FakeOccluderNode;
    object->Attach(node);
    scene::OccluderBox box;
    box.halfSize = vec3_t(40, 40, 40);
    box.isEnabled = 1;
    box.occluderId = 0;
    geometry.boxes[node].push_back(box);
    object->flags |= scene::kObjectHasOccluders;
  }
};

TEST_F(MonsterPerceptionTest, TheHeroBehindThePillarIsNotSeen) {
  struct Row {
    vec3_t monster;
    int seesEnemy;
    const char* reason;
  };
  // The pillar spans x 900 to 1100. From (2000, 0) the line to the hero runs along y 0 straight
  // into it. From (2000, 1000) the line falls by 1000 over 3000, so it is still at y 700 at x 1100
  // and about 633 at x 900, well to the side.
  const Row rows[] = {
      {vec3_t(2000, 0, 40), 0, "the pillar stands between"},
      {vec3_t(2000, 1000, 40), 1, "past the pillar's side"},
      {vec3_t(0, 0, 40), 1, "on the hero's side of the pillar"},
  };
  PlaceHero(vec3_t(-1000, 0, 40));
  for (const Row& row : rows) {
    MonsterAI* monster = SpawnMonster("m", row.monster);
    Look(monster);
    EXPECT_EQ(monster->seesEnemy, row.seesEnemy) << row.reason;
    EXPECT_EQ(monster->Enemy(), row.seesEnemy ? hero : nullptr) << row.reason;
    if (row.seesEnemy) {
      const vec3_t head = game::BoneCentre(*hero, 2);
      EXPECT_EQ(monster->goalPosition.z, head.z) << "the goal is the hero's bone 2";
      ASSERT_EQ(monster->trail.size(), 1u) << row.reason;
    }
    // The next row needs a monster with no enemy and an empty trail, since both outlast a single
    // look.
    Scene().DeleteObjectNow(monster->owner);
  }
}

TEST_F(MonsterPerceptionTest, AnotherMonsterBlocksTheSightButTheHeroHimselfDoesNot) {
  PlaceHero(vec3_t(-1000, 0, 40));
  // With a box of his own the hero stops the ray before it reaches his head, so sight has to
  // accept a hit on the target as well as a free line.
  AddOccluder(hero);
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40));
  Look(monster);
  EXPECT_EQ(monster->seesEnemy, 1) << "the ray that hits the player himself sees him";
  // Halfway between the two, with the box from z 40 to 120, so it covers the line as it rises
  // toward the hero's head.
  MonsterAI* blocker = SpawnMonster("blocker", vec3_t(-500, 0, 80));
  AddOccluder(blocker->owner);
  Look(monster);
  EXPECT_EQ(monster->seesEnemy, 0) << "a monster's body stands between";
}

TEST_F(MonsterPerceptionTest, BeyondTheSightDistanceSeesEnemyKeepsItsValue) {
  PlaceHero(vec3_t(-2000, -2000, 40));
  MonsterAI* monster = SpawnMonster("m", vec3_t(1000, 2000, 40));  // 5000 away
  // The offsets 3000 and 4000 give 5000, past the limit of 4500. Both starting values are tried
  // because 0 alone could not tell a kept value from a cleared one.
  for (const int before : {0, 1}) {
    monster->seesEnemy = before;
    Look(monster);
    EXPECT_EQ(monster->seesEnemy, before) << "no sight test past frustrum_distance 4500";
  }
  monster->frustrum_distance = 6000.0f;
  Look(monster);
  EXPECT_EQ(monster->seesEnemy, 1) << "within it: seen";
}

TEST_F(MonsterPerceptionTest, TheTrailFollowsTheHeroRoundThePillar) {
  struct Row {
    float spacing;
    size_t points;
    const char* reason;
  };
  const Row rows[] = {
      {200.0f, 2, "where he was just before the line from the last point broke"},
      {2000.0f, 1, "a point within trailSpacing of the last is not added"},
  };
  for (const Row& row : rows) {
    MonsterAI* monster = SpawnMonster("m", vec3_t(2000, 0, 40));
    Frame(16);
    // The spacing serves twice: a new point must lie farther than this from the last one, and a
    // point counts as reached within it. The two places the hero is seen and hidden are about 1005
    // apart, so 200 lets the second point in and 2000 refuses it.
    monster->trailSpacing = row.spacing;
    const vec3_t seen(1500, 100, 40);
    PlaceHero(seen);
    Look(monster);
    ASSERT_EQ(monster->seesEnemy, 1) << row.reason;
    const vec3_t seenHead = monster->goalPosition;

    // Behind the pillar; the line from the trail point to him broke, but 50 ms is too
    // soon for a point.
    Frame(50);
    PlaceHero(vec3_t(500, 0, 40));
    Look(monster);
    EXPECT_EQ(monster->seesEnemy, 0) << row.reason;
    EXPECT_EQ(monster->trail.size(), 1u) << row.reason << ": one point per 100 ms at most";

    // With the 50 ms before, these two frames make 110 ms since the first point, past the limit of
    // 100. One frame of 60 would count as 50 and reach only 100.
    Frame(50);  // a frame counts 50 ms at most
    Frame(10);
    // The small move to y -20 separates the hero's present place from his previous one: the stored
    // point must have y 0.
    PlaceHero(vec3_t(500, -20, 40));
    Look(monster);
    ASSERT_EQ(monster->trail.size(), row.points) << row.reason;
    if (row.points == 2) {
      EXPECT_EQ(monster->trail[1].x, 500.0f) << "prevSeenPosition, his head a step ago";
      EXPECT_EQ(monster->trail[1].y, 0.0f);
    }
    EXPECT_EQ(monster->goalPosition.x, seenHead.x) << row.reason << ": walking to where he was seen";

    // The monster reaches the first point: within trailSpacing horizontally though 300
    // above it.
    Place(monster, vec3_t(seen.x + 150, seen.y, seen.z + 300));
    Look(monster);
    EXPECT_EQ(monster->seesEnemy, 0) << row.reason;
    // A reached point is dropped only when another follows it. With a single point the goal stays
    // there, so the monster still has somewhere to walk.
    if (row.points == 2) {
      ASSERT_EQ(monster->trail.size(), 1u);
      EXPECT_EQ(monster->goalPosition.x, 500.0f) << "on to the next point";
      EXPECT_EQ(monster->goalPosition.y, 0.0f);
    } else {
      EXPECT_EQ(monster->goalPosition.x, seenHead.x) << "the last point is kept";
    }
    Scene().DeleteObjectNow(monster->owner);
  }
}

TEST_F(MonsterPerceptionTest, AMonsterWithoutGroundGivesUpAfter300Steps) {
  MonsterAI* monster = SpawnMonster("lost", vec3_t(5000, 0, 40));  // outside the floor
  Frame(16);
  // Every step without ground takes one from the counter, so 300 misses bring it to 0 with the
  // monster still alive; the next step is the one that gives up.
  for (int step = 0; step < 300; ++step) (void)monster->MoveStep(false, false);
  EXPECT_EQ(monster->groundLostTicks, 0);
  const size_t mark = LogText().size();
  const vec3_t result = monster->MoveStep(false, false);
  EXPECT_EQ(result.x, 0.0f);
  EXPECT_NE(LogText().substr(mark).find("Monster lost at 5000.00,0.00,40.00 have no ground! I'm quit!"),
            std::string::npos)
      << LogText().substr(mark);
  // The object is looked up only after another frame, so removal need not happen inside MoveStep
  // itself.
  Frame(16);
  EXPECT_EQ(Find("lost"), nullptr);

  MonsterAI* grounded = SpawnMonster("grounded", vec3_t(0, 0, 40));
  Frame(16);
  (void)TakeLinks();
  // A low value that is not 0 shows that one hit restores the full 300 and does not merely add to
  // the count.
  grounded->groundLostTicks = 5;
  (void)grounded->MoveStep(false, false);
  EXPECT_EQ(grounded->groundLostTicks, 300) << "a hit resets the count";
  EXPECT_NE(TakeLinks().find("ground 0"), std::string::npos) << "the walker gets the floor's height";
}

TEST_F(MonsterPerceptionTest, FrontObstaclesStopWalkersCappedAt200AndFliersAtTheirDistance) {
  struct Row {
    float gap;  // from the eye to the pillar's face
    bool isFlying;
    bool isStopped;
    const char* reason;
  };
  const Row rows[] = {
      {150, false, true, "walking: 150 is below min(300, 200)"},
      {250, false, false, "walking: 250 is not below the cap of 200"},
      {150, true, true, "flying: below 300"},
      {250, true, true, "flying: no cap, 250 is below 300"},
  };
  PlaceHero(vec3_t(-1000, 0, 40));
  for (const Row& row : rows) {
    // The pillar is ahead on the plus side while the hero is behind at x -1000. The front ray
    // therefore measures the gap, yet the returned vector points to minus x.
    MonsterAI* monster = SpawnMonster("m", vec3_t(900 - row.gap, 0, 40));
    Frame(16);
    // Both values are set so that either outcome shows: an obstacle turns state 9 into 0 and
    // leaves stopped at 1, a free way keeps 9 and clears stopped.
    monster->state = 9;
    monster->stopped = 1;
    (void)TakeLinks();
    const vec3_t toGoal = row.isFlying ? monster->FlyStep(false) : monster->MoveStep(false, false);
    EXPECT_EQ(monster->Enemy(), hero) << row.reason;
    EXPECT_NEAR(monster->frontRay.length, row.gap, 0.01f) << row.reason;
    EXPECT_EQ(monster->state, row.isStopped ? 0 : 9) << row.reason;
    EXPECT_EQ(monster->stopped, row.isStopped ? 1 : 0) << row.reason;
    EXPECT_EQ(TakeLinks().find("forward") != std::string::npos, !row.isStopped && !row.isFlying) << row.reason;
    EXPECT_LT(toGoal.x, 0.0f) << row.reason << ": toward the hero";
    Scene().DeleteObjectNow(monster->owner);
  }
}

TEST_F(MonsterPerceptionTest, WithoutAnEnemyTheStepsReturnTheirNoEnemyValues) {
  // Without a camera object the monster finds no hero to take as its enemy.
  Scene().SetCamObject(nullptr);
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40));
  Frame(16);
  const vec3_t walk = monster->MoveStep(false, false);
  const vec3_t fly = monster->FlyStep(false);
  // These are markers and not directions, and they differ: walking answers with x 0.99, flying
  // with y 99999, so a caller must test for the one that belongs to its step.
  EXPECT_EQ(walk.x, 0.99f);
  EXPECT_EQ(walk.z, 0.0f);
  EXPECT_EQ(fly.y, 99999.0f);
}

TEST_F(MonsterPerceptionTest, HearingTable) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40));
  MonsterAI* other = SpawnMonster("other", vec3_t(500, 500, 40));
  Frame(16);
  struct Row {
    const scene::GAME_OBJECT* source;
    int kind;
    const scene::GAME_OBJECT* enemyBefore;
    int stateBefore;
    vec3_t at;
    const scene::GAME_OBJECT* enemyAfter;
    int stateAfter;
    bool isHeard;
    const char* reason;
  };
  const Row rows[] = {
      {nullptr, 0, nullptr, 3, vec3_t(10, 0, 0), nullptr, 3, false, "no source"},
      {hero, 1, nullptr, 3, vec3_t(10, 0, 0), nullptr, 3, false, "the player, kind 1, no enemy: nothing"},
      {hero, 0, nullptr, 3, vec3_t(10, 0, 0), hero, 3, false, "the player, kind 0: adopted, nothing else"},
      {other->owner, 0, hero, 3, vec3_t(10, 0, 0), hero, 3, false, "a class the enemy is not"},
      {hero, 0, hero, 3, vec3_t(900, 0, 0), hero, 1, true, "within listen_distance 1000"},
      {hero, 0, hero, 3, vec3_t(1100, 0, 0), hero, 3, true, "beyond it: heard, not acted on"},
      {hero, 0, hero, 6, vec3_t(10, 0, 0), hero, 6, true, "state 6 is kept"},
  };
  for (const Row& row : rows) {
    // Enemy and state are set anew for each row because a sound can change both; the third row,
    // for one, leaves the hero as enemy.
    monster->SetEnemy(row.enemyBefore);
    monster->state = row.stateBefore;
    // No row has a sound at x -1, so a matching x afterwards proves that the position was written
    // by this message.
    monster->heardPosition = vec3_t(-1, -1, -1);
    scene::message m = scene::MakeMessage(scene::EM_AISOUND, 0);
    m.lparam = row.source ? static_cast<int32_t>(row.source->Handle()) : 0;
    m.rparam = row.kind;
    // The message has integer slots, so the floats travel as their bits; a plain conversion would
    // change what the receiver reads back. The added 40 puts the sound at the monster's own
    // height, which makes 900 and 1100 the true distances.
    m.i[0] = std::bit_cast<int32_t>(row.at.x);
    m.i[1] = std::bit_cast<int32_t>(row.at.y);
    m.i[2] = std::bit_cast<int32_t>(row.at.z + 40.0f);
    monster->OnAISound(m);
    EXPECT_EQ(monster->Enemy(), row.enemyAfter) << row.reason;
    EXPECT_EQ(monster->state, row.stateAfter) << row.reason;
    EXPECT_EQ(monster->heardPosition.x == row.at.x, row.isHeard) << row.reason;
  }
}

TEST_F(MonsterPerceptionTest, SignedAngleDegTable) {
  struct Row {
    vec3_t a, b, c;
    float degrees;
    const char* reason;
  };
  // The function divides by 3.14 and not by pi, so a right angle comes out as about 90.046. With a
  // tolerance of 0.001 a plain 90 would fail here.
  const float half = 90.0f * 3.14159265f / 3.14f;
  const Row rows[] = {
      {vec3_t(1, 0, 0), vec3_t(1, 0, 0), vec3_t(0, 1, 0), 0.0f, "identical directions"},
      {vec3_t(0.1f, 2.22f, 1.3f), vec3_t(0.1f, 2.22f, 1.3f), vec3_t(0, 1, 0), 0.0f,
       "a dot product rounded above 1 is clamped, not NaN"},
      {vec3_t(-1, 0, 0), vec3_t(1, 0, 0), vec3_t(0, 1, 0), 2.0f * half, "opposite: 180 x pi / 3.14"},
      {vec3_t(0, 1, 0), vec3_t(1, 0, 0), vec3_t(0, 1, 0), half, "on the plus side"},
      {vec3_t(0, -5, 0), vec3_t(3, 0, 0), vec3_t(0, 1, 0), -half, "on the minus side, any lengths"},
      {vec3_t(0, 0, 0), vec3_t(1, 0, 0), vec3_t(0, 1, 0), half, "a zero vector stays zero: a right angle"},
  };
  for (const Row& row : rows) {
    const float angle = game::ai::SignedAngleDeg(row.a, row.b, row.c);
    EXPECT_FALSE(std::isnan(angle)) << row.reason;
    EXPECT_NEAR(angle, row.degrees, 1e-3f) << row.reason;
  }
}

}  // namespace
