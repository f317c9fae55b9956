#include "core/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/MathExpect.h"
#include "core/Trig.h"

namespace {

using mathtest::EulerMatrix;
using mathtest::MatNear;
using mathtest::RodriguesRotate;
using mathtest::VecNear;

constexpr float kTolerance = 1e-5f;  // a few float roundings on values of size about 1..10

Matrix4x4 FromColumns(const float (&elements)[16]) {
  Matrix4x4 m;
  for (int i = 0; i < 16; ++i) {
    m.m[i] = elements[i];
  }
  return m;
}

// A rigid matrix with every rotation element non-zero and a translation.
Matrix4x4 SampleRigid() {
  Matrix4x4 m = EulerMatrix(30.0f, -40.0f, 75.0f);
  m.m[12] = 3.0f;
  m.m[13] = -2.0f;
  m.m[14] = 5.5f;
  return m;
}

TEST(MatrixTest, NewMatrixIsTheIdentityAndIdentityResets) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_TRUE(MatNear(Matrix4x4(), FromColumns(identity), 0.0f));
  Matrix4x4 m = SampleRigid();
  m.Identity();
  EXPECT_TRUE(MatNear(m, FromColumns(identity), 0.0f));
}

TEST(MatrixTest, MultiplyIsColumnOrderAndAppliesTheRightFactorFirst) {
  // A scales x by 2 and moves by (0, 0, 1); B moves by (1, 0, 0). A*B moves first, then
  // scales: the x translation becomes 2. Column 3 of the product: (2, 0, 1, 1).
  const float a[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1};
  const float b[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
  const float ab[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 1, 1};
  const float ba[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1};
  Matrix4x4 out;
  EXPECT_TRUE(MatNear(FromColumns(a).Multiply(FromColumns(b), out), FromColumns(ab), 0.0f));
  EXPECT_TRUE(MatNear(FromColumns(b).Multiply(FromColumns(a), out), FromColumns(ba), 0.0f));
}

TEST(MatrixTest, MultiplyMatchesAHandComputedGeneralProduct) {
  // Elements 1..16 and 16..1 in column order; out(r, c) = sum_k lhs(r, k) * rhs(k, c),
  // worked out by hand row by row.
  float lhs[16];
  float rhs[16];
  for (int i = 0; i < 16; ++i) {
    lhs[i] = static_cast<float>(i + 1);
    rhs[i] = static_cast<float>(16 - i);
  }
  const float expected[16] = {386, 444, 502, 560, 274, 316, 358, 400,
                              162, 188, 214, 240, 50,  60,  70,  80};
  Matrix4x4 out;
  EXPECT_TRUE(MatNear(FromColumns(lhs).Multiply(FromColumns(rhs), out), FromColumns(expected), 0.0f));
}

TEST(MatrixTest, ProductTransformsLikeApplyingBothInTurn) {
  const Matrix4x4 a = SampleRigid();
  Matrix4x4 b = EulerMatrix(-10.0f, 65.0f, 20.0f);
  b.Translate(-1.0f, 4.0f, 2.0f);
  Matrix4x4 ab;
  a.Multiply(b, ab);
  const vec3_t points[] = {{0, 0, 0}, {1, 2, 3}, {-7, 0.5f, 4}};
  for (const vec3_t& p : points) {
    vec3_t byB;
    vec3_t inTurn;
    p.Transform(b, byB).Transform(a, inTurn);
    vec3_t byProduct;
    p.Transform(ab, byProduct);
    EXPECT_TRUE(VecNear(byProduct, inTurn, kTolerance));
  }
}

TEST(MatrixTest, MultiplyAssignAndAliasedOutGiveTheSameProduct) {
  const Matrix4x4 a = SampleRigid();
  const Matrix4x4 b = EulerMatrix(5.0f, 6.0f, 7.0f);
  Matrix4x4 expected;
  a.Multiply(b, expected);
  Matrix4x4 inPlace = a;
  inPlace.MultiplyAssign(b);
  EXPECT_TRUE(MatNear(inPlace, expected, 0.0f));
  Matrix4x4 intoRhs = b;
  a.Multiply(intoRhs, intoRhs);
  EXPECT_TRUE(MatNear(intoRhs, expected, 0.0f));
}

TEST(MatrixTest, TranslateMovesAlongTheMatrixOwnAxes) {
  // A quarter turn about z first: local x is world y, local y is world -x.
  Matrix4x4 m;
  m.Rotate(90.0f, 0.0f, 0.0f, 1.0f);
  m.Translate(1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(VecNear(vec3_t(m.m[12], m.m[13], m.m[14]), vec3_t(-2, 1, 3), kTolerance));
  EXPECT_FLOAT_EQ(m.m[15], 1.0f);
  // The same as post-multiplying by the translation matrix.
  Matrix4x4 rotated = SampleRigid();
  Matrix4x4 translation;
  translation.m[12] = 1.0f;
  translation.m[13] = 2.0f;
  translation.m[14] = 3.0f;
  Matrix4x4 expected;
  rotated.Multiply(translation, expected);
  rotated.Translate(1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(MatNear(rotated, expected, kTolerance));
}

TEST(MatrixTest, RotateTurnsVectorsAsRodriguesFormulaDoes) {
  struct Row {
    const char* reason;
    float angleDeg;
    vec3_t axis;
  };
  const float kInvSqrt3 = 1.0f / std::sqrt(3.0f);
  const Row rows[] = {
      {"quarter turn about z", 90, {0, 0, 1}},
      {"quarter turn about x", 90, {1, 0, 0}},
      {"negative angle about y", -30, {0, 1, 0}},
      {"half turn", 180, {0, 1, 0}},
      {"oblique unit axis", 47, {kInvSqrt3, kInvSqrt3, -kInvSqrt3}},
      {"more than a full turn", 400, {0.6f, 0.0f, 0.8f}},
      {"zero angle", 0, {0, 0, 1}},
  };
  const vec3_t probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -3, 0.5f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Matrix4x4 m;
    m.Rotate(row.angleDeg, row.axis);
    EXPECT_FLOAT_EQ(m.m[15], 1.0f);
    for (const vec3_t& p : probes) {
      vec3_t out;
      EXPECT_TRUE(VecNear(p.Transform(m, out),
                          RodriguesRotate(p, row.axis.x, row.axis.y, row.axis.z, row.angleDeg),
                          kTolerance));
    }
  }
}

TEST(MatrixTest, QuarterTurnsKeepTheirAxisExactly) {
  // cos(90 degrees) is -4.4e-8: kept double, x*x*(1 - c) + c on the axis is exactly 1; a
  // cosine rounded to float first gives 0.99999994.
  struct Row {
    const char* reason;
    vec3_t axis;
    int axisElement;
  };
  const Row rows[] = {
      {"about x: m0", {1, 0, 0}, 0},
      {"about y: m5", {0, 1, 0}, 5},
      {"about z: m10", {0, 0, 1}, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Matrix4x4 m;
    m.Rotate(90.0f, row.axis);
    EXPECT_EQ(m.m[row.axisElement], 1.0f);
  }
}

TEST(MatrixTest, RotateUsesTheAxisAsGiven) {
  // Half turn about (0, 0, 2): c = -1, t = 2, so R10 = z*z*t + c = 7; the axis is not
  // normalised (callers pass unit axes).
  Matrix4x4 m;
  m.Rotate(180.0f, 0.0f, 0.0f, 2.0f);
  EXPECT_NEAR(m.m[0], -1.0f, kTolerance);
  EXPECT_NEAR(m.m[5], -1.0f, kTolerance);
  EXPECT_NEAR(m.m[10], 7.0f, kTolerance);
  EXPECT_NEAR(m.m[1], 0.0f, kTolerance);
  EXPECT_EQ(m.m[15], 1.0f);
}

TEST(MatrixTest, QuarterTurnAboutZTakesXOntoY) {
  Matrix4x4 m;
  m.Rotate(90.0f, 0.0f, 0.0f, 1.0f);
  vec3_t out;
  EXPECT_TRUE(VecNear(vec3_t(1, 0, 0).Transform(m, out), vec3_t(0, 1, 0), 1e-7f));
}

TEST(MatrixTest, TransformAddsTheTranslationAndRotateVectorDoesNot) {
  const float columns[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  const Matrix4x4 m = FromColumns(columns);  // quarter turn about z, then a move
  vec3_t out;
  EXPECT_TRUE(VecNear(vec3_t(1, 2, 3).Transform(m, out), vec3_t(8, 21, 33), 0.0f));
  EXPECT_TRUE(VecNear(m.RotateVector(out, 1, 2, 3), vec3_t(-2, 1, 3), 0.0f));
  EXPECT_TRUE(VecNear(m.RotateVector(out, vec3_t(1, 2, 3)), vec3_t(-2, 1, 3), 0.0f));
  EXPECT_TRUE(VecNear(m.InverseRotateVector(out, -2, 1, 3), vec3_t(1, 2, 3), 0.0f));
  EXPECT_TRUE(VecNear(m.InverseTransformPoint(out, 8, 21, 33), vec3_t(1, 2, 3), 0.0f));
  vec3_t aliased(1, 2, 3);
  aliased.Transform(m, aliased);
  EXPECT_TRUE(VecNear(aliased, vec3_t(8, 21, 33), 0.0f));
}

TEST(MatrixTest, InverseOperationsUndoTheForwardOnesOnARigidMatrix) {
  const Matrix4x4 m = SampleRigid();
  const vec3_t points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.25f, 9}};
  for (const vec3_t& p : points) {
    vec3_t world;
    vec3_t back;
    p.Transform(m, world);
    EXPECT_TRUE(VecNear(m.InverseTransformPoint(back, world), p, kTolerance));
    m.RotateVector(world, p);
    EXPECT_TRUE(VecNear(m.InverseRotateVector(back, world), p, kTolerance));
  }
}

TEST(MatrixTest, RigidMatrixTimesItsInverseIsTheIdentity) {
  const Matrix4x4 identity;
  const Matrix4x4 cases[] = {SampleRigid(), EulerMatrix(170.0f, 10.0f, -95.0f), Matrix4x4()};
  for (const Matrix4x4& m : cases) {
    Matrix4x4 inverse;
    m.InverseRigid(inverse);
    Matrix4x4 product;
    EXPECT_TRUE(MatNear(m.Multiply(inverse, product), identity, kTolerance));
    EXPECT_TRUE(MatNear(inverse.Multiply(m, product), identity, kTolerance));
  }
  // In place: out may be the matrix itself; and 3, 7, 11, 15 are forced to 0, 0, 0, 1.
  Matrix4x4 m = SampleRigid();
  m.m[3] = 9.0f;
  Matrix4x4 expected;
  SampleRigid().InverseRigid(expected);
  m.InverseRigid(m);
  EXPECT_TRUE(MatNear(m, expected, 0.0f));
}

TEST(MatrixTest, AffineInverseUndoesScaledAndShearedMatrices) {
  Matrix4x4 scaled = EulerMatrix(30.0f, -20.0f, 110.0f);
  for (int i = 0; i < 3; ++i) scaled.m[i] *= 3.0f;  // x axis stretched 3 times
  for (int i = 4; i < 7; ++i) scaled.m[i] *= 0.5f;
  scaled.m[12] = 10.0f, scaled.m[13] = -4.0f, scaled.m[14] = 7.0f;
  Matrix4x4 sheared;
  sheared.m[4] = 2.0f;  // y picks up 2 x
  sheared.m[12] = 1.0f;
  const Matrix4x4 identity;
  for (const Matrix4x4& m : {scaled, sheared, SampleRigid(), Matrix4x4()}) {
    Matrix4x4 inverse;
    ASSERT_TRUE(m.InverseAffine(inverse));
    Matrix4x4 product;
    EXPECT_TRUE(MatNear(m.Multiply(inverse, product), identity, kTolerance));
    EXPECT_TRUE(MatNear(inverse.Multiply(m, product), identity, kTolerance));
    Matrix4x4 inPlace = m;
    ASSERT_TRUE(inPlace.InverseAffine(inPlace));
    EXPECT_TRUE(MatNear(inPlace, inverse, 0.0f)) << "out may be the matrix itself";
  }
  // The rigid inverse is wrong on the scaled one: a point comes back at s^2 of its place.
  Matrix4x4 uniform;
  for (int i : {0, 5, 10}) uniform.m[i] = 2.0f;
  vec3_t world;
  vec3_t(1, 0, 0).Transform(uniform, world);
  Matrix4x4 inverse;
  ASSERT_TRUE(uniform.InverseAffine(inverse));
  vec3_t back;
  EXPECT_TRUE(VecNear(world.Transform(inverse, back), vec3_t(1, 0, 0), kTolerance));
  uniform.InverseRigid(inverse);
  EXPECT_TRUE(VecNear(world.Transform(inverse, back), vec3_t(4, 0, 0), kTolerance));

  Matrix4x4 flat;
  flat.m[10] = 0.0f;  // no z axis: nothing maps back
  Matrix4x4 untouched;
  untouched.m[12] = 5.0f;
  EXPECT_FALSE(flat.InverseAffine(untouched));
  EXPECT_EQ(untouched.m[12], 5.0f) << "a singular matrix leaves out as it was";
}

TEST(MatrixTest, EulerAnglesRoundTripAwayFromTheGimbalLock) {
  struct Row {
    const char* reason;
    float x, y, z;  // degrees
  };
  const Row rows[] = {
      {"zero", 0, 0, 0},
      {"x only", 35, 0, 0},
      {"y only", 0, -60, 0},
      {"z only", 0, 0, 120},
      {"all three", 30, -40, 75},
      {"negative and large x, z", -170, 20, -150},
      {"y just inside the limit", 10, 85.5f, -20},
      {"y just inside the negative limit", -5, -85.5f, 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    vec3_t angles;
    EXPECT_TRUE(EulerMatrix(row.x, row.y, row.z).GetEulerAngles(angles));
    const vec3_t expected(row.x * core::kDegToRad, row.y * core::kDegToRad, row.z * core::kDegToRad);
    // Near the limit asin is steep: 1e-5 in m2 is ~2e-4 rad in y.
    EXPECT_TRUE(VecNear(angles, expected, 5e-4f));
  }
}

TEST(MatrixTest, EulerAnglesAtTheGimbalLockRebuildTheSameRotation) {
  struct Row {
    const char* reason;
    float x, y, z;  // degrees
    float yRad;     // reported y
  };
  const Row rows[] = {
      {"y = +90 with x and z", 30, 90, 20, 1.5707964f},
      {"y = -90 with x and z", 30, -90, 20, -1.5707964f},
      {"y = -90 alone", 0, -90, 0, -1.5707964f},
      {"y beyond the threshold (87 degrees)", 15, 87, -25, 1.5707964f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    const Matrix4x4 m = EulerMatrix(row.x, row.y, row.z);
    vec3_t angles;
    EXPECT_FALSE(m.GetEulerAngles(angles));
    EXPECT_EQ(angles.y, row.yRad);
    EXPECT_EQ(angles.z, 0.0f);
    // x carries the whole turn: the rebuilt matrix is the original one, up to the part of
    // y beyond +-90 that the threshold rounds away.
    const float toDeg = 1.0f / core::kDegToRad;
    const Matrix4x4 rebuilt = EulerMatrix(angles.x * toDeg, angles.y * toDeg, 0.0f);
    EXPECT_TRUE(MatNear(rebuilt, m, std::fabs(row.y) == 90.0f ? 1e-5f : 0.06f));
  }
}

TEST(MatrixTest, EulerThresholdSitsAtM2Of0998) {
  // Only m2, m4 and m5 are read at the lock; the rows below set m2 on each side of the
  // limit in a matrix that is otherwise the identity.
  struct Row {
    const char* reason;
    float m2;
    bool isRegular;
  };
  const Row rows[] = {
      {"exactly +0.998 is the lock", 0.998f, false},
      {"just below +0.998 is regular", std::nextafter(0.998f, 0.0f), true},
      {"exactly -0.998 is the lock", -0.998f, false},
      {"just above -0.998 is regular", std::nextafter(-0.998f, 0.0f), true},
      {"rounded past +1 is the lock, no NaN", std::nextafter(1.0f, 2.0f), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    Matrix4x4 m;
    m.m[2] = row.m2;
    vec3_t angles;
    EXPECT_EQ(m.GetEulerAngles(angles), row.isRegular);
    EXPECT_FALSE(std::isnan(angles.x) || std::isnan(angles.y) || std::isnan(angles.z));
  }
}

TEST(MatrixTest, LookAtPutsTheTargetStraightAheadOnMinusZ) {
  const vec3_t eye(3, -4, 2);
  const vec3_t target(-1, 2, 1);
  const vec3_t up(0, 0, 1);
  Matrix4x4 view = SampleRigid();
  view.LookAt(eye, target, up);
  vec3_t out;
  EXPECT_TRUE(VecNear(eye.Transform(view, out), vec3_t(0, 0, 0), kTolerance));
  vec3_t toTarget;
  eye.Sub(toTarget, target);
  EXPECT_TRUE(VecNear(target.Transform(view, out), vec3_t(0, 0, -toTarget.Len()), kTolerance));
  EXPECT_EQ(view.m[3], 0.0f);
  EXPECT_EQ(view.m[7], 0.0f);
  EXPECT_EQ(view.m[11], 0.0f);
  EXPECT_EQ(view.m[15], 1.0f);
  // Up is (0, 0, 1), perpendicular to nothing in particular: a point above the eye lands
  // in the upper half of the view.
  EXPECT_GT(vec3_t(3, -4, 3).Transform(view, out).y, 0.0f);
}

TEST(MatrixTest, LookAtFromPlusZMatchesHandResult) {
  Matrix4x4 view;
  view.LookAt(vec3_t(0, 0, 5), vec3_t(0, 0, 0), vec3_t(0, 1, 0));
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
  EXPECT_TRUE(MatNear(view, FromColumns(expected), 0.0f));
  // s = up x f is not normalised: an up of length 2 scales s by 2 and u by 4.
  view.LookAt(vec3_t(0, 0, 5), vec3_t(0, 0, 0), vec3_t(0, 2, 0));
  EXPECT_FLOAT_EQ(view.m[0], 2.0f);
  EXPECT_FLOAT_EQ(view.m[5], 2.0f);
}

TEST(MatrixTest, SetLookAtNormalisesUpAndKeepsTheFourthRow) {
  Matrix4x4 view;
  view.m[3] = 7.0f;
  view.m[15] = 2.0f;
  // Up leans toward the view direction: u is up normalised, not made orthogonal to f.
  view.SetLookAt(vec3_t(0, 0, 5), vec3_t(0, 0, 0), vec3_t(0, 3, 4));
  EXPECT_TRUE(VecNear(vec3_t(view.m[1], view.m[5], view.m[9]), vec3_t(0, 0.6f, 0.8f), kTolerance));
  EXPECT_TRUE(VecNear(vec3_t(view.m[2], view.m[6], view.m[10]), vec3_t(0, 0, 1), kTolerance));
  // s = u x f = (0.6, 0, 0)
  EXPECT_TRUE(VecNear(vec3_t(view.m[0], view.m[4], view.m[8]), vec3_t(0.6f, 0, 0), kTolerance));
  EXPECT_TRUE(VecNear(vec3_t(view.m[12], view.m[13], view.m[14]), vec3_t(0, -4, -5), kTolerance));
  EXPECT_EQ(view.m[3], 7.0f);
  EXPECT_EQ(view.m[15], 2.0f);
}

TEST(MatrixTest, LookAtWithEyeOnTargetGivesNoNan) {
  Matrix4x4 view;
  view.LookAt(vec3_t(1, 1, 1), vec3_t(1, 1, 1), vec3_t(0, 0, 1));
  Matrix4x4 other;
  other.SetLookAt(vec3_t(1, 1, 1), vec3_t(1, 1, 1), vec3_t(0, 0, 0));
  for (int i = 0; i < 16; ++i) {
    EXPECT_FALSE(std::isnan(view.m[i]) || std::isnan(other.m[i])) << "element " << i;
  }
}

TEST(MatrixTest, Matrix3x4TransformsByRowsWithTranslationLast) {
  Matrix3x4 m;
  const float rows[12] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30};
  for (int i = 0; i < 12; ++i) {
    m.m[i] = rows[i];
  }
  vec3_t p(1, 2, 3);
  Matrix3x4::TransformPoint(m, p, p);  // out may be the input point
  EXPECT_TRUE(VecNear(p, vec3_t(8, 21, 36), 0.0f));
}

// Reflections worked out by hand from I - 2 n n^T and -2 d n.
TEST(MatrixTest, ReflectMatchesHandComputedMatrices) {
  struct Row {
    float plane[4];
    float columns[16];
    const char* reason;
  };
  const Row rows[] = {
      {{0, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, "the plane z = 0 flips z"},
      {{1, 0, 0, -5}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}, "x = 5: x goes to 10 - x"},
      {{0.6f, 0.8f, 0, -10},
       {0.28f, -0.96f, 0, 0, -0.96f, -0.28f, 0, 0, 0, 0, 1, 0, 12, 16, 0, 1},
       "a slanted normal couples x and y; the translation is 20 along the normal"},
  };
  for (const Row& row : rows) {
    Matrix4x4 m;
    m.Reflect(row.plane);
    EXPECT_TRUE(MatNear(m, FromColumns(row.columns), 1e-6f)) << row.reason;
    Matrix4x4 twice = m;
    twice.Reflect(row.plane);
    EXPECT_TRUE(MatNear(twice, Matrix4x4(), 1e-5f)) << row.reason << ": reflected twice is the identity";
  }
}

TEST(MatrixTest, ReflectPostMultiplies) {
  Matrix4x4 m;
  m.Translate(0, 0, 5);
  const float floor[4] = {0, 0, 1, 0};
  m.Reflect(floor);
  vec3_t out;
  EXPECT_TRUE(VecNear(vec3_t(1, 2, 2).Transform(m, out), vec3_t(1, 2, 3), 0.0f))
      << "the reflection applies first (z 2 to -2), then the move by 5";
}

}  // namespace
