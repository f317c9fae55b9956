// The small geometric tests under collision detection: lines, planes and triangles.
// Physics, ragdolls and the scene's collision queries call them for every body and every
// nearby triangle, so they allocate nothing and return as soon as one condition decides.
// Frustum and bounding-volume tests belong to the scene, not here.
//
// A triangle is its corners a, b, c and its normal n. The inside tests expect n to point
// to the side from which a, b, c run counter-clockwise, i.e. along (b - a) x (c - a); a
// triangle wound the other way is never entered. n must be of unit length where a
// distance is compared against it.
#pragma once

#include "core/Vector.h"

namespace core {

// The foot of the perpendicular from p on the infinite line through a and b (not clamped
// to the segment). When a = b the direction is zero and the result is a.
vec3_t& ClosestPointOnLine(vec3_t& out, const vec3_t& a, const vec3_t& b, const vec3_t& p);

// Distance from p to the infinite line through a and b; 0 when a = b.
float PointLineDistance(const vec3_t& a, const vec3_t& b, const vec3_t& p);

// |(point - planePoint) . normal| <= tolerance.
bool PointOnPlane(const vec3_t& planePoint, const vec3_t& normal, const vec3_t& point,
                  float tolerance);

// Where the segment p0-p1 crosses the triangle, borders included. An end exactly on the
// plane counts as below it, so a segment that only starts on the plane does not cross,
// while one that ends on it from above does. out is written only when true is returned.
bool IntersectSegmentTriangle(const vec3_t& a, const vec3_t& b, const vec3_t& c, const vec3_t& n,
                              const vec3_t& p0, const vec3_t& p1, vec3_t& out);

// Whether the sphere reaches the triangle: its plane within the radius (inclusive), then a
// corner or an inner point of an edge strictly within the radius, or the centre above the
// triangle's inside. Edge points count as inner only when (X - first).(X - second) < -1,
// which rejects the ends of long edges and the whole of edges shorter than 2 units (their
// corners still count).
bool SphereTouchesTriangle(const vec3_t& a, const vec3_t& b, const vec3_t& c, const vec3_t& n,
                           const vec3_t& centre, float radius);

}  // namespace core

using core::ClosestPointOnLine;
using core::IntersectSegmentTriangle;
using core::PointLineDistance;
using core::PointOnPlane;
using core::SphereTouchesTriangle;
