// Matrix4x4, the one transform type of the engine (node and bone matrices, the camera,
// physics bodies, particles), laid out as OpenGL takes it, and Matrix3x4, the row-major
// 3x4 form the particle emitters keep.
//
// Conventions every caller relies on:
// - Column order: m[4*c + r] is row r of column c. Columns 0-2 hold rotation (and scale),
//   column 3 the translation (m[12], m[13], m[14]); rigid matrices have m[3] = m[7] =
//   m[11] = 0 and m[15] = 1. The memory goes to glLoadMatrixf / glMultMatrixf unchanged.
// - Points are column vectors: M*p, so A*B applies B first. Translate and Rotate
//   post-multiply, as glTranslatef and glRotatef do.
// - Angles in are degrees (times kDegToRad); GetEulerAngles gives radians.
// Quaternions live in Quaternion.h. Nothing here allocates; results that name an out
// matrix or vector are written after every input has been read, so out may alias them.
#pragma once

#include "core/Vector.h"

namespace core {

struct Matrix4x4 {
  float m[16];

  // The identity, so a fresh matrix is a valid rigid transform (Quaternion::ToMatrix and
  // the bone code fill in only parts of it).
  Matrix4x4();

  void Identity();

  // out = this * rhs: out[4c + r] = sum over k of this[4k + r] * rhs[4c + k].
  Matrix4x4& Multiply(const Matrix4x4& rhs, Matrix4x4& out) const;
  void MultiplyAssign(const Matrix4x4& rhs);  // this = this * rhs

  // this = this * T(x, y, z): column 3 += x*column 0 + y*column 1 + z*column 2, all four
  // rows. The move is along the matrix's own (rotated) axes.
  void Translate(float x, float y, float z);
  // this = this * R, R the glRotatef matrix of angleDeg about (x, y, z). The axis is used
  // as given: callers pass unit axes (a longer axis also scales).
  void Rotate(float angleDeg, float x, float y, float z);
  void Rotate(float angleDeg, const vec3_t& axis);
  // this = this * F, F the reflection about the plane n.x + d = 0 (plane = a, b, c, d with
  // (a, b, c) of unit length): 3x3 part I - 2 n n^T, translation -2 d n. Mirrors use it.
  void Reflect(const float plane[4]);

  // R*v, the 3x3 part only (directions, no translation).
  vec3_t& RotateVector(vec3_t& out, float x, float y, float z) const;
  vec3_t& RotateVector(vec3_t& out, const vec3_t& v) const;
  // transpose(R)*v: the inverse rotation when the matrix is rigid.
  vec3_t& InverseRotateVector(vec3_t& out, float x, float y, float z) const;
  vec3_t& InverseRotateVector(vec3_t& out, const vec3_t& v) const;
  // transpose(R)*(p - t): a world point in the matrix's own frame. Rigid matrices only.
  vec3_t& InverseTransformPoint(vec3_t& out, float x, float y, float z) const;
  vec3_t& InverseTransformPoint(vec3_t& out, const vec3_t& p) const;

  // The inverse of a rotation-plus-translation matrix: 3x3 part transposed, translation
  // -(transpose(R)*t), m[3] = m[7] = m[11] = 0, m[15] = 1. Wrong for scaled matrices.
  Matrix4x4& InverseRigid(Matrix4x4& out) const;
  // The inverse of an affine matrix (any 3x3 part, scaled or sheared, plus translation):
  // the 3x3 part inverted by cofactors, translation -(inverse * t). False, with out
  // left as it was, when the 3x3 part is singular.
  bool InverseAffine(Matrix4x4& out) const;

  // Euler angles in radians of a rotation R = Rz*Ry*Rx (the order Quaternion::FromEuler
  // builds). Returns false near y = +-90 degrees (|m[2]| >= 0.998), where x and z turn about
  // the same axis: z is then reported as 0 and the whole turn as x.
  bool GetEulerAngles(vec3_t& out) const;
  // Another convention, the one the hero's lock and the watch camera read look-at
  // matrices with (radians): y = asin(m[8]) (clamped), c = cos(y); when |c| > 0.005,
  // x = atan2(-m[9] / c, m[10] / c) and z = atan2(-m[4] / c, m[0] / c); else x = 0 and
  // z = atan2(m[1], m[5]).
  vec3_t ToEulerAngles() const;

  // View matrices; both write the 3x3 part as the rows s, u, f (s in m[0], m[4], m[8],
  // u in m[1], m[5], m[9], f in m[2], m[6], m[10]) and the translation -(s.eye),
  // -(u.eye), -(f.eye); f = eye - target, normalised unless it is zero.
  // LookAt: s = up x f (not normalised), u = f x s; m[3], m[7], m[11] = 0 and m[15] = 1.
  // The environment maps and the game's views use it.
  void LookAt(const vec3_t& eye, const vec3_t& target, const vec3_t& up);
  // SetLookAt: u = up normalised (unless zero), s = u x f; u is not made orthogonal to f,
  // and m[3], m[7], m[11], m[15] keep their values. The renderer's camera uses it.
  void SetLookAt(const vec3_t& eye, const vec3_t& target, const vec3_t& up);
};

static_assert(sizeof(Matrix4x4) == 64);

// Three rows of four floats: three rotation elements, then the translation element.
struct Matrix3x4 {
  float m[12] = {};

  // out = M * p: out.x = m0*p.x + m1*p.y + m2*p.z + m3, and likewise rows 1 and 2.
  static vec3_t& TransformPoint(const Matrix3x4& matrix, vec3_t& out, const vec3_t& p);
};

static_assert(sizeof(Matrix3x4) == 48);

}  // namespace core

using core::Matrix3x4;
using core::Matrix4x4;
