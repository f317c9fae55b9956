// vec3_t arithmetic. Each operation reads its inputs before it writes out, so out may
// alias this or an argument.
#include "core/Vector.h"

#include <cmath>

namespace core {

vec3_t& vec3_t::Add(vec3_t& out, const vec3_t& b) const {
  out.Assign(x + b.x, y + b.y, z + b.z);
  return out;
}

vec3_t& vec3_t::Sub(vec3_t& out, const vec3_t& b) const {
  out.Assign(x - b.x, y - b.y, z - b.z);
  return out;
}

vec3_t& vec3_t::Negated(vec3_t& out) const {
  out.Assign(-x, -y, -z);
  return out;
}

vec3_t& vec3_t::Scaled(vec3_t& out, float s) const {
  out.Assign(x * s, y * s, z * s);
  return out;
}

vec3_t& vec3_t::Div(vec3_t& out, float s) const {
  // The reciprocal is rounded before the products, so a component can differ in its last bit from
  // x / s.
  const float inverse = 1.0f / s;
  out.Assign(x * inverse, y * inverse, z * inverse);
  return out;
}

vec3_t& vec3_t::Cross(vec3_t& out, const vec3_t& b) const {
  // The operand order sets the sign: (1,0,0) x (0,1,0) gives z = 1*1 - 0*0 = 1, and swapped
  // operands give -1.
  out.Assign(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  return out;
}

void vec3_t::AddAssign(const vec3_t& b) { Add(*this, b); }
void vec3_t::SubAssign(const vec3_t& b) { Sub(*this, b); }
void vec3_t::ScaleAssign(float s) { Scaled(*this, s); }

void vec3_t::Assign(float xValue, float yValue, float zValue) {
  x = xValue;
  y = yValue;
  z = zValue;
}

float vec3_t::Len() const { return std::sqrt(x * x + y * y + z * z); }

void vec3_t::normalize() {
  const float length = Len();
  // Besides the zero vector, this catches one so small that its squares underflow to zero. A NaN
  // length compares unequal and goes on to the divisions.
  if (length == 0.0f) {
    return;
  }
  // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  x /= length;
  y /= length;
  z /= length;
}

}  // namespace core
