// Quaternion arithmetic and the conversions to and from rotation matrices.
#include "core/Quaternion.h"

#include <cmath>

#include "core/Trig.h"

namespace core {

namespace {

// Below this w (after the shortest-arc quaternion's w + 1) the two directions are taken
// as opposite: the cross product no longer gives a usable axis.
constexpr float kOppositeLimit = 0.0001f;

// Slerp falls back to a linear blend when 1 - cos(angle) is at most this: sin(angle) is
// then too small to divide by (about 2.6 degrees apart).
constexpr float kSlerpLinearLimit = 0.001f;

// The unit quaternion of a turn about one coordinate axis; index 0, 1, 2 picks x, y, z.
Quaternion AxisTurn(int axisIndex, float angleDeg) {
  const float halfRad = angleDeg * 0.5f * kDegToRad;
  const float s = static_cast<float>(SinF(halfRad));
  Quaternion q(0.0f, 0.0f, 0.0f, static_cast<float>(CosF(halfRad)));
  (axisIndex == 0 ? q.x : axisIndex == 1 ? q.y : q.z) = s;
  return q;
}

}  // namespace

Quaternion& Quaternion::Multiply(const Quaternion& rhs, Quaternion& out) const {
  const Quaternion product(w * rhs.x + x * rhs.w + y * rhs.z - z * rhs.y,
                           w * rhs.y - x * rhs.z + y * rhs.w + z * rhs.x,
                           w * rhs.z + x * rhs.y - y * rhs.x + z * rhs.w,
                           w * rhs.w - x * rhs.x - y * rhs.y - z * rhs.z);
  out = product;
  return out;
}

void Quaternion::FromEuler(float xDeg, float yDeg, float zDeg) {
  const Quaternion qx = AxisTurn(0, xDeg);
  const Quaternion qy = AxisTurn(1, yDeg);
  const Quaternion qz = AxisTurn(2, zDeg);
  Quaternion zy;
  qz.Multiply(qy, zy);
  zy.Multiply(qx, *this);
}

void Quaternion::FromAxisAngle(float angleDeg, float xAxis, float yAxis, float zAxis) {
  const float halfRad = angleDeg * 0.5f * kDegToRad;
  // The sine stays double in the products, as in Matrix4x4::Rotate.
  const double s = SinF(halfRad);
  x = static_cast<float>(xAxis * s);
  y = static_cast<float>(yAxis * s);
  z = static_cast<float>(zAxis * s);
  w = static_cast<float>(CosF(halfRad));
  Normalize();
}

// The largest of w, x, y, z is found from the diagonal and computed from a square root;
// the other three follow from sums and differences of off-diagonal pairs divided by it,
// which keeps the division away from small numbers.
void Quaternion::FromMatrix(Matrix4x4 matrix) {
  const float* const e = matrix.m;
  const float trace = e[0] + e[5] + e[10];
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f);
    w = s / 2.0f;
    s = 0.5f / s;
    x = (e[6] - e[9]) * s;
    y = (e[8] - e[2]) * s;
    z = (e[1] - e[4]) * s;
    return;
  }
  // E(c, r) = e[4c + r]; D(i) = E(i, i).
  const auto element = [e](int c, int r) { return e[4 * c + r]; };
  int i = 0;
  if (e[5] > e[0]) {
    i = 1;
  }
  if (e[10] > element(i, i)) {
    i = 2;
  }
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  float q[3];
  float s = std::sqrt(element(i, i) - (element(j, j) + element(k, k)) + 1.0f);
  q[i] = s / 2.0f;
  s = (s != 0.0f) ? 0.5f / s : 0.0f;
  w = (element(j, k) - element(k, j)) * s;
  q[j] = (element(j, i) + element(i, j)) * s;
  q[k] = (element(k, i) + element(i, k)) * s;
  x = q[0];
  y = q[1];
  z = q[2];
}

// (a x b, a.b) normalised is (n sin t, cos t) for the angle t between the directions;
// adding 1 to w and normalising again halves the angle: (n sin t/2, cos t/2).
void Quaternion::FromTwoVectors(vec3_t a, vec3_t b) {
  vec3_t axis;
  a.Cross(axis, b);
  *this = Quaternion(axis.x, axis.y, axis.z, Dot(a, b));
  Normalize();
  w += 1.0f;
  if (w <= kOppositeLimit) {
    // Any axis perpendicular to a will do; drop the smaller of x and z to stay clear of
    // a zero axis.
    if (a.x * a.x < a.z * a.z) {
      x = 0.0f;
      y = a.z;
      z = -a.y;
    } else {
      x = a.y;
      y = -a.x;
      z = 0.0f;
    }
  }
  Normalize();
}

void Quaternion::ToMatrix(Matrix4x4& matrix) const {
  float* const e = matrix.m;
  e[0] = 1.0f - 2.0f * (y * y + z * z);
  e[1] = 2.0f * (x * y + z * w);
  e[2] = 2.0f * (x * z - y * w);
  e[4] = 2.0f * (x * y - z * w);
  e[5] = 1.0f - 2.0f * (x * x + z * z);
  e[6] = 2.0f * (y * z + x * w);
  e[8] = 2.0f * (x * z + y * w);
  e[9] = 2.0f * (y * z - x * w);
  e[10] = 1.0f - 2.0f * (x * x + y * y);
}

void Quaternion::Normalize() {
  const float length = std::sqrt(x * x + y * y + z * z + w * w);
  if (length == 0.0f) {
    return;
  }
  x /= length;
  y /= length;
  z /= length;
  w /= length;
}

Quaternion& QuatSlerp(Quaternion& out, float t, Quaternion a, Quaternion b) {
  float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (c < 0.0f) {
    // q and -q are the same rotation; the negated one is the nearer end.
    c = -c;
    a = Quaternion(-a.x, -a.y, -a.z, -a.w);
  }
  float kb = 1.0f - t;
  float ka = t;
  if (1.0f - c > kSlerpLinearLimit) {
    const float angle = AcosClamped(c);
    const float sinAngle = std::sin(angle);
    kb = std::sin((1.0f - t) * angle) / sinAngle;
    ka = std::sin(t * angle) / sinAngle;
  }
  out = Quaternion(kb * b.x + ka * a.x, kb * b.y + ka * a.y, kb * b.z + ka * a.z,
                   kb * b.w + ka * a.w);
  return out;
}

void QuatClear(Quaternion& q) { q = Quaternion(); }

Quaternion& QuatCopy(Quaternion& out, const Quaternion& source) {
  out = source;
  return out;
}

}  // namespace core
