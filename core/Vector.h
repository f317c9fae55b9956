// vec3_t, the point and direction type of the whole engine, and the dot product.
// Scripts see the same record under the same name (Assign, Len, normalize, and fmul, which
// is ScaleAssign here), so it stays three 32-bit floats and nothing else. Matrix
// transforms live in Matrix.h, the triangle and line tests in Geometry.h.
//
// The "out" operations write into a caller's vector and return it; out may be this or an
// argument. None of them allocates; all are cheap enough for inner loops.
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace core {

struct Matrix4x4;

struct vec3_t {
  float x;
  float y;
  float z;

  // All zero; also the element constructor of vector arrays.
  constexpr vec3_t() : x(0.0f), y(0.0f), z(0.0f) {}
  constexpr vec3_t(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

  vec3_t& Add(vec3_t& out, const vec3_t& b) const;   // out = this + b
  vec3_t& Sub(vec3_t& out, const vec3_t& b) const;   // out = this - b
  // this - b as a value, for use inside expressions.
  constexpr vec3_t Minus(const vec3_t& b) const { return {x - b.x, y - b.y, z - b.z}; }
  vec3_t& Negated(vec3_t& out) const;                // out = -this
  vec3_t& Scaled(vec3_t& out, float s) const;        // out = this * s
  // out = this * (1 / s): one reciprocal, three products. s = 0 gives infinities (or NaN
  // for a zero component); callers that can meet a zero check it first.
  vec3_t& Div(vec3_t& out, float s) const;
  // out = this x b = (y*b.z - z*b.y, z*b.x - x*b.z, x*b.y - y*b.x).
  vec3_t& Cross(vec3_t& out, const vec3_t& b) const;
  // out = M * (x, y, z, 1): the point carried by a column-major transform. The operation
  // the engine does most; defined beside Matrix4x4.
  vec3_t& Transform(const Matrix4x4& m, vec3_t& out) const;

  void AddAssign(const vec3_t& b);
  void SubAssign(const vec3_t& b);
  void ScaleAssign(float s);

  void Assign(float xValue, float yValue, float zValue);
  float Len() const;  // sqrt(x^2 + y^2 + z^2)
  // Divides by the length. A zero vector is left as it is (there is no direction to keep),
  // so callers need not test for it first.
  void normalize();
};

// Shared with scripts: three 32-bit floats in this order, nothing more.
static_assert(sizeof(vec3_t) == 12);
static_assert(offsetof(vec3_t, x) == 0 && offsetof(vec3_t, y) == 4 && offsetof(vec3_t, z) == 8);
static_assert(std::is_standard_layout_v<vec3_t> && std::is_trivially_copyable_v<vec3_t>);

// a . b = a.x*b.x + a.y*b.y + a.z*b.z, summed in that order.
inline float Dot(const vec3_t& a, const vec3_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The component by number: 0 x, 1 y, anything else z.
inline float Component(const vec3_t& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
inline float& Component(vec3_t& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Defined here, so inner loops (collision, skinning, culling) pay no call for them. Each
// operation reads its inputs before it writes out, so out may alias this or an argument.
inline void vec3_t::Assign(float xValue, float yValue, float zValue) {
  x = xValue;
  y = yValue;
  z = zValue;
}

inline vec3_t& vec3_t::Add(vec3_t& out, const vec3_t& b) const {
  out.Assign(x + b.x, y + b.y, z + b.z);
  return out;
}

inline vec3_t& vec3_t::Sub(vec3_t& out, const vec3_t& b) const {
  out.Assign(x - b.x, y - b.y, z - b.z);
  return out;
}

inline vec3_t& vec3_t::Negated(vec3_t& out) const {
  out.Assign(-x, -y, -z);
  return out;
}

inline vec3_t& vec3_t::Scaled(vec3_t& out, float s) const {
  out.Assign(x * s, y * s, z * s);
  return out;
}

inline vec3_t& vec3_t::Div(vec3_t& out, float s) const {
  const float inverse = 1.0f / s;
  out.Assign(x * inverse, y * inverse, z * inverse);
  return out;
}

inline vec3_t& vec3_t::Cross(vec3_t& out, const vec3_t& b) const {
  out.Assign(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  return out;
}

inline void vec3_t::AddAssign(const vec3_t& b) { Add(*this, b); }
inline void vec3_t::SubAssign(const vec3_t& b) { Sub(*this, b); }
inline void vec3_t::ScaleAssign(float s) { Scaled(*this, s); }

inline float vec3_t::Len() const { return std::sqrt(x * x + y * y + z * z); }

inline void vec3_t::normalize() {
  const float length = Len();
  if (length == 0.0f) return;
  x /= length;
  y /= length;
  z /= length;
}

}  // namespace core

using core::Dot;
using core::vec3_t;
