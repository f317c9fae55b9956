// Properties of the room queries on seeded random levels: the index walk finds exactly
// what a test of every object finds, also after objects are removed and added without
// a rebuild; a ray cast through the rooms gives the first hit of a ray test of every
// object; sphere queries and visibility agree with per-object tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "RandomLevel.h"
#include "scene/AreaManager.h"
#include "scene/BoundingVolumes.h"
#include "scene/GameObject.h"
#include "scene/RoomIndexWalk.h"

namespace {

using core::vec3_t;
using scene::GAME_OBJECT;
using scene::Overlap;

// Each test builds a fresh level per seed. The level's constructor seeds the generator and the
// queries draw from the same stream, so a failing seed repeats exactly, but an extra draw anywhere
// shifts every value after it.
constexpr uint32_t kSeeds[] = {1, 7, 1234, 99991};

// A box query through the shared walk, recording every object it reports.
struct BoxQuery {
  vec3_t centre;
  vec3_t halfSize;
  std::vector<GAME_OBJECT*> found;

  // Outside must be certain, since an object in a cell wrongly ruled out would be missed. Inside
  // vouches for all the cell holds, because Take records an object without testing it.
  Overlap TestCell(const scene::RoomEntry& entry) const {
    if (!scene::BoxesOverlap(centre, halfSize, entry.cellCentre, entry.cellHalfSize)) return Overlap::Outside;
    // The comparison is strict, so a cell that only touches the query's face from within counts as
    // Cutting, which costs tests but loses nothing. On one axis, with the query at 50 of half size
    // 10 and a cell at 52, a cell half size of 7 gives 2 + 7 < 10 and is inside; 8 gives 10 and is
    // not.
    const bool isInside = std::fabs(entry.cellCentre.x - centre.x) + entry.cellHalfSize.x < halfSize.x &&
                          std::fabs(entry.cellCentre.y - centre.y) + entry.cellHalfSize.y < halfSize.y &&
                          std::fabs(entry.cellCentre.z - centre.z) + entry.cellHalfSize.z < halfSize.z;
    return isInside ? Overlap::Inside : Overlap::Cutting;
  }
  void Take(GAME_OBJECT& object) { found.push_back(&object); }
  void Test(GAME_OBJECT& object, const vec3_t& objectCentre, const vec3_t& objectHalfSize) {
    if (scene::BoxesOverlap(centre, halfSize, objectCentre, objectHalfSize)) found.push_back(&object);
  }
};

// A multiset drops the order in which the walk reports objects but keeps repeats, so an object
// found twice still differs from one found once.
std::multiset<GAME_OBJECT*> Sorted(const std::vector<GAME_OBJECT*>& objects) {
  return {objects.begin(), objects.end()};
}

// What testing every object of the room with its index box gives.
std::multiset<GAME_OBJECT*> BruteForceBox(const scene::Room& room, const vec3_t& centre, const vec3_t& halfSize) {
  std::multiset<GAME_OBJECT*> found;
  // Reads the room's entries rather than the level's object list, so removed objects drop out and
  // ones added since the build count.
  for (int i = 0; i < room.entryCount; ++i) {
    vec3_t objectCentre;
    vec3_t objectHalfSize;
    GAME_OBJECT* object = room.entries[i].object;
    if (scene::ObjectIndexBox(*object, objectCentre, objectHalfSize) &&
        scene::BoxesOverlap(centre, halfSize, objectCentre, objectHalfSize)) {
      found.insert(object);
    }
  }
  return found;
}

// Distance from a point to the object's turned box, exactly (in bone 0's frame).
float DistanceToBox(const GAME_OBJECT& object, const vec3_t& point) {
  const scene::Bone& bone = object.bones[0];
  vec3_t local;
  // MakeBoxObject only turns and moves the bone, so a distance measured in its frame is the
  // distance in the world.
  bone.world.InverseTransformPoint(local, point);
  // The gap along one axis is zero between the faces. With centre 1 and half 5, a value of 9 gives
  // 8 - 5 = 3, while 4 gives -2, raised to 0.
  const auto gap = [](float value, float centre, float half) {
    return std::max(0.0f, std::fabs(value - centre) - half);
  };
  const vec3_t outside(gap(local.x, bone.centre.x, bone.halfSize.x), gap(local.y, bone.centre.y, bone.halfSize.y),
                       gap(local.z, bone.centre.z, bone.halfSize.z));
  return outside.Len();
}

void CheckBoxQueries(test::RandomLevel& level, int queryCount, const char* when) {
  for (int q = 0; q < queryCount; ++q) {
    const int roomIndex = core::Random() % level.area.RoomCount();
    const scene::Room& room = level.area.GetRoom(roomIndex);
    BoxQuery query{level.PointInRoom(roomIndex, 0), test::RandomVector(0.5f, 30), {}};
    scene::WalkRoomIndex(room, query);
    // A fatal assertion leaves only the function it stands in, so a mismatch ends this round of
    // queries and the calling test carries on.
    ASSERT_EQ(Sorted(query.found), BruteForceBox(room, query.centre, query.halfSize)) << when << ", query " << q;
    // Each object once.
    const std::set<GAME_OBJECT*> unique(query.found.begin(), query.found.end());
    // The comparison above would still hold if an object were entered twice and found twice; this
    // one would not.
    ASSERT_EQ(unique.size(), query.found.size()) << when;
  }
}

TEST(RoomProperties, IndexWalkFindsExactlyTheObjectsABoxMeets) {
  for (uint32_t seed : kSeeds) {
    test::RandomLevel level({.roomsX = 2, .roomsY = 2, .objectsPerRoom = 300, .seed = seed});
    level.area.BuildIndexes(-1);
    for (int r = 0; r < level.area.RoomCount(); ++r) ASSERT_TRUE(level.area.GetRoom(r).Validate());
    CheckBoxQueries(level, 200, "after the build");

    // Remove a third of the objects and add new ones, without a rebuild.
    for (int r = 0; r < level.area.RoomCount(); ++r) {
      scene::Room& room = level.area.GetRoom(r);
      for (int i = 0; i < 100; ++i) {
        // The entry count is read again on each pass because every removal shrinks it. Each room
        // goes from 300 entries to 200, and the additions below bring it to 240.
        ASSERT_TRUE(room.RemoveEntry(room.entries[core::Random() % room.entryCount].object));
      }
      for (int i = 0; i < 40; ++i) level.AddObject(r);
      ASSERT_TRUE(room.Validate());
    }
    CheckBoxQueries(level, 200, "after removing and adding");
  }
}

TEST(RoomProperties, GatherInSphereFindsEveryBoxItReachesAndNoSphereItMisses) {
  for (uint32_t seed : kSeeds) {
    test::RandomLevel level({.seed = seed});
    level.area.BuildIndexes(-1);
    for (int r = 0; r < level.area.RoomCount(); ++r) {
      scene::Room& room = level.area.GetRoom(r);
      for (int i = 0; i < 10; ++i) ASSERT_TRUE(room.RemoveEntry(room.entries[core::Random() % room.entryCount].object));
      for (int i = 0; i < 5; ++i) level.AddObject(r);
    }
    // Objects no longer entered in any room are not expected.
    std::set<GAME_OBJECT*> entered;
    // The level's own list still holds the removed objects, so the expected set has to come from
    // the rooms' entries.
    for (int r = 0; r < level.area.RoomCount(); ++r) {
      const scene::Room& room = level.area.GetRoom(r);
      for (int i = 0; i < room.entryCount; ++i) entered.insert(room.entries[i].object);
    }

    for (int q = 0; q < 100; ++q) {
      // The centre may lie right at a face and the radius reaches 60 in rooms 100 wide, so many
      // spheres extend into neighbouring rooms.
      const vec3_t centre = level.PointInRoom(core::Random() % level.area.RoomCount(), 0);
      const float radius = test::RandomFloat(1, 60);
      GAME_OBJECT* out[1024];
      const int count = level.area.GatherInSphere(centre, radius, out, 1024);
      // Nine rooms of 50 - 10 + 5 entries make 405 objects, so a full buffer would mean repeats,
      // and a result cut short can't pass for a complete one.
      ASSERT_LT(count, 1024);
      const std::set<GAME_OBJECT*> found(out, out + count);
      ASSERT_EQ(found.size(), static_cast<size_t>(count)) << "each object once";
      for (GAME_OBJECT* object : entered) {
        // A margin keeps float roundings of the two ways of measuring out of the rows.
        const float boxGap = DistanceToBox(*object, centre);
        vec3_t between;
        scene::WorldCentre(object->bones[0]).Sub(between, centre);
        const float sphereGap = between.Len() - object->bones[0].radius;
        // Only the two clear cases are checked; an object whose sphere is reached but whose box is
        // not may go either way. An unturned box of half size (2, 3, 6) has radius 7: seen from 14
        // along x its gaps are 12 and 7, so a query radius of 10 demands nothing.
        if (boxGap < radius - 1e-3f) {
          ASSERT_TRUE(found.count(object)) << "seed " << seed << ", box reached";
        }
        if (sphereGap > radius + 1e-3f) {
          ASSERT_FALSE(found.count(object)) << "seed " << seed << ", sphere missed";
        }
      }
    }
  }
}

TEST(RoomProperties, RayCastGivesTheFirstHitOfEveryObject) {
  for (uint32_t seed : kSeeds) {
    test::RandomLevel level({.objectsPerRoom = 40, .seed = seed});
    level.area.BuildIndexes(-1);
    int hitCount = 0;
    int tried = 0;
    while (tried < 300) {
      const vec3_t start = level.PointInRoom(core::Random() % level.area.RoomCount(), 0.5f);
      const vec3_t end = level.PointInRoom(core::Random() % level.area.RoomCount(), 0.5f);
      // A skipped segment does not count as tried, so every seed still compares 300 rays.
      if (level.GrazesPortalEdge(start, end)) continue;
      ++tried;

      float distance = 1e6f;
      vec3_t point(-1, -1, -1);
      // A coarse hit reports triangle -1, so starting from 7 shows that the cast really wrote it.
      int triangle = 7;
      GAME_OBJECT* object = level.area.RayCast(start, end, distance, point, triangle, scene::kRayCoarse);

      scene::RayHit best;
      best.distance = 1e6f;
      // One best is passed through all the objects, with no rooms or portals involved, so it ends
      // as the nearest hit in the level.
      for (const auto& candidate : level.objects) scene::RayVsObject(*candidate, start, end, scene::kRayCoarse, best);

      ASSERT_EQ(object, best.object) << "seed " << seed << ", ray " << tried;
      if (!object) continue;
      ++hitCount;
      // Equality is exact, so the cast has to measure from the original start with the same
      // arithmetic as the per-object test.
      EXPECT_EQ(distance, best.distance);
      EXPECT_EQ(point.x, best.point.x);
      EXPECT_EQ(point.y, best.point.y);
      EXPECT_EQ(point.z, best.point.z);
      EXPECT_EQ(triangle, -1);
    }
    EXPECT_GT(hitCount, 50) << "the rays hit something often enough to mean anything";
  }
}

TEST(RoomProperties, CollectVisibleOfOneRoomIsThePerObjectTestOverEveryObject) {
  for (uint32_t seed : kSeeds) {
    // A single room gets no portals, so the result depends on the frustum and the objects alone.
    test::RandomLevel level({.roomsX = 1, .roomsY = 1, .objectsPerRoom = 500, .seed = seed});
    level.area.BuildIndexes(-1);
    scene::Room& room = level.area.GetRoom(0);
    for (int i = 0; i < 5; ++i) level.AddObject(0);  // unindexed ones too

    for (int q = 0; q < 50; ++q) {
      core::Matrix4x4 view;
      view.Rotate(test::RandomFloat(-180, 180), 0, 0, 1);
      view.Rotate(test::RandomFloat(-80, 80), 1, 0, 0);
      const vec3_t eye = level.PointInRoom(0, 1);
      view.m[12] = eye.x;
      view.m[13] = eye.y;
      view.m[14] = eye.z;
      scene::Frustum frustum;
      frustum.FromCone(view, test::RandomFloat(20, 120), test::RandomFloat(20, 150));

      GAME_OBJECT* out[1024];
      const int count = level.area.CollectVisible(frustum, out, 1024, 0, 0, nullptr);
      std::multiset<GAME_OBJECT*> expected;
      for (int i = 0; i < room.entryCount; ++i) {
        GAME_OBJECT* object = room.entries[i].object;
        vec3_t centre;
        vec3_t halfSize;
        ASSERT_TRUE(scene::ObjectIndexBox(*object, centre, halfSize));
        const Overlap sphere = scene::SphereVsPlanes(frustum, centre, object->bones[0].radius);
        // The sphere decides first and the box is asked only when the sphere is cut. The order
        // shows in the result: the upright box around a turned one can have corners outside the
        // sphere, so the box test alone could accept an object whose sphere is outside.
        if (sphere == Overlap::Inside ||
            (sphere == Overlap::Cutting && scene::BoxVsPlanes(frustum, centre, halfSize) != Overlap::Outside)) {
          expected.insert(object);
        }
      }
      ASSERT_EQ(Sorted(std::vector<GAME_OBJECT*>(out, out + count)), expected) << "seed " << seed << ", view " << q;
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(out[i]->isCollected, 1);
        // The same objects serve all 50 views, so a mark left at 1 would make the check above pass
        // in the next view without being set there.
        out[i]->isCollected = 0;  // the render target's part
      }
    }
  }
}

}  // namespace
