// The nearby-object queries of the proximity base over a dynamic list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/TempFolder.h"
#include "game/ProximityController.h"
#include "scene/Frustum.h"

namespace {

using core::vec3_t;
using game::ProximityController;

// Checks which objects a proximity query reports: those of the shared dynamic list that a sphere,
// a box or a frustum reaches. The fixture hands its own vector to ProximityController as that list
// and puts the owner in it first; each test then adds objects and queries. A query returns a count
// and leaves the objects in the controller's found array, which later queries write over, so
// results must be read before the next one.
class ProximityControllerTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    test::TempFolderTest::SetUp();
    ProximityController::SetDynamicList(&list);
    owner = Add({0, 0, 0}, 1.0f);
    controller.SetOwner(owner);
  }
  // The list pointer is static while the vector dies with the fixture, so it must not stay set
  // after a test.
  void TearDown() override { ProximityController::SetDynamicList(nullptr); }

  // An object whose bone 0 is at position with that radius and a box of half size
  // radius; bones < 1 makes one without bones.
  scene::GAME_OBJECT* Add(vec3_t position, float radius, int bones = 1) {
    // Each object has its own heap allocation, so the raw pointers in list and owner stay valid
    // when objects grows.
    objects.push_back(std::make_unique<scene::GAME_OBJECT>());
    scene::GAME_OBJECT* object = objects.back().get();
    if (bones > 0) {
      (void)object->MakeBones(bones);
      (void)object->SetBonePosition(0, position);
      (void)object->SetBoneBBox(0, radius, vec3_t(radius, radius, radius));
      object->UpdateBones(1);
    }
    list.push_back(object);
    return object;
  }
  std::vector<scene::GAME_OBJECT*> Found(int count) const {
    return std::vector<scene::GAME_OBJECT*>(controller.found, controller.found + count);
  }

  std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
  std::vector<scene::GAME_OBJECT*> list;
  scene::GAME_OBJECT* owner = nullptr;
  ProximityController controller;
};

TEST_F(ProximityControllerTest, OfManyObjectsTheFirstHundredInListOrderNeverTheOwner) {
  // The x positions run from 0 to 6, well inside both queries, so all 150 qualify and only the
  // limit of 100 cuts the result.
  for (int i = 0; i < 150; ++i) (void)Add({static_cast<float>(i % 7), 0, 0}, 1.0f);
  const int count = controller.QuerySphere({0, 0, 0}, 50.0f);
  ASSERT_EQ(count, 100);
  EXPECT_EQ(Found(count), std::vector<scene::GAME_OBJECT*>(list.begin() + 1, list.begin() + 101))
      << "list order, the owner (first in the list) left out";
  EXPECT_EQ(controller.QueryBox({0, 0, 0}, {50, 50, 50}), 100);
}

TEST_F(ProximityControllerTest, SphereBoxAndFrustumTestTheEdgesAsTheyShould) {
  struct Row {
    vec3_t position;
    float radius;
    int bones;
    int sphere, box, frustum;
    const char* reason;
  };
  // Queries: sphere at the origin radius 10; box at the origin half size 10; the frustum
  // of the planes x > -10, x < 10 (and wide open on the other axes).
  const Row rows[] = {
      {{0, 0, 0}, 0.0f, 1, 1, 1, 1, "radius 0 at the centre"},
      {{15, 0, 0}, 5.0f, 1, 1, 1, 0, "exactly touching: listed by sphere and box; a plane the sphere only touches shuts it out"},
      {{15.01f, 0, 0}, 5.0f, 1, 0, 0, 0, "just apart"},
      {{0, 14, 0}, 5.0f, 1, 1, 1, 1, "overlapping"},
      {{0, 0, 100}, 1.0f, 1, 0, 0, 1, "far along an open axis of the frustum"},
      {{0, 0, 0}, 1.0f, 0, 0, 0, 0, "an object without bones is never found"},
  };
  scene::Frustum frustum{};
  frustum.planes[0] = {1, 0, 0, 10};
  frustum.planes[1] = {-1, 0, 0, 10};
  // A zero normal with distance 1 gives 1 at every point, so these four planes shut nothing out.
  // Plane 1 decides the touching row: at x = 15 it gives -15 + 10 = -5, exactly minus the radius,
  // which already counts as outside.
  for (int i = 2; i < 6; ++i) frustum.planes[i] = {0, 0, 0, 1};
  for (const Row& row : rows) {
    // With the owner alone in the list at the start of a row, each count can only be 0 or 1.
    list.assign(1, owner);
    scene::GAME_OBJECT* object = Add(row.position, row.radius, row.bones);
    EXPECT_EQ(controller.QuerySphere({0, 0, 0}, 10.0f), row.sphere) << row.reason;
    EXPECT_EQ(controller.QueryBox({0, 0, 0}, {10, 10, 10}), row.box) << row.reason;
    EXPECT_EQ(controller.QueryFrustum(frustum), row.frustum) << row.reason;
    if (row.frustum) {
      EXPECT_EQ(controller.found[0], object);
    }
  }
}

TEST_F(ProximityControllerTest, AnEmptyListLeavesTheOldResultsAlone) {
  scene::GAME_OBJECT* near = Add({1, 0, 0}, 1.0f);
  ASSERT_EQ(controller.QuerySphere({0, 0, 0}, 5.0f), 1);
  list.clear();
  EXPECT_EQ(controller.QuerySphere({0, 0, 0}, 5.0f), 0);
  // Entries past the returned count are stale, so a caller must go by the count.
  EXPECT_EQ(controller.found[0], near);
  ProximityController::SetDynamicList(nullptr);
  EXPECT_EQ(controller.QuerySphere({0, 0, 0}, 5.0f), 0) << "no scene: nothing near";
}

}  // namespace
