// The bounding-volume and clipping tests. Each follows its boundary rule literally; the
// comparisons (< against <=) are the contract, not a matter of taste.
#include "scene/BoundingVolumes.h"

#include <cmath>

namespace scene {

namespace {

core::vec3_t AbsDifference(const core::vec3_t& a, const core::vec3_t& b) {
  return core::vec3_t(std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z));
}

// Shared by SphereVsBox and BoxVsSphere: some axis where the gap exceeds h + r.
bool IsSphereClearOfBox(const core::vec3_t& gap, float radius, const core::vec3_t& halfSize) {
  return halfSize.x + radius < gap.x || halfSize.y + radius < gap.y || halfSize.z + radius < gap.z;
}

}  // namespace

bool PointInPlanes(const Frustum& planes, const core::vec3_t& point) {
  for (const Plane& plane : planes.planes) {
    if (!(PlaneValue(plane, point) > 0.0f)) return false;
  }
  return true;
}

Overlap SphereVsPlanes(const Frustum& planes, const core::vec3_t& centre, float radius) {
  Overlap result = Overlap::Inside;
  for (const Plane& plane : planes.planes) {
    const float value = PlaneValue(plane, centre);
    if (value <= -radius) return Overlap::Outside;
    if (value < radius) result = Overlap::Cutting;
  }
  return result;
}

Overlap BoxVsPlanes(const Frustum& planes, const core::vec3_t& centre, const core::vec3_t& halfSize) {
  core::vec3_t corners[8];
  for (int k = 0; k < 8; ++k) {
    corners[k] = core::vec3_t((k & 1) ? centre.x + halfSize.x : centre.x - halfSize.x,
                              (k & 2) ? centre.y + halfSize.y : centre.y - halfSize.y,
                              (k & 4) ? centre.z + halfSize.z : centre.z - halfSize.z);
  }
  // Two passes, as a box wholly behind plane 5 must be Outside even when it cuts plane 0.
  for (const Plane& plane : planes.planes) {
    int behindCount = 0;
    for (const core::vec3_t& corner : corners) behindCount += PlaneValue(plane, corner) <= 0.0f ? 1 : 0;
    if (behindCount == 8) return Overlap::Outside;
  }
  for (const Plane& plane : planes.planes) {
    for (const core::vec3_t& corner : corners) {
      if (PlaneValue(plane, corner) <= 0.0f) return Overlap::Cutting;
    }
  }
  return Overlap::Inside;
}

Overlap SphereVsSphere(const core::vec3_t& centre1, float radius1, const core::vec3_t& centre2, float radius2) {
  core::vec3_t between;
  centre1.Sub(between, centre2);
  if (radius1 + radius2 < between.Len()) return Overlap::Outside;
  if (centre2.x + radius2 < centre1.x + radius1 && centre2.y + radius2 < centre1.y + radius1 &&
      centre2.z + radius2 < centre1.z + radius1) {
    return Overlap::Inside;
  }
  return Overlap::Cutting;
}

Overlap SphereVsBox(const core::vec3_t& sphereCentre, float radius, const core::vec3_t& boxCentre,
                    const core::vec3_t& halfSize) {
  const core::vec3_t gap = AbsDifference(sphereCentre, boxCentre);
  if (IsSphereClearOfBox(gap, radius, halfSize)) return Overlap::Outside;
  if (gap.x + radius < halfSize.x && gap.y + radius < halfSize.y && gap.z + radius < halfSize.z) {
    return Overlap::Inside;
  }
  return Overlap::Cutting;
}

Overlap BoxVsSphere(const core::vec3_t& sphereCentre, float radius, const core::vec3_t& boxCentre,
                    const core::vec3_t& halfSize) {
  const core::vec3_t gap = AbsDifference(sphereCentre, boxCentre);
  if (IsSphereClearOfBox(gap, radius, halfSize)) return Overlap::Outside;
  if (gap.Len() + halfSize.Len() < radius) return Overlap::Inside;
  return Overlap::Cutting;
}

bool BoxesOverlap(const core::vec3_t& centre1, const core::vec3_t& halfSize1, const core::vec3_t& centre2,
                  const core::vec3_t& halfSize2) {
  const core::vec3_t gap = AbsDifference(centre1, centre2);
  return gap.x <= halfSize1.x + halfSize2.x && gap.y <= halfSize1.y + halfSize2.y && gap.z <= halfSize1.z + halfSize2.z;
}

bool ClipSegmentToBox(const core::vec3_t& boxCentre, const core::vec3_t& halfSize, core::vec3_t start, core::vec3_t end,
                      core::vec3_t& entry) {
  // The cell test of every ray: the axes as arrays, so each face is two compares and
  // the rare clip, with no per-axis selection.
  float s[3] = {start.x, start.y, start.z};
  float e[3] = {end.x, end.y, end.z};
  const float centre[3] = {boxCentre.x, boxCentre.y, boxCentre.z};
  const float half[3] = {halfSize.x, halfSize.y, halfSize.z};
  // Most segments miss most cells beside them: both ends beyond one face, which
  // clipping at the faces before cannot change (a segment wholly beyond a face stays
  // beyond it however it is shortened). Settle those without a division; likewise a
  // segment wholly inside.
  bool isInside = true;
  for (int axis = 0; axis < 3; ++axis) {
    const float low = centre[axis] - half[axis];
    const float high = centre[axis] + half[axis];
    if ((s[axis] < low && e[axis] < low) || (s[axis] > high && e[axis] > high)) return false;
    isInside = isInside && s[axis] >= low && s[axis] <= high && e[axis] >= low && e[axis] <= high;
  }
  if (isInside) {
    entry = start;
    return true;
  }
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const bool isHigh = side == 1;
      const float face = isHigh ? centre[axis] + half[axis] : centre[axis] - half[axis];
      const bool isStartBeyond = isHigh ? s[axis] > face : s[axis] < face;
      const bool isEndBeyond = isHigh ? e[axis] > face : e[axis] < face;
      if (isStartBeyond && isEndBeyond) return false;
      if (!isStartBeyond && !isEndBeyond) continue;
      // The other end is on the face or inside it, so the divisor is never 0.
      const float t = (face - s[axis]) / (e[axis] - s[axis]);
      float* moved = isStartBeyond ? s : e;
      const float s0 = s[0];
      const float s1 = s[1];
      const float s2 = s[2];
      moved[0] = s0 + (e[0] - s0) * t;
      moved[1] = s1 + (e[1] - s1) * t;
      moved[2] = s2 + (e[2] - s2) * t;
    }
  }
  entry = core::vec3_t(s[0], s[1], s[2]);
  return true;
}

bool RayTriangle(const core::vec3_t& origin, const core::vec3_t& direction, const core::vec3_t& t0,
                 const core::vec3_t& t1, const core::vec3_t& t2, float& t) {
  core::vec3_t e1;
  core::vec3_t e2;
  core::vec3_t p;
  t1.Sub(e1, t0);
  t2.Sub(e2, t0);
  direction.Cross(p, e2);
  const float det = Dot(e1, p);
  // 0.001 keeps rays that graze the plane (and zero directions) from dividing by ~0.
  if (det > -0.001f && det < 0.001f) return false;
  const float inverse = 1.0f / det;
  core::vec3_t s;
  origin.Sub(s, t0);
  const float u = Dot(s, p) * inverse;
  if (u < 0.0f || u > 1.0f) return false;
  core::vec3_t q;
  s.Cross(q, e1);
  t = Dot(e2, q) * inverse;
  if (t < 0.0f) return false;
  const float v = Dot(direction, q) * inverse;
  return !(v < 0.0f || u + v > 1.0f);
}

int ClipPolygonByPlane(const core::vec3_t& normal, float d, core::vec3_t* dest, int destCapacity,
                       const core::vec3_t* source, int sourceCount) {
  int count = 0;
  for (int i = 0; i < sourceCount; ++i) {
    const core::vec3_t& pi = source[i];
    const core::vec3_t& pj = source[(i + 1) % sourceCount];
    const float di = Dot(normal, pi) + d;
    const float dj = Dot(normal, pj) + d;
    if (di >= 0.0f) {
      if (count == destCapacity) return -1;
      dest[count++] = pi;
    }
    if (di * dj < 0.0f) {
      if (count == destCapacity) return -1;
      const float s = di / (di - dj);
      dest[count++] = core::vec3_t(pi.x + (pj.x - pi.x) * s, pi.y + (pj.y - pi.y) * s, pi.z + (pj.z - pi.z) * s);
    }
  }
  return count;
}

}  // namespace scene
