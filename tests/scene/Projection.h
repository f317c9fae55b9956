// The projection matrices of gluPerspective and glOrtho, for frustums built as the
// renderer builds them.
#pragma once

#include <cmath>

#include "core/Matrix.h"

namespace test {

// fovYDeg the vertical field of view; near and far distances along -z.
inline core::Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
  core::Matrix4x4 m;
  const float f = 1.0f / std::tan(fovYDeg * 3.14159265f / 360.0f);
  for (float& value : m.m) value = 0.0f;
  m.m[0] = f / aspect;
  m.m[5] = f;
  m.m[10] = (zFar + zNear) / (zNear - zFar);
  m.m[11] = -1.0f;
  m.m[14] = 2.0f * zFar * zNear / (zNear - zFar);
  return m;
}

inline core::Matrix4x4 Orthographic(float left, float right, float bottom, float top, float zNear, float zFar) {
  core::Matrix4x4 m;
  m.m[0] = 2.0f / (right - left);
  m.m[5] = 2.0f / (top - bottom);
  m.m[10] = -2.0f / (zFar - zNear);
  m.m[12] = -(right + left) / (right - left);
  m.m[13] = -(top + bottom) / (top - bottom);
  m.m[14] = -(zFar + zNear) / (zFar - zNear);
  return m;
}

}  // namespace test
