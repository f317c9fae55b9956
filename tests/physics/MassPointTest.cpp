// Verlet integration of one point and the constraint kinds, on the cases that show each
// rule: the first step from rest, fixed points, coincident points, the stick's mass
// split and swap, the range, four-point and push kinds.
#include <gtest/gtest.h>

#include "physics/MassPoint.h"

namespace {

using core::vec3_t;
using physics::MassPoint;
using physics::VerletConstraint;

// Runs one Verlet step or one constraint pass on hand-placed points and checks the resulting
// coordinates. Points are set up through Init, which leaves previous equal to position, so a test
// that wants motion overwrites previous afterwards. Constraints are built over the same point
// array they later move, and the constructor measures the rest length there, so the points must be
// placed first. Results that go through a fraction are compared within the tolerance, while
// whole-number results are compared exactly.
constexpr float kTolerance = 1e-4f;

void ExpectNear(const vec3_t& actual, const vec3_t& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// With previous equal to position there is no carried velocity, so the whole move is acceleration
// times the squared step: 14 x 0.0729 = 1.0206 downwards. Speed is the length of that move, hence
// positive, while displacement keeps its sign.
TEST(VerletStepTest, PointAtRestFallsByAccelerationTimesStepSquared) {
  MassPoint point;
  point.Init({0, 0, 100}, 1.0f);
  point.acceleration = vec3_t(0, 0, -14);
  physics::VerletStep(point);
  EXPECT_NEAR(point.position.z, 100.0f - 1.0206f, kTolerance);
  EXPECT_NEAR(point.speed, 1.0206f, kTolerance);
  EXPECT_EQ(point.previous.z, 100.0f);
  ExpectNear(point.displacement, {0, 0, -1.0206f}, "displacement");
  // The step keeps the acceleration: clearing it is the body's business.
  EXPECT_EQ(point.acceleration.z, -14.0f);
  // The constant is the float 0.0729, slightly above the decimal.
  EXPECT_EQ(physics::kVerletStepSquared, 0.072900005f);
}

TEST(VerletStepTest, VelocityCarriesOverFromThePreviousPosition) {
  MassPoint point;
  point.Init({10, 0, 0}, 1.0f);
  // Velocity is not stored for integration: it is position minus previous, here 10 - 7 = 3. With
  // no acceleration the step adds the same 3 again, giving 13, and previous takes the old position
  // 10.
  point.previous = vec3_t(7, 0, 0);
  physics::VerletStep(point);
  EXPECT_EQ(point.position.x, 13.0f);
  EXPECT_EQ(point.previous.x, 10.0f);
  EXPECT_EQ(point.speed, 3.0f);
}

TEST(VerletStepTest, FixedPointJumpsBackAndKeepsItsSpeed) {
  MassPoint point;
  point.Init({5, 5, 5}, 1.0f);
  point.previous = vec3_t(1, 2, 3);
  // Speed and displacement get values that no step from these positions would produce, so the
  // checks below show that the fixed branch leaves both alone. The acceleration is ignored as
  // well, as the position lands exactly on previous.
  point.speed = 7.0f;
  point.displacement = vec3_t(9, 9, 9);
  point.isFixed = 1;
  point.acceleration = vec3_t(0, 0, -24);
  physics::VerletStep(point);
  ExpectNear(point.position, {1, 2, 3}, "position");
  EXPECT_EQ(point.speed, 7.0f);
  ExpectNear(point.displacement, {9, 9, 9}, "displacement untouched");
}

TEST(MassPointTest, InitClearsEveryFieldAndCopyTakesThemAll) {
  MassPoint point;
  // The fields are dirtied before Init so that the checks prove Init resets them, and not merely
  // that a new point starts out clear.
  point.ragdollFlags[0] = 1;
  point.isFixed = 1;
  point.boneIndex = 4;
  point.speed = 3;
  point.Init({1, 2, 3}, 0.5f);
  EXPECT_EQ(point.isFixed, 0);
  EXPECT_EQ(point.ragdollFlags[0], 0);
  EXPECT_EQ(point.boneIndex, -1);
  EXPECT_EQ(point.bone, nullptr);
  EXPECT_EQ(point.speed, 0.0f);
  EXPECT_EQ(point.inverseMass, 0.5f);
  ExpectNear(point.previous, {1, 2, 3}, "previous");
  // Set after Init, so the copy has to carry a value that differs from the cleared state.
  point.ragdollFlags[1] = 1;
  MassPoint copy;
  copy.Copy(point);
  EXPECT_EQ(copy.ragdollFlags[1], 1);
  EXPECT_EQ(copy.inverseMass, 0.5f);
}

// Two points on the x axis, at rest (previous = position).
struct Pair {
  MassPoint points[4];
  Pair(float xi, float xj) {
    points[0].Init({xi, 0, 0}, 1.0f);
    points[1].Init({xj, 0, 0}, 1.0f);
  }
};

// One row of the table, filled by position: the kind, the two starting x values, the four lengths,
// then the expected x values. Lengths a kind does not use are left 0 in the rows.
struct ConstraintCase {
  const char* reason;
  int type;
  float xi, xj;  // positions of i and j
  float restLength, minLength, maxLength, push;
  float expectedXi, expectedXj;
};

// Both points have inverse mass 1, so every correction is split in half. A range acts only outside
// its limits: at distance 4 with minimum 5 the missing 1 becomes 0.5 per end. Push ignores the
// current distance and moves each end by half its value, so 0 and 1 become -2 and 3.
TEST(SatisfyConstraintTest, EachKindMovesItsPointsByItsRule) {
  const ConstraintCase cases[] = {
      {"stick 10 at 12: each point moves 1 inwards", 0, 0, 12, 10, 0, 0, 0, 1, 11},
      {"stick 10 at 8: each point moves 1 outwards", 0, 0, 8, 10, 0, 0, 0, -1, 9},
      {"an unknown kind is a stick", 7, 0, 12, 10, 0, 0, 0, 1, 11},
      {"the second stick kind alike", 2, 0, 12, 10, 0, 0, 0, 1, 11},
      {"coincident points: nothing, however long the rest", 0, 3, 3, 100, 0, 0, 0, 3, 3},
      {"below 0.00001 apart counts as coincident", 0, 0, 0.000009f, 100, 0, 0, 0, 0, 0.000009f},
      {"range 5..10 at 8: left alone", 1, 0, 8, 0, 5, 10, 0, 0, 8},
      {"range 5..10 at 4: each end 0.5 outwards", 1, 0, 4, 0, 5, 10, 0, -0.5f, 4.5f},
      {"range 5..10 at 12: each end 1 inwards", 1, 0, 12, 0, 5, 10, 0, 1, 11},
      {"push 4: 2 apart each", 4, 0, 10, 0, 0, 0, 4, -2, 12},
      {"push 4 when touching too", 4, 0, 1, 0, 0, 0, 4, -2, 3},
  };
  for (const ConstraintCase& c : cases) {
    Pair pair(c.xi, c.xj);
    VerletConstraint constraint(0, 1, pair.points, 0);
    // The constructor has already measured lengths from the points, so the kind and all four
    // lengths are overwritten to make the row alone decide the outcome.
    constraint.type = c.type;
    constraint.restLength = c.restLength;
    constraint.minLength = c.minLength;
    constraint.maxLength = c.maxLength;
    constraint.push = c.push;
    physics::SatisfyConstraint(constraint, pair.points);
    EXPECT_NEAR(pair.points[0].position.x, c.expectedXi, kTolerance) << c.reason;
    EXPECT_NEAR(pair.points[1].position.x, c.expectedXj, kTolerance) << c.reason;
  }
}

TEST(SatisfyConstraintTest, StickKeepsTheMidpointAndSplitsByInverseMass) {
  Pair pair(0, 12);
  VerletConstraint stick(0, 1, pair.points, 1);
  EXPECT_EQ(stick.restLength, 12.0f);
  ExpectNear(stick.midpoint, {6, 0, 0}, "midpoint at construction");
  EXPECT_EQ(stick.isEdge, 1);
  // Shortened after construction, because a stick at its measured length of 12 would have nothing
  // to correct.
  stick.restLength = 10;
  physics::SatisfyConstraint(stick, pair.points);
  ExpectNear(stick.midpoint, {6, 0, 0}, "equal masses keep the midpoint");

  Pair heavy(0, 12);
  // Each end takes the share of the correction given by its inverse mass over the sum of both.
  // With 0 and 1 the first end takes none and the second takes all 2, so 12 becomes 10 and the
  // midpoint moves from 6 to 5.
  heavy.points[0].inverseMass = 0.0f;  // pinned
  VerletConstraint pinned(0, 1, heavy.points, 0);
  pinned.restLength = 10;
  physics::SatisfyConstraint(pinned, heavy.points);
  EXPECT_EQ(heavy.points[0].position.x, 0.0f);
  EXPECT_NEAR(heavy.points[1].position.x, 10.0f, kTolerance);
  ExpectNear(pinned.midpoint, {5, 0, 0}, "midpoint follows");
}

TEST(SatisfyConstraintTest, StickWhosePointsCrossedOverSwapsThemBack) {
  Pair pair(0, 12);
  // During the step j passed i: the difference now points against the previous one.
  pair.points[0].previous = vec3_t(0, 0, 0);
  pair.points[1].previous = vec3_t(-12, 0, 0);
  // The rest length is measured as 12, the current distance, so the length correction is zero and
  // the swap is the only thing that can move the points.
  VerletConstraint stick(0, 1, pair.points, 0);
  physics::SatisfyConstraint(stick, pair.points);
  EXPECT_EQ(pair.points[0].position.x, 12.0f);
  EXPECT_EQ(pair.points[1].position.x, 0.0f);
  EXPECT_EQ(pair.points[1].previous.x, -12.0f) << "previous positions stay";
}

// The pairs are 6 and 10 long and meet at 8. The gap of 4 is shared by four equal points, 1 each:
// i and j move outwards, k and l inwards.
TEST(SatisfyConstraintTest, FourPointPairsMeetHalfway) {
  MassPoint points[4];
  points[0].Init({0, 0, 0}, 1);
  points[1].Init({6, 0, 0}, 1);
  points[2].Init({0, 10, 0}, 1);
  points[3].Init({10, 10, 0}, 1);
  VerletConstraint four(0, 1, points, 0);
  four.type = physics::kConstraintFourPoint;
  four.k = 2;
  four.l = 3;
  physics::SatisfyConstraint(four, points);
  EXPECT_NEAR(points[0].position.x, -1, kTolerance);
  EXPECT_NEAR(points[1].position.x, 7, kTolerance);
  EXPECT_NEAR(points[2].position.x, 1, kTolerance);
  EXPECT_NEAR(points[3].position.x, 9, kTolerance);

  // i and j farther apart than k and l: nothing moves.
  points[0].Init({0, 0, 0}, 1);
  // Now i and j are 10 apart and k and l only 6. The rule works one way, so exact comparison is
  // right here: no coordinate may be touched.
  points[1].Init({10, 0, 0}, 1);
  points[2].Init({0, 10, 0}, 1);
  points[3].Init({6, 10, 0}, 1);
  physics::SatisfyConstraint(four, points);
  EXPECT_EQ(points[0].position.x, 0.0f);
  EXPECT_EQ(points[1].position.x, 10.0f);
  EXPECT_EQ(points[2].position.x, 0.0f);
  EXPECT_EQ(points[3].position.x, 6.0f);
}

TEST(VerletConstraintTest, ElementConstructorLeavesNothingUndefined) {
  // A const object without an initialiser compiles only if the class defines its own default
  // construction, and the reads below rely on that having set each member they look at.
  const VerletConstraint element;
  EXPECT_EQ(element.i, 0);
  EXPECT_EQ(element.k, 0);
  EXPECT_EQ(element.radius, 0.0f);
  EXPECT_EQ(element.minLength, 0.0f);
  EXPECT_EQ(element.maxLength, 0.0f);
  EXPECT_EQ(element.axes[2].a, 0);
  EXPECT_EQ(element.axes[2].isUsed, 0);
}

}  // namespace
