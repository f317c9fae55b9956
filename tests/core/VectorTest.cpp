/*
 * Checks vec3_t arithmetic against results worked out by hand, then the clamped inverse
 * trigonometry and the degree factor used with it. Arithmetic on small integers and halves is
 * compared with no tolerance; the test of rounding also demands exact floats, because there the
 * last bit is the point. The out forms write into a vector passed in and return the result too,
 * while the in-place forms change the vector itself.
 */
#include "core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/MathExpect.h"
#include "core/Trig.h"

namespace {

using mathtest::VecNear;

constexpr float kExact = 0.0f;  // small integers and halves: every step is exact in float
// Room for a few roundings: floats just above 1 are about 1.2e-7 apart.
constexpr float kTolerance = 1e-6f;

TEST(VectorTest, DefaultIsZeroAndArraysStartZeroed) {
  // There is no initializer, so the zeros must come from vec3_t itself.
  const vec3_t points[3];
  for (const vec3_t& p : points) {
    EXPECT_TRUE(VecNear(p, vec3_t(0, 0, 0), kExact));
  }
}

TEST(VectorTest, BinaryOperationsMatchHandResults) {
  const vec3_t a(1, 2, 3);
  const vec3_t b(4, -5, 6);
  struct Row {
    const char* reason;
    // Returning by value copies the result out before the lambda's local o is gone.
    vec3_t (*apply)(const vec3_t&, const vec3_t&);
    vec3_t expected;
  };
  const Row rows[] = {
      {"sum", [](const vec3_t& p, const vec3_t& q) { vec3_t o; return p.Add(o, q); }, {5, -3, 9}},
      {"difference", [](const vec3_t& p, const vec3_t& q) { vec3_t o; return p.Sub(o, q); },
       {-3, 7, -3}},
      {"negation ignores b", [](const vec3_t& p, const vec3_t&) { vec3_t o; return p.Negated(o); },
       {-1, -2, -3}},
      {"scaling by 2.5", [](const vec3_t& p, const vec3_t&) { vec3_t o; return p.Scaled(o, 2.5f); },
       {2.5f, 5, 7.5f}},
      {"division by 0.5 multiplies by 2",
       [](const vec3_t& p, const vec3_t&) { vec3_t o; return p.Div(o, 0.5f); }, {2, 4, 6}},
      // (2*6 - 3*-5, 3*4 - 1*6, 1*-5 - 2*4)
      {"cross product, right-handed", [](const vec3_t& p, const vec3_t& q) { vec3_t o; return p.Cross(o, q); },
       {27, 6, -13}},
      {"cross product is anti-commutative",
       [](const vec3_t& p, const vec3_t& q) { vec3_t o; return q.Cross(o, p); }, {-27, -6, 13}},
      {"x cross y is z", [](const vec3_t&, const vec3_t&) { vec3_t o; return vec3_t(1, 0, 0).Cross(o, vec3_t(0, 1, 0)); },
       {0, 0, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    EXPECT_TRUE(VecNear(row.apply(a, b), row.expected, kExact));
  }
}

TEST(VectorTest, OutMayBeAnOperand) {
  vec3_t a(1, 2, 3);
  const vec3_t b(4, -5, 6);
  a.Cross(a, b);  // every component must be read before any is written
  EXPECT_TRUE(VecNear(a, vec3_t(27, 6, -13), kExact));
  vec3_t c(4, -5, 6);
  // Now the right operand is overwritten: with x already 27, y would come out as 3*27 - 1*6 = 75
  // instead of 6.
  vec3_t(1, 2, 3).Cross(c, c);
  EXPECT_TRUE(VecNear(c, vec3_t(27, 6, -13), kExact));
}

// Each step starts from the previous result, so one failure can bring on the next.
TEST(VectorTest, InPlaceOperationsMatchOutForms) {
  vec3_t v(1, 2, 3);
  v.AddAssign(vec3_t(1, 1, 1));
  EXPECT_TRUE(VecNear(v, vec3_t(2, 3, 4), kExact));
  v.SubAssign(vec3_t(2, 0, 1));
  EXPECT_TRUE(VecNear(v, vec3_t(0, 3, 3), kExact));
  v.ScaleAssign(-2.0f);
  EXPECT_TRUE(VecNear(v, vec3_t(0, -6, -6), kExact));
  v.Assign(7, 8, 9);
  EXPECT_TRUE(VecNear(v, vec3_t(7, 8, 9), kExact));
}

// Div multiplies by one reciprocal while normalize divides by the length: the two roundings
// differ in the last bit, and callers get exactly these ones.
TEST(VectorTest, DivUsesOneReciprocalAndNormalizeDivides) {
  const float third = 1.0f / 3.0f;
  vec3_t out;
  vec3_t(5, 7, 10).Div(out, 3.0f);
  EXPECT_EQ(out.x, 5.0f * third);
  EXPECT_EQ(out.y, 7.0f * third);
  EXPECT_EQ(out.z, 10.0f * third);
  EXPECT_NE(out.x, 5.0f / 3.0f) << "the row no longer tells the two roundings apart";

  // 9 + 1 + 1 is exactly 11, but its root is irrational, so the rounding of the division shows.
  const float length = std::sqrt(11.0f);
  vec3_t v(3, 1, 1);
  v.normalize();
  EXPECT_EQ(v.x, 3.0f / length);
  EXPECT_EQ(v.y, 1.0f / length);
  EXPECT_NE(v.x, 3.0f * (1.0f / length)) << "the row no longer tells the two roundings apart";
}

// The reciprocal of 0 is +infinity, and multiplying by it keeps each component's sign. A zero
// component would give NaN, so the input has none.
TEST(VectorTest, DivisionByZeroGivesInfinitiesNotATrap) {
  vec3_t out;
  vec3_t(1, -1, 2).Div(out, 0.0f);
  EXPECT_TRUE(std::isinf(out.x) && out.x > 0);
  EXPECT_TRUE(std::isinf(out.y) && out.y < 0);
  EXPECT_TRUE(std::isinf(out.z));
}

TEST(VectorTest, LengthAndDotMatchHandResults) {
  struct Row {
    const char* reason;
    vec3_t v;
    float length;
  };
  const Row rows[] = {
      {"3-4-5 triangle", {3, 0, 4}, 5},
      {"2-3-6-7 quadruple", {2, -3, 6}, 7},
      {"zero vector", {0, 0, 0}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    EXPECT_FLOAT_EQ(row.v.Len(), row.length);
    EXPECT_FLOAT_EQ(Dot(row.v, row.v), row.length * row.length);
  }
  EXPECT_FLOAT_EQ(Dot(vec3_t(1, 2, 3), vec3_t(4, -5, 6)), 12.0f);
  EXPECT_FLOAT_EQ(Dot(vec3_t(1, 0, 0), vec3_t(0, 7, 0)), 0.0f);
}

// Dividing zero by its own length would be NaN, so that case has to be left out. The 1e-15 row
// keeps the zero test narrow: its square, 1e-30, still fits a normal float.
TEST(VectorTest, NormalizeGivesUnitLengthAndLeavesZeroAlone) {
  struct Row {
    const char* reason;
    vec3_t v;
    vec3_t expected;
  };
  const Row rows[] = {
      {"3-0-4 becomes 0.6, 0, 0.8", {3, 0, 4}, {0.6f, 0, 0.8f}},
      {"zero stays zero, no NaN", {0, 0, 0}, {0, 0, 0}},
      {"already unit", {0, -1, 0}, {0, -1, 0}},
      {"short vector still normalises", {0, 1e-15f, 0}, {0, 1, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    vec3_t v = row.v;
    v.normalize();
    EXPECT_TRUE(VecNear(v, row.expected, kTolerance));
  }
}

// Rounding can push the dot product of two unit vectors just past 1, where acos and asin give NaN.
TEST(VectorTest, ClampedInverseTrigNeverGivesNanForRoundedUnitValues) {
  const float justAbove = std::nextafter(1.0f, 2.0f);
  const float justBelow = std::nextafter(-1.0f, -2.0f);
  EXPECT_FLOAT_EQ(core::AcosClamped(justAbove), 0.0f);
  EXPECT_FLOAT_EQ(core::AcosClamped(justBelow), static_cast<float>(M_PI));
  EXPECT_FLOAT_EQ(core::AsinClamped(justAbove), static_cast<float>(M_PI / 2));
  EXPECT_FLOAT_EQ(core::AsinClamped(justBelow), static_cast<float>(-M_PI / 2));
  EXPECT_FLOAT_EQ(core::AsinClamped(0.5f), std::asin(0.5f));  // inside: untouched
  // Clamping must let NaN through, not turn it into a bound.
  EXPECT_TRUE(std::isnan(core::AcosClamped(std::numeric_limits<float>::quiet_NaN())));
}

TEST(VectorTest, DegreeFactorIsTheFloatOfPiOver180) {
  EXPECT_EQ(core::kDegToRad, static_cast<float>(M_PI / 180.0));
  // Sine and cosine are flat at their extremes: an angle off by 1e-7 changes the value by only
  // about 5e-15, so 1e-12 holds despite the float factor.
  EXPECT_NEAR(SinF(90.0f * core::kDegToRad), 1.0, 1e-12);
  EXPECT_NEAR(CosF(180.0f * core::kDegToRad), -1.0, 1e-12);
}

}  // namespace
