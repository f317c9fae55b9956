// The culling, sorting and clipping routines: clip tables with vertices on the plane,
// the early stop of the frustum clip, both sorts against a plain sort of the keys on
// random lists, the 4-vector product against the matrix product, and the object test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "render/Culling.h"

namespace {

using core::vec3_t;

TEST(CullingTest, ClipPolygonToPlaneKeepsTheFrontAndRepeatsVerticesOnThePlane) {
  struct Case {
    std::vector<vec3_t> in;
    std::vector<vec3_t> expected;
    const char* reason;
  };
  // The plane x >= 0.
  const Case cases[] = {
      {{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, "wholly in front: unchanged"},
      {{{-1, 0, 0}, {-2, 0, 0}, {-1, 1, 0}}, {}, "wholly behind: nothing"},
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
       "a vertex on the plane counts as in front"},
      {{{0, 0, 0}, {1, 0, 0}, {-1, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}, {0, 0, 0}},
       "a vertex on the plane after one behind is written again as the intersection"},
      {{{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 1, 0}},
       "a crossing triangle gains a vertex"},
  };
  for (const Case& c : cases) {
    // A plane adds at most one vertex to a convex polygon, so the triangles here need no more than
    // 4 places.
    vec3_t out[8];
    // The first four arguments are the plane a, b, c, d, and points with ax + by + cz + d of 0 or
    // more are kept. For the crossing triangle the edge from (1, 2, 0) to (-1, 0, 0) is cut
    // halfway, at (0, 1, 0). Callers must cope with equal vertices in the result, since a corner
    // on the plane can come out twice.
    const int count = render::ClipPolygonToPlane(1, 0, 0, 0, static_cast<int>(c.in.size()), c.in.data(), out);
    ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.reason;
    for (int i = 0; i < count; ++i) {
      const vec3_t& e = c.expected[static_cast<size_t>(i)];
      EXPECT_NEAR(out[i].x, e.x, 1e-6f) << c.reason << ", vertex " << i;
      EXPECT_NEAR(out[i].y, e.y, 1e-6f) << c.reason << ", vertex " << i;
      EXPECT_NEAR(out[i].z, e.z, 1e-6f) << c.reason << ", vertex " << i;
    }
  }
}

// A box frustum |x| < 1, |y| < 1 with the far and near planes far away.
scene::Frustum BoxFrustum() {
  // The planes point inwards: a point is inside where ax + by + cz + d is positive, so plane 0
  // reads 1 - x > 0, that is x < 1. The normals have length 1, so the sum is a true distance that
  // can be compared with a radius.
  scene::Frustum frustum{};
  frustum.planes[0] = {-1, 0, 0, 1};
  frustum.planes[1] = {1, 0, 0, 1};
  frustum.planes[2] = {0, -1, 0, 1};
  frustum.planes[3] = {0, 1, 0, 1};
  frustum.planes[4] = {0, 0, -1, 100};
  frustum.planes[5] = {0, 0, 1, 100};
  return frustum;
}

TEST(CullingTest, ClipByFrustumSidesEndsInTheCallersArrayOrStopsEarly) {
  struct Case {
    vec3_t quad[4];
    int expectedCount;
    const char* reason;
  };
  const Case cases[] = {
      {{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}, 4, "inside: kept"},
      {{{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, 4, "larger than the frustum: cut to its square"},
      {{{-2, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-2, 0.5f, 0}}, 4, "one side cut"},
      {{{2, -0.5f, 0}, {3, -0.5f, 0}, {3, 0.5f, 0}, {2, 0.5f, 0}}, 0, "wholly outside the first plane: 0, the others untried"},
  };
  for (const Case& c : cases) {
    // The clip works in this array and leaves its result there, so it needs room for growth: four
    // corners and at most one more for each of the four sides make 8.
    vec3_t polygon[12];
    std::copy(c.quad, c.quad + 4, polygon);
    const int count = render::ClipPolygonByFrustumSides(BoxFrustum(), polygon);
    EXPECT_EQ(count, c.expectedCount) << c.reason;
    // Fewer than three vertices are no polygon, and the array then holds nothing worth checking.
    if (count < 3) continue;
    for (int i = 0; i < count; ++i) {
      EXPECT_LE(std::fabs(polygon[i].x), 1.0f + 1e-6f) << c.reason;
      EXPECT_LE(std::fabs(polygon[i].y), 1.0f + 1e-6f) << c.reason;
    }
  }
}

TEST(CullingTest, SortByDistanceOrdersNearestFirstOnRandomLists) {
  // The fixed seed gives the same lists in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const int size : {1, 2, 3, 17, 100, 4096}) {
    // Owns the objects, while list holds plain pointers for the sort to move about. The objects
    // keep their addresses as the vector grows.
    std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
    std::vector<scene::GAME_OBJECT*> list;
    std::vector<float> keys;
    for (int i = 0; i < size; ++i) {
      objects.push_back(std::make_unique<scene::GAME_OBJECT>());
      // Few distinct values, so equal keys are common.
      objects.back()->viewDistance = static_cast<float>(random() % 50);
      list.push_back(objects.back().get());
      keys.push_back(objects.back()->viewDistance);
    }
    // Both bounds are inclusive, so a list of one entry is passed as 0 and 0.
    render::SortByDistance(list.data(), 0, size - 1);
    std::sort(keys.begin(), keys.end());
    for (int i = 0; i < size; ++i) {
      // Only the keys are compared, since objects at equal distance may come out in any order.
      EXPECT_EQ(list[static_cast<size_t>(i)]->viewDistance, keys[static_cast<size_t>(i)]) << size << " entries, " << i;
    }
  }
}

// The sort accepts this local type, so it is not bound to one kind of node; an owner to measure
// the distance to is all that is provided here.
struct DeferredNode {
  scene::POSITION_NODE* owner;
};

TEST(CullingTest, SortDeferredByDistanceOrdersFarthestFirstOnRandomLists) {
  std::mt19937 random(11);
  const vec3_t eye(3, -2, 5);
  for (const int size : {1, 2, 5, 256}) {
    std::vector<std::unique_ptr<scene::GAME_OBJECT>> owners;
    std::vector<DeferredNode> nodes;
    for (int i = 0; i < size; ++i) {
      owners.push_back(std::make_unique<scene::GAME_OBJECT>());
      ASSERT_TRUE(owners.back()->MakeBones(1));
      core::Matrix4x4& world = owners.back()->bones[0].world;
      world.m[12] = static_cast<float>(random() % 20);
      world.m[13] = static_cast<float>(random() % 20);
      world.m[14] = static_cast<float>(random() % 20);
      nodes.push_back({owners.back().get()});
    }
    std::vector<DeferredNode*> list;
    std::vector<float> keys;
    // The pointers are taken only once nodes is complete, because adding to the vector can move
    // its elements and leave earlier pointers dangling.
    for (DeferredNode& node : nodes) {
      list.push_back(&node);
      // The keys come from the same function that measures the sorted list, so they can be
      // compared exactly despite rounding.
      keys.push_back(render::DeferredDistance(*node.owner, eye));
    }
    render::SortDeferredByDistance(list.data(), 0, size - 1, eye);
    std::sort(keys.begin(), keys.end(), [](float a, float b) { return a > b; });
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(render::DeferredDistance(*list[static_cast<size_t>(i)]->owner, eye), keys[static_cast<size_t>(i)])
          << size << " entries, " << i;
    }
  }
}

TEST(CullingTest, TransformVec4IsTheMatrixProduct) {
  core::Matrix4x4 matrix;
  // The values run from -2.5 to 3.5 and are not symmetric: element 1 is 0.5 and element 4 is 2.5,
  // so a product with rows and columns swapped would be noticed.
  for (int i = 0; i < 16; ++i) matrix.m[i] = static_cast<float>(i * 3 % 7) - 2.5f;
  // The first two vectors pick out the first and last column. The last one has a fourth component
  // of 0.5, which shows that the result is not divided by it.
  const float vectors[][4] = {{1, 0, 0, 0}, {0, 0, 0, 1}, {1.5f, -2, 3, 1}, {4, 5, -6, 0.5f}};
  for (const auto& v : vectors) {
    // The vector as the first column of a matrix: the product's first column.
    core::Matrix4x4 column;
    for (int i = 0; i < 16; ++i) column.m[i] = 0.0f;
    for (int i = 0; i < 4; ++i) column.m[i] = v[i];
    core::Matrix4x4 product;
    matrix.Multiply(column, product);
    const std::array<float, 4> result = render::TransformVec4(v[0], v[1], v[2], v[3], matrix);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(result[static_cast<size_t>(i)], product.m[i], 1e-5f);
  }
}

TEST(CullingTest, ObjectVisibilityByBoneZerosSphereThenBox) {
  struct Case {
    vec3_t position;
    float radius;
    vec3_t extents;
    // 2 is wholly inside, 1 is cut by a plane and 0 is outside. The box is consulted when the
    // sphere alone does not decide: at x = 0.8 a radius of 0.5 reaches 1.3, past the plane at 1. A
    // half width of 0.1 then ends at 0.9 and gives 2, while 0.3 ends at 1.1 and gives 1.
    int expected;
    const char* reason;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0.5f, {0.3f, 0.3f, 0.3f}, 2, "sphere wholly inside"},
      {{5, 0, 0}, 0.5f, {0.3f, 0.3f, 0.3f}, 0, "sphere wholly outside"},
      {{0.8f, 0, 0}, 0.5f, {0.1f, 0.1f, 0.1f}, 2, "cutting sphere, box inside"},
      {{0.8f, 0, 0}, 0.5f, {0.3f, 0.3f, 0.3f}, 1, "cutting sphere, cutting box"},
      {{1.3f, 0, 0}, 0.5f, {0.2f, 0.2f, 0.2f}, 0, "cutting sphere, box outside"},
  };
  for (const Case& c : cases) {
    scene::GAME_OBJECT object;
    ASSERT_TRUE(object.MakeBones(1));
    scene::Bone& bone = object.bones[0];
    bone.world.m[12] = c.position.x;
    bone.world.m[13] = c.position.y;
    bone.world.m[14] = c.position.z;
    bone.radius = c.radius;
    bone.worldExtents = c.extents;
    EXPECT_EQ(render::IsObjectVisible(BoxFrustum(), object), c.expected) << c.reason;
  }
  EXPECT_EQ(render::IsObjectVisible(BoxFrustum(), scene::GAME_OBJECT()), 0) << "no bones";
}

TEST(CullingTest, CameraDistanceMeasuresToTheParentsBoneWhenThereIsOne) {
  const vec3_t eye(0, 0, 1);
  scene::GAME_OBJECT parent;
  ASSERT_TRUE(parent.MakeBones(1));
  ASSERT_TRUE(parent.SetBonePosition(0, {0, 3, 1}));
  // Centre is added to the bone's position before measuring: (0, 3, 1) + (0, 1, 0) = (0, 4, 1),
  // which is 4 from the eye.
  parent.bones[0].centre = vec3_t(0, 1, 0);
  scene::GAME_OBJECT object;
  ASSERT_TRUE(object.MakeBones(1));
  ASSERT_TRUE(object.SetBonePosition(0, {6, 0, 1}));
  // Moves the measured point to (6, 0, 9). From the eye that is 6 across and 8 in depth, so the
  // distance is 10; without the centre it would be 6.
  object.bones[0].centre = vec3_t(0, 0, 8);
  struct Case {
    scene::LINK* parentNode;
    float expected;
    const char* reason;
  };
  const Case cases[] = {
      {nullptr, 10.0f, "a root: its own bone 0 position plus centre, (6, 0, 9)"},
      {&parent, 4.0f, "with a parent: the parent's bone, (0, 4, 1)"},
  };
  for (const Case& c : cases) {
    object.parent = c.parentNode;
    EXPECT_NEAR(render::CameraDistance(object, eye), c.expected, 1e-5f) << c.reason;
  }
  // The link was set by hand on this side only, so it is taken off again before both objects go
  // out of scope.
  object.parent = nullptr;
  EXPECT_EQ(render::CameraDistance(scene::GAME_OBJECT(), eye), 0.0f) << "no bones";
}

}  // namespace
