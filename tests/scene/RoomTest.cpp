// The room index: keys, cells and runs of the build, entering and removing objects, and
// the room lookup by point.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RandomLevel.h"
#include "scene/AreaManager.h"
#include "scene/BoundingVolumes.h"
#include "scene/GameObject.h"
#include "scene/Room.h"

namespace {

using core::vec3_t;

// Objects of one bone, unturned, with the box [low, high].
class RoomIndexTest : public ::testing::Test {
 protected:
  // The two corners become a centre and half sizes, the form MakeBoxObject takes: (1, 2, 3) to (5,
  // 4, 9) gives centre (3, 3, 6) and half (2, 1, 3). The room gets a raw pointer; the fixture
  // keeps the ownership.
  scene::GAME_OBJECT* AddBox(vec3_t low, vec3_t high) {
    const vec3_t half((high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2);
    const vec3_t centre(low.x + half.x, low.y + half.y, low.z + half.z);
    objects.push_back(test::MakeBoxObject(centre, vec3_t(), vec3_t(), half));
    EXPECT_TRUE(room.AddEntry(objects.back().get()));
    return objects.back().get();
  }
  // A point is a box whose half sizes are zero, so it can sink through the cells as deep as a key
  // goes.
  scene::GAME_OBJECT* AddPoint(vec3_t point) { return AddBox(point, point); }
  // BuildIndex sorts the entries, so an object is found again by its pointer and not by the order
  // of adding. After a miss the failure is recorded, and entries[0] is returned only because a
  // reference must be.
  const scene::RoomEntry& EntryOf(const scene::GAME_OBJECT* object) const {
    for (int i = 0; i < room.entryCount; ++i) {
      if (room.entries[i].object == object) return room.entries[i];
    }
    ADD_FAILURE() << "no entry";
    return room.entries[0];
  }

  scene::Room room;
  // Each object has its own allocation, so the pointers held by the room and by the tests stay
  // good when this vector grows.
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
};

// With one entry the root box is that entry's own box. Its child cells are half as large and
// cannot hold it, so it stays at the root with key 0 and a run that counts only itself.
TEST_F(RoomIndexTest, OneEntryFitsNoChildOfItsOwnBox) {
  AddBox(vec3_t(1, 2, 3), vec3_t(5, 4, 9));
  room.BuildIndex();
  const scene::RoomEntry& entry = room.entries[0];
  EXPECT_EQ(entry.key, 0u);
  EXPECT_EQ(entry.run, 1u);
  EXPECT_EQ(entry.cellCentre.x, 3.0f);
  EXPECT_EQ(entry.cellCentre.z, 6.0f);
  EXPECT_EQ(entry.cellHalfSize.y, 1.0f);
  EXPECT_EQ(room.rootHalfSize.z, 3.0f) << "the root box is not made cubic";
}

// The root box is 0 to 8 on each axis. Each level adds one hex digit to the key, 8 plus the number
// of the child: child 0 at the low corner gives 8, child 6 at the high corner gives E.
TEST_F(RoomIndexTest, CornerPointsTakeTheFirstAndTheSeventhChildAllTheWayDown) {
  const scene::GAME_OBJECT* high = AddPoint(vec3_t(8, 8, 8));
  const scene::GAME_OBJECT* low = AddPoint(vec3_t(0, 0, 0));
  room.BuildIndex();
  // The high point was added first, so finding the low one in front shows that the build reordered
  // the entries.
  EXPECT_EQ(room.entries[0].object, low) << "sorted by key";
  EXPECT_EQ(room.entries[0].key, 0x88888888u);
  EXPECT_EQ(room.entries[1].key, 0xEEEEEEEEu);
  EXPECT_EQ(room.entries[0].run, 1u);
  EXPECT_EQ(room.entries[1].run, 1u);
  // An eight-digit key records the level-7 cell, one size larger than the key's.
  EXPECT_EQ(EntryOf(low).cellHalfSize.x, 4.0f / 128);
  // The root's half size of 4 is halved seven times, giving 4 / 128. The cell at the low corner
  // starts at 0, so its centre lies one half size in.
  EXPECT_EQ(EntryOf(low).cellCentre.x, 4.0f / 128);
  EXPECT_EQ(EntryOf(high).cellCentre.y, 8.0f - 4.0f / 128);
  EXPECT_TRUE(room.Validate());
}

// The two corner points fix the root box at 0 to 8, with its centre at 4. The other three objects
// then differ only in how they lie to that centre.
TEST_F(RoomIndexTest, ABoxEndingOnTheCentreFitsTheMinusChild) {
  AddPoint(vec3_t(0, 0, 0));
  AddPoint(vec3_t(8, 8, 8));
  const scene::GAME_OBJECT* endsOnCentre = AddBox(vec3_t(1, 1, 1), vec3_t(4, 4, 4));
  const scene::GAME_OBJECT* onCentre = AddPoint(vec3_t(4, 4, 4));
  const scene::GAME_OBJECT* acrossCentre = AddBox(vec3_t(3, 3, 3), vec3_t(5, 5, 5));
  room.BuildIndex();
  // The box 1 to 4 fits the child 0 to 4, whose centre is 2. It crosses that centre, so the key
  // ends after one digit.
  EXPECT_EQ(EntryOf(endsOnCentre).key, 0x80000000u) << "child 0, then across the next centre";
  EXPECT_EQ(EntryOf(endsOnCentre).cellCentre.x, 2.0f);
  EXPECT_EQ(EntryOf(endsOnCentre).cellHalfSize.x, 2.0f);
  // The shift leaves the first digit, the child chosen at the root.
  EXPECT_EQ(EntryOf(onCentre).key >> 28, 8u) << "a point on the centre takes child 0, the first tried";
  EXPECT_EQ(EntryOf(acrossCentre).key, 0u);
  // The run counts the entry itself and the four others, as all of them lie in the root cell.
  EXPECT_EQ(EntryOf(acrossCentre).run, 5u) << "key 0 runs to the last entry";
  EXPECT_TRUE(room.Validate());
}

// One object is entered again and again, so this also shows that AddEntry takes duplicates. A
// refused entry leaves the count as it was.
TEST_F(RoomIndexTest, ARoomHoldsFourThousandEntries) {
  scene::GAME_OBJECT object;
  for (int i = 0; i < scene::kRoomEntryCapacity; ++i) ASSERT_TRUE(room.AddEntry(&object));
  EXPECT_FALSE(room.AddEntry(&object)) << "the 4001st";
  EXPECT_EQ(room.entryCount, scene::kRoomEntryCapacity);
}

TEST_F(RoomIndexTest, RemoveEntryClosesTheGapAndRecountsTheRuns) {
  // Ten points along the diagonal, plus entry keys sorted: remove the sixth.
  for (int i = 0; i < 10; ++i) AddPoint(vec3_t(static_cast<float>(i), static_cast<float>(i), static_cast<float>(i)));
  // The points span 0 to 9 with the centre at 4.5, which this box crosses.
  AddBox(vec3_t(1, 1, 1), vec3_t(8, 8, 8));  // key 0: its run covers everything
  room.BuildIndex();
  ASSERT_EQ(room.entries[0].key, 0u);
  ASSERT_EQ(room.entries[0].run, 11u);
  std::vector<uint32_t> keysBehind;
  // The keys behind the gap are saved first, because the removal moves them: entries 6 to 10
  // become entries 5 to 9.
  for (int i = 6; i < 11; ++i) keysBehind.push_back(room.entries[i].key);
  scene::GAME_OBJECT* removed = room.entries[5].object;

  EXPECT_TRUE(room.RemoveEntry(removed));
  EXPECT_EQ(room.entryCount, 10);
  for (int i = 5; i < 10; ++i) EXPECT_EQ(room.entries[i].key, keysBehind[static_cast<size_t>(i - 5)]) << "keys stay";
  EXPECT_EQ(room.entries[0].run, 10u) << "a stale run of 11 would reach past the entries";
  EXPECT_TRUE(room.Validate());
  EXPECT_FALSE(room.RemoveEntry(removed)) << "no entry left for it";
}

// A run of 0 marks an entry that is not in the index. The late box lies far outside the root box,
// so no cell could have held it.
TEST_F(RoomIndexTest, EntriesAddedAfterTheBuildStayUnindexedBehindTheOthers) {
  AddPoint(vec3_t(0, 0, 0));
  AddPoint(vec3_t(8, 8, 8));
  room.BuildIndex();
  scene::GAME_OBJECT* late = AddBox(vec3_t(100, 100, 100), vec3_t(102, 102, 102));
  EXPECT_EQ(room.entries[2].run, 0u);
  EXPECT_TRUE(room.Validate());
  // A query finds it, with a box made when asked.
  scene::GAME_OBJECT* found[4] = {};
  ASSERT_EQ(room.GatherInSphere(vec3_t(101, 101, 101), 1, found, 4), 1);
  EXPECT_EQ(found[0], late);
  // Removing an indexed entry keeps it unindexed and behind.
  EXPECT_TRUE(room.RemoveEntry(room.entries[0].object));
  // The removal closes the gap, so the late entry moves from place 2 to place 1.
  EXPECT_EQ(room.entries[1].object, late);
  EXPECT_EQ(room.entries[1].run, 0u);
  EXPECT_TRUE(room.Validate());
}

// The boneless object and the null are added before the good one, yet end up behind it: the build
// puts the entries it can index in front.
TEST_F(RoomIndexTest, ObjectsWithoutBonesAreLeftOutOfTheIndex) {
  scene::GAME_OBJECT boneless;
  ASSERT_TRUE(room.AddEntry(&boneless));
  ASSERT_TRUE(room.AddEntry(nullptr));
  const scene::GAME_OBJECT* placed = AddBox(vec3_t(0, 0, 0), vec3_t(2, 2, 2));
  room.BuildIndex();
  EXPECT_EQ(room.entries[0].object, placed);
  EXPECT_EQ(room.entries[0].run, 1u);
  EXPECT_EQ(room.entries[1].run, 0u);
  EXPECT_EQ(room.entries[2].run, 0u);
  EXPECT_TRUE(room.Validate());
  scene::GAME_OBJECT* found[4] = {};
  EXPECT_EQ(room.GatherInSphere(vec3_t(1, 1, 1), 100, found, 4), 1) << "the boneless are never found";
}

TEST(AreaManager, FindRoomTestsThePlanesOfEveryRoomButASingleOne) {
  scene::AreaManager area;
  EXPECT_EQ(area.FindRoom(vec3_t(1, 2, 3)), 0) << "no rooms: the current room";
  area.CreateDefaultRoom();
  // The point lies outside the default room's planes, which end at one million. Index 0 shows that
  // a single room is returned without a test.
  EXPECT_EQ(area.FindRoom(vec3_t(5e6f, 0, 0)), 0) << "one room holds every point";

  area.CreateRooms(2);
  area.GetRoom(0).bounds = test::BoxPlanes(vec3_t(0, 0, 0), vec3_t(10, 10, 10));
  area.GetRoom(1).bounds = test::BoxPlanes(vec3_t(10, 0, 0), vec3_t(20, 10, 10));
  // With room 1 as the current room, the answer for a point in neither room differs from index 0,
  // so the fallback cannot be mistaken for a hit in the first room.
  area.currentRoom = 1;
  struct Row {
    vec3_t point;
    int room;
    const char* reason;
  };
  const Row rows[] = {
      {{5, 5, 5}, 0, "inside the first"},
      {{15, 5, 5}, 1, "inside the second"},
      {{5, 5, 0}, 1, "on the first room's floor: outside it, so the current room"},
      {{10, 5, 5}, 1, "on the shared face: in neither"},
      {{-5, 5, 5}, 1, "outside both: the current room"},
  };
  for (const Row& row : rows) EXPECT_EQ(area.FindRoom(row.point), row.room) << row.reason;
}

TEST(AreaManager, DefaultRoomIsTheBigCube) {
  scene::AreaManager area;
  // A value other than 0 shows that CreateDefaultRoom resets the current room.
  area.currentRoom = 3;
  area.CreateDefaultRoom();
  ASSERT_EQ(area.RoomCount(), 1);
  EXPECT_EQ(area.currentRoom, 0);
  const scene::Room& room = area.GetRoom(0);
  EXPECT_EQ(room.portalCount, 0);
  EXPECT_TRUE(scene::PointInPlanes(room.bounds, vec3_t(999999, -999999, 999999)));
  // The point lies exactly on a plane, and a point on a plane counts as outside.
  EXPECT_FALSE(scene::PointInPlanes(room.bounds, vec3_t(0, 1000000, 0)));
  area.FreeRooms();
  EXPECT_EQ(area.RoomCount(), 0);
}

// A run of 0 tells that a room's index was not built. The level comes without built indexes, so
// the first two checks see rooms the call left alone.
TEST(AreaManager, BuildIndexesOfOneRoomLeavesTheOthers) {
  test::RandomLevel level({.roomsX = 3, .roomsY = 1, .objectsPerRoom = 3});
  level.area.BuildIndexes(2);
  EXPECT_EQ(level.area.GetRoom(0).entries[0].run, 0u);
  EXPECT_EQ(level.area.GetRoom(1).entries[0].run, 0u);
  EXPECT_GE(level.area.GetRoom(2).entries[0].run, 1u);
  level.area.BuildIndexes(7);  // no such room: nothing
  EXPECT_EQ(level.area.GetRoom(0).entries[0].run, 0u);
  // The index -1 stands for all rooms.
  level.area.BuildIndexes(-1);
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(level.area.GetRoom(r).Validate());
  EXPECT_GE(level.area.GetRoom(0).entries[0].run, 1u);
}

}  // namespace
