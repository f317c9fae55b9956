// Quaternion: the rotation of bones, animation keys and physics bodies. A rotation by
// angle a about the unit axis n is (n*sin(a/2), cos(a/2)); w is the scalar part.
// Conversions to and from Matrix4x4 follow the column-order conventions of Matrix.h;
// angles in are degrees. Nothing here allocates; out may alias an argument.
#pragma once

#include <type_traits>

#include "core/Matrix.h"
#include "core/Vector.h"

namespace core {

struct Quaternion {
  float x;
  float y;
  float z;
  float w;

  // All zero (not the identity): the element constructor of quaternion arrays, which the
  // animation code fills before use.
  constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  constexpr Quaternion(float xValue, float yValue, float zValue, float wValue)
      : x(xValue), y(yValue), z(zValue), w(wValue) {}

  // out = this * rhs, the Hamilton product: as rotations, rhs acts first, then this.
  Quaternion& Multiply(const Quaternion& rhs, Quaternion& out) const;

  // this = qz * qy * qx for angles in degrees: a turn about x, then y, then z, all about
  // the fixed axes (the matrix Rz*Ry*Rx).
  void FromEuler(float xDeg, float yDeg, float zDeg);
  // (axis * sin(a/2), cos(a/2)), then Normalize, so the axis need not be of unit length.
  void FromAxisAngle(float angleDeg, float x, float y, float z);
  // The rotation of the 3x3 part of a rotation matrix.
  void FromMatrix(Matrix4x4 m);
  // The shortest-arc rotation that turns the direction of a onto that of b; any lengths.
  // Opposite directions give a half turn about an axis perpendicular to a; a zero vector
  // gives the identity.
  void FromTwoVectors(vec3_t a, vec3_t b);

  // Writes the rotation of this unit quaternion into elements 0-2, 4-6 and 8-10 of m and
  // leaves the other seven alone (the caller's translation survives).
  void ToMatrix(Matrix4x4& m) const;

  // Divides by the length sqrt(x^2 + y^2 + z^2 + w^2); a zero quaternion is left as it is.
  void Normalize();
};

static_assert(sizeof(Quaternion) == 16);
static_assert(std::is_standard_layout_v<Quaternion> && std::is_trivially_copyable_v<Quaternion>);

// Spherical interpolation: b at t = 0, a at t = 1, along the shorter arc (a is negated when
// a.b < 0). Nearly equal rotations (1 - |a.b| <= 0.001) blend linearly. The result is not
// renormalised. a and b are copies, so out may be either of them.
Quaternion& QuatSlerp(Quaternion& out, float t, Quaternion a, Quaternion b);
void QuatClear(Quaternion& q);                            // all four values 0
Quaternion& QuatCopy(Quaternion& out, const Quaternion& source);

}  // namespace core

using core::QuatClear;
using core::QuatCopy;
using core::QuatSlerp;
using core::Quaternion;
