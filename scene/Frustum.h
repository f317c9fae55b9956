// Frustum: a clip volume of six planes and an apex, the record that the room bounds,
// the visibility walk, the renderer's culling, spot lights and the cursor picker pass
// around by value; and the builders of planes and frustums.
//
// A plane is (a, b, c, d) with the value a*x + b*y + c*z + d; normals point inward, so a
// positive value is inside. The bounding-volume tests that read frustums live in
// scene/BoundingVolumes.h.
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/Matrix.h"
#include "core/Vector.h"

namespace scene {

struct Plane {
  float a;
  float b;
  float c;
  float d;

  core::vec3_t Normal() const { return core::vec3_t(a, b, c); }
};

// a*x + b*y + c*z + d, summed in that order (the boundary rules of the volume tests
// depend on the exact value).
inline float PlaneValue(const Plane& plane, const core::vec3_t& point) {
  return plane.a * point.x + plane.b * point.y + plane.c * point.z + plane.d;
}

// Six planes and the apex: 27 floats, copied by value into every call that narrows it.
// Plane order by builder:
// - the view (FromMatrix): 0 right, 1 left, 2 top, 3 bottom, 4 far, 5 near; planes 0/1
//   and 2/3 are the pairs of opposite side planes that portal narrowing relies on;
// - a cone (FromCone): 0 to 3 the side planes, 4 far, 5 near through the apex;
// - a room: any six bounding planes, apex zero and unused.
struct Frustum {
  static constexpr int kPlaneCount = 6;

  Plane planes[kPlaneCount];
  core::vec3_t apex;

  // The planes of a view-projection matrix m (column order, usually projection * view):
  // plane 2(i-1) = row 4 - row i, plane 2(i-1)+1 = row 4 + row i for i = 1, 2, 3, each
  // divided by the length of its normal. The apex is the common point of planes 0, 1
  // and 2 (the eye for a perspective projection); when those planes have no single
  // common point (parallel side planes of an orthographic projection) it is (0, 0, 0).
  void FromMatrix(const core::Matrix4x4& m);
  // A square cone: apex at m's translation, axis -Y (m's column 1), spreadDeg the full
  // angle between opposite side planes, the far plane at length along the axis and the
  // near plane through the apex. m's columns 0-2 should be unit axes; the axis is not
  // normalised again.
  void FromCone(const core::Matrix4x4& m, float spreadDeg, float length);
};

static_assert(sizeof(Plane) == 16);
static_assert(sizeof(Frustum) == 108, "six planes and the apex, 27 floats");
static_assert(offsetof(Frustum, apex) == 96);
static_assert(std::is_trivially_copyable_v<Frustum>);

// The plane through three points: normal (p1 - p0) x (p2 - p0) made unit length (a zero
// normal, for collinear points, stays zero), d = -(normal . p1).
Plane PlaneFromPoints(const core::vec3_t& p0, const core::vec3_t& p1, const core::vec3_t& p2);

}  // namespace scene
