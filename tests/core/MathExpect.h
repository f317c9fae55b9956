// Tolerance comparisons for the math tests: vectors, matrices and quaternions compared
// element by element, with the failing elements printed.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Vector.h"

namespace mathtest {

inline std::string Format(const vec3_t& v) {
  std::ostringstream text;
  text << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return text.str();
}

inline std::string Format(const Quaternion& q) {
  std::ostringstream text;
  text << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
  return text.str();
}

inline bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

inline ::testing::AssertionResult VecNear(const vec3_t& actual, const vec3_t& expected,
                                          float tolerance) {
  if (Near(actual.x, expected.x, tolerance) && Near(actual.y, expected.y, tolerance) &&
      Near(actual.z, expected.z, tolerance)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << Format(actual) << " is not within " << tolerance << " of " << Format(expected);
}

inline ::testing::AssertionResult MatNear(const Matrix4x4& actual, const Matrix4x4& expected,
                                          float tolerance) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  bool failed = false;
  std::ostringstream text;
  for (int i = 0; i < 16; ++i) {
    if (!Near(actual.m[i], expected.m[i], tolerance)) {
      failed = true;
      text << " m" << i << "=" << actual.m[i] << " (expected " << expected.m[i] << ")";
    }
  }
  if (!failed) {
    return result;
  }
  return ::testing::AssertionFailure() << "beyond " << tolerance << ":" << text.str();
}

inline ::testing::AssertionResult QuatNear(const Quaternion& actual, const Quaternion& expected,
                                           float tolerance) {
  if (Near(actual.x, expected.x, tolerance) && Near(actual.y, expected.y, tolerance) &&
      Near(actual.z, expected.z, tolerance) && Near(actual.w, expected.w, tolerance)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << Format(actual) << " is not within " << tolerance << " of " << Format(expected);
}

// q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quaternion& actual,
                                               const Quaternion& expected, float tolerance) {
  const Quaternion negated(-expected.x, -expected.y, -expected.z, -expected.w);
  if (QuatNear(actual, expected, tolerance) || QuatNear(actual, negated, tolerance)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Format(actual) << " is not the rotation "
                                       << Format(expected) << " within " << tolerance;
}

// The matrix of a turn about x, then y, then z (fixed axes): Rz * Ry * Rx, built with
// Rotate's post-multiplication.
inline Matrix4x4 EulerMatrix(float xDeg, float yDeg, float zDeg) {
  Matrix4x4 m;
  m.Rotate(zDeg, 0.0f, 0.0f, 1.0f);
  m.Rotate(yDeg, 0.0f, 1.0f, 0.0f);
  m.Rotate(xDeg, 1.0f, 0.0f, 0.0f);
  return m;
}

// Rodrigues' formula in double precision, independent of the matrix code:
// v cos a + (k x v) sin a + k (k . v)(1 - cos a), k the unit axis.
inline vec3_t RodriguesRotate(const vec3_t& v, double kx, double ky, double kz, double angleDeg) {
  const double length = std::sqrt(kx * kx + ky * ky + kz * kz);
  kx /= length;
  ky /= length;
  kz /= length;
  const double a = angleDeg * M_PI / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double dot = kx * v.x + ky * v.y + kz * v.z;
  const double cx = ky * v.z - kz * v.y;
  const double cy = kz * v.x - kx * v.z;
  const double cz = kx * v.y - ky * v.x;
  return vec3_t(static_cast<float>(v.x * c + cx * s + kx * dot * (1.0 - c)),
                static_cast<float>(v.y * c + cy * s + ky * dot * (1.0 - c)),
                static_cast<float>(v.z * c + cz * s + kz * dot * (1.0 - c)));
}

}  // namespace mathtest
