// The aim of what monsters throw: the rotation turning (-1, 0, 0) into the direction of
// flight, along both x directions, near them, for a zero vector and for random ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Random.h"
#include "game/ai/MonsterAim.h"

namespace {

using core::vec3_t;

// Checks the rotation by what it does to a vector: the quaternion becomes a matrix, the matrix
// turns (-1, 0, 0), and the result must match the normalized input within 1e-5. The first test
// therefore accepts q and -q alike, as both give the same turn. The second reads the components
// themselves, so there the identity must have w = +1.
vec3_t Turned(const core::Quaternion& q, vec3_t v) {
  core::Matrix4x4 m;
  q.ToMatrix(m);
  vec3_t out;
  v.Transform(m, out);
  return out;
}

vec3_t Unit(vec3_t v) {
  v.normalize();
  return v;
}

void ExpectTurnsMinusXInto(vec3_t v, const char* reason) {
  const core::Quaternion q = game::ai::AimRotation(v);
  const vec3_t got = Turned(q, vec3_t(-1, 0, 0));
  const vec3_t want = Unit(v);
  EXPECT_NEAR(got.x, want.x, 1e-5) << reason;
  EXPECT_NEAR(got.y, want.y, 1e-5) << reason;
  EXPECT_NEAR(got.z, want.z, 1e-5) << reason;
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5) << reason << ": a unit rotation";
}

TEST(MonsterAimTest, TurnsMinusXOntoTheDirectionEverywhere) {
  struct Row {
    vec3_t v;
    const char* reason;
  };
  // Floats just above 1 lie about 1e-7 apart. The square of 1e-7 vanishes beside 1, while 3e-4
  // squared is 9e-8 and barely reaches the last bit of the squared length.
  const Row rows[] = {
      {vec3_t(1, 0, 0), "along +x: a half turn, where the cross product has no axis"},
      {vec3_t(250, 0, 0), "along +x, any length"},
      {vec3_t(1, 1e-7f, 0), "near +x: the cosine rounds to -1"},
      {vec3_t(1, 0, -3e-4f), "near +x below"},
      {vec3_t(-1, 2e-7f, 0), "near -x"},
      {vec3_t(-1, 0, 4e-4f), "near -x above"},
      {vec3_t(0, 0, 1), "straight up"},
      {vec3_t(0, -5, 0), "sideways"},
      {vec3_t(3, 4, -12), "a plain one"},
  };
  for (const Row& row : rows) ExpectTurnsMinusXInto(row.v, row.reason);
  core::SeedRandom(7);
  for (int i = 0; i < 200; ++i) {
    const vec3_t v(static_cast<float>(core::Random() - 16384), static_cast<float>(core::Random() - 16384),
                   static_cast<float>(core::Random() - 16384));
    ExpectTurnsMinusXInto(v, "random");
  }
}

TEST(MonsterAimTest, MinusXZeroAndNonFiniteAreTheIdentityAndPlusXTurnsAboutAnAxisAcrossX) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const vec3_t v : {vec3_t(-1, 0, 0), vec3_t(-0.001f, 0, 0), vec3_t(0, 0, 0), vec3_t(inf, 0, 0),
                         vec3_t(std::nanf(""), 1, 0)}) {
    const core::Quaternion q = game::ai::AimRotation(v);
    EXPECT_FLOAT_EQ(q.w, 1.0f) << v.x << " " << v.y << " " << v.z;
    EXPECT_FLOAT_EQ(q.x * q.x + q.y * q.y + q.z * q.z, 0.0f);
  }
  // A half turn has w = cos(90 degrees) = 0. Any axis in the y-z plane takes -x to +x, so the test
  // pins x to 0 and leaves the choice of axis open.
  const core::Quaternion half = game::ai::AimRotation(vec3_t(1, 0, 0));
  EXPECT_NEAR(half.w, 0.0f, 1e-6) << "180 degrees";
  EXPECT_NEAR(half.x, 0.0f, 1e-6) << "the axis is perpendicular to x";
}

}  // namespace
