// The bounding-volume and clipping tests, each boundary rule with a case on both sides.
// Values are chosen to be exact in float, so the rows pin the comparisons themselves.
#include <gtest/gtest.h>

#include <vector>

#include "RandomLevel.h"
#include "scene/BoundingVolumes.h"

namespace {

using core::vec3_t;
using scene::Overlap;

// Planes face inwards: their value is positive inside, 0 on the face and 10 at the centre for all
// six. The rows below work out their limits from that.
const scene::Frustum kCube = test::BoxPlanes(vec3_t(-10, -10, -10), vec3_t(10, 10, 10));

// Compares axis by axis, so a failure shows which coordinate is off.
void ExpectNear(const vec3_t& actual, const vec3_t& expected, float tolerance, const char* reason) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << reason;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << reason;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << reason;
}

TEST(BoundingVolumes, PointInPlanesCountsAPointOnAPlaneAsOutside) {
  struct Row {
    vec3_t point;
    bool isInside;
    const char* reason;
  };
  // A point needs a value strictly above 0 for each plane. At (9.5, -9.5, 9.5) the smallest value
  // is 0.5, at (10, 0, 0) it is 0, and that is already outside.
  const Row rows[] = {
      {{0, 0, 0}, true, "the centre"},
      {{9.5f, -9.5f, 9.5f}, true, "near three faces, inside all"},
      {{10, 0, 0}, false, "on the x high plane: value 0 is outside"},
      {{0, -10, 0}, false, "on the y low plane"},
      {{0, 0, 10.5f}, false, "beyond the z high plane"},
  };
  for (const Row& row : rows) EXPECT_EQ(scene::PointInPlanes(kCube, row.point), row.isInside) << row.reason;
}

TEST(BoundingVolumes, SphereVsPlanesBoundaries) {
  struct Row {
    vec3_t centre;
    float radius;
    Overlap expected;
    const char* reason;
  };
  // Both limits include equality. A centre at x = -12 has value -12 + 10 = -2 for the low x plane:
  // radius 2 gives -2 <= -2, outside, while 2.5 still reaches in. At the centre the value 10 >=
  // radius 10 counts as inside, although a single point on a plane does not.
  const Row rows[] = {
      {{0, 0, 0}, 10, Overlap::Inside, "exactly radius inside every plane is inside"},
      {{0, 0, 0}, 10.5f, Overlap::Cutting, "a little larger cuts all six"},
      {{-12, 0, 0}, 2, Overlap::Outside, "centre exactly radius behind a plane is outside"},
      {{-12, 0, 0}, 2.5f, Overlap::Cutting, "a little larger reaches back in"},
      {{-10, 0, 0}, 1, Overlap::Cutting, "centre on a plane cuts it"},
      {{0, 0, 30}, 1, Overlap::Outside, "behind the last plane only"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(scene::SphereVsPlanes(kCube, row.centre, row.radius), row.expected) << row.reason;
}

TEST(BoundingVolumes, BoxVsPlanesBoundaries) {
  struct Row {
    vec3_t centre;
    vec3_t halfSize;
    Overlap expected;
    const char* reason;
  };
  // A box needs its corners strictly inside, unlike a sphere: 5 + 4.5 = 9.5 passes but 5 + 5 = 10
  // only cuts. The fifth box spans x 7 to 11 and z 10 to 20, so a loop that returned at the first
  // cut plane would report Cutting. The last one has no corner within the cube, yet no single
  // plane has all its corners behind it, so it is not Outside.
  const Row rows[] = {
      {{5, 0, 0}, {4.5f, 1, 1}, Overlap::Inside, "all corners strictly inside"},
      {{5, 0, 0}, {5, 1, 1}, Overlap::Cutting, "one face in a plane, the rest inside"},
      {{-15, 0, 0}, {5, 1, 1}, Overlap::Outside, "wholly behind one plane, its face touching it"},
      {{-15, 0, 0}, {5.5f, 1, 1}, Overlap::Cutting, "reaching half a unit over the plane"},
      {{9, 0, 15}, {2, 1, 5}, Overlap::Outside, "behind plane 5 while cutting plane 1: the outside pass runs first"},
      {{0, 0, 0}, {20, 20, 20}, Overlap::Cutting, "a box around the whole volume cuts it"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(scene::BoxVsPlanes(kCube, row.centre, row.halfSize), row.expected) << row.reason;
  }
}

TEST(BoundingVolumes, SphereVsSphereBoundaries) {
  struct Row {
    vec3_t centre1;
    float radius1;
    vec3_t centre2;
    float radius2;
    Overlap expected;
    const char* reason;
  };
  // The result describes the second sphere relative to the first. Touching means distance 5 = 3 +
  // 2, and Outside needs more than that. Inside compares centre plus radius on each axis with a
  // strict less-than: 9 + 1 = 10 is not below 10, but 8.5 + 1 = 9.5 is.
  const Row rows[] = {
      {{0, 0, 0}, 3, {5, 0, 0}, 2, Overlap::Cutting, "touching spheres are never outside"},
      {{0, 0, 0}, 3, {5, 0, 0}, 1.5f, Overlap::Outside, "a gap of half a unit"},
      {{0, 0, 0}, 10, {1, 1, 1}, 1, Overlap::Inside, "deep inside"},
      {{0, 0, 0}, 10, {9, 0, 0}, 1, Overlap::Cutting, "upper bounds equal on x: not inside"},
      {{0, 0, 0}, 10, {8.5f, 0, 0}, 1, Overlap::Inside, "upper bound half a unit short"},
      {{0, 0, 0}, 5, {-6, 0, 0}, 2, Overlap::Inside, "only upper bounds count: poking out below is inside"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(scene::SphereVsSphere(row.centre1, row.radius1, row.centre2, row.radius2), row.expected) << row.reason;
  }
}

TEST(BoundingVolumes, SphereAndBoxBoundaries) {
  struct Row {
    vec3_t sphereCentre;
    float radius;
    vec3_t boxCentre;
    vec3_t halfSize;
    Overlap sphereVsBox;
    Overlap boxVsSphere;
    const char* reason;
  };
  // Against a box the axes are taken one at a time: outside when d > h + r, as 3.5 > 2 + 1, and
  // inside when d + r < h, so r = 1 in h = 1 only cuts. The box in a sphere uses lengths, with
  // |(3, 4, 0)| = 5. That bound is cautious: in the last row the farthest corner (8, 4, 0) is
  // about 8.9 from the centre, yet 5 + 5 = 10 still gives Cutting.
  const Row rows[] = {
      {{0, 0, 0},
       1,
       {3, 0, 0},
       {2, 2, 2},
       Overlap::Cutting,
       Overlap::Cutting,
       "touching a face from outside (d = h + r)"},
      {{0, 0, 0}, 1, {3.5f, 0, 0}, {2, 2, 2}, Overlap::Outside, Overlap::Outside, "half a unit apart"},
      {{0, 0, 0}, 1, {0, 0, 3.5f}, {2, 2, 2}, Overlap::Outside, Overlap::Outside, "apart on z"},
      {{0, 0, 0}, 1, {0, 0, 0}, {2, 2, 2}, Overlap::Inside, Overlap::Cutting, "sphere inside the box"},
      {{0, 0, 0}, 1, {0, 0, 0}, {1, 2, 2}, Overlap::Cutting, Overlap::Cutting, "sphere touching the box from inside"},
      {{0, 0, 0}, 10, {3, 0, 0}, {3, 4, 0}, Overlap::Cutting, Overlap::Inside, "|d| + |h| = 8 < 10: box inside"},
      {{0, 0, 0}, 10, {5, 0, 0}, {3, 4, 0}, Overlap::Cutting, Overlap::Cutting, "|d| + |h| = 10: not inside"},
  };
  for (const Row& row : rows) {
    // Both functions take the sphere first and the box second; only the question differs. Outside
    // comes out the same for both in these rows, while Inside depends on which shape is asked
    // about.
    EXPECT_EQ(scene::SphereVsBox(row.sphereCentre, row.radius, row.boxCentre, row.halfSize), row.sphereVsBox)
        << row.reason;
    EXPECT_EQ(scene::BoxVsSphere(row.sphereCentre, row.radius, row.boxCentre, row.halfSize), row.boxVsSphere)
        << row.reason;
  }
}

TEST(BoundingVolumes, BoxesOverlapWhenTheyShareAFace) {
  struct Row {
    vec3_t centre2;
    bool overlaps;
    const char* reason;
  };
  // Both boxes have half size 1, so they meet while the centres are at most 1 + 1 = 2 apart on
  // each axis. One axis with a larger gap is enough to separate them.
  const Row rows[] = {
      {{2, 0, 0}, true, "sharing the x face"},   {{2.5f, 0, 0}, false, "half a unit apart on x"},
      {{0, 2, 0}, true, "sharing the y face"},   {{0, 0, 2.5f}, false, "apart on z"},
      {{1, 1, 1}, true, "overlapping a corner"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(scene::BoxesOverlap(vec3_t(0, 0, 0), vec3_t(1, 1, 1), row.centre2, vec3_t(1, 1, 1)), row.overlaps)
        << row.reason;
  }
}

TEST(BoundingVolumes, ClipSegmentToBoxGivesTheEntryPoint) {
  struct Row {
    vec3_t start;
    vec3_t end;
    bool isHit;
    vec3_t entry;
    const char* reason;
  };
  // The start is pulled forward to each face it lies beyond. From (-3, 0, 0) to (0, 3, 0) the clip
  // at x = -1 gives (-1, 2, 0); now both ends have y above 1, so the segment misses although
  // neither face rejected it at first. A segment of zero length has nothing to clip and is simply
  // in or out.
  const Row rows[] = {
      {{0.5f, 0, 0}, {5, 0, 0}, true, {0.5f, 0, 0}, "starting inside: the start itself"},
      {{-5, 0, 0}, {5, 0, 0}, true, {-1, 0, 0}, "through the x low face"},
      {{5, 0, 0}, {-5, 0, 0}, true, {1, 0, 0}, "through the x high face"},
      {{-3, 0, 0}, {0, 0, 0}, true, {-1, 0, 0}, "ending inside"},
      {{-5, 1, 0}, {5, 1, 0}, true, {-1, 1, 0}, "lying in a face plane is not beyond it"},
      {{-5, 1.5f, 0}, {5, 1.5f, 0}, false, {}, "beside the box: both ends beyond y high"},
      {{-2, -2, 0}, {2, 2, 0}, true, {-1, -1, 0}, "through an edge"},
      {{-3, 0, 0}, {0, 3, 0}, false, {}, "past a corner: clipped on x, then both beyond y high"},
      {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true, {0.5f, 0.5f, 0.5f}, "a point inside"},
      {{1.5f, 0, 0}, {1.5f, 0, 0}, false, {}, "a point outside"},
  };
  for (const Row& row : rows) {
    // The value 99 lies outside all rows, so the comparison below also shows that a miss leaves
    // entry untouched.
    vec3_t entry(99, 99, 99);
    EXPECT_EQ(scene::ClipSegmentToBox(vec3_t(0, 0, 0), vec3_t(1, 1, 1), row.start, row.end, entry), row.isHit)
        << row.reason;
    const vec3_t expected = row.isHit ? row.entry : vec3_t(99, 99, 99);
    EXPECT_EQ(entry.x, expected.x) << row.reason;
    EXPECT_EQ(entry.y, expected.y) << row.reason;
    EXPECT_EQ(entry.z, expected.z) << row.reason;
  }
}

TEST(BoundingVolumes, RayTriangleIsTwoSidedWithEdgesIncluded) {
  // With this right triangle in the plane z = 0, u is the x and v the y of the hit point, and the
  // determinant has the size of the direction's z. That keeps the rows easy to work out by hand.
  const vec3_t t0(0, 0, 0);
  const vec3_t t1(1, 0, 0);
  const vec3_t t2(0, 1, 0);
  struct Row {
    vec3_t origin;
    vec3_t direction;
    bool isHit;
    float t;
    const char* reason;
  };
  // The determinant limit depends on the length of the direction, not just its angle: a ray
  // straight at the triangle is refused when its z is 1/1024, just under 0.001. With z = -0.001 a
  // distance of 1 gives t = 1 / 0.001 = 1000. Scale very short directions up before calling.
  const Row rows[] = {
      {{0.25f, 0.25f, 1}, {0, 0, -1}, true, 1, "from the front"},
      {{0.25f, 0.25f, -2}, {0, 0, 2}, true, 1, "from the back, t in units of the direction"},
      {{0.25f, 0.25f, -1}, {0, 0, -1}, false, 0, "triangle behind the origin"},
      {{0.25f, 0.25f, 1}, {1, 0, 0}, false, 0, "parallel to the triangle"},
      {{0, 0.5f, 1}, {0, 0, -1}, true, 1, "on the edge u = 0"},
      {{0.5f, 0.5f, 1}, {0, 0, -1}, true, 1, "on the edge u + v = 1"},
      {{-0.25f, 0.5f, 1}, {0, 0, -1}, false, 0, "beside the edge u = 0"},
      {{0.75f, 0.5f, 1}, {0, 0, -1}, false, 0, "beyond the edge u + v = 1"},
      {{0.25f, 0.25f, 1}, {0, 0, -0.001f}, true, 1000, "det exactly 0.001 passes"},
      {{0.25f, 0.25f, 1}, {0, 0, -0.0009765625f}, false, 0, "det just below 0.001 is refused"},
  };
  for (const Row& row : rows) {
    float t = -1;
    EXPECT_EQ(scene::RayTriangle(row.origin, row.direction, t0, t1, t2, t), row.isHit) << row.reason;
    if (row.isHit) {
      // The tolerance grows with t, from 0.00001 at t = 1 to 0.01 at t = 1000. On a miss t is not
      // looked at.
      EXPECT_NEAR(t, row.t, row.t * 1e-5f) << row.reason;
    }
  }
}

TEST(BoundingVolumes, ClipPolygonByPlaneKeepsTheNonNegativeSide) {
  // The corners run around the square in order. The expected points follow the same order, with
  // each crossing placed between the two corners whose edge it cuts.
  const vec3_t square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  struct Row {
    vec3_t normal;
    float d;
    int capacity;
    std::vector<vec3_t> expected;  // the points kept, in order
    int expectedCount;             // -1: the capacity is too small
    const char* reason;
  };
  // For the plane x + y - 1 the corner values are -1, 1, 3 and 1: one corner goes and two
  // crossings come in, 4 - 1 + 2 = 5 points. A convex polygon can therefore grow by one, and the
  // capacity should allow for it. In the last row two corners have value 0; adding crossings there
  // would repeat the same points.
  const Row rows[] = {
      {{1, 0, 0}, -1, 5, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}}, 4, "cut through two opposite sides"},
      {{1, 1, 0}, -1, 5, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 1, 0}}, 5, "cut across a corner"},
      {{1, 1, 0}, -1, 4, {}, -1, "five points do not fit in four"},
      {{1, 0, 0}, -10, 5, {}, 0, "wholly on the negative side"},
      {{1, 0, 0}, 10, 4, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 4, "wholly kept fits its own size"},
      {{1, 0, 0}, -2, 5, {{2, 0, 0}, {2, 2, 0}}, 2, "points on the plane are kept, no crossing added"},
  };
  for (const Row& row : rows) {
    // The array is larger than any capacity passed, so it is the capacity argument alone that
    // limits the count.
    vec3_t dest[8];
    const int count = scene::ClipPolygonByPlane(row.normal, row.d, dest, row.capacity, square, 4);
    // Stops before the points are compared when the count is wrong. For -1 and 0 the expected list
    // is empty and the loop below does not run.
    ASSERT_EQ(count, row.expectedCount) << row.reason;
    for (size_t i = 0; i < row.expected.size(); ++i) ExpectNear(dest[i], row.expected[i], 0.0f, row.reason);
  }
}

}  // namespace
