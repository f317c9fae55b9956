// Rigid bodies: shapes, integration, rest, placing, following, clones, and the three
// collision responses.
#include <gtest/gtest.h>

#include <cmath>

#include "BodyFixture.h"

namespace {

using core::vec3_t;
using physics::MassPoint;
using physics::RigidBody;

// Slack for float rounding. Checks that pass 0.0f instead demand that a value was left untouched
// or copied bit for bit.
constexpr float kTolerance = 1e-4f;

// Compares each axis separately, so a failure names the axis. With a tolerance of 0 only an equal
// value passes, and a NaN fails at any tolerance.
void ExpectNear(const vec3_t& actual, const vec3_t& expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(RigidBodyShapeTest, TheShapeCodeChoosesCrossOrBoxAndThePlayersContact) {
  const auto bones = test::BodyBones({10, 20, 30}, 40);
  struct Case {
    const char* name;
    size_t points;
    size_t constraints;
    size_t faces;
    int collidesWithPlayer;
  };
  // A '#' as first or second character gives the cross, so "b#arrel" and "_#ghost" count but
  // "ba#rrel", with it third, is a box. A leading '_' turns the player's contact off whatever the
  // shape. The empty name must give a plain box that the player touches.
  for (const Case& c : {Case{"#barrel", 16, 112, 24, 1}, Case{"b#arrel", 16, 112, 24, 1},
                        Case{"ba#rrel", 8, 32, 12, 1}, Case{"_ghost", 8, 32, 12, 0}, Case{"_#ghost", 16, 112, 24, 0},
                        Case{"crate", 8, 32, 12, 1}, Case{"", 8, 32, 12, 1}}) {
    SCOPED_TRACE(c.name);
    const RigidBody body(c.name, bones.data());
    EXPECT_EQ(body.points.size(), c.points);
    EXPECT_EQ(body.constraints.size(), c.constraints);
    EXPECT_EQ(body.faces.size(), c.faces);
    EXPECT_EQ(body.collidesWithPlayer, c.collidesWithPlayer);
    // A new body's cache holds -1, distinct from the 0 of a cache that was emptied for refilling.
    EXPECT_EQ(body.cache->triangleCount, -1);
    EXPECT_FALSE(body.isAsleep || body.isSimulating || body.isEnabled || body.bone);
  }
  const std::string longName(100, 'x');
  // 63 of the 100 characters survive, and the string constructor relies on a terminator after
  // them. The temporary body lives until the end of the full expression, long enough for its name
  // to be copied.
  EXPECT_EQ(std::string(RigidBody(longName.c_str(), bones.data()).name), std::string(63, 'x'));
}

TEST(RigidBodyShapeTest, BoxAndCrossPointsAndRestLengths) {
  const auto bones = test::BodyBones({10, 20, 30}, 40);
  const RigidBody box("crate", bones.data());
  // Fixes the corner numbering the later tests rely on: 0 is the corner at minus the half size on
  // every axis and 6 the one opposite.
  ExpectNear(box.points[6].position, {10, 20, 30});
  ExpectNear(box.points[0].position, {-10, -20, -30});
  // 2 * sqrt(100 + 400 + 900) = 74.83, the distance between opposite corners 0 and 6, which
  // constraint 12 must hold.
  const float diagonal = 2.0f * vec3_t(10, 20, 30).Len();
  EXPECT_EQ(box.constraints[12].i, 0);
  EXPECT_EQ(box.constraints[12].j, 6);
  EXPECT_NEAR(box.constraints[12].restLength, diagonal, kTolerance);
  int edges = 0;
  for (const auto& constraint : box.constraints) edges += constraint.isEdge;
  EXPECT_EQ(edges, 12);

  const RigidBody cross("#barrel", bones.data());
  // The second half of the cross, points 8 to 15, repeats the box numbering with the x and y half
  // sizes swapped: 14 = 8 + 6 is its top corner at (20, 10, 30).
  ExpectNear(cross.points[14].position, {20, 10, 30});
  ExpectNear(cross.points[8].position, {-20, -10, -30});
  edges = 0;
  for (const auto& constraint : cross.constraints) edges += constraint.isEdge;
  // Not twice the 12 of a box: the cross flags 8 more constraints as edges than its two boxes
  // would give.
  EXPECT_EQ(edges, 32);
  // Every face normal of a box points away from its centre.
  for (int f = 0; f < static_cast<int>(box.faces.size()); ++f) {
    vec3_t offset;
    // One corner per face is enough, since every point of a plane has the same signed distance
    // from the centre along the normal.
    box.points[static_cast<size_t>(box.faces[static_cast<size_t>(f)].i)].position.Sub(offset, box.GetCentre());
    EXPECT_GT(Dot(box.FaceNormal(f), offset), 0.0f) << "face " << f;
  }
  EXPECT_TRUE(box.Contains({0, 0, 0}));
  // x = 10 lies exactly on the face, so the boundary counts as inside.
  EXPECT_TRUE(box.Contains({10, 0, 0}));
  EXPECT_FALSE(box.Contains({10.5f, 0, 0}));
}

// The hull's normals are kept between tests: moved points must be seen.
TEST(RigidBodyShapeTest, ContainsFollowsThePointsWhenTheyMove) {
  auto bones = test::BodyBones({10, 10, 10}, 20);
  RigidBody box("crate", bones.data());
  // This first query gives the body normals to keep; without it the queries after the move could
  // not meet stale ones.
  EXPECT_TRUE(box.Contains({0, 0, 0}));
  for (MassPoint& point : box.points) point.position.x += 100.0f;
  EXPECT_FALSE(box.Contains({0, 0, 0}));
  EXPECT_TRUE(box.Contains({100, 0, 0}));
  // Corner 6 drops from (110, 10, 10) to (110, 10, 0), so the top slopes down towards it. The
  // point (109, 9, 9), inside the moved cube until now, ends up well above that slope.
  box.points[6].position.z = 0.0f;  // one corner pulled down: its faces turn
  EXPECT_FALSE(box.Contains({109, 9, 9}));
}

TEST(RigidBodyShapeTest, ADroppedBodyGainsOnePointZeroTwoZeroSixPerStepPerStep) {
  auto bones = test::BodyBones({10, 10, 10}, 20, {0, 0, 500});
  RigidBody body("crate", bones.data());
  body.PlaceAtBone(&bones[0]);
  // Placing leaves previous equal to position, so the fall starts from rest and the first drop is
  // the bare gain: 1.0206, then 2.0412, up to about 5.103 at step 5.
  float lastDrop = 0.0f;
  for (int step = 1; step <= 5; ++step) {
    const float before = body.GetCentre().z;
    ASSERT_TRUE(body.Integrate());
    // Reads the centre field, not GetCentre(), so the test also needs Integrate to refresh that
    // field after moving the points.
    const float drop = before - body.centre.z;
    EXPECT_NEAR(drop - lastDrop, 1.0206f, 1e-3f) << "step " << step;
    lastDrop = drop;
  }
  // For a sleeping body Integrate must return false and leave the points exactly where they are.
  body.isAsleep = 1;
  const vec3_t resting = body.points[0].position;
  EXPECT_FALSE(body.Integrate());
  ExpectNear(body.points[0].position, resting, 0.0f);
}

TEST(RigidBodyShapeTest, TwentyOneQuietStepsPutABodyToSleepAndOneBusyStepRestartsTheCount) {
  auto bones = test::BodyBones({10, 10, 10}, 20);
  RigidBody body("crate", bones.data());
  // Motion is the gap between position and previous, so rewriting previous before each RestTest
  // feeds it a chosen speed without integrating. 0.05 counts as quiet and 0.2 as busy; the limit
  // lies between them.
  const auto stepWithMotion = [&](float motion) {
    for (MassPoint& point : body.points) point.previous = vec3_t(point.position.x - motion, point.position.y, point.position.z);
    body.RestTest();
  };
  for (int step = 1; step <= 20; ++step) {
    stepWithMotion(0.05f);
    ASSERT_FALSE(body.isAsleep) << "step " << step;
  }
  stepWithMotion(0.05f);
  EXPECT_TRUE(body.isAsleep);
  EXPECT_EQ(body.AverageMotion(), 0.0f) << "a sleeping body is stopped";

  body.isAsleep = 0;
  for (int step = 0; step < 10; ++step) stepWithMotion(0.05f);
  // Ten quiet steps come before this busy one and twenty after it. Were the count not cleared
  // here, the body would fall asleep during the twenty, well before the final step.
  stepWithMotion(0.2f);
  EXPECT_EQ(body.restCounter, 0);
  for (int step = 0; step < 20; ++step) stepWithMotion(0.05f);
  EXPECT_FALSE(body.isAsleep);
  stepWithMotion(0.05f);
  EXPECT_TRUE(body.isAsleep);
}

TEST(RigidBodyShapeTest, PlacingAtABoneCentreAndFollowingTwice) {
  auto bones = test::BodyBones({10, 20, 30}, 40);
  bones[0].centre = vec3_t(0, 0, 5);
  RigidBody body("#barrel", bones.data());
  body.PlaceAtBone(&bones[0]);
  // The box is built around the bone's centre, not its origin: with the centre at z = 5, the low
  // corner lies at 5 - 30 = -25.
  ExpectNear(body.points[0].position, {-10, -20, 5 - 30});
  ExpectNear(body.points[0].previous, body.points[0].position, 0.0f);

  // The second call, with the bone unmoved, makes the last and current poses coincide, so speed
  // must be 0. Following also replaces the 16 points of the cross by 8, so indices above 7 are no
  // longer valid.
  body.FollowBone(&bones[0]);
  body.FollowBone(&bones[0]);
  ASSERT_EQ(body.points.size(), 8u) << "following rebuilds a box";
  for (const MassPoint& point : body.points) {
    EXPECT_EQ(point.speed, 0.0f);
    ExpectNear(point.previous, point.position, 0.0f);
  }
  ExpectNear(body.points[6].position, {10, 20, 35});

  // A moving bone gives the body its velocity.
  bones[0].world.m[12] = 4.0f;
  // Element 12 of the world matrix is its x translation. The bone moved 4 since the last follow,
  // so previous keeps the old pose and the difference becomes the body's velocity.
  body.FollowBone(&bones[0]);
  EXPECT_NEAR(body.points[0].speed, 4.0f, kTolerance);
  EXPECT_NEAR(body.points[0].position.x - body.points[0].previous.x, 4.0f, kTolerance);
}

TEST(RigidBodyShapeTest, PosingPutsTheBonesOriginAtTheBodysCentre) {
  auto bones = test::BodyBones({10, 10, 10}, 20, {5, 6, 7});
  RigidBody body("crate", bones.data());
  body.PlaceAtBone(&bones[0]);
  body.PoseBone(false, 0.5f);
  ExpectNear(bones[0].position, {5, 6, 7});
  // A quaternion and its negative describe the same rotation, so no rotation may appear as w = 1
  // or w = -1.
  EXPECT_NEAR(std::fabs(bones[0].rotation.w), 1.0f, kTolerance);
  body.isAsleep = 1;
  // Clears the bone so that a write shows: a sleeping body must leave it at zero when the first
  // argument is false, and pose it again when it is true.
  bones[0].position = vec3_t();
  body.PoseBone(false, 0.5f);
  ExpectNear(bones[0].position, {0, 0, 0}, 0.0f);
  body.PoseBone(true, 0.5f);
  ExpectNear(bones[0].position, {5, 6, 7});
}

TEST(RigidBodyShapeTest, ACloneTakesItsMastersMassesAtEveryStepForThePointsBothHave) {
  auto bones = test::BodyBones({10, 10, 10}, 20);
  RigidBody master("#barrel", bones.data());
  for (MassPoint& point : master.points) point.inverseMass = 20.0f;
  const auto clone = master.Clone(bones.data());
  // The clone keeps a plain pointer to its master, which must therefore outlive it. Here the
  // master is declared first and so destroyed last.
  EXPECT_EQ(clone->master, &master);
  EXPECT_EQ(clone->points.size(), 16u);
  EXPECT_EQ(clone->points[15].inverseMass, 20.0f);
  // Overwrites the masses copied by Clone, so the 20 found after Integrate can have come only from
  // the master during that step.
  for (MassPoint& point : clone->points) point.inverseMass = 3.0f;
  clone->bone = &bones[0];
  ASSERT_TRUE(clone->Integrate());
  EXPECT_EQ(clone->points[0].inverseMass, 20.0f);
  EXPECT_EQ(clone->points[15].inverseMass, 20.0f);

  // The master becomes a box of 8 points: the clone's other 8 keep their own masses.
  master.FollowBone(&bones[0]);
  for (MassPoint& point : master.points) point.inverseMass = 7.0f;
  for (MassPoint& point : clone->points) point.inverseMass = 3.0f;
  ASSERT_TRUE(clone->Integrate());
  // Index 7 is the last point both bodies have. From 8 on the master has no counterpart, so the
  // copy must stop at the smaller point count.
  EXPECT_EQ(clone->points[7].inverseMass, 7.0f);
  EXPECT_EQ(clone->points[8].inverseMass, 3.0f);
}

TEST(RigidBodyShapeTest, AZeroSizeBodyStaysFinite) {
  auto bones = test::BodyBones({0, 0, 0}, 20, {0, 0, 10});
  RigidBody body("crate", bones.data());
  body.PlaceAtBone(&bones[0]);
  test::AddCachedFloor(*body.cache, 0.0f);
  MassPoint a;
  MassPoint b;
  a.Init({1, 1, 1}, 1);
  b.Init({1, 1, 1}, 1);
  // Both ends of this edge coincide, so its length is 0 and nothing may be divided by it. The
  // points must stay exactly where they were.
  RigidBody::PushEdge(a, b, {0, 0, 1}, {0, 0, 1}, {1, 1, 1}, 5, 0.3f);
  ExpectNear(a.position, {1, 1, 1}, 0.0f);
  // Starting at z = 10, a free fall covers 1.0206 * (1 + 2 + 3 + 4) = 10.2 in four steps, so
  // thirty steps bring the collapsed body down to the floor and exercise contact as well as
  // constraints of zero length.
  for (int step = 0; step < 30; ++step) {
    body.Integrate();
    body.CollideWorld();
    body.SatisfyConstraints();
  }
  for (const MassPoint& point : body.points) EXPECT_TRUE(std::isfinite(point.position.z));
}

// Collisions with the level, through triangles written into the body's cache.
class RigidBodyWorldTest : public ::testing::Test {
 protected:
  std::unique_ptr<RigidBody> MakeBody(core::vec3_t half, float radius, core::vec3_t at) {
    bones = test::BodyBones(half, radius, at);
    auto body = std::make_unique<RigidBody>("crate", bones.data());
    body->PlaceAtBone(&bones[0]);
    // Integrate normally refreshes the centre, but these tests call the collision directly, so it
    // is set by hand.
    body->centre = body->GetCentre();
    return body;
  }
  // Held by the fixture because a body keeps reading its bone, such as the radius, after
  // construction. The bones must outlive the body that MakeBody returns.
  std::vector<scene::Bone> bones;
};

TEST_F(RigidBodyWorldTest, BelowRadiusTenABodyMeetsTheFloorAsASphere) {
  for (float radius : {9.9f, 10.0f}) {
    SCOPED_TRACE(radius);
    // As a sphere of 9.9 the body reaches 9.5 - 9.9 = -0.4 and hits. At 10.0 its points are tested
    // instead, and the lowest, at 4.5, is clear of the floor although a sphere would not be.
    auto body = MakeBody({5, 5, 5}, radius, {0, 0, 9.5f});  // lowest points at 4.5
    test::AddCachedFloor(*body->cache, 0.0f);
    body->CollideWorld();
    EXPECT_EQ(body->isHit, radius < 10.0f ? 1 : 0);
  }
}

TEST_F(RigidBodyWorldTest, ASmallBodyOnTheFloorIsLiftedByTheLargerOfDepthAndMotionAndKeepsSeventyPercent) {
  auto body = MakeBody({3, 3, 3}, 9.9f, {0, 0, 9.0f});  // sphere 0.9 deep
  // One triangle: each touched triangle moves the body again.
  test::AddCachedTriangle(*body->cache, {-100, -100, 0}, {100, -100, 0}, {0, 100, 0}, {0, 0, -1});
  body->cache->sources[0] = 77;
  body->cache->sourceCount = 1;
  // Point 1 rises by 2, back to its previous height, so taking back 30% of the remaining motion
  // changes nothing. Point 0 had no motion: it rises by the depth of 0.9 and gives back 30%,
  // leaving 0.63.
  body->points[1].previous.z += 2.0f;  // moving down by 2: more than the depth
  const float z0 = body->points[0].position.z;
  const float z1 = body->points[1].position.z;
  body->CollideWorld();
  EXPECT_NEAR(body->points[0].position.z, z0 + 0.9f * 0.7f, kTolerance);
  EXPECT_NEAR(body->points[1].position.z, z1 + 2.0f, kTolerance);
  EXPECT_EQ(body->isHit, 1);
  // The triangle was stored with a direction pointing down into the floor; the reported hit normal
  // is its opposite, out of the solid.
  ExpectNear(body->hitNormal, {0, 0, 1});
  EXPECT_EQ(body->objectHit, 77u);
  EXPECT_EQ(body->hitTriangle, 0);
}

TEST_F(RigidBodyWorldTest, AnEdgeFirstLandingSetsTheLowerEndsExactlyAtFloorHeight) {
  auto body = MakeBody({20, 20, 20}, 35, {0, 0, 0});
  // Turned 45 degrees about x: the edge 0-3 (along x) lowest, 28.28 below the centre.
  const float c = std::sqrt(0.5f);
  bones[0].world.m[5] = c;
  bones[0].world.m[6] = c;
  bones[0].world.m[9] = -c;
  bones[0].world.m[10] = c;
  // Puts the centre 25 above the floor, so the lowest edge, 28.28 below the centre, starts 3.28
  // under it.
  bones[0].world.m[14] = 25.0f;
  body->PlaceAtBone(&bones[0]);
  // The body slides by 3 towards -x without vertical motion; 30% of that, 0.9, is given back
  // towards +x.
  for (MassPoint& point : body->points) point.previous.x = point.position.x + 3.0f;
  test::AddCachedFloor(*body->cache, 0.0f);
  ASSERT_LT(body->points[0].position.z, 0.0f);
  ASSERT_LT(body->points[3].position.z, 0.0f);
  const float x0 = body->points[0].position.x;
  body->CollideWorld();
  EXPECT_EQ(body->points[0].position.z, 0.0f);
  EXPECT_EQ(body->points[3].position.z, 0.0f);
  EXPECT_NEAR(body->points[0].position.x, x0 + 0.9f, kTolerance) << "30% of the horizontal motion taken back";
  EXPECT_EQ(body->isHit, 1);
}

TEST_F(RigidBodyWorldTest, ACentreThroughAThinWallGoesBackEntirely) {
  auto body = MakeBody({20, 20, 20}, 35, {0, 0, 100});
  // The centre moves from x = -60 to 0, across the wall at -30. The box spans -80 to -40 before
  // and -20 to 20 after, so neither pose touches the wall and only the centre's path reveals the
  // crossing.
  for (MassPoint& point : body->points) point.previous.x = point.position.x - 60.0f;
  test::AddCachedTriangle(*body->cache, {-30, -500, -500}, {-30, 500, -500}, {-30, 0, 500}, {-1, 0, 0});
  body->CollideWorld();
  for (const MassPoint& point : body->points) ExpectNear(point.position, point.previous, 0.0f);
  EXPECT_EQ(body->isHit, 1);
}

TEST_F(RigidBodyWorldTest, APointThroughATriangleGoesBackByItsWholeMotionIntoTheSolid) {
  auto body = MakeBody({20, 20, 20}, 35, {0, 0, 100});
  MassPoint& p = body->points[0];
  const vec3_t start = p.position;
  // The point moves by (0.6, 0.8, -2) and crosses the triangle's height halfway, at (-0.3, -0.4)
  // from its end, which is inside the triangle. It goes back up by the full 2, not just the 1 it
  // sank below, and in x by 30% of 0.6 = 0.18.
  p.previous = vec3_t(start.x - 0.6f, start.y - 0.8f, start.z + 2.0f);
  const float z = start.z + 1.0f;
  test::AddCachedTriangle(*body->cache, {start.x - 1, start.y - 1, z}, {start.x - 0.1f, start.y - 1, z},
                          {start.x - 0.1f, start.y - 0.1f, z}, {0, 0, -1});
  body->CollideWorld();
  EXPECT_NEAR(p.position.z, start.z + 2.0f, kTolerance);
  EXPECT_NEAR(p.position.x, start.x - 0.18f, kTolerance);
  ExpectNear(body->hitNormal, {0, 0, 1});
  ExpectNear(body->points[1].position, body->points[1].previous, 0.0f);
}

// The level triangles' boxes are kept between collisions: a refreshed cache of as many
// triangles, now lying elsewhere, must be met where it lies.
TEST_F(RigidBodyWorldTest, ARefreshedCacheOfAsManyTrianglesIsMetWhereItNowLies) {
  auto body = MakeBody({20, 20, 20}, 35, {0, 0, 100});
  MassPoint& p = body->points[0];
  const vec3_t start = p.position;
  p.previous = vec3_t(start.x - 0.6f, start.y - 0.8f, start.z + 2.0f);  // as through a triangle above
  // The first round, 500 below, misses but lets the body keep that triangle's box. The second has
  // the same count of one, so a body that compared counts alone would still look in the old place.
  for (const float z : {start.z - 500.0f, start.z + 1.0f}) {
    body->cache->triangleCount = 0;
    test::AddCachedTriangle(*body->cache, {start.x - 1, start.y - 1, z}, {start.x - 0.1f, start.y - 1, z},
                            {start.x - 0.1f, start.y - 0.1f, z}, {0, 0, -1});
    body->CollideWorld();
  }
  EXPECT_NEAR(p.position.z, start.z + 2.0f, kTolerance) << "back above the triangle in its new place";
  EXPECT_EQ(body->isHit, 1);
}

TEST_F(RigidBodyWorldTest, BodiesWhoseSpheresDoNotMeetAreNotTested) {
  auto bonesA = test::BodyBones({30, 30, 30}, 10, {0, 0, 0});
  // The boxes overlap, but radii of 10 + 10 do not span the 21 between the centres, so the sphere
  // test must reject the pair first. Raising one radius to 20 gives 30 and lets it through.
  auto bonesB = test::BodyBones({30, 30, 30}, 10, {21, 0, 0});
  RigidBody a("crate", bonesA.data());
  RigidBody b("crate", bonesB.data());
  a.PlaceAtBone(&bonesA[0]);
  b.PlaceAtBone(&bonesB[0]);
  a.centre = a.GetCentre();
  b.centre = b.GetCentre();
  const vec3_t before = b.points[0].position;
  b.CollideBody(a, false);
  EXPECT_FALSE(a.isHit || b.isHit);
  ExpectNear(b.points[0].position, before, 0.0f);
  // Overlapping spheres do meet.
  bonesA[0].radius = 20;
  b.CollideBody(a, false);
  EXPECT_TRUE(a.isHit && b.isHit);
  EXPECT_EQ(a.hitTriangle, -1);
}

TEST_F(RigidBodyWorldTest, APointInsideABoxLeavesThroughTheFaceItEntered) {
  auto body = MakeBody({10, 10, 10}, 20, {0, 0, 0});
  MassPoint point;
  point.Init({9, 8, 0}, 1);
  // The line from (25, 25, 0) to the point meets x = 10 at y = 9.06, within the side, so +x is the
  // face entered. The point goes from 9 to 11 and halfway back to 10, while corners 6, 3 and 2 of
  // the triangle it crossed yield by 1.
  ASSERT_TRUE(body->PushPoint(point, {25, 25, 0}, 2.0f, 0.5f, true));
  EXPECT_NEAR(point.position.x, 10.0f, kTolerance) << "out along +x by 2, then halfway back";
  EXPECT_NEAR(point.position.y, 8.0f, kTolerance);
  for (int index : {6, 3, 2}) EXPECT_NEAR(body->points[static_cast<size_t>(index)].position.x, 9.0f, kTolerance);
  EXPECT_NEAR(body->points[7].position.x, 10.0f, kTolerance) << "the other half of the side stays";
  MassPoint outside;
  outside.Init({11, 0, 0}, 1);
  EXPECT_FALSE(body->PushPoint(outside, {25, 25, 0}, 2.0f, 0.5f, true));
}

// The player on a box: points under the head pushed down, the player up.
class RigidBodyPlayerTest : public test::PhysicsTest {
 protected:
  float LiftWithInverseMass(float inverseMass) {
    world = std::make_unique<physics::PhysicsWorld>(&Scene());
    physics::PlayerBody& player = AddPlayer({0, 0, 30});  // head at 130, 90 above the top
    bones = test::BodyBones({20, 20, 20}, 35, {0, 0, 20});
    body = std::make_unique<RigidBody>("crate", bones.data());
    body->PlaceAtBone(&bones[0]);
    body->centre = body->GetCentre();
    // The masses are set after construction, so the name and bones cannot affect the share each
    // side takes.
    for (MassPoint& point : body->points) point.inverseMass = inverseMass;
    topBefore = body->points[6].position;
    player.point.previous.z = 20.0f;
    const float before = player.point.position.z;
    body->CollidePlayer(player, 5, false);
    return player.point.position.z - before;
  }
  std::vector<scene::Bone> bones;
  std::unique_ptr<RigidBody> body;
  vec3_t topBefore;
};

TEST_F(RigidBodyPlayerTest, APlayerOnABoxIsLiftedAndStandsAndTheBoxIsPushedStraightDown) {
  const float lift = LiftWithInverseMass(1.0f);
  const physics::PlayerBody& player = *world->Player();
  EXPECT_GT(lift, 0.0f);
  EXPECT_TRUE(player.isOnGround);
  // Velocity is position minus previous, so previous must be raised together with the position;
  // otherwise the lift would carry on as a jump.
  EXPECT_EQ(player.point.previous.z, player.point.position.z) << "the lift is no upward velocity";
  EXPECT_LT(body->points[6].position.z, topBefore.z);
  EXPECT_EQ(body->points[6].position.x, topBefore.x);
  EXPECT_EQ(body->points[6].position.y, topBefore.y);
  EXPECT_EQ(body->points[0].position.z, 0.0f) << "the bottom is out of reach";
  EXPECT_EQ(body->objectHit, 5u);
  EXPECT_EQ(body->hitTriangle, -1);
}

TEST_F(RigidBodyPlayerTest, OnlyBodiesOfMassAboveFourPushThePlayerAtEachContact) {
  // Mass is 100 divided by the inverse mass here: 20 gives 5 and 25 gives 4. The limit is strict,
  // so a mass of exactly 4 does not push at each contact.
  const float heavy = LiftWithInverseMass(20.0f);  // model_mass 5
  const float light = LiftWithInverseMass(25.0f);  // model_mass 4
  EXPECT_NEAR(light, 10.0f / 26.0f, kTolerance) << "the final push alone";
  // The final push alone would give the heavy box 10 / 21 = 0.48, short of the 0.77 required, so
  // this passes only if the pushes at each contact were added.
  EXPECT_GT(heavy, 2.0f * light);
}

}  // namespace
