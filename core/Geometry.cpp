// Line, plane and triangle tests.
#include "core/Geometry.h"

#include <cmath>

namespace core {

namespace {

// (a - b) normalised; zero when a = b.
vec3_t LineDirection(const vec3_t& a, const vec3_t& b) {
  vec3_t d;
  a.Sub(d, b);
  d.normalize();
  return d;
}

// Whether p lies on the inner side of the edge from->to, border included:
// ((to - from) x (p - from)) . n >= 0.
bool IsInsideEdge(const vec3_t& from, const vec3_t& to, const vec3_t& n, const vec3_t& p) {
  vec3_t edge;
  to.Sub(edge, from);
  vec3_t toPoint;
  p.Sub(toPoint, from);
  vec3_t side;
  edge.Cross(side, toPoint);
  return Dot(side, n) >= 0.0f;
}

// Inside the triangle or on its border; the edges are tested a-b, b-c, c-a and the first
// that fails decides.
bool IsInsideTriangle(const vec3_t& a, const vec3_t& b, const vec3_t& c, const vec3_t& n,
                      const vec3_t& p) {
  return IsInsideEdge(a, b, n, p) && IsInsideEdge(b, c, n, p) && IsInsideEdge(c, a, n, p);
}

// Signed distance of p from the plane through a along n (in units of |n|).
float PlaneDistance(const vec3_t& a, const vec3_t& n, const vec3_t& p) {
  vec3_t fromPlane;
  p.Sub(fromPlane, a);
  return Dot(fromPlane, n);
}

float Distance(const vec3_t& a, const vec3_t& b) {
  vec3_t difference;
  a.Sub(difference, b);
  return difference.Len();
}

// Margin of the edge test in SphereTouchesTriangle, in squared units: the closest point X
// counts as inside the edge only when (X - first).(X - second) < -1. It is absolute, not
// relative to the edge length, so edges shorter than 2 units are reached only through
// their corners and the inside test; the bodies' collision was tuned with it.
constexpr float kEdgeInsideMargin = -1.0f;

}  // namespace

vec3_t& ClosestPointOnLine(vec3_t& out, const vec3_t& a, const vec3_t& b, const vec3_t& p) {
  const vec3_t d = LineDirection(a, b);
  vec3_t toPoint;
  a.Sub(toPoint, p);
  vec3_t along;
  d.Scaled(along, Dot(toPoint, d));
  return a.Sub(out, along);
}

float PointLineDistance(const vec3_t& a, const vec3_t& b, const vec3_t& p) {
  const vec3_t d = LineDirection(a, b);
  vec3_t fromA;
  p.Sub(fromA, a);
  vec3_t across;
  fromA.Cross(across, d);
  return across.Len();
}

bool PointOnPlane(const vec3_t& planePoint, const vec3_t& normal, const vec3_t& point,
                  float tolerance) {
  return std::fabs(PlaneDistance(planePoint, normal, point)) <= tolerance;
}

bool IntersectSegmentTriangle(const vec3_t& a, const vec3_t& b, const vec3_t& c, const vec3_t& n,
                              const vec3_t& p0, const vec3_t& p1, vec3_t& out) {
  const float d0 = PlaneDistance(a, n, p0);
  const float d1 = PlaneDistance(a, n, p1);
  // d > 0 is above; 0 counts as below, so d1 - d0 below is never 0.
  if ((d0 > 0.0f) == (d1 > 0.0f)) {
    return false;
  }
  const float t = -d0 / (d1 - d0);
  vec3_t segment;
  p1.Sub(segment, p0);
  vec3_t crossing;
  segment.Scaled(crossing, t);
  crossing.AddAssign(p0);
  if (!IsInsideTriangle(a, b, c, n, crossing)) {
    return false;
  }
  out = crossing;
  return true;
}

bool SphereTouchesTriangle(const vec3_t& a, const vec3_t& b, const vec3_t& c, const vec3_t& n,
                           const vec3_t& centre, float radius) {
  const float d = PlaneDistance(a, n, centre);
  if (std::fabs(d) > radius) {
    return false;
  }
  if (Distance(centre, a) < radius || Distance(centre, b) < radius ||
      Distance(centre, c) < radius) {
    return true;
  }
  const vec3_t* const edges[3][2] = {{&a, &b}, {&a, &c}, {&c, &b}};
  for (const auto& edge : edges) {
    const vec3_t& first = *edge[0];
    const vec3_t& second = *edge[1];
    if (PointLineDistance(first, second, centre) < radius) {
      vec3_t closest;
      ClosestPointOnLine(closest, first, second, centre);
      vec3_t toFirst;
      closest.Sub(toFirst, first);
      vec3_t toSecond;
      closest.Sub(toSecond, second);
      if (Dot(toFirst, toSecond) < kEdgeInsideMargin) {
        return true;
      }
    }
  }
  vec3_t onPlane;
  n.Scaled(onPlane, -d);
  onPlane.AddAssign(centre);
  return IsInsideTriangle(a, b, c, n, onPlane);
}

}  // namespace core
