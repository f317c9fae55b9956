// The collision triangle caches: which sources a refresh gathers, which triangles the
// builders take from them (occluder boxes before meshes, inward normals), the limit of
// 1999 triangles with its log lines, and the refresh distances.
#include <gtest/gtest.h>

#include <string>

#include "PhysicsFixture.h"
#include "physics/CollisionCache.h"
#include "tools/meshgen/MeshShapes.h"

namespace {

using core::vec3_t;
using physics::CacheBuilder;
using physics::CollisionCache;

// A flat grid of cellCount x cellCount quads (two triangles each) at height z, size
// wide, from the mesh generator (the cloud plane: seen from below, so the cached
// normals point up).
test::FakeGeometry::Mesh GridMesh(float size, float z, int cellCount) {
  meshgen::Mesh mesh;
  meshgen::BuildCloudPlane(mesh, size, z, cellCount, 1.0f, "grid");
  return test::FakeMeshFrom(mesh);
}

class CollisionCacheTest : public test::PhysicsTest {
 protected:
  // Gathers around centre within reach (doors of classes 8 and 9 too) and builds.
  CollisionCache& Build(vec3_t centre, float reach, float keepRadius, CacheBuilder builder = CacheBuilder::Player) {
    const int doorClasses[] = {physics::kClassDoor, physics::kClassAutomaticDoor};
    physics::GatherSources(&Scene(), *cache, centre, reach, reach, doorClasses, 2);
    physics::BuildCollisionCache(*cache, builder, centre, keepRadius, ladder);
    return *cache;
  }
  int CountLog(const std::string& line) const {
    const std::string log = LogText();
    int count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
  }
  std::unique_ptr<CollisionCache> cache = std::make_unique<CollisionCache>();
  uint8_t ladder[physics::PHYS_CACHE_SIZE] = {};
};

TEST_F(CollisionCacheTest, BoxGivesTwelveTrianglesWithNormalsIntoIt) {
  AddBoxObject("box", {0, 0, 0}, {50, 60, 70});
  const CollisionCache& built = Build({0, 0, 0}, 500, 1000);
  ASSERT_EQ(built.triangleCount, 12);
  for (int t = 0; t < 12; ++t) {
    vec3_t centroid;
    built.triangles[t][0].Add(centroid, built.triangles[t][1]);
    centroid.AddAssign(built.triangles[t][2]);
    centroid.ScaleAssign(1.0f / 3.0f);
    vec3_t toCentre;
    vec3_t(0, 0, 0).Sub(toCentre, centroid);
    EXPECT_GT(Dot(built.normals[t], toCentre), 0.0f) << "triangle " << t << " points out of the box";
    EXPECT_NEAR(built.normals[t].Len(), 1.0f, 1e-5f);
  }
  // The bottom face (corners 0, 1, 2 at z = -70) points up into the box.
  EXPECT_EQ(built.triangles[0][0].z, -70.0f);
  EXPECT_NEAR(built.normals[0].z, 1.0f, 1e-6f);
  EXPECT_NEAR(built.normals[0].x, 0.0f, 1e-6f);
  // Horizontal normals: none for the bottom, the side's own for a wall face.
  EXPECT_EQ(built.horizontalNormals[0].Len(), 0.0f);
  EXPECT_NEAR(built.horizontalNormals[4].Len(), 1.0f, 1e-5f);
}

TEST_F(CollisionCacheTest, BoxesArePlacedByBoneZeroWhateverTheirFlags) {
  scene::GAME_OBJECT* object = PlaceObject("turned", {100, 0, 0}, {60, 60, 60}, 1, 0);
  scene::OccluderBox off = test::AxisBox({10, 10, 10}, {0, 0, 30});
  off.isEnabled = 0;  // switched off by game logic: the physics takes it all the same
  off.boneId = 3;     // a bone the object lacks: the physics places every box by bone 0
  AddOccluder(*object, {off, test::AxisBox({5, 5, 0})});
  const CollisionCache& built = Build({100, 0, 0}, 500, 1000);
  // Twelve of the first box; of the flat second only its top and bottom (four).
  ASSERT_EQ(built.triangleCount, 16);
  EXPECT_EQ(built.triangles[0][0].x, 90.0f);
  EXPECT_EQ(built.triangles[0][0].z, 20.0f);
}

TEST_F(CollisionCacheTest, SourcesGiveOccluderOverMeshFirstOccluderOnlyAndSkipNotCollision) {
  scene::GAME_OBJECT* both = AddBoxObject("both", {0, 0, 0}, {10, 10, 10});
  AddMesh(*both, GridMesh(40, 0, 2));
  scene::GAME_OBJECT* second = AddBoxObject("two occluders", {100, 0, 0}, {10, 10, 10});
  AddOccluder(*second, {test::AxisBox({5, 5, 5}), test::AxisBox({5, 5, 5})});
  scene::GAME_OBJECT* meshOnly = PlaceObject("mesh", {0, 100, 0}, {40, 40, 1}, 1, 0);
  AddMesh(*meshOnly, GridMesh(40, 0, 2));
  AddBoxObject("ghost", {0, -100, 0}, {10, 10, 10}, 1, scene::kClassNotCollision);
  AddBoxObject("monster", {0, -150, 0}, {10, 10, 10}, 2, scene::kClassNotCollision);
  const CollisionCache& built = Build({0, 0, 0}, 1000, 5000);
  EXPECT_EQ(built.sourceCount, 5);
  // 12 (box over its mesh) + 12 (first occluder only) + 8 (the 2 x 2 grid) + 12 (a
  // monster of class 5 is no notcollision geometry).
  EXPECT_EQ(built.triangleCount, 44);
}

TEST_F(CollisionCacheTest, TrianglesOutsideTheSphereAreNotKept) {
  AddBoxObject("near", {0, 0, 0}, {10, 10, 10});
  AddBoxObject("far", {600, 0, 0}, {10, 10, 10});
  EXPECT_EQ(Build({0, 0, 0}, 1000, 100).triangleCount, 12);
  EXPECT_EQ(cache->sourceCount, 2);
}

TEST_F(CollisionCacheTest, DoorsInNoRoomAreFoundByTheDoorQuery) {
  AddBoxObject("door", {0, 0, 0}, {10, 50, 100}, 1, physics::kClassDoor, true);
  AddBoxObject("automatic", {30, 0, 0}, {10, 50, 100}, 1, physics::kClassAutomaticDoor, true);
  AddBoxObject("crate", {-30, 0, 0}, {10, 10, 10}, 1, 0, true);       // dynamic, no door
  AddBoxObject("far door", {900, 0, 0}, {10, 50, 100}, 1, physics::kClassDoor, true);
  const CollisionCache& built = Build({0, 0, 0}, 200, 1000);
  EXPECT_EQ(built.sourceCount, 2);
  EXPECT_EQ(built.triangleCount, 24);
}

TEST_F(CollisionCacheTest, ADeletedSourceGivesNothing) {
  scene::GAME_OBJECT* box = AddBoxObject("box", {0, 0, 0}, {10, 10, 10});
  Build({0, 0, 0}, 500, 1000);
  ASSERT_EQ(cache->sourceCount, 1);
  Scene().DeleteObjectNow(box);
  physics::BuildCollisionCache(*cache, CacheBuilder::Player, {0, 0, 0}, 1000, ladder);
  EXPECT_EQ(cache->triangleCount, 0);
}

TEST_F(CollisionCacheTest, LadderTrianglesAreFlaggedForThePlayerOnly) {
  AddBoxObject("wall", {0, 0, 0}, {10, 10, 10});
  AddBoxObject("ladder", {50, 0, 0}, {10, 10, 10}, 1, physics::kClassLadder);
  const CollisionCache& built = Build({0, 0, 0}, 500, 1000);
  ASSERT_EQ(built.triangleCount, 24);
  for (int t = 0; t < 24; ++t) EXPECT_EQ(ladder[t], t >= 12 ? 1 : 0) << t;
}

TEST_F(CollisionCacheTest, RigidBodyBuilderRecordsSourcesAndSkipsDegenerateBoxTriangles) {
  AddBoxObject("a", {0, 0, 0}, {10, 10, 10});
  scene::GAME_OBJECT* flat = PlaceObject("flat", {40, 0, 0}, {10, 10, 1}, 1, 0);
  AddOccluder(*flat, {test::AxisBox({10, 10, 0})});
  const CollisionCache& built = Build({0, 0, 0}, 500, 1000, CacheBuilder::RigidBody);
  ASSERT_EQ(built.triangleCount, 16);
  EXPECT_EQ(built.sourceIndex[0], 0);
  EXPECT_EQ(built.sourceIndex[15], 1);
  EXPECT_EQ(built.triangleId[15], 0);
  EXPECT_EQ(built.horizontalNormals[4].Len(), 0.0f) << "the rigid body's builder fills none";
}

TEST_F(CollisionCacheTest, FiveThousandTrianglesStopAt1999AndLogEachExtraOne) {
  scene::GAME_OBJECT* big = PlaceObject("big", {0, 0, 0}, {100, 100, 1}, 1, 0);
  test::FakeGeometry::Mesh mesh = GridMesh(200, 0, 50);  // 50 x 50 cells: 5000 triangles
  ASSERT_EQ(mesh.indices.size(), 15000u);
  AddMesh(*big, mesh);
  EXPECT_EQ(Build({0, 0, 0}, 500, 1000).triangleCount, 1999);
  EXPECT_EQ(CountLog("WARNING\n"), 5000 - 1999);
  EXPECT_EQ(Build({0, 0, 0}, 500, 1000, CacheBuilder::RigidBody).triangleCount, 1999);
  EXPECT_EQ(CountLog("Too complex geometry for collision in big\n"), 5000 - 1999);
}

TEST_F(CollisionCacheTest, ExactlyTheLimitLogsNothing) {
  scene::GAME_OBJECT* grid = PlaceObject("grid", {0, 0, 0}, {100, 100, 1}, 1, 0);
  test::FakeGeometry::Mesh mesh = GridMesh(200, 0, 31);  // 1922 triangles
  // Seventy-seven more, one by one, up to 1999 exactly.
  for (int extra = 0; extra < 77; ++extra) {
    const auto base = static_cast<uint16_t>(mesh.positions.size() / 3);
    mesh.positions.insert(mesh.positions.end(), {0, 0, 1, 10, 0, 1, 0, 10, 1});
    mesh.indices.insert(mesh.indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
  }
  AddMesh(*grid, mesh);
  EXPECT_EQ(Build({0, 0, 0}, 500, 1000).triangleCount, 1999);
  EXPECT_EQ(CountLog("WARNING"), 0);
}

TEST_F(CollisionCacheTest, MeshIndicesPastTheVerticesDropTheirTriangle) {
  scene::GAME_OBJECT* broken = PlaceObject("broken", {0, 0, 0}, {10, 10, 1}, 1, 0);
  AddMesh(*broken, {{0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 2, 1, 0, 3, 1}});
  EXPECT_EQ(Build({0, 0, 0}, 500, 1000).triangleCount, 1);
}

TEST(CacheRefreshTest, ABodyRefreshesOnlyWhenStrictlyFartherThanItsReach) {
  struct Row {
    const char* reason;
    float reach;
    float distance;
    bool isFar;
  };
  const Row rows[] = {
      {"a rigid body 151 from its cache centre refreshes", physics::kRigidBodyCacheReach, 151, true},
      {"a rigid body at 150 does not", physics::kRigidBodyCacheReach, 150, false},
      {"the player's eye 101 away refreshes", physics::kPlayerCacheReach, 101, true},
      {"the player's eye at 100 does not", physics::kPlayerCacheReach, 100, false},
      {"a ragdoll past 300", physics::kRagdollCacheReach, 300.5f, true},
      {"a gib ball at 100", physics::kGibCacheReach, 100, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(physics::IsCacheFar({row.distance, 0, 7}, {0, 0, 7}, row.reach), row.isFar) << row.reason;
  }
}

}  // namespace
