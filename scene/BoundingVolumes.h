// The bounding-volume and clipping tests of the room index, the visibility walk and the
// ray casts, which the renderer's culling, the vegetation grid and game logic call too.
// Pure functions on values: nothing allocates, nothing keeps state.
//
// Boundary rules are part of each test's contract (the room index and the portal walk
// depend on which side an exact value falls): a point exactly on a plane is outside it,
// touching spheres and boxes cut each other, a point exactly on a box face is not beyond
// it. Boxes are a centre and a half size per axis, axis-aligned in the frame where they
// are tested.
#pragma once

#include "core/Vector.h"
#include "scene/Frustum.h"

namespace scene {

// Three-way answers: the second volume lies wholly outside the first, cuts (touches or
// crosses) it, or lies wholly inside. The values 0, 1, 2 are the ones callers compare.
enum class Overlap { Outside = 0, Cutting = 1, Inside = 2 };

// True when the plane value of the point is above 0 for all six planes.
bool PointInPlanes(const Frustum& planes, const core::vec3_t& point);

// Outside as soon as the centre is radius or more behind one plane; Inside when it is
// at least radius inside every plane; else Cutting. Cheap: six plane values.
Overlap SphereVsPlanes(const Frustum& planes, const core::vec3_t& centre, float radius);

// The eight corners against each plane: Outside when all corners of one plane are at or
// behind it (value <= 0), else Cutting when any corner is at or behind any plane, else
// Inside. Up to 48 plane values; run SphereVsPlanes first.
Overlap BoxVsPlanes(const Frustum& planes, const core::vec3_t& centre, const core::vec3_t& halfSize);

// Outside when the centres are farther apart than the sum of the radii; Inside when on
// every axis centre2 + radius2 < centre1 + radius1 (only the upper bounds are compared,
// so a small sphere deep inside near the lower side may still give Cutting).
Overlap SphereVsSphere(const core::vec3_t& centre1, float radius1, const core::vec3_t& centre2, float radius2);

// With dk = |sphere centre - box centre| and hk the half size on axis k: Outside when some
// hk + radius < dk; Inside (the sphere inside the box) when dk + radius < hk on all axes.
Overlap SphereVsBox(const core::vec3_t& sphereCentre, float radius, const core::vec3_t& boxCentre,
                    const core::vec3_t& halfSize);

// Outside as SphereVsBox; Inside (the box inside the sphere) when |d| + |h| < radius.
Overlap BoxVsSphere(const core::vec3_t& sphereCentre, float radius, const core::vec3_t& boxCentre,
                    const core::vec3_t& halfSize);

// True when on every axis |centre1 - centre2| <= halfSize1 + halfSize2 (boxes sharing a
// face overlap).
bool BoxesOverlap(const core::vec3_t& centre1, const core::vec3_t& halfSize1, const core::vec3_t& centre2,
                  const core::vec3_t& halfSize2);

// Clips the segment start-end to the box, face by face (x low, x high, y low, y high, z
// low, z high); an end moved onto a face stays there for the later faces. False when
// both ends lie beyond one face (entry not written); else true with entry the clipped
// start (the start itself when it lies in the box).
bool ClipSegmentToBox(const core::vec3_t& boxCentre, const core::vec3_t& halfSize, core::vec3_t start, core::vec3_t end,
                      core::vec3_t& entry);

// Two-sided ray-triangle test (Moller-Trumbore): false for |det| < 0.001 (a ray along the
// triangle's plane), outside the edges, or behind the origin. t, in units of the
// direction's length, is written once the first edge test passes, even when a later
// test rejects the triangle: read it only after true.
bool RayTriangle(const core::vec3_t& origin, const core::vec3_t& direction, const core::vec3_t& t0,
                 const core::vec3_t& t1, const core::vec3_t& t2, float& t);

// One Sutherland-Hodgman step: keeps the part of the polygon where normal . p + d >= 0.
// A convex polygon grows by at most one point; a bent one (bad portal data) can grow
// more. Returns the destination count (0 when nothing is left), or -1 when more than
// destCapacity points would be written (the destination then holds nothing usable).
int ClipPolygonByPlane(const core::vec3_t& normal, float d, core::vec3_t* dest, int destCapacity,
                       const core::vec3_t* source, int sourceCount);

}  // namespace scene
