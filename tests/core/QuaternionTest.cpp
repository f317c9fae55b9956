/*
 * Checks quaternion arithmetic against results obtained another way: values worked out by hand,
 * EulerMatrix, Matrix4x4::Rotate and Rodrigues' formula. Components are written x, y, z, w with
 * the real part last. Rotations are mostly compared as matrices through RotationOf, because q and
 * -q turn space alike; QuatNear is used where the sign matters too, and SameRotation where it does
 * not. Two conventions run through the tests: in a product the right factor is applied first, and
 * QuatSlerp goes from its second quaternion at t = 0 to its first at t = 1.
 */
#include "core/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/MathExpect.h"

namespace {

using mathtest::EulerMatrix;
using mathtest::MatNear;
using mathtest::QuatNear;
using mathtest::RodriguesRotate;
using mathtest::SameRotation;
using mathtest::VecNear;

constexpr float kTolerance = 1e-5f;  // a few float roundings on unit-sized values

// sin and cos of 45 degrees: the half angle of a quarter turn.
const float kHalfSqrt2 = static_cast<float>(std::sqrt(0.5));

// ToMatrix writes only the nine rotation elements. The matrix starts as the identity, so the other
// seven are known and whole matrices can be compared.
Matrix4x4 RotationOf(const Quaternion& q) {
  Matrix4x4 m;
  q.ToMatrix(m);
  return m;
}

// Computed from the components without calling Normalize, so it can be used to check the results
// of functions that normalise.
float LengthOf(const Quaternion& q) {
  return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

TEST(QuaternionTest, NewQuaternionsAndClearAreZeroAndCopyCopies) {
  // A const array without initialiser compiles only if default construction sets the members. The
  // second element is examined to show that this holds beyond the first.
  const Quaternion array[2];
  EXPECT_TRUE(QuatNear(array[1], Quaternion(0, 0, 0, 0), 0.0f));
  Quaternion q(1, 2, 3, 4);
  Quaternion copy;
  EXPECT_TRUE(QuatNear(QuatCopy(copy, q), Quaternion(1, 2, 3, 4), 0.0f));
  QuatClear(q);
  EXPECT_TRUE(QuatNear(q, Quaternion(0, 0, 0, 0), 0.0f));
}

TEST(QuaternionTest, MultiplyIsTheHamiltonProduct) {
  const Quaternion i(1, 0, 0, 0);
  const Quaternion j(0, 1, 0, 0);
  const Quaternion k(0, 0, 1, 0);
  struct Row {
    const char* reason;
    Quaternion lhs, rhs, expected;
  };
  // The inputs are small integers, whose products and sums are exact in float, so the tolerance is
  // 0.
  const Row rows[] = {
      {"i j = k", i, j, k},
      {"j i = -k", j, i, {0, 0, -1, 0}},
      {"j k = i", j, k, i},
      {"k i = j", k, i, j},
      {"i i = -1", i, i, {0, 0, 0, -1}},
      {"identity on the left", {0, 0, 0, 1}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      // (1 + 2i + 3j + 4k)(5 + 6i + 7j + 8k) = -60 + 12i + 30j + 24k, by hand
      {"general product", {2, 3, 4, 1}, {6, 7, 8, 5}, {12, 30, 24, -60}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Quaternion out;
    EXPECT_TRUE(QuatNear(row.lhs.Multiply(row.rhs, out), row.expected, 0.0f));
  }
  // Output and left operand are the same object, so all four results must be computed before one
  // is stored. Writing x = 12 first would turn y from 7 - 2*8 + 15 + 24 = 30 into 7 - 12*8 + 15 +
  // 24 = -50.
  Quaternion aliased(2, 3, 4, 1);
  aliased.Multiply(Quaternion(6, 7, 8, 5), aliased);
  EXPECT_TRUE(QuatNear(aliased, Quaternion(12, 30, 24, -60), 0.0f));
}

TEST(QuaternionTest, ProductRotatesAsTheProductOfTheMatrices) {
  Quaternion a;
  a.FromEuler(30.0f, -40.0f, 75.0f);
  Quaternion b;
  // The axis has length 3, so the actual turn is not 125 degrees. That does no harm here, since
  // both sides of the comparison use the same b.
  b.FromAxisAngle(125.0f, 1.0f, 2.0f, -2.0f);
  Quaternion ab;
  a.Multiply(b, ab);
  Matrix4x4 expected;
  RotationOf(a).Multiply(RotationOf(b), expected);  // b applied first, then a
  EXPECT_TRUE(MatNear(RotationOf(ab), expected, kTolerance));
}

TEST(QuaternionTest, EulerQuaternionRotatesAsTheEulerMatrix) {
  struct Row {
    const char* reason;
    float x, y, z;  // degrees
  };
  const Row rows[] = {
      {"zero is the identity", 0, 0, 0},
      {"x alone", 50, 0, 0},
      {"y alone", 0, 50, 0},
      {"z alone", 0, 0, 50},
      {"x then y: order matters", 90, 90, 0},
      {"all three", 30, -40, 75},
      {"large angles", -170, 135, 260},
      {"gimbal lock", 10, 90, 20},
  };
  // Gimbal lock is harmless in this direction: angles give one definite rotation, and it is only
  // reading them back that becomes ambiguous.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Quaternion q;
    q.FromEuler(row.x, row.y, row.z);
    EXPECT_NEAR(LengthOf(q), 1.0f, kTolerance);
    EXPECT_TRUE(MatNear(RotationOf(q), EulerMatrix(row.x, row.y, row.z), kTolerance));
  }
}

TEST(QuaternionTest, EulerQuarterTurnAboutZGivesHandMatrix) {
  Quaternion q;
  q.FromEuler(0.0f, 0.0f, 90.0f);
  // The half angle is 45 degrees, so z and w are both 0.7071.
  EXPECT_TRUE(QuatNear(q, Quaternion(0, 0, kHalfSqrt2, kHalfSqrt2), 1e-7f));
  const Matrix4x4 m = RotationOf(q);
  // With z*z = z*w = 0.5, element 0 is 1 - 2*z*z = 0, element 1 is 2*z*w = 1 and element 4 is its
  // negative. Storage is by columns, so elements 0 and 1 say that x goes to y.
  EXPECT_NEAR(m.m[0], 0.0f, 1e-6f);
  EXPECT_NEAR(m.m[1], 1.0f, 1e-6f);
  EXPECT_NEAR(m.m[4], -1.0f, 1e-6f);
}

TEST(QuaternionTest, EulerAnglesSurviveQuaternionMatrixAndBack) {
  // y stays within 85 degrees because GetEulerAngles reports the lock from a sine of 0.998, about
  // 86.4 degrees; beyond that x and z could not be recovered separately.
  const vec3_t rows[] = {{30, -40, 75}, {-120, 15, 10}, {5, 80, -5}, {0, -85, 170}};
  for (const vec3_t& degrees : rows) {
    SCOPED_TRACE(mathtest::Format(degrees));
    Quaternion q;
    q.FromEuler(degrees.x, degrees.y, degrees.z);
    vec3_t radians;
    EXPECT_TRUE(RotationOf(q).GetEulerAngles(radians));
    vec3_t expected;
    degrees.Scaled(expected, static_cast<float>(M_PI / 180.0));
    // The slope of asin at 85 degrees is about 11, so a matrix error of 1e-5 grows to about 1e-4
    // rad. That is why the tolerance is wider than kTolerance.
    EXPECT_TRUE(VecNear(radians, expected, 5e-4f));
  }
}

TEST(QuaternionTest, ToMatrixLeavesTranslationAndFourthRowAlone) {
  Matrix4x4 m;
  // Each element gets its own value, so an element that is wrongly written, or copied from another
  // place, shows up.
  for (int i = 0; i < 16; ++i) {
    m.m[i] = 100.0f + i;
  }
  Quaternion(0, 0, 0, 1).ToMatrix(m);
  // Elements 3, 7, 11 and 12 to 15 keep their old values. A caller can therefore refresh the
  // rotation of a placed object without losing its position, but must set up a new matrix first.
  const float expected[16] = {1, 0, 0, 103, 0, 1, 0, 107, 0, 0, 1, 111, 112, 113, 114, 115};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(m.m[i], expected[i]) << "element " << i;
  }
}

TEST(QuaternionTest, AxisAngleMatchesRotateForUnitAxes) {
  struct Row {
    const char* reason;
    float angleDeg;
    vec3_t axis;
  };
  const Row rows[] = {
      {"about z", 60, {0, 0, 1}},
      {"oblique axis", -135, {1.0f / 3, 2.0f / 3, -2.0f / 3}},
      {"full turn is -identity, the same rotation", 360, {0, 1, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Quaternion q;
    q.FromAxisAngle(row.angleDeg, row.axis.x, row.axis.y, row.axis.z);
    EXPECT_NEAR(LengthOf(q), 1.0f, kTolerance);
    Matrix4x4 expected;
    expected.Rotate(row.angleDeg, row.axis);
    // Comparing matrices lets the full turn pass: its quaternion is (0, 0, 0, -1), which rotates
    // exactly like the identity.
    EXPECT_TRUE(MatNear(RotationOf(q), expected, kTolerance));
  }
}

TEST(QuaternionTest, AxisAngleWithALongAxisIsStillAUnitQuaternion) {
  // Normalising (5 * sin 30, cos 30) keeps the axis but not the angle; callers pass unit
  // axes. What the result must still be is a rotation.
  Quaternion q;
  // The half angle of the result is atan(2.5 / 0.866), about 70.9 degrees, so the turn is about
  // 142 degrees instead of 60.
  q.FromAxisAngle(60.0f, 0.0f, 0.0f, 5.0f);
  EXPECT_NEAR(LengthOf(q), 1.0f, kTolerance);
  // (0, 0, 2.5, 0.8660254) / sqrt(7), by hand.
  EXPECT_TRUE(QuatNear(q, Quaternion(0, 0, 0.9449112f, 0.3273268f), 1e-6f));
}

TEST(QuaternionTest, AxisAngleWithAZeroAxisIsTheIdentity) {
  // A zero axis gives (0, 0, 0, cos(a/2)), which Normalize turns into +-identity.
  Quaternion q;
  q.FromAxisAngle(90.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_TRUE(QuatNear(q, Quaternion(0, 0, 0, 1), kTolerance));
  q.FromAxisAngle(180.0f, 0.0f, 0.0f, 0.0f);  // cos(90 deg) is -4.4e-8 in float, not 0
  // w is tiny but not zero, and its square of about 1.9e-15 is still an ordinary float, so
  // normalising gives -1. Hence the comparison that ignores the sign.
  EXPECT_TRUE(SameRotation(q, Quaternion(0, 0, 0, 1), 0.0f));
}

TEST(QuaternionTest, NormalizeGivesUnitLengthAndLeavesZeroAlone) {
  struct Row {
    const char* reason;
    Quaternion q, expected;
  };
  // The lengths are 5 and 4, which gives 0.6, 0.8 and -0.5: the signs survive. For length 0 a
  // division would give NaN, so that input has to come back unchanged.
  const Row rows[] = {
      {"3-4 in y and w", {0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
      {"all four equal", {-2, -2, -2, -2}, {-0.5f, -0.5f, -0.5f, -0.5f}},
      {"zero stays zero, no NaN", {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Quaternion q = row.q;
    q.Normalize();
    EXPECT_TRUE(QuatNear(q, row.expected, 1e-7f));
  }
}

TEST(QuaternionTest, FromMatrixRecoversTheRotationInEveryBranch) {
  struct Row {
    const char* reason;
    float angleDeg;
    vec3_t axis;
  };
  // The trace is the sum of the three rotation diagonal elements, 1 + 2 cos(angle): 3 for no turn
  // and -1 for a half turn. In a half turn w is 0 and cannot serve as a divisor, so the method
  // must start from the largest of x, y and z.
  const Row rows[] = {
      {"identity: trace 3", 0, {0, 0, 1}},
      {"small turn: positive trace", 40, {1, 2, 3}},
      {"half turn about x: x is largest", 180, {1, 0, 0}},
      {"half turn about y: y is largest", 180, {0, 1, 0}},
      {"half turn about z: z is largest", 180, {0, 0, 1}},
      {"near half turn, oblique: x largest", 170, {3, 1, -1}},
      {"near half turn, oblique: y largest", 175, {-1, 4, 2}},
      {"near half turn, oblique: z largest", 160, {1, -2, 5}},
      {"trace exactly 0 (120 degrees about 1,1,1)", 120, {1, 1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Quaternion q;
    q.FromAxisAngle(row.angleDeg, row.axis.x, row.axis.y, row.axis.z);
    Matrix4x4 m = RotationOf(q);
    m.m[12] = 50.0f;  // translation plays no part
    Quaternion back;
    back.FromMatrix(m);
    // A matrix does not tell q from -q, so either sign is a correct answer.
    EXPECT_TRUE(SameRotation(back, q, kTolerance));
  }
}

TEST(QuaternionTest, FromMatrixOfTheZeroMatrixGivesNoNan) {
  Matrix4x4 zero;
  // A new matrix is the identity, so clearing its diagonal leaves nothing but zeros.
  zero.m[0] = zero.m[5] = zero.m[10] = zero.m[15] = 0.0f;
  Quaternion q;
  q.FromMatrix(zero);
  // The trace is 0, which does not count as positive, so x is computed first: sqrt(1 + 0) / 2 =
  // 0.5. The result is not a unit quaternion; the point is that it is finite.
  EXPECT_TRUE(QuatNear(q, Quaternion(0.5f, 0, 0, 0), 0.0f));
}

TEST(QuaternionTest, TwoVectorsTurnsTheFirstDirectionOntoTheSecond) {
  struct Row {
    const char* reason;
    vec3_t a, b;
  };
  const Row rows[] = {
      {"x onto y", {1, 0, 0}, {0, 1, 0}},
      {"lengths do not matter", {0, 0, 3}, {0, 2, 2}},
      {"oblique", {1, 2, 3}, {-3, 1, 0.5f}},
      {"almost opposite but not quite", {1, 0, 0}, {-1, 0.05f, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Quaternion q;
    q.FromTwoVectors(row.a, row.b);
    EXPECT_NEAR(LengthOf(q), 1.0f, kTolerance);
    // A rotation keeps lengths, so the directions can only be compared after both vectors are
    // brought to length 1.
    vec3_t unitA = row.a;
    unitA.normalize();
    vec3_t unitB = row.b;
    unitB.normalize();
    vec3_t turned;
    unitA.Transform(RotationOf(q), turned);
    EXPECT_TRUE(VecNear(turned, unitB, kTolerance));
    // Shortest arc: the axis is perpendicular to both.
    EXPECT_NEAR(Dot(vec3_t(q.x, q.y, q.z), row.a), 0.0f, kTolerance);
    EXPECT_NEAR(Dot(vec3_t(q.x, q.y, q.z), row.b), 0.0f, kTolerance);
  }
}

TEST(QuaternionTest, TwoVectorsOfTheSameDirectionGiveTheIdentity) {
  const vec3_t rows[] = {{1, 0, 0}, {2, -3, 4}};
  for (const vec3_t& a : rows) {
    vec3_t longer;
    a.Scaled(longer, 2.5f);
    Quaternion q;
    // Parallel vectors have a zero cross product, so just w is left and normalising makes it 1,
    // whatever the two lengths are.
    q.FromTwoVectors(a, longer);
    EXPECT_TRUE(QuatNear(q, Quaternion(0, 0, 0, 1), kTolerance));
  }
}

TEST(QuaternionTest, TwoOppositeVectorsGiveAHalfTurnAboutAPerpendicularAxis) {
  struct Row {
    const char* reason;
    vec3_t a;
  };
  // An opposite pair has no unique axis, so this test checks only what any valid one satisfies. A
  // fixed formula would not do: (a.y, -a.x, 0) vanishes for a vector along z, and (0, a.z, -a.y)
  // for one along x.
  const Row rows[] = {
      {"along x: axis from x and y", {1, 0, 0}},
      {"along z: axis from z and y", {0, 0, 1}},
      {"along y", {0, 2, 0}},
      {"x squared below z squared", {1, 2, 3}},
      {"x squared equal to z squared", {1, 0, -1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    vec3_t opposite;
    row.a.Negated(opposite);
    Quaternion q;
    q.FromTwoVectors(row.a, opposite);
    EXPECT_NEAR(q.w, 0.0f, kTolerance);
    EXPECT_NEAR(LengthOf(q), 1.0f, kTolerance);
    EXPECT_NEAR(Dot(vec3_t(q.x, q.y, q.z), row.a), 0.0f, kTolerance);
    vec3_t turned;
    row.a.Transform(RotationOf(q), turned);
    EXPECT_TRUE(VecNear(turned, opposite, kTolerance));
  }
}

TEST(QuaternionTest, TwoVectorsPickTheHalfTurnAxisFromTheLargerOfXAndZ) {
  // At w <= 0.0001 the axis is (0, a.z, -a.y) when a.x^2 < a.z^2, else (a.y, -a.x, 0),
  // with w kept; just past the limit the true shortest arc is used.
  const double nearHalf = (std::numbers::pi - std::atan(0.02)) / 2.0;
  // The axis (0, 3, -2) has length sqrt(9 + 4), which normalising divides out.
  const float kInvSqrt13 = 1.0f / std::sqrt(13.0f);
  struct Row {
    const char* reason;
    vec3_t a, b;
    Quaternion expected;
  };
  // The w compared with the limit is 1 + cos(angle) before normalising. For a sideways part s it
  // is about s*s/2: 0.01 gives 0.00005, below 0.0001, and 0.02 gives 0.0002, above it.
  const Row rows[] = {
      {"along x: (a.y, -a.x, 0)", {1, 0, 0}, {-1, 0, 0}, {0, -1, 0, 0}},
      {"along z: (0, a.z, -a.y)", {0, 0, 1}, {0, 0, -1}, {0, 1, 0, 0}},
      {"x squared equal to z squared: (a.y, -a.x, 0)", {1, 0, -1}, {-1, 0, 1}, {0, -1, 0, 0}},
      {"x squared below z squared: (0, 3, -2)", {1, 2, 3}, {-1, -2, -3},
       {0, 3 * kInvSqrt13, -2 * kInvSqrt13, 0}},
      {"within the limit (w about 0.00005): the chosen axis", {1, 0, 0}, {-1, 0.01f, 0},
       {0, -1, 0, 0}},
      {"past the limit (w about 0.0002): the shortest arc about z", {1, 0, 0}, {-1, 0.02f, 0},
       {0, 0, static_cast<float>(std::sin(nearHalf)), static_cast<float>(std::cos(nearHalf))}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Quaternion q;
    q.FromTwoVectors(row.a, row.b);
    // Wide enough for the w of about 0.00005 that stays in the row within the limit, where the
    // expected value has 0.
    EXPECT_TRUE(QuatNear(q, row.expected, 1e-4f));
  }
}

TEST(QuaternionTest, TwoVectorsWithAZeroVectorGiveTheIdentity) {
  Quaternion q;
  // A zero vector has no direction to turn from, so the answer is defined as no turn, and it must
  // be exact.
  q.FromTwoVectors(vec3_t(0, 0, 0), vec3_t(1, 0, 0));
  EXPECT_TRUE(QuatNear(q, Quaternion(0, 0, 0, 1), 0.0f));
}

TEST(QuaternionTest, SlerpEndsAndMidpoint) {
  Quaternion a;
  a.FromAxisAngle(90.0f, 0.0f, 0.0f, 1.0f);
  const Quaternion b(0, 0, 0, 1);
  struct Row {
    const char* reason;
    float t;
    float expectedDeg;  // about z
  };
  // t is the weight of a. At t = 0.1 a plain blend gives z = 0.0707 and w = 0.9707, a turn of only
  // 8.3 degrees where constant speed needs 9.
  const Row rows[] = {
      {"t = 0 gives b", 0.0f, 0.0f},
      {"t = 1 gives a", 1.0f, 90.0f},
      {"midpoint is half the turn", 0.5f, 45.0f},
      {"quarter of the way", 0.25f, 22.5f},
      {"constant speed: not a linear blend", 0.1f, 9.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Quaternion out;
    QuatSlerp(out, row.t, a, b);
    Quaternion expected;
    expected.FromAxisAngle(row.expectedDeg, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(QuatNear(out, expected, kTolerance));
  }
}

TEST(QuaternionTest, SlerpTakesTheShorterArc) {
  // a and the negated 90-degree turn are 270 degrees apart the long way and 90 the short
  // way: the midpoint is 45 degrees, as a rotation.
  Quaternion a;
  a.FromAxisAngle(90.0f, 0.0f, 0.0f, 1.0f);
  const Quaternion b(0, 0, 0, -1);  // the identity, negated
  Quaternion out;
  // The dot product of the ends is -0.707. Unless one end is negated first, the midpoint would be
  // a turn of 225 degrees about z instead of 45.
  QuatSlerp(out, 0.5f, a, b);
  Quaternion expected;
  expected.FromAxisAngle(45.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(SameRotation(out, expected, kTolerance));
  EXPECT_NEAR(LengthOf(out), 1.0f, kTolerance);
}

TEST(QuaternionTest, SlerpOfNegatedEndsGivesTheSecondAtEveryT) {
  Quaternion b;
  b.FromEuler(20.0f, -30.0f, 40.0f);
  const Quaternion a(-b.x, -b.y, -b.z, -b.w);
  for (const float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
    SCOPED_TRACE(t);
    Quaternion out;
    // The ends are the same rotation with opposite signs. QuatNear also checks the sign, so it is
    // a that gets negated: even t = 1 returns b, not a as passed in.
    EXPECT_TRUE(QuatNear(QuatSlerp(out, t, a, b), b, kTolerance));
  }
}

TEST(QuaternionTest, SlerpOfNearlyEqualRotationsBlendsLinearly) {
  // 1 - cos(half the angle between the rotations) on each side of 0.001, the limit of the
  // linear fallback (about 5.125 degrees apart), and equal ends (where sin(angle) would
  // be 0). The linear blend must run from b at t = 0 to a at t = 1, as the spherical one
  // does: rows off the midpoint show the weights the right way round.
  struct Row {
    const char* reason;
    float angleDeg;  // between the ends, about x
    float t;
    bool isLinear;
  };
  const Row rows[] = {
      {"equal ends", 0.0f, 0.5f, true},
      {"4 degrees apart: 1 - c = 0.0006, linear", 4.0f, 0.5f, true},
      {"linear, t = 0 gives b", 4.0f, 0.0f, true},
      {"linear, t = 0.25 lies a quarter of the way from b", 4.0f, 0.25f, true},
      {"linear, t = 1 gives a", 4.0f, 1.0f, true},
      {"5.1 degrees apart: 1 - c = 0.00099, still linear", 5.1f, 0.25f, true},
      {"5.15 degrees apart: 1 - c = 0.00101, spherical", 5.15f, 0.25f, false},
      {"6 degrees apart: 1 - c = 0.0014, spherical", 6.0f, 0.5f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Quaternion a;
    a.FromAxisAngle(row.angleDeg, 1.0f, 0.0f, 0.0f);
    const Quaternion b(0, 0, 0, 1);
    Quaternion out;
    QuatSlerp(out, row.t, a, b);
    EXPECT_FALSE(std::isnan(out.x) || std::isnan(out.w));
    if (row.isLinear) {
      // Not renormalised: the plain weighted sum, a little shorter than 1 between the ends.
      EXPECT_TRUE(QuatNear(out, Quaternion(row.t * a.x, 0, 0, row.t * a.w + (1.0f - row.t)), 1e-7f));
    } else {
      // Length tells the two methods apart. A linear blend at 5.15 degrees and t = 0.25 would be
      // about 0.0002 too short, well outside the tolerance.
      EXPECT_NEAR(LengthOf(out), 1.0f, kTolerance);
    }
    // Normalising removes the shortening of the linear blend, so both kinds of row can be held to
    // the same expected turn.
    Quaternion direction = out;
    direction.Normalize();
    Quaternion expected;
    expected.FromAxisAngle(row.angleDeg * row.t, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(QuatNear(direction, expected, kTolerance));
  }
}

TEST(QuaternionTest, SlerpMayWriteIntoEitherEnd) {
  Quaternion a;
  a.FromAxisAngle(90.0f, 0.0f, 1.0f, 0.0f);
  const Quaternion b(0, 0, 0, 1);
  Quaternion expected;
  // The reference goes to a separate object. The calls below do the same arithmetic, so they must
  // match it exactly, provided both ends are read before out is written.
  QuatSlerp(expected, 0.5f, a, b);
  Quaternion intoA = a;
  QuatSlerp(intoA, 0.5f, intoA, b);
  EXPECT_TRUE(QuatNear(intoA, expected, 0.0f));
  Quaternion intoB = b;
  QuatSlerp(intoB, 0.5f, a, intoB);
  EXPECT_TRUE(QuatNear(intoB, expected, 0.0f));
}

TEST(QuaternionTest, RotationMatchesRodriguesFormula) {
  Quaternion q;
  vec3_t axis(-1, 2, 0.5f);
  // FromAxisAngle keeps the angle only for a unit axis, and this one has length sqrt(5.25), about
  // 2.29. The reference formula is given the same direction at its original length.
  axis.normalize();
  q.FromAxisAngle(73.0f, axis.x, axis.y, axis.z);
  const vec3_t p(3, -1, 2);
  vec3_t out;
  EXPECT_TRUE(VecNear(p.Transform(RotationOf(q), out), RodriguesRotate(p, -1, 2, 0.5, 73), kTolerance));
}

}  // namespace
