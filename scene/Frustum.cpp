// The frustum builders: from a projection matrix and from a spot light's cone.
#include "scene/Frustum.h"

#include <cmath>

namespace scene {

namespace {

// Row r of a column-order matrix: elements r, 4 + r, 8 + r, 12 + r.
Plane MatrixRow(const core::Matrix4x4& m, int r) { return Plane{m.m[r], m.m[4 + r], m.m[8 + r], m.m[12 + r]}; }

// Divides all four numbers by the normal's length. A zero normal (a degenerate matrix)
// would give infinities, so such a plane is left as it is.
Plane NormalizedPlane(Plane plane) {
  const float length = plane.Normal().Len();
  if (length == 0.0f) return plane;
  const float inverse = 1.0f / length;
  return Plane{plane.a * inverse, plane.b * inverse, plane.c * inverse, plane.d * inverse};
}

}  // namespace

Plane PlaneFromPoints(const core::vec3_t& p0, const core::vec3_t& p1, const core::vec3_t& p2) {
  core::vec3_t e1;
  core::vec3_t e2;
  core::vec3_t normal;
  p1.Sub(e1, p0);
  p2.Sub(e2, p0);
  e1.Cross(normal, e2);
  normal.normalize();  // leaves a zero normal alone
  return Plane{normal.x, normal.y, normal.z, -Dot(normal, p1)};
}

void Frustum::FromMatrix(const core::Matrix4x4& m) {
  const Plane row4 = MatrixRow(m, 3);
  for (int i = 0; i < 3; ++i) {
    const Plane row = MatrixRow(m, i);
    planes[2 * i] = NormalizedPlane(Plane{row4.a - row.a, row4.b - row.b, row4.c - row.c, row4.d - row.d});
    planes[2 * i + 1] = NormalizedPlane(Plane{row4.a + row.a, row4.b + row.b, row4.c + row.c, row4.d + row.d});
  }
  // Cramer's rule for the three planes n . x + d = 0:
  // x = (-dU (V x W) - dV (W x U) - dW (U x V)) / (U . (V x W)).
  // A zero triple product means two of the planes are parallel (an orthographic
  // projection's side planes): there is no apex, and dividing would give NaN.
  const core::vec3_t u = planes[0].Normal();
  const core::vec3_t v = planes[1].Normal();
  const core::vec3_t w = planes[2].Normal();
  core::vec3_t vw;
  core::vec3_t wu;
  core::vec3_t uv;
  v.Cross(vw, w);
  w.Cross(wu, u);
  u.Cross(uv, v);
  const float det = Dot(u, vw);
  if (det == 0.0f) {
    apex = core::vec3_t();
    return;
  }
  const float du = planes[0].d;
  const float dv = planes[1].d;
  const float dw = planes[2].d;
  apex = core::vec3_t((-du * vw.x - dv * wu.x - dw * uv.x) / det, (-du * vw.y - dv * wu.y - dw * uv.y) / det,
                      (-du * vw.z - dv * wu.z - dw * uv.z) / det);
}

void Frustum::FromCone(const core::Matrix4x4& m, float spreadDeg, float length) {
  // 0.008726646 = pi / 360: half the full angle, in radians.
  const float t = std::tan(spreadDeg * 0.008726646f);
  const core::vec3_t x(m.m[0], m.m[1], m.m[2]);
  const core::vec3_t z(m.m[8], m.m[9], m.m[10]);
  const core::vec3_t top(m.m[12], m.m[13], m.m[14]);
  const core::vec3_t axis(-m.m[4], -m.m[5], -m.m[6]);

  // Far corner top + length * (axis + zSign * t * z + xSign * t * x).
  const auto corner = [&](float zSign, float xSign) {
    return core::vec3_t(top.x + length * (axis.x + zSign * t * z.x + xSign * t * x.x),
                        top.y + length * (axis.y + zSign * t * z.y + xSign * t * x.y),
                        top.z + length * (axis.z + zSign * t * z.z + xSign * t * x.z));
  };
  const core::vec3_t c1 = corner(1.0f, 1.0f);
  const core::vec3_t c2 = corner(1.0f, -1.0f);
  const core::vec3_t c3 = corner(-1.0f, -1.0f);
  const core::vec3_t c4 = corner(-1.0f, 1.0f);

  planes[0] = PlaneFromPoints(top, c1, c2);
  planes[1] = PlaneFromPoints(top, c3, c4);
  planes[2] = PlaneFromPoints(top, c2, c3);
  planes[3] = PlaneFromPoints(top, c4, c1);
  const float axisAtApex = Dot(top, axis);
  planes[4] = Plane{-axis.x, -axis.y, -axis.z, length + axisAtApex};
  planes[5] = Plane{axis.x, axis.y, axis.z, -axisAtApex};
  apex = top;
}

}  // namespace scene
