// The scene's ray query over the rooms' ray cast and the dynamic objects: which objects
// the flags and codes leave out, which hit wins, and objects with occluders.
#include <gtest/gtest.h>

#include <map>

#include "SceneFixture.h"
#include "scene/FakeObjectGeometry.h"
#include "scene/ObjectGeometry.h"

namespace {

using core::vec3_t;
using scene::GAME_OBJECT;

// One triangle across the x axis at x = 14, in world space as meshes give them.
constexpr float kWallTriangle[9] = {14, -5, -5, 14, 5, -5, 14, 0, 5};
// The ray along the x axis meets this triangle at (14, 0, 0), well inside its edges.
constexpr uint16_t kWallIndices[3] = {0, 1, 2};

// Every node gets the same triangle, wherever its object stands, so a triangle hit is at x = 14 in
// all tests. Occluder boxes are looked up by node address, and a node without an entry has none.
class FakeGeometry : public scene::ObjectGeometry {
 public:
  bool GetTriangles(const scene::LINK&, scene::TriangleMesh& mesh) const override {
    mesh.positions = kWallTriangle;
    mesh.vertexCount = 3;
    mesh.indices = kWallIndices;
    mesh.indexCount = 3;
    return true;
  }
  // The returned pointer leads into the map. Its entries keep their addresses when others are
  // added, so it stays good while the entry exists.
  const scene::OccluderBox* GetOccluderBoxes(const scene::LINK& node, int& boxCount) const override {
    const auto found = boxes.find(&node);
    boxCount = found == boxes.end() ? 0 : 1;
    return found == boxes.end() ? nullptr : &found->second;
  }
  std::map<const scene::LINK*, scene::OccluderBox> boxes;
};

// Casts go from the origin along +x, so an expected hit can be worked out on one axis: the
// object's x less its half size.
class SceneRayTest : public test::SceneTest {
 protected:
  void SetUp() override {
    test::SceneTest::SetUp();
    scene::InstallObjectGeometry(&geometry);
  }
  void TearDown() override {
    // The installed pointer is global and leads to a member of this fixture, so it is withdrawn
    // before the fixture goes.
    scene::InstallObjectGeometry(nullptr);
    test::SceneTest::TearDown();
  }
  // A dynamic box of half size 1 about x on the ray's line.
  GAME_OBJECT* AddTarget(const char* name, float x, int superclass = 2, int objectClass = 3) {
    // With a half size of 1 the front face is at x - 1: a target at 10 is hit at 9.
    GAME_OBJECT* object = MakeObject(name, 1, vec3_t(x, 0, 0));
    object->superclass = superclass;
    object->objectClass = objectClass;
    object->selectable = 1;
    Scene().Add(object, scene::kListDynamic);
    return object;
  }
  // An occluder box of half size 0.25 at the object's bone 0, numbered id.
  void AddOccluder(GAME_OBJECT* object, int id) {
    auto* node = new test::FakeOccluderNode;
    object->Attach(node);
    scene::OccluderBox box;
    box.halfSize = vec3_t(0.25f, 0.25f, 0.25f);
    box.occluderId = id;
    box.isEnabled = 1;
    geometry.boxes[node] = box;
    // The flag says that this object is to be judged by its occluders. The node and its box alone
    // do not say so.
    object->flags |= scene::kObjectHasOccluders;
  }

  struct Result {
    GAME_OBJECT* object;
    vec3_t point;
    int bone;
    int triangle;
  };
  Result Cast(int flags, const GAME_OBJECT* ignored = nullptr, bool isGeometryOnly = false, float maxDist = 100) {
    // The 99s are values no test expects for bone or triangle, so an output the query failed to
    // write shows up as a mismatch.
    Result result{nullptr, vec3_t(), 99, 99};
    result.object = Scene().GetRayCollision(vec3_t(0, 0, 0), vec3_t(1, 0, 0), result.point, result.bone,
                                            result.triangle, ignored, maxDist, isGeometryOnly, flags);
    return result;
  }

  FakeGeometry geometry;
};

// Rows come in pairs that differ in one value where possible, so that each flag or code is seen to
// decide alone. The same class 3 target, for example, is hit with flags 0 and missed with 16.
TEST_F(SceneRayTest, TheDynamicTestLeavesOutWhatTheFlagsAndCodesSay) {
  struct Row {
    int superclass;
    int objectClass;
    uint8_t selectable;
    int flags;
    bool isHit;
    const char* reason;
  };
  const Row rows[] = {
      {2, 3, 1, 0, true, "a plain monster"},
      {2, 1, 1, 0, true, "the player without bit 1"},
      {2, 1, 1, 1, false, "the player with bit 1"},
      {2, 8, 1, 16, true, "class 8 with bit 16"},
      {2, 3, 1, 16, false, "any other class with bit 16"},
      {2, 3, 0, 4, false, "unselectable with bit 4"},
      {2, 3, 0, 0, true, "unselectable without bit 4"},
      {2, 34, 1, 0, false, "class 34"},
      {2, 35, 1, 0, false, "class 35"},
      {3, 3, 1, 0, false, "superclass 3, weapons"},
      {4, 3, 1, 0, false, "superclass 4, items"},
      {1, 5, 1, 0, false, "class 5 of superclass 1: pass-through geometry"},
      {2, 5, 1, 0, true, "class 5 of another superclass"},
      {2, 3, 1, 2, false, "bit 2: only occluder volumes decide, and it has none"},
  };
  for (const Row& row : rows) {
    GAME_OBJECT* target = AddTarget("target", 10, row.superclass, row.objectClass);
    target->selectable = row.selectable;
    // The rooms are left out in every row, so the dynamic test alone decides.
    const Result result = Cast(row.flags | scene::kRaySkipRooms);
    EXPECT_EQ(result.object == target, row.isHit) << row.reason;
    // A box hit reports the bone it belongs to and -1 for the triangle, as no triangle was tested.
    if (row.isHit) {
      EXPECT_FLOAT_EQ(result.point.x, 9.0f) << row.reason;
      EXPECT_EQ(result.bone, 0) << row.reason;
      EXPECT_EQ(result.triangle, -1) << row.reason;
    }
    // The next target stands in the same place, and a leftover one could take its hit.
    Scene().DeleteObjectNow(target);
  }
}

// The far object is added first, so taking the first hit in list order would give the wrong
// answer. With maxDist 5 even the near face at 9 is out of reach.
TEST_F(SceneRayTest, TheNearestHitWinsAndTheIgnoredObjectAndBonelessOnesAreSkipped) {
  AddTarget("far", 20);
  GAME_OBJECT* near = AddTarget("near", 10);
  Scene().Add(MakeObject("boneless", 0), scene::kListDynamic);
  EXPECT_EQ(Cast(scene::kRaySkipRooms).object, near);
  EXPECT_STREQ(Cast(scene::kRaySkipRooms, near).object->name, "far");
  EXPECT_EQ(Cast(scene::kRaySkipRooms, nullptr, false, 5).object, nullptr) << "beyond maxDist";
}

TEST_F(SceneRayTest, RoomHitsLimitTheDynamicTest) {
  Scene().areas.CreateDefaultRoom();
  // The wall's box spans 14 to 16 and its triangle is at 14 as well, so the fine and the coarse
  // test give the same point. The triangle number tells them apart.
  GAME_OBJECT* wall = MakeObject("wall", 1, vec3_t(15, 0, 0));
  wall->Attach(new test::FakeMeshNode);
  Scene().Add(wall, 0);
  ASSERT_TRUE(Scene().areas.GetRoom(0).AddEntry(wall));
  // The index is built after the wall is in the room, so that the room's ray cast can find it.
  Scene().areas.BuildIndexes(-1);
  GAME_OBJECT* monster = AddTarget("monster", 10);
  struct Row {
    int flags;
    bool isGeometryOnly;
    float monsterX;
    const char* expected;
    float pointX;
    const char* reason;
  };
  // The wall always answers at 14. The monster answers at 9 when it stands at 10 and at 19 when it
  // stands at 20, which decides the first two rows. In the last row the monster is nearer but has
  // no occluder to hit.
  const Row rows[] = {
      {0, false, 10, "monster", 9, "the monster before the wall"},
      {0, false, 20, "wall", 14, "the wall before the monster"},
      {0, true, 10, "wall", 14, "geometry only: the rooms' hit"},
      {scene::kRaySkipRooms, false, 20, "monster", 19, "bit 8 leaves the rooms out"},
      {scene::kRayCoarse, false, 10, "wall", 14, "bit 2: the wall by its box, the monster by occluders it lacks"},
  };
  for (const Row& row : rows) {
    (void)monster->SetBonePosition(0, vec3_t(row.monsterX, 0, 0));
    // The bone is moved first and then updated, so the cast meets the monster at this row's place.
    monster->UpdateBones(1);
    const Result result = Cast(row.flags, nullptr, row.isGeometryOnly);
    ASSERT_NE(result.object, nullptr) << row.reason;
    EXPECT_STREQ(result.object->name, row.expected) << row.reason;
    EXPECT_NEAR(result.point.x, row.pointX, 1e-4) << row.reason;
    if (result.object != wall) continue;
    EXPECT_EQ(result.bone, 0) << row.reason;
    // A coarse hit comes from the box and has no triangle (-1); a fine one names triangle 0, the
    // only one there is.
    EXPECT_EQ(result.triangle, row.flags & scene::kRayCoarse ? -1 : 0) << row.reason;
  }
}

// Both modes must measure maxDist to the triangle and not to the box around it. The box reaches
// from x = -5 to 35, so it is met in every row, and only comparing 14 with 13.9 or 14.1 separates
// a miss from a hit.
TEST_F(SceneRayTest, TheSegmentEndsAtItsDistanceAndAWallBehindItsEndIsNoHit) {
  Scene().areas.CreateDefaultRoom();
  GAME_OBJECT* wall = MakeObject("wall", 1, vec3_t(15, 0, 0));
  wall->Attach(new test::FakeMeshNode);
  wall->objectClass = 6;  // a floor: hit by its triangles even in coarse mode
  // A room's shell: its box holds the whole segment, so only the triangle can end it.
  (void)wall->SetBoneBBox(0, 40.0, vec3_t(20, 20, 20));
  wall->UpdateBones(1);
  Scene().Add(wall, 0);
  ASSERT_TRUE(Scene().areas.GetRoom(0).AddEntry(wall));
  Scene().areas.BuildIndexes(-1);
  struct Row {
    int flags;
    float maxDist;
    bool isHit;
    const char* reason;
  };
  const Row rows[] = {
      {0, 13.9f, false, "the wall at 14 lies past the end"},
      {0, 14.1f, true, "just within"},
      {scene::kRayCoarse, 13.9f, false, "coarse: the same (a monster's sight line stops at the hero)"},
      {scene::kRayCoarse, 14.1f, true, "coarse, within"},
  };
  for (const Row& row : rows) {
    const Result result = Cast(row.flags, nullptr, false, row.maxDist);
    EXPECT_EQ(result.object, row.isHit ? wall : nullptr) << row.reason;
    if (row.isHit) {
      EXPECT_NEAR(result.point.x, 14.0f, 1e-4) << row.reason;
    }
  }
}

// The occluder's front face is at 10 - 0.25 = 9.75, while the bone box would have answered 9. The
// bone output then carries the occluder's id, 7, so a caller must not take it for a bone index
// here.
TEST_F(SceneRayTest, AnObjectWithOccludersIsHitByThemAndReportsTheOccluderId) {
  GAME_OBJECT* guarded = AddTarget("guarded", 10);
  AddOccluder(guarded, 7);
  Result result = Cast(scene::kRaySkipRooms);
  ASSERT_EQ(result.object, guarded);
  EXPECT_NEAR(result.point.x, 9.75f, 1e-4) << "the occluder box, not the bone box";
  EXPECT_EQ(result.bone, 7);
  EXPECT_EQ(result.triangle, -1);

  result = Cast(scene::kRaySkipRooms | scene::kRayOccludersOnly);
  ASSERT_EQ(result.object, guarded) << "bit 2 asks the occluders directly";
  EXPECT_EQ(result.bone, 7);

  // The bone box is only the way in: a ray through it that misses the occluder misses.
  (void)guarded->SetBonePosition(0, vec3_t(10, 0.5f, 0));
  // At y = 0.5 the bone box covers -0.5 to 1.5 and the ray at y = 0 enters it. The occluder covers
  // 0.25 to 0.75 and is missed, and there is no falling back to the bone box.
  guarded->UpdateBones(1);
  EXPECT_EQ(Cast(scene::kRaySkipRooms).object, nullptr);
}

}  // namespace
