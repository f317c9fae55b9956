// Ray casts and sphere queries through rooms, on two rooms side by side (x 0..100 and
// 100..200) joined by a portal, with objects whose meshes and occluder boxes come from
// a fake of the object geometry.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "RandomLevel.h"
#include "scene/AreaManager.h"
#include "scene/GameObject.h"
#include "scene/FakeObjectGeometry.h"
#include "scene/ObjectGeometry.h"

namespace {

using core::vec3_t;
using scene::GAME_OBJECT;

using test::FakeGeometry;

// A test adds walls and portals, calls BuildIndexes and then casts. The geometry is installed
// through a global hook, so TearDown has to take it out before the fixture, which owns it, is
// destroyed.
class RayCastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene::InstallObjectGeometry(&geometry);
    area.CreateRooms(2);
    area.GetRoom(0).bounds = test::BoxPlanes({0, 0, 0}, {100, 100, 100});
    area.GetRoom(1).bounds = test::BoxPlanes({100, 0, 0}, {200, 100, 100});
    // Targets count from 1, so 2 means the room at index 1. The inward direction -x makes the side
    // toward room 0 the front, which lets rays through from room 0 only.
    AddPortal(0, 100, 2, {-1, 0, 0});
  }
  void TearDown() override { scene::InstallObjectGeometry(nullptr); }

  // The quad spans y and z from 0 to 100 at the given x, which need not be a face of the room;
  // test::AddPortal reorders the corners if their normal opposes inward.
  void AddPortal(int roomIndex, float x, int target, vec3_t inward) {
    test::AddPortal(area.GetRoom(roomIndex), target, {x, 0, 0}, {x, 100, 0}, {x, 100, 100}, {x, 0, 100}, inward);
  }
  // A wall across the x axis: a box of half size (1, 10, 10) about centre, entered in
  // roomIndex, and with hasMesh its face x = centre.x as two triangles: 0 where z <= y,
  // 1 where z >= y (relative to the centre).
  GAME_OBJECT* AddWall(int roomIndex, vec3_t centre, bool hasMesh = true) {
    objects.push_back(test::MakeBoxObject(centre, {}, {}, {1, 10, 10}));
    GAME_OBJECT* object = objects.back().get();
    if (hasMesh) {
      auto* node = new test::FakeMeshNode;
      object->Attach(node);
      const float x = centre.x;
      // The vertices are world positions and the face lies in the middle of the box, one unit
      // behind its front. For a wall at x = 50, a ray along +x therefore hits at 49 when it stops
      // at the box and at 50 when it stops at a triangle.
      geometry.meshes[node] = {{x, centre.y - 10, centre.z - 10, x, centre.y + 10, centre.z - 10, x, centre.y + 10,
                                centre.z + 10, x, centre.y - 10, centre.z + 10},
                               {0, 1, 2, 0, 2, 3}};
    }
    // A fatal assertion can't be used in a function that returns a value, so a refused entry is
    // reported and the test goes on.
    EXPECT_TRUE(area.GetRoom(roomIndex).AddEntry(object));
    return object;
  }
  // Centre and half size are in the frame of bone boneId, not in the world. Each call attaches a
  // node of its own, so an object can carry several boxes on different bones.
  scene::OccluderBox& AddOccluderBox(GAME_OBJECT* object, vec3_t centre, vec3_t halfSize, int boneId, int occluderId) {
    auto* node = new test::FakeOccluderNode;
    object->Attach(node);
    object->flags |= scene::kObjectHasOccluders;
    scene::OccluderBox box;
    box.halfSize = halfSize;
    box.centre = centre;
    box.matrix.m[12] = centre.x;
    box.matrix.m[13] = centre.y;
    box.matrix.m[14] = centre.z;
    box.boneId = boneId;
    box.occluderId = occluderId;
    geometry.boxes[node].push_back(box);
    return geometry.boxes[node].back();
  }

  struct Result {
    GAME_OBJECT* object;
    float distance;
    vec3_t point;
    int triangle;
  };
  Result Cast(vec3_t start, vec3_t end, int flags) {
    // The starting values are ones no hit in these tests gives: points lie between 0 and 200,
    // triangles are -1, 0 or 1, and segments are at most 180 long. A test can thus tell an
    // untouched output from a written one.
    Result result{nullptr, 1000, {-7, -7, -7}, 99};
    result.object = area.RayCast(start, end, result.distance, result.point, result.triangle, flags);
    return result;
  }

  // Members are destroyed in reverse order, so the objects go before the geometry whose maps are
  // keyed by their nodes. The rooms take raw pointers, which stay valid as the vector grows
  // because each object has its own allocation.
  FakeGeometry geometry;
  scene::AreaManager area;
  std::vector<std::unique_ptr<GAME_OBJECT>> objects;
};

void ExpectPoint(const vec3_t& actual, const vec3_t& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(RayCastTest, NoRoomsNoHitAndOutputsUntouched) {
  area.FreeRooms();
  const Result result = Cast({10, 50, 50}, {90, 50, 50}, scene::kRayCoarse);
  EXPECT_EQ(result.object, nullptr);
  EXPECT_EQ(result.distance, 1000);
  EXPECT_EQ(result.triangle, 99);
  EXPECT_EQ(result.point.x, -7);
}

TEST_F(RayCastTest, ASegmentEndingShortOfEveryObjectHitsNothing) {
  AddWall(0, {60, 50, 50});
  area.BuildIndexes(-1);
  for (int flags : {0, scene::kRayCoarse}) {
    // The wall's box starts at x = 59 and the segment stops at 50 while pointing straight at it,
    // so only the segment's length keeps it from hitting.
    const Result result = Cast({10, 50, 50}, {50, 50, 50}, flags);
    EXPECT_EQ(result.object, nullptr);
    EXPECT_EQ(result.distance, 1000);
    EXPECT_EQ(result.triangle, 99);
  }
}

TEST_F(RayCastTest, TheNearerOfTwoObjectsWithItsTriangleAndPoint) {
  GAME_OBJECT* nearer = AddWall(0, {40, 50, 50});
  AddWall(0, {60, 50, 50});
  area.BuildIndexes(-1);
  // Relative to the centre the ray passes at y = -5, z = 5, where z >= y, so it meets triangle 1.
  // A ray through the centre itself would run along the edge both triangles share.
  const Result result = Cast({10, 45, 55}, {90, 45, 55}, 0);
  EXPECT_EQ(result.object, nearer);
  EXPECT_EQ(result.triangle, 1);
  ExpectPoint(result.point, {40, 45, 55});
  EXPECT_NEAR(result.distance, 30, 1e-4f);
}

TEST_F(RayCastTest, TheRayGoesOnThroughAPortalOnlyFromItsFront) {
  GAME_OBJECT* behindPortal = AddWall(1, {150, 50, 50});
  // This wall covers y from 10 to 30, so the ray at y = 50 passes it and the rays at y = 20 meet
  // it.
  GAME_OBJECT* inFirst = AddWall(0, {50, 20, 50});
  // Room 1's way back is wound to face room 0: seen from room 1 it is a back side.
  AddPortal(1, 100, 1, {-1, 0, 0});
  area.BuildIndexes(-1);
  const Result forward = Cast({10, 50, 50}, {190, 50, 50}, 0);
  EXPECT_EQ(forward.object, behindPortal);
  EXPECT_NEAR(forward.distance, 140, 1e-3f) << "measured from the start";
  // The wall in room 0 lies on this line, as the reversed cast below shows, so a miss here can
  // only come from the portal.
  EXPECT_EQ(Cast({190, 20, 50}, {10, 20, 50}, 0).object, nullptr) << "the back of a portal is not passed";
  EXPECT_EQ(Cast({10, 20, 50}, {190, 20, 50}, 0).object, inFirst);
}

TEST_F(RayCastTest, AHitInTheStartRoomEndsTheCast) {
  // Entered in room 1 but standing in room 0 nearer the start: never reached, since
  // room 0 has a hit of its own.
  AddWall(1, {30, 50, 50});
  GAME_OBJECT* own = AddWall(0, {60, 50, 50});
  area.BuildIndexes(-1);
  // The hit is thus the nearest of all objects only when each one stands in the room it is entered
  // in, as RandomLevel arranges.
  EXPECT_EQ(Cast({10, 50, 50}, {190, 50, 50}, 0).object, own);
}

TEST_F(RayCastTest, SelectableOnlyIgnoresUnselectableObjects) {
  GAME_OBJECT* unselectable = AddWall(0, {40, 50, 50});
  GAME_OBJECT* selectable = AddWall(0, {60, 50, 50});
  selectable->Selectable(true);
  area.BuildIndexes(-1);
  EXPECT_EQ(Cast({10, 50, 50}, {90, 50, 50}, 0).object, unselectable);
  // The nearer wall does not block the ray: it is passed over and the search goes on to the one at
  // 60.
  EXPECT_EQ(Cast({10, 50, 50}, {90, 50, 50}, scene::kRaySelectableOnly).object, selectable);
}

TEST_F(RayCastTest, CoarseRaysStopAtTheBoxFaceButFloorsAtTheirTriangles) {
  objects.push_back(test::MakeBoxObject({50, 50, 50}, {0, 0, 45}, {}, {5, 5, 5}));
  GAME_OBJECT* turned = objects.back().get();
  ASSERT_TRUE(area.GetRoom(0).AddEntry(turned));
  area.BuildIndexes(-1);
  const Result coarse = Cast({10, 50, 50}, {90, 50, 50}, scene::kRayCoarse);
  EXPECT_EQ(coarse.object, turned);
  EXPECT_EQ(coarse.triangle, -1);
  // Turned by 45 degrees, the box points an edge at the ray, 5 * 1.4142 = 7.07 before its centre:
  // the hit is at x = 42.93, 32.93 from the start.
  const float corner = 50 - 5 * std::sqrt(2.0f);
  ExpectPoint(coarse.point, {corner, 50, 50});
  EXPECT_NEAR(coarse.distance, corner - 10, 1e-4f);
  EXPECT_EQ(Cast({10, 50, 50}, {90, 50, 50}, 0).object, nullptr) << "without a mesh only coarse rays hit";

  // The class changes without a rebuild, so the cast has to read it from the object and not from
  // the index.
  turned->objectClass = scene::kClassFloor;
  EXPECT_EQ(Cast({10, 50, 50}, {90, 50, 50}, scene::kRayCoarse).object, nullptr) << "a floor without triangles";
  GAME_OBJECT* floor = AddWall(0, {30, 50, 50});
  floor->objectClass = scene::kClassFloor;
  area.BuildIndexes(-1);
  // The ray is coarse, yet the floor answers with triangle 1 at x = 30 and not with -1 at its box
  // face, x = 29.
  const Result onFloor = Cast({10, 45, 55}, {90, 45, 55}, scene::kRayCoarse);
  EXPECT_EQ(onFloor.object, floor);
  EXPECT_EQ(onFloor.triangle, 1);
  ExpectPoint(onFloor.point, {30, 45, 55});
}

TEST_F(RayCastTest, NotCollisionGeometryIsNeverHit) {
  GAME_OBJECT* ghost = AddWall(0, {40, 50, 50});
  ghost->superclass = scene::kSuperclassGeometry;
  // Both values are needed for the exclusion; with the same class under another superclass, the
  // wall is hit again further down.
  ghost->objectClass = scene::kClassNotCollision;
  GAME_OBJECT* wall = AddWall(0, {60, 50, 50});
  area.BuildIndexes(-1);
  EXPECT_EQ(Cast({10, 50, 50}, {90, 50, 50}, 0).object, wall);
  EXPECT_EQ(Cast({10, 50, 50}, {90, 50, 50}, scene::kRayCoarse).object, wall);
  ghost->superclass = 2;  // a monster of class 5 is no geometry
  EXPECT_EQ(Cast({10, 50, 50}, {90, 50, 50}, 0).object, ghost);
}

TEST_F(RayCastTest, OccluderBoxesStandForTheObject) {
  GAME_OBJECT* body = AddWall(0, {50, 50, 50});
  // A box in the upper half only, in bone 0's frame.
  AddOccluderBox(body, {0, 0, 5}, {1, 10, 5}, 0, 17);
  area.BuildIndexes(-1);

  EXPECT_EQ(Cast({10, 45, 45}, {90, 45, 45}, 0).object, nullptr) << "mesh hit, but the boxes are missed";
  // The bone's own box reaches down to z = 40 and would be hit here; once an object has occluder
  // boxes, they replace it even for coarse rays.
  EXPECT_EQ(Cast({10, 45, 45}, {90, 45, 45}, scene::kRayCoarse).object, nullptr);

  const Result coarse = Cast({10, 45, 55}, {90, 45, 55}, scene::kRayCoarse);
  EXPECT_EQ(coarse.object, body);
  EXPECT_EQ(coarse.triangle, -1);
  ExpectPoint(coarse.point, {49, 45, 55});
  EXPECT_NEAR(coarse.distance, 39, 1e-4f);

  const Result fine = Cast({10, 45, 55}, {90, 45, 55}, 0);
  EXPECT_EQ(fine.object, body) << "a box hit lets the mesh decide";
  EXPECT_EQ(fine.triangle, 1);
  ExpectPoint(fine.point, {50, 45, 55});

  float best = 1000;
  vec3_t point;
  int occluderId = 0;
  // Called directly because the occluder's id is not among the outputs of the area's cast.
  EXPECT_TRUE(scene::RayVsOccluders(*body, {10, 45, 55}, {90, 45, 55}, best, point, occluderId));
  EXPECT_EQ(occluderId, 17);
}

TEST_F(RayCastTest, AnOccluderBoxOnABoneTheObjectLacksIsSkipped) {
  GAME_OBJECT* body = AddWall(0, {50, 50, 50});
  // MakeBoxObject makes one bone, so bone 3 does not exist. The box is skipped, but the object
  // still counts as having occluders, and its own box does not step in.
  AddOccluderBox(body, {}, {1, 10, 10}, 3, 5);
  area.BuildIndexes(-1);
  EXPECT_EQ(Cast({10, 50, 50}, {90, 50, 50}, scene::kRayCoarse).object, nullptr);
  AddOccluderBox(body, {}, {1, 10, 10}, 0, 6);
  EXPECT_EQ(Cast({10, 50, 50}, {90, 50, 50}, scene::kRayCoarse).object, body);
}

TEST_F(RayCastTest, AZeroLengthSegmentHitsOnlyABoxAroundItsPoint) {
  GAME_OBJECT* wall = AddWall(0, {50, 50, 50});
  area.BuildIndexes(-1);
  EXPECT_EQ(Cast({50, 45, 55}, {50, 45, 55}, 0).object, nullptr) << "no direction, no triangle";
  // The point is inside the box, which covers x 49 to 51, so the hit is the start itself at
  // distance 0. The cast at x = 52 is one unit outside.
  const Result coarse = Cast({50.5f, 45, 55}, {50.5f, 45, 55}, scene::kRayCoarse);
  EXPECT_EQ(coarse.object, wall);
  EXPECT_EQ(coarse.distance, 0.0f);
  ExpectPoint(coarse.point, {50.5f, 45, 55});
  EXPECT_EQ(Cast({52, 45, 55}, {52, 45, 55}, scene::kRayCoarse).object, nullptr);
}

TEST_F(RayCastTest, CyclicPortalsAndPortalsIntoNoRoomEnd) {
  AddPortal(1, 100, 1, {-1, 0, 0});  // back into room 0, facing the start
  AddPortal(0, 60, 1, {-1, 0, 0});   // room 0 into itself
  AddPortal(0, 70, 0, {-1, 0, 0});   // no room
  AddPortal(0, 80, 3, {-1, 0, 0});   // no room
  // The target's range has to be checked before one is taken from it, since signed overflow is
  // undefined.
  AddPortal(0, 75, INT_MIN, {-1, 0, 0});  // no room; minus one would overflow
  AddPortal(0, 85, INT_MAX, {-1, 0, 0});  // no room
  AddPortal(0, 65, -1, {-1, 0, 0});       // no room, the rule of -1 elsewhere
  area.BuildIndexes(-1);
  // Returning at all is half of what is checked: the portals lead from room 0 to room 1 and back,
  // and from room 0 into itself.
  EXPECT_EQ(Cast({10, 50, 50}, {190, 50, 50}, 0).object, nullptr);
  GAME_OBJECT* far = AddWall(1, {180, 50, 50});
  area.BuildIndexes(-1);
  // The wall is still found, so a portal into no room is passed over without ending the search
  // through the others.
  EXPECT_EQ(Cast({10, 50, 50}, {190, 50, 50}, 0).object, far);
}

TEST_F(RayCastTest, TrianglesWithIndicesPastTheVerticesAreSkipped) {
  GAME_OBJECT* wall = AddWall(0, {50, 50, 50});
  // Seven indices: triangle 0 names a vertex that does not exist, triangle 1 is whole, and one
  // index is left over. Triangle 1 keeps its number although the one before it is skipped.
  for (auto& [node, mesh] : geometry.meshes) mesh.indices = {0, 1, 9, 0, 2, 3, 0};
  area.BuildIndexes(-1);
  EXPECT_EQ(Cast({10, 55, 45}, {90, 55, 45}, 0).object, nullptr) << "triangle 0 names vertex 9 of 4";
  const Result result = Cast({10, 45, 55}, {90, 45, 55}, 0);
  EXPECT_EQ(result.object, wall);
  EXPECT_EQ(result.triangle, 1) << "the lone index 6 makes no triangle";
}

TEST_F(RayCastTest, WithoutInstalledGeometryOnlyBoxesAreHit) {
  GAME_OBJECT* wall = AddWall(0, {50, 50, 50});
  area.BuildIndexes(-1);
  // Removed after the build, so the cast has to cope with missing geometry by itself: fine rays
  // find no triangles, coarse ones still have the box.
  scene::InstallObjectGeometry(nullptr);
  EXPECT_EQ(Cast({10, 45, 55}, {90, 45, 55}, 0).object, nullptr);
  EXPECT_EQ(Cast({10, 45, 55}, {90, 45, 55}, scene::kRayCoarse).object, wall);
}

TEST_F(RayCastTest, AScaledBoneIsTestedInItsOwnFrameWhateverItsIndexBox) {
  // Corner objects make the root cell the room, and the scaled object across its
  // centre keeps that cell. Its index box is the scaled box, 2 about (50, 50, 50); the
  // cast takes the segment into the bone's frame as into a rigid one, where the box
  // reaches 8 about it.
  AddWall(0, {2, 2, 2}, false);
  AddWall(0, {98, 98, 98}, false);
  objects.push_back(test::MakeBoxObject({50, 50, 50}, {}, {}, {4, 4, 4}));
  GAME_OBJECT* scaled = objects.back().get();
  scaled->bones[0].scale = vec3_t(0.5f, 0.5f, 0.5f);
  // MakeBoxObject has already computed the world matrix without the scale, so it has to be updated
  // before the object is entered.
  scaled->UpdateBones(1);
  ASSERT_TRUE(area.GetRoom(0).AddEntry(scaled));
  area.BuildIndexes(-1);
  // The start lies at (-20, 5, 0) from the bone and becomes (-10, 2.5, 0) in its frame. There 2.5
  // is within the half size of 4, and the face at -4 is 6 away.
  const Result result = Cast({30, 55, 50}, {70, 55, 50}, scene::kRayCoarse);
  EXPECT_EQ(result.object, scaled);
  EXPECT_NEAR(result.distance, 6, 1e-4f) << "measured in the bone's frame: half the 12 units to x = 42";
}

TEST_F(RayCastTest, GatherInSphereWalksASingleRoomWhateverItsPlanes) {
  GAME_OBJECT* wall = AddWall(0, {50, 50, 50});
  AddWall(1, {150, 50, 50});
  area.BuildIndexes(-1);
  GAME_OBJECT* out[4] = {};
  // With no capacity nothing may be written, which the null first slot confirms.
  EXPECT_EQ(area.GatherInSphere({50, 50, 50}, 5, out, 0), 0) << "capacity 0";
  EXPECT_EQ(out[0], nullptr);
  EXPECT_EQ(area.GatherInSphere({50, 50, 50}, 5, out, 4), 1);
  EXPECT_EQ(out[0], wall);
  EXPECT_EQ(area.GatherInSphere({50, 50, 500}, 5, out, 4), 0) << "two rooms: the planes are tested";

  scene::AreaManager single;
  single.CreateRooms(1);
  single.GetRoom(0).bounds = test::BoxPlanes({0, 0, 0}, {10, 10, 10});
  ASSERT_TRUE(single.GetRoom(0).AddEntry(wall));
  single.BuildIndexes(-1);
  // The sphere starts at 45 on each axis, 35 beyond the room's planes at 10, and the wall is found
  // all the same.
  EXPECT_EQ(single.GatherInSphere({50, 50, 50}, 5, out, 4), 1) << "one room: its index is walked anyway";
}

}  // namespace
