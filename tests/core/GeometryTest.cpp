/*
 * Checks line, plane, segment-triangle and sphere-triangle routines against small cases worked out
 * by hand. The table-driven tests put each row's reason string into SCOPED_TRACE, so a failure
 * names its row. The triangle routines take the corners and the normal as separate arguments, and
 * a hit through the inside needs the corners to run counter-clockwise seen from the normal's tip.
 * Many boundary rows come in pairs, one on either side, to fix whether equality counts as a hit.
 */
#include "core/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/MathExpect.h"

namespace {

using mathtest::VecNear;

constexpr float kTolerance = 1e-5f;

// A right triangle in the plane z = 0, counter-clockwise seen from +z, legs of 10.
const vec3_t kA(0, 0, 0);
const vec3_t kB(10, 0, 0);
const vec3_t kC(0, 10, 0);
// (b - a) x (c - a) = (0, 0, 100), so this is the unit normal that matches the order a, b, c.
// Swapping two corners breaks the match.
const vec3_t kUp(0, 0, 1);

TEST(GeometryTest, ClosestPointOnLineIsTheUnclampedFoot) {
  struct Row {
    const char* reason;
    vec3_t a, b, p, expected;
  };
  // The foot is a + t(b - a) with t = (p - a).(b - a) / |b - a|^2, and t is not limited to 0..1: p
  // = (15, 1, 0) gives t = 150 / 100 = 1.5, so x = 15. With a = b that quotient would be 0 / 0,
  // and the expected answer is a itself.
  const Row rows[] = {
      {"inside the segment", {0, 0, 0}, {10, 0, 0}, {4, 3, -2}, {4, 0, 0}},
      {"beyond b stays beyond b", {0, 0, 0}, {10, 0, 0}, {15, 1, 0}, {15, 0, 0}},
      {"before a stays before a", {0, 0, 0}, {10, 0, 0}, {-3, 0, 7}, {-3, 0, 0}},
      {"oblique line, hand-computed foot", {1, 1, 0}, {3, 3, 0}, {3, 1, 0}, {2, 2, 0}},
      {"point on the line is itself", {0, 0, 0}, {0, 0, 4}, {0, 0, -6}, {0, 0, -6}},
      {"a = b: the line collapses to a", {2, 2, 2}, {2, 2, 2}, {5, 0, 1}, {2, 2, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    vec3_t out;
    EXPECT_TRUE(VecNear(ClosestPointOnLine(out, row.a, row.b, row.p), row.expected, kTolerance));
  }
  // Output and query point are one object here, so p has to be read before out is written. Copying
  // a into out too early would move p to the origin and give (0, 0, 0).
  vec3_t aliased(4, 3, -2);
  ClosestPointOnLine(aliased, kA, kB, aliased);
  EXPECT_TRUE(VecNear(aliased, vec3_t(4, 0, 0), kTolerance));
}

TEST(GeometryTest, PointLineDistanceIsMeasuredToTheInfiniteLine) {
  struct Row {
    const char* reason;
    vec3_t a, b, p;
    float expected;
  };
  // In the first row only y and z count: sqrt(3^2 + 4^2) = 5. With a = b the result is 0 although
  // p is about 12.1 away, so 0 means "on the line" only when a and b differ.
  const Row rows[] = {
      {"3-4-5 off the x axis", {0, 0, 0}, {10, 0, 0}, {2, 3, 4}, 5},
      {"beyond the segment end, same line distance", {0, 0, 0}, {1, 0, 0}, {50, 0, 2}, 2},
      {"on the line", {1, 1, 1}, {2, 2, 2}, {-3, -3, -3}, 0},
      {"oblique line: sqrt 2", {1, 1, 0}, {3, 3, 0}, {3, 1, 0}, std::sqrt(2.0f)},
      {"a = b gives 0", {2, 2, 2}, {2, 2, 2}, {9, 9, 9}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    EXPECT_NEAR(PointLineDistance(row.a, row.b, row.p), row.expected, kTolerance);
  }
}

TEST(GeometryTest, PointOnPlaneIncludesTheTolerance) {
  const vec3_t planePoint(1, 2, 3);
  struct Row {
    const char* reason;
    vec3_t point;
    float tolerance;
    bool expected;
  };
  // The height above the plane is z - 3, and 3.5 and 0.5 are exact in float, so the equality rows
  // really test <=. nextafter(0.5f, 0.0f) is the largest float below 0.5, which makes that row
  // miss by the smallest possible step.
  const Row rows[] = {
      {"in the plane", {7, -5, 3}, 0.0f, true},
      {"exactly at the tolerance above", {0, 0, 3.5f}, 0.5f, true},
      {"exactly at the tolerance below", {0, 0, 2.5f}, 0.5f, true},
      {"just beyond above", {0, 0, 3.5f}, std::nextafter(0.5f, 0.0f), false},
      {"just beyond below", {0, 0, 2.25f}, 0.7f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    EXPECT_EQ(PointOnPlane(planePoint, kUp, row.point, row.tolerance), row.expected);
  }
  // The normal is used as given: with length 2 the measured distance doubles.
  const vec3_t longNormal(0, 0, 2);
  // The measured distance is 0.5 * 2 = 1: too far for a tolerance of 0.5, and exactly at a
  // tolerance of 1. Only a unit normal gives tolerances in plain distance.
  EXPECT_FALSE(PointOnPlane(planePoint, longNormal, vec3_t(0, 0, 3.5f), 0.5f));
  EXPECT_TRUE(PointOnPlane(planePoint, longNormal, vec3_t(0, 0, 3.5f), 1.0f));
}

TEST(GeometryTest, SegmentTriangleCrossingsOnBothSidesOfEachBoundary) {
  struct Row {
    const char* reason;
    vec3_t p0, p1;
    bool expected;
    vec3_t crossing;  // only when expected
  };
  // An end counts as above only when its plane distance is greater than 0, and a crossing needs
  // one end on each side. The slanted row has distances 1 and -3, so t = 1 / (1 + 3) = 0.25 and
  // the point is (0, 0, 1) + 0.25 * (8, 4, -4) = (2, 1, 0). Points on an edge or corner count as
  // inside.
  const Row rows[] = {
      {"straight down through the inside", {2, 3, 5}, {2, 3, -5}, true, {2, 3, 0}},
      {"upwards through the inside", {2, 3, -1}, {2, 3, 3}, true, {2, 3, 0}},
      {"slanted, crossing at a quarter", {0, 0, 1}, {8, 4, -3}, true, {2, 1, 0}},
      {"both ends above", {2, 3, 5}, {2, 3, 1}, false, {}},
      {"both ends below", {2, 3, -5}, {2, 3, -1}, false, {}},
      {"starts on the plane, ends below: both below", {2, 3, 0}, {2, 3, -4}, false, {}},
      {"starts above, ends on the plane: crossing at p1", {2, 3, 4}, {2, 3, 0}, true, {2, 3, 0}},
      {"starts below, ends on the plane: both below", {2, 3, -4}, {2, 3, 0}, false, {}},
      // The start on the plane counts as below, so rising from it is a crossing (t = 0).
      {"starts on the plane, ends above: crossing at p0", {2, 3, 0}, {2, 3, 4}, true, {2, 3, 0}},
      {"lies in the plane: both below", {1, 1, 0}, {5, 1, 0}, false, {}},
      {"through corner a", {0, 0, 1}, {0, 0, -1}, true, {0, 0, 0}},
      {"through corner b", {10, 0, 1}, {10, 0, -1}, true, {10, 0, 0}},
      {"through corner c", {0, 10, 1}, {0, 10, -1}, true, {0, 10, 0}},
      {"on edge a-b", {5, 0, 1}, {5, 0, -1}, true, {5, 0, 0}},
      {"just outside edge a-b", {5, -0.001f, 1}, {5, -0.001f, -1}, false, {}},
      {"on edge b-c", {5, 5, 1}, {5, 5, -1}, true, {5, 5, 0}},
      {"just outside edge b-c", {5.001f, 5, 1}, {5.001f, 5, -1}, false, {}},
      {"on edge c-a", {0, 5, 1}, {0, 5, -1}, true, {0, 5, 0}},
      {"just outside edge c-a", {-0.001f, 5, 1}, {-0.001f, 5, -1}, false, {}},
      {"crosses the plane far outside", {30, 30, 1}, {30, 30, -1}, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // No row crosses at 99, so the exact comparison below reveals a write on a miss. Rows that
    // cross the plane outside the triangle need this most: the crossing point may go into out only
    // after the edge checks have passed.
    vec3_t out(99, 99, 99);
    EXPECT_EQ(IntersectSegmentTriangle(kA, kB, kC, kUp, row.p0, row.p1, out), row.expected);
    if (row.expected) {
      EXPECT_TRUE(VecNear(out, row.crossing, kTolerance));
    } else {
      EXPECT_TRUE(VecNear(out, vec3_t(99, 99, 99), 0.0f)) << "out written on a miss";
    }
  }
}

TEST(GeometryTest, SegmentNeverEntersAClockwiseTriangle) {
  // The same corners in the other order: the normal +z now sees them clockwise.
  const vec3_t segments[][2] = {{{2, 3, 5}, {2, 3, -5}}, {{1, 1, -1}, {1, 1, 1}}, {{5, 0, 1}, {5, 0, -1}}};
  // The last segment meets edge a-b, where that edge's side test is 0, but the point lies on the
  // wrong side of the other two edges.
  for (const auto& segment : segments) {
    vec3_t out;
    EXPECT_FALSE(IntersectSegmentTriangle(kA, kC, kB, kUp, segment[0], segment[1], out));
  }
}

TEST(GeometryTest, SegmentTriangleWorksInATiltedPlane) {
  // Triangle in the plane x + y + z = 1 with its unit normal.
  const vec3_t a(1, 0, 0);
  const vec3_t b(0, 1, 0);
  const vec3_t c(0, 0, 1);
  const float third = 1.0f / std::sqrt(3.0f);
  const vec3_t n(third, third, third);
  vec3_t out;
  // The plane distances are -1/sqrt 3 and 2/sqrt 3, so t = 1/3. The second segment has the same t
  // but meets the plane at (2/3, 2/3, -1/3), outside the triangle because z is negative.
  EXPECT_TRUE(IntersectSegmentTriangle(a, b, c, n, vec3_t(0, 0, 0), vec3_t(1, 1, 1), out));
  EXPECT_TRUE(VecNear(out, vec3_t(1.0f / 3, 1.0f / 3, 1.0f / 3), kTolerance));
  EXPECT_FALSE(IntersectSegmentTriangle(a, b, c, n, vec3_t(0, 0, 0), vec3_t(2, 2, -1), out));
}

TEST(GeometryTest, SphereTriangleOnBothSidesOfEachBoundary) {
  struct Row {
    const char* reason;
    vec3_t centre;
    float radius;
    bool expected;
  };
  // Reaching the plane is necessary but not enough: a corner, an edge or the inside must be hit as
  // well. For the centre (11, -0.5, 0) the line a-b is only 0.5 away, but the foot lies past b and
  // corner b is sqrt(1.25) = 1.118 away, so radius 0.9 misses.
  const Row rows[] = {
      // Plane distance: |d| equal to the radius goes on to the other tests.
      {"above the inside at exactly the radius", {2, 2, 1.5f}, 1.5f, true},
      {"above the inside, beyond the radius", {2, 2, 1.5f}, std::nextafter(1.5f, 0.0f), false},
      {"below the inside at the radius: both sides count", {2, 2, -1}, 1, true},
      {"far above the inside", {2, 2, 50}, 1, false},
      // Corners: strictly closer than the radius (3-4-5 below corner a, beside both edges).
      {"corner a at exactly the radius", {-3, -4, 0}, 5, false},
      {"corner a just within the radius", {-3, -4, 0}, 5.001f, true},
      {"corner b within, in the plane", {10.5f, -0.5f, 0}, 1, true},
      {"corner c within, off the plane", {0.3f, 10.3f, 0.3f}, 0.6f, true},
      // Edges of length 10: the inner points are well past the -1 margin.
      {"in the plane near the middle of edge a-b", {5, -0.5f, 0}, 1, true},
      {"in the plane at the radius from edge a-b", {5, -1, 0}, 1, false},
      {"near the middle of the long edge b-c", {5.5f, 5.5f, 0}, 1, true},
      {"near the middle of edge c-a", {-0.5f, 5, 0}, 1, true},
      {"beside edge a-b, beyond its end b", {11, -0.5f, 0}, 0.9f, false},
      // Projection inside the triangle with the sphere crossing the plane.
      {"centre above the inside, far from edges", {3, 3, 0.5f}, 1, true},
      {"centre in the plane just outside edge c-a, no edge reached", {-0.4f, 5, 0}, 0.3f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    EXPECT_EQ(SphereTouchesTriangle(kA, kB, kC, kUp, row.centre, row.radius), row.expected);
  }
}

TEST(GeometryTest, SphereEdgeTestNeedsTheMarginOfMinusOne) {
  // Edge a-b of length L, centre 0.5 beside its middle, corners out of reach: the foot X
  // gives (X - a).(X - b) = -(L/2)^2, which must be below -1.
  struct Row {
    const char* reason;
    float edgeLength;
    float radius;
    bool expected;
  };
  // The midpoint gives the lowest product on an edge, so an edge of length 2 or less cannot pass
  // this test at all. In the last row corners a and b are sqrt(0.75^2 + 0.5^2) = 0.901 away, and
  // radius 0.95 hits through them.
  const Row rows[] = {
      {"edge 10: -25 is inside the edge", 10.0f, 0.6f, true},
      {"edge 2.2: -1.21 is inside the edge", 2.2f, 0.6f, true},
      {"edge 2: exactly -1 is not", 2.0f, 0.6f, false},
      {"edge 1.5: -0.5625 is not", 1.5f, 0.6f, false},
      {"edge 1.5 with corners in reach", 1.5f, 0.95f, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    const vec3_t a(0, 0, 0);
    const vec3_t b(row.edgeLength, 0, 0);
    const vec3_t c(row.edgeLength / 2, row.edgeLength, 0);
    const vec3_t centre(row.edgeLength / 2, -0.5f, 0);
    EXPECT_EQ(SphereTouchesTriangle(a, b, c, kUp, centre, row.radius), row.expected);
  }
}

TEST(GeometryTest, SphereNeverEntersAClockwiseTriangleFromAbove) {
  // Far from every corner and edge, over the middle of a big triangle wound the other way.
  const vec3_t a(0, 0, 0);
  const vec3_t b(100, 0, 0);
  const vec3_t c(0, 100, 0);
  // The nearest edges are 20 away and the nearest corner about 28, so with radius 2 only the
  // inside test can decide. This first call shows that winding alone changes the answer.
  EXPECT_TRUE(SphereTouchesTriangle(a, b, c, kUp, vec3_t(20, 20, 1), 2));
  EXPECT_FALSE(SphereTouchesTriangle(a, c, b, kUp, vec3_t(20, 20, 1), 2));
}

}  // namespace
