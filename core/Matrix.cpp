// Matrix4x4 and Matrix3x4 arithmetic, and vec3_t::Transform. Formulas are written out
// element by element in the order the sums are meant to run (the build keeps -ffp-contract
// off), so every platform gets the same floats.
#include "core/Matrix.h"

#include <cmath>
#include <numbers>

#include "core/Trig.h"

namespace core {

namespace {

// pi/2 as a float (1.5707964): the size of the y angle reported at the gimbal lock.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// Threshold on m[2] = -sin(y) beyond which x and z are no longer told apart (|y| > ~86.4
// degrees): past it asin and the atan2 pairs lose their precision.
constexpr float kGimbalLimit = 0.998f;

// Writes s, u, f as the rows of the 3x3 part and the view translation.
void SetViewRows(Matrix4x4& out, const vec3_t& s, const vec3_t& u, const vec3_t& f,
                 const vec3_t& eye) {
  out.m[0] = s.x;
  out.m[4] = s.y;
  out.m[8] = s.z;
  out.m[1] = u.x;
  out.m[5] = u.y;
  out.m[9] = u.z;
  out.m[2] = f.x;
  out.m[6] = f.y;
  out.m[10] = f.z;
  out.m[12] = -Dot(s, eye);
  out.m[13] = -Dot(u, eye);
  out.m[14] = -Dot(f, eye);
}

// eye - target, normalised (normalize leaves a zero vector alone).
vec3_t ViewForward(const vec3_t& eye, const vec3_t& target) {
  vec3_t f;
  eye.Sub(f, target);
  f.normalize();
  return f;
}

}  // namespace

Matrix4x4::Matrix4x4() : m{} { Identity(); }

void Matrix4x4::Identity() {
  for (int i = 0; i < 16; ++i) {
    m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
}

Matrix4x4& Matrix4x4::Multiply(const Matrix4x4& rhs, Matrix4x4& out) const {
  Matrix4x4 product;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      product.m[4 * c + r] = m[r] * rhs.m[4 * c] + m[4 + r] * rhs.m[4 * c + 1] +
                             m[8 + r] * rhs.m[4 * c + 2] + m[12 + r] * rhs.m[4 * c + 3];
    }
  }
  out = product;
  return out;
}

void Matrix4x4::MultiplyAssign(const Matrix4x4& rhs) { Multiply(rhs, *this); }

void Matrix4x4::Translate(float x, float y, float z) {
  for (int r = 0; r < 4; ++r) {
    m[12 + r] += x * m[r] + y * m[4 + r] + z * m[8 + r];
  }
}

void Matrix4x4::Rotate(float angleDeg, float x, float y, float z) {
  const float angleRad = angleDeg * kDegToRad;
  // Sine, cosine and 1 - cos stay double until each element is stored: rounding cos to a
  // float first would make the element on the axis 0.99999994 instead of 1 at 90 degrees.
  const double c = CosF(angleRad);
  const double s = SinF(angleRad);
  const double t = 1.0 - c;
  Matrix4x4 r;
  r.m[0] = static_cast<float>(x * x * t + c);
  r.m[1] = static_cast<float>(y * x * t + z * s);
  r.m[2] = static_cast<float>(z * x * t - y * s);
  r.m[4] = static_cast<float>(x * y * t - z * s);
  r.m[5] = static_cast<float>(y * y * t + c);
  r.m[6] = static_cast<float>(z * y * t + x * s);
  r.m[8] = static_cast<float>(x * z * t + y * s);
  r.m[9] = static_cast<float>(y * z * t - x * s);
  r.m[10] = static_cast<float>(z * z * t + c);
  MultiplyAssign(r);
}

void Matrix4x4::Rotate(float angleDeg, const vec3_t& axis) {
  Rotate(angleDeg, axis.x, axis.y, axis.z);
}

void Matrix4x4::Reflect(const float plane[4]) {
  const float a = plane[0];
  const float b = plane[1];
  const float c = plane[2];
  const float d = plane[3];
  Matrix4x4 reflection;
  reflection.m[0] = 1.0f - 2.0f * a * a;
  reflection.m[1] = -2.0f * a * b;
  reflection.m[2] = -2.0f * a * c;
  reflection.m[4] = -2.0f * a * b;
  reflection.m[5] = 1.0f - 2.0f * b * b;
  reflection.m[6] = -2.0f * b * c;
  reflection.m[8] = -2.0f * a * c;
  reflection.m[9] = -2.0f * b * c;
  reflection.m[10] = 1.0f - 2.0f * c * c;
  reflection.m[12] = -2.0f * d * a;
  reflection.m[13] = -2.0f * d * b;
  reflection.m[14] = -2.0f * d * c;
  MultiplyAssign(reflection);
}

vec3_t& Matrix4x4::RotateVector(vec3_t& out, float x, float y, float z) const {
  out.Assign(m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z,
             m[2] * x + m[6] * y + m[10] * z);
  return out;
}

vec3_t& Matrix4x4::RotateVector(vec3_t& out, const vec3_t& v) const {
  return RotateVector(out, v.x, v.y, v.z);
}

vec3_t& Matrix4x4::InverseRotateVector(vec3_t& out, float x, float y, float z) const {
  out.Assign(m[0] * x + m[1] * y + m[2] * z, m[4] * x + m[5] * y + m[6] * z,
             m[8] * x + m[9] * y + m[10] * z);
  return out;
}

vec3_t& Matrix4x4::InverseRotateVector(vec3_t& out, const vec3_t& v) const {
  return InverseRotateVector(out, v.x, v.y, v.z);
}

vec3_t& Matrix4x4::InverseTransformPoint(vec3_t& out, float x, float y, float z) const {
  return InverseRotateVector(out, x - m[12], y - m[13], z - m[14]);
}

vec3_t& Matrix4x4::InverseTransformPoint(vec3_t& out, const vec3_t& p) const {
  return InverseTransformPoint(out, p.x, p.y, p.z);
}

Matrix4x4& Matrix4x4::InverseRigid(Matrix4x4& out) const {
  const Matrix4x4 source = *this;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      out.m[4 * c + r] = source.m[4 * r + c];
    }
    // Row c of the inverse's translation: minus the translation dotted with rotation column c.
    out.m[12 + c] = -(source.m[12] * source.m[4 * c] + source.m[13] * source.m[4 * c + 1] +
                      source.m[14] * source.m[4 * c + 2]);
  }
  out.m[3] = 0.0f;
  out.m[7] = 0.0f;
  out.m[11] = 0.0f;
  out.m[15] = 1.0f;
  return out;
}

bool Matrix4x4::InverseAffine(Matrix4x4& out) const {
  // a[r][c] = m[4c + r]; the inverse is the transposed cofactor matrix over the
  // determinant. A copy first, so out may be the matrix itself.
  const Matrix4x4 source = *this;
  const auto a = [&source](int r, int c) { return source.m[4 * c + r]; };
  const float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  const float c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
  const float c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
  const float determinant = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
  if (determinant == 0.0f || !std::isfinite(determinant)) return false;
  const float f = 1.0f / determinant;
  float inverse[3][3];
  inverse[0][0] = c00 * f;
  inverse[1][0] = c01 * f;
  inverse[2][0] = c02 * f;
  inverse[0][1] = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * f;
  inverse[1][1] = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * f;
  inverse[2][1] = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * f;
  inverse[0][2] = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * f;
  inverse[1][2] = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * f;
  inverse[2][2] = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * f;
  const float t[3] = {source.m[12], source.m[13], source.m[14]};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.m[4 * c + r] = inverse[r][c];
    out.m[12 + r] = -(inverse[r][0] * t[0] + inverse[r][1] * t[1] + inverse[r][2] * t[2]);
  }
  out.m[3] = 0.0f;
  out.m[7] = 0.0f;
  out.m[11] = 0.0f;
  out.m[15] = 1.0f;
  return true;
}

// With R = Rz(c)*Ry(b)*Rx(a): m[2] = -sin b, m[6] = cos b sin a, m[10] = cos b cos a,
// m[1] = sin c cos b, m[0] = cos c cos b. At sin b = -1, m[4] = -sin(a + c) and
// m[5] = cos(a + c); at sin b = +1, m[4] = sin(a - c) and m[5] = cos(a - c): with c taken
// as 0 the whole turn is a.
bool Matrix4x4::GetEulerAngles(vec3_t& out) const {
  if (m[2] >= kGimbalLimit) {
    out.Assign(-std::atan2(m[4], m[5]), -kHalfPi, 0.0f);
    return false;
  }
  if (m[2] <= -kGimbalLimit) {
    out.Assign(std::atan2(m[4], m[5]), kHalfPi, 0.0f);
    return false;
  }
  out.Assign(std::atan2(m[6], m[10]), -AsinClamped(m[2]), std::atan2(m[1], m[0]));
  return true;
}

vec3_t Matrix4x4::ToEulerAngles() const {
  const float y = AsinClamped(m[8]);
  const float c = std::cos(y);
  if (std::fabs(c) > 0.005f) return vec3_t(std::atan2(-m[9] / c, m[10] / c), y, std::atan2(-m[4] / c, m[0] / c));
  return vec3_t(0.0f, y, std::atan2(m[1], m[5]));
}

void Matrix4x4::LookAt(const vec3_t& eye, const vec3_t& target, const vec3_t& up) {
  const vec3_t f = ViewForward(eye, target);
  vec3_t s;
  up.Cross(s, f);
  vec3_t u;
  f.Cross(u, s);
  SetViewRows(*this, s, u, f, eye);
  m[3] = 0.0f;
  m[7] = 0.0f;
  m[11] = 0.0f;
  m[15] = 1.0f;
}

void Matrix4x4::SetLookAt(const vec3_t& eye, const vec3_t& target, const vec3_t& up) {
  const vec3_t f = ViewForward(eye, target);
  vec3_t u = up;
  u.normalize();
  vec3_t s;
  u.Cross(s, f);
  SetViewRows(*this, s, u, f, eye);
}

vec3_t& Matrix3x4::TransformPoint(const Matrix3x4& matrix, vec3_t& out, const vec3_t& p) {
  const float* const e = matrix.m;
  out.Assign(e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3],
             e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
             e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]);
  return out;
}

vec3_t& vec3_t::Transform(const Matrix4x4& matrix, vec3_t& out) const {
  const float* const e = matrix.m;
  out.Assign(e[0] * x + e[4] * y + e[8] * z + e[12], e[1] * x + e[5] * y + e[9] * z + e[13],
             e[2] * x + e[6] * y + e[10] * z + e[14]);
  return out;
}

}  // namespace core
