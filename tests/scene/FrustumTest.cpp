// Frustums from a projection matrix and from a cone, and planes through three points.
#include <gtest/gtest.h>

#include <cmath>

#include "Projection.h"
#include "scene/BoundingVolumes.h"
#include "scene/Frustum.h"

namespace {

using core::vec3_t;

using test::Orthographic;
using test::Perspective;

TEST(Frustum, PlaneFromPointsIsUnitNormalThroughTheSecondPoint) {
  // The edges (1, 0, 0) and (0, 2, 0) have the cross product (0, 0, 2), which normalises to (0, 0,
  // 1); d = -5 makes the value 0 at z = 5. The order of the points sets the sign, so swapping two
  // of them turns the plane round.
  const scene::Plane plane = scene::PlaneFromPoints(vec3_t(0, 0, 5), vec3_t(1, 0, 5), vec3_t(0, 2, 5));
  EXPECT_EQ(plane.a, 0.0f);
  EXPECT_EQ(plane.b, 0.0f);
  EXPECT_EQ(plane.c, 1.0f);
  EXPECT_EQ(plane.d, -5.0f);
}

TEST(Frustum, PlaneFromCollinearPointsIsZero) {
  // All three points lie on one diagonal, so the cross product has length 0. Dividing by that
  // would give NaN, which compares unequal to 0 and would fail here.
  const scene::Plane plane = scene::PlaneFromPoints(vec3_t(1, 1, 1), vec3_t(2, 2, 2), vec3_t(4, 4, 4));
  EXPECT_EQ(plane.a, 0.0f);
  EXPECT_EQ(plane.b, 0.0f);
  EXPECT_EQ(plane.c, 0.0f);
  EXPECT_EQ(plane.d, 0.0f);
}

TEST(Frustum, FromMatrixOfNinetyDegreesHasSidesAtFortyFiveDegreesAndTheEyeAsApex) {
  scene::Frustum frustum;
  frustum.FromMatrix(Perspective(90, 1, 1, 100));
  const vec3_t forward(0, 0, -1);
  // Only the four side planes are checked, since the far and near planes do not pass through the
  // eye. Inward normals of sides at 45 degrees make a dot product of cos 45 = sqrt(0.5) with the
  // view direction; outward ones would give the negative.
  for (int k = 0; k < 4; ++k) {
    const vec3_t normal = frustum.planes[k].Normal();
    EXPECT_NEAR(normal.Len(), 1.0f, 1e-6f) << "plane " << k;
    EXPECT_NEAR(Dot(normal, forward), std::sqrt(0.5f), 1e-6f) << "plane " << k;
    EXPECT_NEAR(frustum.planes[k].d, 0.0f, 1e-6f) << "side plane " << k << " through the eye";
  }
  EXPECT_NEAR(frustum.apex.x, 0.0f, 1e-5f);
  EXPECT_NEAR(frustum.apex.y, 0.0f, 1e-5f);
  EXPECT_NEAR(frustum.apex.z, 0.0f, 1e-5f);
}

TEST(Frustum, FromMatrixPutsEachPlaneWhereTheViewEnds) {
  scene::Frustum frustum;
  frustum.FromMatrix(Perspective(90, 1, 1, 100));
  struct Row {
    vec3_t point;
    int outsidePlane;  // -1: inside all six
    const char* reason;
  };
  // At z = -50 the view is 50 * tan 45 = 50 wide to each side, so 49 is in and 51 is out. Each
  // outside point breaks one plane only, which pins the order of the planes: right, left, top,
  // bottom, far, near.
  const Row rows[] = {
      {{0, 0, -50}, -1, "on the axis"},
      {{49, 0, -50}, -1, "just left of the right side"},
      {{51, 0, -50}, 0, "right of the right side"},
      {{-49, 0, -50}, -1, "just right of the left side"},
      {{-51, 0, -50}, 1, "left of the left side"},
      {{0, 49, -50}, -1, "just under the top"},
      {{0, 51, -50}, 2, "above the top"},
      {{0, -51, -50}, 3, "below the bottom"},
      {{0, 0, -99}, -1, "just before the far plane"},
      {{0, 0, -101}, 4, "beyond the far plane"},
      {{0, 0, -1.5f}, -1, "just beyond the near plane"},
      {{0, 0, -0.5f}, 5, "before the near plane"},
  };
  for (const Row& row : rows) {
    for (int k = 0; k < 6; ++k) {
      const float value = scene::PlaneValue(frustum.planes[k], row.point);
      if (k == row.outsidePlane) {
        EXPECT_LT(value, 0.0f) << row.reason << ", plane " << k;
      } else {
        EXPECT_GT(value, 0.0f) << row.reason << ", plane " << k;
      }
    }
  }
}

TEST(Frustum, FromMatrixOfAnOrthographicProjectionHasTheApexAtTheOrigin) {
  scene::Frustum frustum;
  // The sides of an orthographic view are parallel and have no common point, so the apex falls
  // back to the origin. The uneven bounds, -30 and 10, make swapped or mirrored side planes show
  // up.
  frustum.FromMatrix(Orthographic(-30, 10, -5, 15, 1, 100));
  EXPECT_EQ(frustum.apex.x, 0.0f);
  EXPECT_EQ(frustum.apex.y, 0.0f);
  EXPECT_EQ(frustum.apex.z, 0.0f);
  // The planes themselves are sound: x = 10 is the right side.
  EXPECT_GT(scene::PlaneValue(frustum.planes[0], vec3_t(9, 0, -50)), 0.0f);
  EXPECT_LT(scene::PlaneValue(frustum.planes[0], vec3_t(11, 0, -50)), 0.0f);
  EXPECT_GT(scene::PlaneValue(frustum.planes[1], vec3_t(-29, 0, -50)), 0.0f);
  EXPECT_LT(scene::PlaneValue(frustum.planes[1], vec3_t(-31, 0, -50)), 0.0f);
}

TEST(Frustum, FromConeOfTheIdentity) {
  scene::Frustum frustum;
  // The cone opens along -y from the matrix origin, and 90 is the full angle: at length 10 it
  // reaches 10 * tan 45 = 10 to each side, which gives the corners listed below.
  frustum.FromCone(core::Matrix4x4(), 90, 10);
  EXPECT_EQ(frustum.planes[4].b, 1.0f) << "far plane faces +y";
  EXPECT_EQ(frustum.planes[4].d, 10.0f) << "far plane y = -10";
  EXPECT_EQ(frustum.planes[5].b, -1.0f) << "near plane faces -y";
  EXPECT_EQ(frustum.planes[5].d, 0.0f) << "near plane y = 0";
  EXPECT_EQ(frustum.apex.x, 0.0f);
  EXPECT_EQ(frustum.apex.y, 0.0f);
  EXPECT_EQ(frustum.apex.z, 0.0f);
  const vec3_t corners[4] = {{10, -10, 10}, {-10, -10, 10}, {-10, -10, -10}, {10, -10, -10}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(frustum.planes[k].Normal().Len(), 1.0f, 1e-6f);
    EXPECT_NEAR(frustum.planes[k].d, 0.0f, 1e-6f) << "side plane " << k << " through the apex";
    EXPECT_GT(scene::PlaneValue(frustum.planes[k], vec3_t(0, -5, 0)), 0.0f) << "the axis is inside plane " << k;
    int touching = 0;
    // Each comparison adds 0 or 1, so touching counts the far corners lying in this plane. A side
    // of the pyramid holds one far edge and so two corners; a plane tilted or turned wrongly would
    // hold fewer.
    for (const vec3_t& corner : corners) touching += std::fabs(scene::PlaneValue(frustum.planes[k], corner)) < 1e-4f;
    EXPECT_EQ(touching, 2) << "side plane " << k << " holds two far corners";
  }
  // Both sides of each plane.
  EXPECT_FALSE(scene::PointInPlanes(frustum, vec3_t(0, -11, 0)));
  EXPECT_TRUE(scene::PointInPlanes(frustum, vec3_t(0, -9, 0)));
  EXPECT_FALSE(scene::PointInPlanes(frustum, vec3_t(0, 1, 0)));
  // At depth 5 the limit is 5 on x and on z separately. The point (4, -5, 4) is about 5.7 from the
  // axis and still inside, so the cross-section is a square and not a circle.
  EXPECT_TRUE(scene::PointInPlanes(frustum, vec3_t(4, -5, 4)));
  EXPECT_FALSE(scene::PointInPlanes(frustum, vec3_t(6, -5, 0)));
  EXPECT_FALSE(scene::PointInPlanes(frustum, vec3_t(0, -5, -6)));
}

}  // namespace
