// Ragdolls: the body's sleep, level collisions and pushes, posing the bones, and the
// link's modes, hits and element, all on a four-bone chain read from an element.
#include <gtest/gtest.h>

#include <cmath>

#include "RagdollFixture.h"
#include "core/Quaternion.h"
#include "scene/Scene.h"

namespace {

using core::vec3_t;
using physics::MassPoint;
using physics::RAGDOLL_ANI;
using physics::RagdollBody;

// Checks ragdolls on a chain of bones 20 apart, from the element's text through the link to the
// body registered in the world. Body tests write points and cached level triangles by hand and
// then call one method, so the result depends on those numbers alone. Link tests go through Hit,
// SetPhysicsState and Update, which decide whether the bones drive the points or the points pose
// the bones. A point's motion is its position minus its previous position. Tests that build a
// figure per case delete it at the end of the case, which also frees its ragdoll slot in the
// world.
class RagdollBodyTest : public test::RagdollTest {};

// Given to both the body and its root bone in the push test, so the two radii agree there.
constexpr float kRootRadius = 30.0f;

// Takes the previous position itself, not a velocity: the point's motion per step is position
// minus previous, and equal arguments put it at rest.
void Place(MassPoint& point, vec3_t position, vec3_t previous) {
  point.position = position;
  point.previous = previous;
}

TEST_F(RagdollBodyTest, TheChainElementBuildsOnePointPerBoneInBoneOrder) {
  RagdollBody& body = ChainRagdoll();
  ASSERT_EQ(body.pointCount, 4);
  // Four bone lines give three segments, as bone 0 has no parent to join; the stick and the range
  // make five. The order of the lines is the order of the constraints, so the stick is 3 and the
  // range 4.
  ASSERT_EQ(body.constraintCount, 5);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(body.points[static_cast<size_t>(k)].boneIndex, k);
    EXPECT_FLOAT_EQ(body.points[static_cast<size_t>(k)].position.x, 20.0f * static_cast<float>(k));
    EXPECT_FLOAT_EQ(body.points[static_cast<size_t>(k)].inverseMass, 1.0f);
  }
  // A loaded body has room for 64 points and 256 constraints, whatever the smaller counts in the
  // element's header.
  EXPECT_EQ(body.PointCapacity(), 64);
  EXPECT_EQ(body.ConstraintCapacity(), 256);
  EXPECT_EQ(body.constraints[3].type, physics::kConstraintStickToo);
  // The rest length is measured on the figure: bones 0 and 2 are two steps of 20 apart.
  EXPECT_FLOAT_EQ(body.constraints[3].restLength, 40.0f);
  EXPECT_EQ(body.constraints[4].type, physics::kConstraintRange);
  EXPECT_FLOAT_EQ(body.constraints[4].maxLength, 45.0f);
  EXPECT_EQ(world->RagdollCount(), 1);
  EXPECT_EQ(world->Ragdoll(0), &body);
}

TEST_F(RagdollBodyTest, ItSleepsAtTheThirtyFirstSlowTestAndAPointAtTwoAndAHalfKeepsItAwake) {
  struct Case {
    float speed;
    bool isDummy;
    bool sleeps;
  };
  // Only the speed of point 2 varies. 2.49 is slow enough and 2.5 is not, while 9.0 does no harm
  // because that point belongs to a dummy bone, which the test leaves out.
  for (const Case& c : {Case{2.49f, false, true}, Case{2.5f, false, false}, Case{9.0f, true, true}}) {
    SCOPED_TRACE(c.speed);
    RagdollBody& body = ChainRagdoll({0, 0, 100}, c.isDummy ? "<bone_dummy bone_id=\"2\"/>" : "");
    // Every point moves by 1 in z, so there is motion left for sleep to stop.
    for (int k = 0; k < body.pointCount; ++k) Place(body.points[static_cast<size_t>(k)], {0, 0, 1}, {0, 0, 0});
    body.points[2].speed = c.speed;
    // The first 30 slow tests only count; the body falls asleep at the next one, with the counter
    // still at 30.
    for (int test = 1; test <= 30; ++test) {
      body.SleepTest();
      ASSERT_FALSE(body.isAsleep) << "test " << test;
    }
    body.SleepTest();
    EXPECT_EQ(body.isAsleep != 0, c.sleeps);
    if (c.sleeps) {
      EXPECT_EQ(body.restCounter, 30);
      for (int k = 0; k < body.pointCount; ++k) {
        // Previous has been moved up from 0 to the position 1, so a later wake starts without
        // leftover motion.
        EXPECT_FLOAT_EQ(body.points[static_cast<size_t>(k)].previous.z, 1.0f) << "all motion stops";
      }
    } else {
      // One fast point sets the count back to 0, so the slow tests must be in a row.
      EXPECT_EQ(body.restCounter, 0);
    }
    // Without this the next case would get another slot and the figures would pile up in the
    // scene.
    Scene().DeleteObjectNow(figure);
  }
  EXPECT_EQ(world->Ragdoll(0), nullptr) << "the link's deletion frees the slot";
}

TEST_F(RagdollBodyTest, ALowestPointUnderAFloorLiftsTheWholeBodyByATenthOfTheDepth) {
  struct Case {
    float lowestZ;
    float lift;
  };
  for (const Case& c : {Case{-10.0f, 1.0f}, Case{-0.5f, 0.05f}, Case{5.0f, 0.0f}}) {
    SCOPED_TRACE(c.lowestZ);
    RagdollBody& body = ChainRagdoll();
    // The triangles go straight into the body's cache, so the collision reads exactly this floor.
    test::AddCachedFloor(*body.cache, 0.0f);
    for (int k = 0; k < 4; ++k) {
      // Point 1 is the lowest in each case; the others stand at 30, 50 and 60, clear of the floor.
      const float z = k == 1 ? c.lowestZ : 30.0f + 10.0f * static_cast<float>(k);
      Place(body.points[static_cast<size_t>(k)], {20.0f * static_cast<float>(k), 0, z}, {20.0f * static_cast<float>(k), 0, z});
    }
    body.CollideWorld();
    for (int k = 0; k < 4; ++k) {
      const float z = k == 1 ? c.lowestZ : 30.0f + 10.0f * static_cast<float>(k);
      // The lift shows in previous, as positions are moved again when segments are pushed out. A
      // depth of 10 lifts all four points by 1, and a lowest point above the floor lifts none.
      EXPECT_NEAR(body.points[static_cast<size_t>(k)].previous.z, z + c.lift, 1e-5f) << "point " << k;
    }
    // The tenth alone would leave the point at -9; the segment's own push brings it up to the
    // capsule radius of 3.
    EXPECT_GE(body.points[1].position.z, 3.0f - 1e-4f) << "the touched segment ends its radius above the floor";
    Scene().DeleteObjectNow(figure);
  }
}

TEST_F(RagdollBodyTest, APointPushedOutOfAWallKeepsAQuarterOfItsHorizontalMotion) {
  RagdollBody& body = ChainRagdoll();
  test::AddCachedWallX(*body.cache, 70.0f);
  // The point has crossed the plane at 70 by 2, coming from 60, and also moves 8 along the wall.
  Place(body.points[3], {72, 8, 100}, {60, 0, 100});
  const vec3_t farPoint = body.points[0].position;
  body.CollideWorld();
  const MassPoint& pushed = body.points[3];
  // The y position goes three quarters of the way back to its previous 0, from 8 to 2, which damps
  // sliding.
  EXPECT_NEAR(pushed.position.y - pushed.previous.y, 2.0f, 1e-4f) << "a quarter of 8 along the wall";
  // Out to 3 before the wall (its capsule radius), then three quarters back to 60.
  EXPECT_NEAR(pushed.position.x, 67.0f + (60.0f - 67.0f) * 0.75f, 1e-4f);
  EXPECT_EQ(body.points[0].position.x, farPoint.x) << "a segment off the wall is not touched";
}

TEST_F(RagdollBodyTest, ABoneDrivenRootTenInsideAWallIsPushedOutAlongItsNormalAndItsBoneFollows) {
  RagdollBody& body = ChainRagdoll();
  scene::Bone& root = figure->bones[0];
  // A probe is a quarter of the root bone's radius, so the search reaches two probes, 40 in all.
  root.radius = 80.0f;  // probes of 20
  test::AddCachedWallX(*body.cache, 0.0f);
  for (int k = 0; k < 4; ++k) {
    // The chain lies along the wall with y from -22.5 to 22.5, each point 10 past the plane at x =
    // 0.
    Place(body.points[static_cast<size_t>(k)], {10, 15.0f * static_cast<float>(k) - 22.5f, 100}, {10, 0, 100});
  }
  // The root bone has no parent, so its position is in world space and can be set equal to point
  // 0.
  root.position = {10, -22.5f, 100};
  EXPECT_TRUE(body.KeepRootOutOfWalls());
  // The push ends on the plane itself; no radius is kept in front of it.
  EXPECT_NEAR(body.points[0].position.x, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(body.points[0].position.y, -22.5f) << "only along the normal";
  EXPECT_FLOAT_EQ(body.points[0].position.z, 100.0f);
  // The bone has to move with the point, or the next follow would carry the point back into the
  // wall.
  EXPECT_NEAR(root.position.x, 0.0f, 1e-4f);

  body.points[0].isFixed = 1;
  // Puts the root 10 inside again, so that only the fixed flag can explain the refusal.
  body.points[0].position.x = 10.0f;
  EXPECT_FALSE(body.KeepRootOutOfWalls()) << "a fixed root stays";
  body.points[0].isFixed = 0;
  // Distance is taken from the bone, not the point: the bone is now 50 from the plane, beyond the
  // reach of 40, though point 0 is still inside.
  root.position.x = -50.0f;
  EXPECT_FALSE(body.KeepRootOutOfWalls()) << "a wall further than two probes from the root bone";
}

TEST_F(RagdollBodyTest, TheBoneDrivenRootPushesThePlayerAndRigidBodiesButASimulatingOneNever) {
  for (const bool isSimulating : {false, true}) {
    SCOPED_TRACE(isSimulating);
    RagdollBody& body = ChainRagdoll({0, 0, 100});
    body.isSimulating = isSimulating;
    body.radius = kRootRadius;
    figure->bones[0].radius = kRootRadius;
    // The root and the player get different speeds, so the checks can tell whose speed moved whom.
    body.points[0].speed = 2.0f;
    physics::PlayerBody& player = AddPlayer({30, 0, 0});
    player.point.speed = 5.0f;
    body.PushPlayer(player, false);
    // Each side gives way by its own speed: the player goes from 30 to 35 and the root from 0 to
    // -2. A simulating ragdoll leaves both in place.
    EXPECT_FLOAT_EQ(player.point.position.x, isSimulating ? 30.0f : 35.0f);
    EXPECT_FLOAT_EQ(body.points[0].position.x, isSimulating ? 0.0f : -2.0f);
    // The root bone takes the same -2 as its point, since the bone drives this ragdoll.
    EXPECT_FLOAT_EQ(figure->bones[0].position.x, isSimulating ? 0.0f : -2.0f);

    std::vector<scene::Bone> bones = test::BodyBones({5, 5, 5}, 8.66f, {20, 0, 100});
    // The crate reads its bones through this pointer, so the vector must live at least as long as
    // the crate.
    physics::RigidBody crate("crate", bones.data());
    crate.PlaceAtBone(&bones[0]);
    // The centre is a stored value, so it has to be refreshed after the points were placed by
    // hand.
    crate.centre = crate.GetCentre();
    crate.isAsleep = 1;
    const float before = crate.GetCentre().x;
    // Starts the second push with the point exactly on the bone, whatever the player's push left
    // behind.
    body.points[0].position = figure->bones[0].position;
    body.PushBody(crate);
    EXPECT_EQ(crate.GetCentre().x > before, !isSimulating);
    EXPECT_EQ(crate.isAsleep == 0, !isSimulating) << "a push wakes the body";
    // The crate records the handle of the figure that pushed it, and 0 when nothing did.
    EXPECT_EQ(crate.objectHit, isSimulating ? 0u : figure->Handle());
    Scene().DeleteObjectNow(figure);
  }
}

TEST_F(RagdollBodyTest, ABigBodyBetweenItsPointsIsPushedAsASphereWeighedPerPoint) {
  RagdollBody& body = ChainRagdoll({0, 0, 100});
  body.radius = 10.0f;
  figure->bones[0].radius = 10.0f;
  // A crate of half size 40 (radius 69) whose centre is 30 from the root: every point
  // is further than the root's radius, so only the sphere test can reach it.
  std::vector<scene::Bone> bones = test::BodyBones({40, 40, 40}, 69.3f, {30, 0, 100});
  // With a radius above 30 the crate qualifies for the sphere test against the root.
  physics::RigidBody crate("crate", bones.data());
  crate.PlaceAtBone(&bones[0]);
  // The first four points are twice as light as the rest, so they should yield twice as far.
  for (size_t p = 0; p < crate.points.size(); ++p) crate.points[p].inverseMass = p < 4 ? 1.0f : 0.5f;
  crate.centre = crate.GetCentre();
  const float before = crate.GetCentre().x;
  body.PushBody(crate);
  // f = (10 + 69.3 - 30) / (1 + 1) = 24.65: the root moves f x its inverse mass 1.
  EXPECT_NEAR(figure->bones[0].position.x, -24.65f, 1e-3f);
  EXPECT_NEAR(body.points[0].position.x, -24.65f, 1e-3f);
  // The smallest share is 24.65 x 0.5 = 12.3, so the centre gains more than 10 whatever the mix of
  // weights.
  EXPECT_GT(crate.GetCentre().x, before + 10.0f) << "the points give way by their weights";
  // A push by a ragdoll is not a level hit, so no triangle is named.
  EXPECT_EQ(crate.hitTriangle, -1);
  EXPECT_FALSE(crate.isAsleep);

  bones[0].radius = 30.0f;  // not above 30: no sphere test
  // The push moved the points, so the stored centre is stale and has to be taken again.
  crate.centre = crate.GetCentre();
  const vec3_t root = body.points[0].position;
  body.PushBody(crate);
  EXPECT_EQ(body.points[0].position.x, root.x);
}

TEST_F(RagdollBodyTest, PosedBonesLieAlongTheirSegmentsBlendedByTheFactor) {
  // Bone 1 keeps its rotation and bone 2 is not posed at all, so one pose covers the plain bone
  // and both exceptions.
  RagdollBody& body = ChainRagdoll({0, 0, 100}, "<bone_skip2 bone_id=\"1\"/><bone_dummy bone_id=\"2\"/>");
  body.isSimulating = 1;
  const core::Quaternion keptRotation = figure->bones[1].rotation;
  const vec3_t dummyPosition = figure->bones[2].position;
  const vec3_t lastPosition = figure->bones[3].position;
  // The chain turned to run along (0.6, 0, 0.8), 20 between points.
  for (int k = 0; k < 4; ++k) {
    const float f = static_cast<float>(k);
    // 12 and 16 are 0.6 and 0.8 of the 20 between points, so the segment lengths are unchanged.
    const vec3_t at(12.0f * f, 0, 50.0f + 16.0f * f);
    Place(body.points[static_cast<size_t>(k)], at, {at.x, at.y, at.z - 10.0f});
  }
  // A factor of 0.5 places each bone midway between previous and present: the root's z is (40 +
  // 50) / 2 = 45.
  body.PoseBones(figure, 0.5f);
  // Posing writes the bones' own rotation and position; the world matrices checked below come from
  // this update.
  figure->UpdateBones(1);
  const scene::Bone& root = figure->bones[0];
  EXPECT_NEAR(root.world.m[0], 0.6f, 1e-5f);
  EXPECT_NEAR(root.world.m[1], 0.0f, 1e-5f);
  EXPECT_NEAR(root.world.m[2], 0.8f, 1e-5f) << "x axis along the segment 0-1";
  // (0, 0, 1) x (0.6, 0, 0.8) = (0, 0.6, 0), which is scaled to length 1.
  EXPECT_NEAR(root.world.m[5], 1.0f, 1e-5f) << "y: the old z axis across x";
  EXPECT_NEAR(root.world.m[8], -0.8f, 1e-5f) << "z: x across the old y axis";
  EXPECT_NEAR(root.world.m[10], 0.6f, 1e-5f);
  EXPECT_NEAR(root.world.m[14], 45.0f, 1e-4f) << "halfway between previous and present";
  const scene::Bone& keeps = figure->bones[1];
  EXPECT_NEAR(keeps.world.m[12], 12.0f, 1e-4f) << "flag 2: the position comes from the ragdoll";
  // Midway between 56 and 66, the previous and present heights of point 1.
  EXPECT_NEAR(keeps.world.m[14], 61.0f, 1e-4f);
  EXPECT_EQ(keeps.rotation.w, keptRotation.w);
  EXPECT_EQ(keeps.rotation.z, keptRotation.z) << "flag 2: the rotation stays";
  EXPECT_EQ(figure->bones[2].position.x, dummyPosition.x) << "a dummy bone is never written";
  EXPECT_EQ(figure->bones[2].position.y, dummyPosition.y);
  // A bone is turned along the segment that starts at it, and the chain ends at bone 3.
  EXPECT_EQ(figure->bones[3].position.x, lastPosition.x) << "no segment starts at the last bone";

  body.isSimulating = 0;
  // Values unlike any point's, so that a write by the pose would show.
  figure->bones[0].position = {1, 2, 3};
  body.PoseBones(figure, 1.0f);
  EXPECT_EQ(figure->bones[0].position.x, 1.0f) << "a bone-driven ragdoll poses nothing";
}

TEST_F(RagdollBodyTest, AxesThatAreNotSquareStillGiveARotationAndTheChildLandsOnItsPoint) {
  RagdollBody& body = ChainRagdoll({0, 0, 100});
  body.isSimulating = 1;
  // Along (0.6, 0.48, 0.64): the old z axis across x and x across the old y axis are
  // each normal to x but not to each other.
  for (int k = 0; k < 4; ++k) {
    const float f = 20.0f * static_cast<float>(k);
    // The direction has length 1 but a y part, so the two cross products are (-0.48, 0.6, 0) and
    // (-0.64, 0, 0.6). Their dot product is 0.3072, not 0.
    const vec3_t at(0.6f * f, 0.48f * f, 50.0f + 0.64f * f);
    Place(body.points[static_cast<size_t>(k)], at, at);
  }
  // With a factor of 1 the bones take the present positions with no blending.
  body.PoseBones(figure, 1.0f);
  figure->UpdateBones(1);
  // Bone 3 is left out because no segment starts there.
  for (int b = 0; b < 3; ++b) {
    const core::Quaternion& q = figure->bones[static_cast<size_t>(b)].rotation;
    // A rotation taken from skewed axes need not have length 1, and a longer or shorter one would
    // scale everything below the bone.
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << "bone " << b;
    const MassPoint& point = body.points[static_cast<size_t>(b)];
    const core::Matrix4x4& world = figure->bones[static_cast<size_t>(b)].world;
    // A child's position is stored relative to its parent, so it reaches its point only if it was
    // worked out with the rotation the parent really has.
    EXPECT_NEAR(world.m[12], point.position.x, 1e-3f) << "bone " << b;
    EXPECT_NEAR(world.m[13], point.position.y, 1e-3f) << "bone " << b;
    EXPECT_NEAR(world.m[14], point.position.z, 1e-3f) << "bone " << b;
  }
}

TEST_F(RagdollBodyTest, TheFirstUpdateAfterTheSwitchPosesNothingAndTheSecondPosesEveryBone) {
  RagdollBody& body = ChainRagdoll({0, 0, 100});
  for (int k = 0; k < 4; ++k) {
    // The points are 200 above the bones, so a bone's height tells whether it was posed.
    const vec3_t at(20.0f * static_cast<float>(k), 0, 300);
    Place(body.points[static_cast<size_t>(k)], at, at);
  }
  body.isAsleep = 1;
  // Asks for simulation and wakes the body; the flags checked below are read only after the next
  // Update.
  ragdollLink->SetPhysicsState(1);
  EXPECT_FALSE(body.isAsleep) << "the switch wakes it";
  ragdollLink->Update(1);
  EXPECT_TRUE(body.isActive);
  EXPECT_TRUE(body.isSimulating);
  EXPECT_FLOAT_EQ(figure->bones[0].position.z, 100.0f) << "the first update poses nothing";
  ragdollLink->Update(2);
  // Now the points drive the bones, and the root jumps to its point's height.
  EXPECT_NEAR(figure->bones[0].position.z, 300.0f, 1e-3f);
}

TEST_F(RagdollBodyTest, ABoneDrivenLinkFollowsOnceAtFiftyAndTwiceAtSeventyMilliseconds) {
  struct Case {
    std::vector<uint32_t> framesMs;  // a frame adds at most 50
    int keptMs;
    float rootSpeed;  // the first follow keeps half the bone's move, the second none
  };
  // Each follow takes 33 ms off the collected time: 50 - 33 = 17, and 33 + 37 - 2 x 33 = 4.
  for (const Case& c : {Case{{50}, 17, 10.0f}, Case{{33, 37}, 4, 0.0f}}) {
    SCOPED_TRACE(c.keptMs);
    RagdollBody& body = ChainRagdoll({0, 0, 100});
    Frame(0);
    // Moved before the first frame, so that the first follow sees the whole 20 and a second sees
    // no move.
    figure->bones[0].position.x = 20.0f;  // the animation moved the root by 20
    for (uint32_t frameMs : c.framesMs) {
      Frame(frameMs);
      ragdollLink->Update(Scene().GetTime() + 1);
    }
    EXPECT_EQ(ragdollLink->AccumulatedMs(), c.keptMs);
    EXPECT_TRUE(body.isActive);
    // A bone-driven body takes part in the world but stays asleep and is not simulated.
    EXPECT_TRUE(body.isAsleep);
    EXPECT_FALSE(body.isSimulating);
    // The point goes all the way to the bone at once; only its speed is halved.
    EXPECT_FLOAT_EQ(body.points[0].position.x, 20.0f);
    // Half of 20 after one follow. After two it is 0, since the bone stood still between them.
    EXPECT_FLOAT_EQ(body.points[0].speed, c.rootSpeed);
    Scene().DeleteObjectNow(figure);
  }
}

TEST_F(RagdollBodyTest, TheFirstHitIsFiftyTimesStrongerAndLaterOnesSpareTheRoot) {
  RagdollBody& body = ChainRagdoll({0, 0, 100});
  // A copy, since the hit moves the point itself.
  const vec3_t start = body.points[2].position;
  // 12 x 6 = 72: g = 1 per repetition; the first hit adds 50 in each of nine.
  ragdollLink->Hit({0, 3, 0}, 2, 72.0f);
  // A lower bound, because the constraints pass part of the push on to the neighbours and no exact
  // figure is aimed at.
  EXPECT_GT(body.points[2].position.y - start.y, 100.0f) << "the constraints share it, nothing cancels it";
  EXPECT_FALSE(body.isAsleep);
  // Lays the chain out straight again, so the next hits are measured from known places. The first
  // hit is spent by now, so the extra 50 no longer applies.
  for (int k = 0; k < 4; ++k) Place(body.points[static_cast<size_t>(k)], {20.0f * static_cast<float>(k), 0, 100}, {});
  const vec3_t root = body.points[0].position;
  ragdollLink->Hit({0, 1, 0}, 0, 72.0f);
  EXPECT_EQ(body.points[0].position.y, root.y) << "a second hit on the root moves nothing";

  const vec3_t before = body.points[3].position;
  // The direction points sideways and down; only the sideways part may reach the point.
  ragdollLink->Hit({1, 0, -1}, 3, 72.0f);
  EXPECT_GT(body.points[3].position.x, before.x);
  EXPECT_GE(body.points[3].position.z, before.z - 1e-3f) << "no push downwards";
  // Points run from 0 to 3, so index 4 is just past the end and must be turned away before any
  // access.
  ragdollLink->Hit({1, 0, 0}, 4, 72.0f);  // no such point: nothing at all
}

TEST_F(RagdollBodyTest, AHitOnARigidBodyWakesTheActiveRagdollsWithinReach) {
  struct Case {
    float cacheX;
    bool isActive;
    bool wakes;
  };
  scene::GAME_OBJECT* crate = AddBodyObject("crate", {0, 0, 100}, {10, 10, 10}, RigidElement("crate", "100"));
  // This update places the body at its bone; before it there is no useful centre to measure from.
  test::BodyTest::LinkOf(*crate).Update(1);  // placed at its bone
  physics::RigidBody& crateBody = *test::BodyTest::LinkOf(*crate).Body();
  crateBody.centre = crateBody.GetCentre();  // as its last step left it
  const float reach = 10.0f + crate->bones[0].radius;  // the ragdoll's radius + the crate's
  // Half a unit either side of the reach brackets the limit. The last case sits right on the
  // crate, so only its inactive state keeps it asleep.
  for (const Case& c : {Case{reach - 0.5f, true, true}, Case{reach + 0.5f, true, false},
                        Case{0.0f, false, false}}) {
    SCOPED_TRACE(c.cacheX);
    // The points start 500 away, so it is the cache centre set below, not the points, that decides
    // the distance.
    RagdollBody& body = ChainRagdoll({500, 0, 100});
    body.isActive = c.isActive;
    body.isAsleep = 1;
    body.radius = 10.0f;
    body.cacheCentre = {c.cacheX, 0, 100};
    test::BodyTest::LinkOf(*crate).Hit({1, 0, 0}, 0, 1.0f, false);
    EXPECT_EQ(body.isAsleep == 0, c.wakes);
    Scene().DeleteObjectNow(figure);
  }
}

// An eval_constraint read into a ragdoll of the world, where every other constraint of
// the chain holds: one pass of the body's constraints moves only its four points, each a
// quarter of the difference of |1 - 2| = 20 and |0 - 3| = 60, so both pairs end 40 apart.
// Scaled by the other pair's length, the points would move a third as far.
TEST_F(RagdollBodyTest, AnEvalConstraintOfAWorldRagdollMovesBothPairsToMeetHalfway) {
  RagdollBody& body = ChainRagdoll({0, 0, 100}, "<eval_constraint bone_id1=\"1\" bone_id2=\"2\" bone_id3=\"0\" "
                                                "bone_id4=\"3\"/>");
  // The chain's five constraints plus this one, which comes last, so nothing after it in the pass
  // can disturb its result.
  ASSERT_EQ(body.constraintCount, 6);
  EXPECT_EQ(body.constraints[5].type, physics::kConstraintFourPoint);
  body.SatisfyOnce();
  // The difference of 60 and 20 is 40, a quarter of it 10: points 1 and 2 part from 20 and 40 to
  // 10 and 50, while 0 and 3 close from 0 and 60 to 10 and 50.
  const float expected[4] = {10, 10, 50, 50};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(body.points[static_cast<size_t>(k)].position.x, expected[k], 1e-4f) << "point " << k;
    EXPECT_NEAR(body.points[static_cast<size_t>(k)].position.y, 0.0f, 1e-4f) << "point " << k;
    EXPECT_NEAR(body.points[static_cast<size_t>(k)].position.z, 100.0f, 1e-4f) << "point " << k;
  }
}

TEST_F(RagdollBodyTest, TheSavedTextIsRegeneratedAndReloadsToTheSameBody) {
  RagdollBody& body = ChainRagdoll({0, 0, 100},
                                   "<bone_mass bone_id=\"3\" value=\"50\"/><bone_fixator bone_id=\"0\"/>"
                                   "<bone_axis_z bone_id_main=\"1\" bone_id1=\"3\" bone_id2=\"1\"/>"
                                   "<eval_constraint bone_id1=\"0\" bone_id2=\"3\" bone_id3=\"1\" bone_id4=\"2\"/>"
                                   "<delta_constraint bone_id1=\"0\" bone_id2=\"1\" delta=\"0.1234567\"/>"
                                   "<max_constraint bone_id1=\"2\" bone_id2=\"3\" force=\"7\"/><unknown/>");
  // The header repeats the counts that were read, not the larger number of constraints built.
  // Numbers are written with six decimals, so 0.1234567 becomes 0.123457, and the unknown child is
  // dropped.
  const std::string golden =
      "<ragdoll_animation vertex_count=\"4\" constraint_count=\"5\">\n\r"
      "<bone_constraint bone_id=\"0\" radius=\"3.000000\"/>\n\r"
      "<bone_constraint bone_id=\"1\" radius=\"3.000000\"/>\n\r"
      "<bone_constraint bone_id=\"2\" radius=\"3.000000\"/>\n\r"
      "<bone_constraint bone_id=\"3\" radius=\"3.000000\"/>\n\r"
      "<support_constraint bone_id1=\"0\" bone_id2=\"2\"/>\n\r"
      "<angle_constraint bone_id1=\"1\" bone_id2=\"3\" min=\"30.000000\" max=\"45.000000\"/>\n\r"
      "<bone_mass bone_id=\"3\" value=\"50.000000\"/>\n\r"
      "<bone_fixator bone_id=\"0\"/>\n\r"
      "<bone_axis_z bone_id_main=\"1\" bone_id1=\"3\" bone_id2=\"1\"/>\n\r"
      "<eval_constraint bone_id1=\"0\" bone_id2=\"3\" bone_id3=\"1\" bone_id4=\"2\"/>\n\r"
      "<delta_constraint bone_id1=\"0\" bone_id2=\"1\" delta=\"0.123457\"/>\n\r"
      "<max_constraint bone_id1=\"2\" bone_id2=\"3\" force=\"7.000000\"/>\n\r"
      "</ragdoll_animation>\n\r";
  const std::string saved = ragdollLink->SaveXML();
  EXPECT_EQ(saved, golden);
  // The inverse mass is 100 divided by the value: 100 / 50 = 2.
  EXPECT_FLOAT_EQ(body.points[3].inverseMass, 2.0f);
  EXPECT_TRUE(body.points[0].isFixed);
  // The main id selects the constraint by its index, here 1, and the z axis is entry 2 of its
  // axes.
  EXPECT_TRUE(body.constraints[1].axes[2].isUsed);
  // The eval and delta lines made constraints 5 and 6, so the max line is 7.
  EXPECT_EQ(body.constraints[7].type, physics::kConstraintPush);
  EXPECT_FLOAT_EQ(body.constraints[7].push, 7.0f);

  // The same bones at the same root, so lengths measured on the figure come out alike.
  scene::GAME_OBJECT* other = AddFigure("other", {0, 0, 100});
  RAGDOLL_ANI& reloaded = AddRagdoll(*other, saved);
  // Saving rounded numbers again changes nothing, so the text is stable from the first save on.
  EXPECT_EQ(reloaded.SaveXML(), saved);
  const RagdollBody& again = *reloaded.Body();
  ASSERT_EQ(again.constraintCount, body.constraintCount);
  for (int c = 0; c < body.constraintCount; ++c) {
    const physics::VerletConstraint& a = body.constraints[static_cast<size_t>(c)];
    const physics::VerletConstraint& b = again.constraints[static_cast<size_t>(c)];
    EXPECT_EQ(a.i, b.i);
    EXPECT_EQ(a.j, b.j);
    EXPECT_EQ(a.type, b.type);
    // The delta is read back as 0.123457 instead of 0.1234567, which lies within this tolerance.
    EXPECT_NEAR(a.push, b.push, 1e-6f) << "rounded to six decimals";
  }
}

TEST_F(RagdollBodyTest, EachChildThatWouldBreakTheBodyIsRefusedAndKeepsItsLine) {
  struct Case {
    const char* child;
    const char* reason;
  };
  // Bones and points run from 0 to 3 and the chain's constraints from 0 to 4, so 4 and 5 are the
  // first ids past the end. Negative ids and masses of 0 or less are refused as well.
  for (const Case& c : {
           Case{"<bone_constraint bone_id=\"4\" radius=\"1\"/>", "no bone"},
           Case{"<support_constraint bone_id1=\"0\" bone_id2=\"-1\"/>", "no bone"},
           Case{"<support_sphere bone_id=\"9\" radius=\"1\"/>", "no bone"},
           Case{"<bone_mass bone_id=\"64\" value=\"1\"/>", "no point"},
           Case{"<bone_fixator bone_id=\"-2\"/>", "no point"},
           Case{"<bone_axis_x bone_id_main=\"5\" bone_id1=\"0\" bone_id2=\"1\"/>", "names no constraint"},
           Case{"<bone_axis_y bone_id_main=\"-1\" bone_id1=\"0\" bone_id2=\"1\"/>", "names no constraint"},
           Case{"<bone_axis_y bone_id_main=\"0\" bone_id1=\"0\" bone_id2=\"4\"/>", "no point"},
           Case{"<eval_constraint bone_id1=\"0\" bone_id2=\"1\" bone_id3=\"1\" bone_id4=\"4\"/>", "is no point"},
           Case{"<bone_mass bone_id=\"1\" value=\"0\"/>", "above 0"},
           Case{"<bone_mass bone_id=\"1\" value=\"-5\"/>", "above 0"},
       }) {
    SCOPED_TRACE(c.child);
    // Only text logged after this mark is searched, so a line from the case before cannot satisfy
    // the checks.
    const std::string before = LogText();
    RagdollBody& body = ChainRagdoll({0, 0, 100}, c.child);
    const std::string logged = LogText().substr(before.size());
    EXPECT_NE(logged.find("refused"), std::string::npos) << logged;
    EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
    EXPECT_EQ(body.pointCount, 4);
    // The body is the plain chain: a refused child adds nothing, and the rest of the element is
    // still read.
    EXPECT_EQ(body.constraintCount, 5);
    EXPECT_FLOAT_EQ(body.points[1].inverseMass, 1.0f);
    EXPECT_FALSE(body.points[0].isFixed);
    // Only the beginning is compared, as saving rewrites numbers, such as 1 to 1.000000.
    EXPECT_NE(ragdollLink->SaveXML().find(std::string(c.child).substr(0, 20)), std::string::npos)
        << "the line is kept";
    Scene().DeleteObjectNow(figure);
  }
}

TEST_F(RagdollBodyTest, BonesOutOfOrderAreRefusedWhileAParentAfterItsChildIsFine) {
  scene::GAME_OBJECT* object = AddFigure("order", {0, 0, 100});
  const std::string before = LogText();
  RAGDOLL_ANI& link = AddRagdoll(*object,
                                 "<ragdoll_animation><support_constraint bone_id1=\"1\" bone_id2=\"0\"/>"
                                 "<support_constraint bone_id1=\"0\" bone_id2=\"2\"/>"
                                 "<bone_constraint bone_id=\"1\" radius=\"2\"/>"
                                 "<support_constraint bone_id1=\"2\" bone_id2=\"1\"/></ragdoll_animation>");
  const std::string logged = LogText().substr(before.size());
  EXPECT_NE(logged.find("<support_constraint> refused: its bones would not be in bone order"), std::string::npos)
      << logged;
  ASSERT_NE(link.Body(), nullptr);
  EXPECT_EQ(link.Body()->pointCount, 3) << "1-0 refused, 0-2 refused (2 would be point 1), 0-1 made, 2-1 made";
  EXPECT_EQ(link.Body()->constraintCount, 2);
  // Point k belongs to bone k, so a child may add only the next bone in line. The last child names
  // bone 2 before its parent 1, which is allowed because bone 1 already has a point.
  for (int k = 0; k < link.Body()->pointCount; ++k) EXPECT_EQ(link.Body()->points[static_cast<size_t>(k)].boneIndex, k);
}

TEST_F(RagdollBodyTest, ChildrenBeyondTheCapacityAreIgnoredWithOneLine) {
  // With two bones each line repeats the segment 0-1, so the points stay at two and only the
  // constraints run out.
  scene::GAME_OBJECT* object = AddFigure("long", {0, 0, 100}, 2);
  std::string element = "<ragdoll_animation>";
  for (int c = 0; c < 258; ++c) element += "<bone_constraint bone_id=\"1\" radius=\"1\"/>";
  element += "</ragdoll_animation>";
  const std::string before = LogText();
  RAGDOLL_ANI& link = AddRagdoll(*object, element);
  const std::string logged = LogText().substr(before.size());
  EXPECT_EQ(link.Body()->constraintCount, 256) << "256 fit, 2 more do not";
  const size_t first = logged.find("more than 64 points or 256 constraints");
  ASSERT_NE(first, std::string::npos);
  // Searches on from just behind the first match; both surplus children share that one line.
  EXPECT_EQ(logged.find("more than 64", first + 1), std::string::npos) << "logged once";
}

TEST_F(RagdollBodyTest, AnEmptyElementGivesARagdollThatNeverTakesPart) {
  scene::GAME_OBJECT* object = AddFigure("empty", {0, 0, 100});
  RAGDOLL_ANI& link = AddRagdoll(*object, "<ragdoll_animation/>");
  // The header and closing tag are still written, with both counts at 0.
  EXPECT_EQ(link.SaveXML(), "<ragdoll_animation vertex_count=\"0\" constraint_count=\"0\">\n\r</ragdoll_animation>\n\r");
  ASSERT_NE(link.Body(), nullptr);
  // These calls run through the link with no points at all, so each has to cope without a point 0.
  link.SetPhysicsState(1);
  link.Update(1);
  link.Update(2);
  link.Hit({1, 0, 0}, 0, 10.0f);
  EXPECT_FALSE(link.Body()->isActive) << "no point 0 to follow or pose";
  for (int step = 0; step < 5; ++step) (void)world->ProcessPhysics(step == 0);
  // Neither the link nor the world's steps moved the figure.
  EXPECT_FLOAT_EQ(object->bones[0].position.z, 100.0f);
}

TEST_F(RagdollBodyTest, ALinkTheWorldRefusedHasNoBodyToUpdateSetOrClone) {
  physics::PhysicsWorld* const fullWorld = world.get();
  // The world is handed plain pointers, so this vector keeps the fillers alive while they are
  // registered.
  std::vector<std::unique_ptr<RagdollBody>> fillers;
  for (int r = 0; r < physics::kMaxRagdolls; ++r) {
    fillers.push_back(std::make_unique<RagdollBody>(1, 1));
    // Slots are given out in order from 0, so the loop leaves none free.
    ASSERT_EQ(fullWorld->AddRagdoll(fillers.back().get()), r);
  }
  const std::string before = LogText();
  scene::GAME_OBJECT* object = AddFigure("refused", {0, 0, 100});
  RAGDOLL_ANI& link = AddRagdoll(*object, test::ChainElement());
  // A slot of -1 marks a link the world turned down, and such a link has no body.
  EXPECT_EQ(link.Slot(), -1);
  EXPECT_EQ(link.Body(), nullptr);
  EXPECT_NE(LogText().substr(before.size()).find("more than 256 ragdolls"), std::string::npos);
  // Without a body these calls have nothing to act on and must return quietly.
  link.SetPhysicsState(1);
  link.Update(1);
  link.Hit({1, 0, 0}, 0, 10.0f);
  std::unique_ptr<scene::ANILINK> copy(link.Clone());
  EXPECT_EQ(static_cast<RAGDOLL_ANI&>(*copy).Body(), nullptr);
  // The element's text belongs to the link, so it can be saved and copied even when no body
  // exists.
  EXPECT_EQ(copy->SaveXML(), link.SaveXML());
  Scene().DeleteObjectNow(object);
  // The fillers die with this function while the world lives on in the fixture, so they are taken
  // out first; otherwise it would keep pointers to deleted bodies.
  for (int r = 0; r < physics::kMaxRagdolls; ++r) fullWorld->RemoveRagdoll(r, fillers[static_cast<size_t>(r)].get());
}

TEST_F(RagdollBodyTest, ACloneTakesTenMorePlacesRegistersAndFollowsItsOwnObject) {
  RagdollBody& body = ChainRagdoll({0, 0, 100});
  body.followsEveryFrame = 1;  // the element's "player"
  std::unique_ptr<scene::ANILINK> copy(ragdollLink->Clone());
  RAGDOLL_ANI& clone = static_cast<RAGDOLL_ANI&>(*copy);
  ASSERT_NE(clone.Body(), nullptr);
  // The original holds slot 0, so the copy registers in the next one.
  EXPECT_EQ(clone.Slot(), 1);
  // Capacity comes from what is in use, not from the original's 64 and 256: 4 + 10 points and 5 +
  // 10 constraints.
  EXPECT_EQ(clone.Body()->PointCapacity(), 14);
  EXPECT_EQ(clone.Body()->ConstraintCapacity(), 15);
  EXPECT_EQ(clone.Body()->pointCount, body.pointCount);
  // A clone is not yet attached to an object, so its body has no owner and must not point at the
  // original's figure.
  EXPECT_EQ(clone.Body()->owner, nullptr);
  EXPECT_TRUE(clone.Body()->followsEveryFrame) << "a copy of the player's ragdoll still follows every frame";
  EXPECT_EQ(clone.SaveXML(), ragdollLink->SaveXML());
  copy.reset();
  // Deleting the clone gives its slot back.
  EXPECT_EQ(world->Ragdoll(1), nullptr);
}

}  // namespace
