// The one walk over a room's object index, shared by visibility, ray casts and sphere
// queries (private to scene/). A query supplies three operations:
//   Overlap TestCell(const RoomEntry& entry)  the entry's cell box against the query;
//   void Take(GAME_OBJECT& object)            an object of a cell wholly inside;
//   void Test(GAME_OBJECT& object, const vec3_t& centre, const vec3_t& halfSize)
//                                             one object on its own, with its index box.
// A missed cell skips its whole run, a cell inside takes its run without further tests,
// a cut cell tests its own object and moves on by one (the entries of the same key that
// follow share the cell and its answer). Entries added since the last
// build (run 0) are tested one by one with a box made now; objects without bones are
// skipped. The walk never reaches past the entry count and allocates nothing; the query
// functions are inlined into it.
#pragma once

#include <cassert>

#include "scene/BoundingVolumes.h"
#include "scene/GameObject.h"
#include "scene/Room.h"

namespace scene {

template <typename Query>
void WalkRoomIndex(const Room& room, Query& query) {
  const RoomEntry* const entries = room.entries.get();
  // Entries of one key share one cell: once it is cut, the entries after it with the
  // same key need no test of their own (a missed or inside cell skips them in its run).
  bool isLastCellCut = false;
  uint32_t lastCutKey = 0;
  int i = 0;
  while (i < room.entryCount) {
    const RoomEntry& entry = entries[i];
    if (entry.run == 0) {
      core::vec3_t centre;
      core::vec3_t halfSize;
      if (entry.object && ObjectIndexBox(*entry.object, centre, halfSize)) query.Test(*entry.object, centre, halfSize);
      ++i;
      continue;
    }
    const int run = static_cast<int>(entry.run);
    assert(run <= room.entryCount - i);
    const Overlap cell = isLastCellCut && entry.key == lastCutKey ? Overlap::Cutting : query.TestCell(entry);
    isLastCellCut = cell == Overlap::Cutting;
    lastCutKey = entry.key;
    switch (cell) {
      case Overlap::Outside:
        i += run;
        break;
      case Overlap::Inside:
        for (int j = i; j < i + run; ++j) query.Take(*entries[j].object);
        i += run;
        break;
      case Overlap::Cutting:
        query.Test(*entry.object, entry.objectCentre, entry.objectHalfSize);
        ++i;
        break;
    }
  }
}

// Bone 0 of an object, or null when it has no bones (such objects are never placed,
// drawn or hit).
inline const Bone* BoneZero(const GAME_OBJECT& object) { return object.bones.empty() ? nullptr : &object.bones[0]; }

// Bone 0's centre through bone 0's world matrix.
inline core::vec3_t WorldCentre(const Bone& bone) {
  core::vec3_t centre;
  bone.centre.Transform(bone.world, centre);
  return centre;
}

// Marks the room as entered by a portal walk for as long as the guard lives. A walk
// never enters a room already on its path, so cyclic portal data ends, and the depth
// stays below the room count.
class WalkPathGuard {
 public:
  explicit WalkPathGuard(Room& walkedRoom) : room(walkedRoom) { room.isOnWalkPath = true; }
  ~WalkPathGuard() { room.isOnWalkPath = false; }
  WalkPathGuard(const WalkPathGuard&) = delete;
  WalkPathGuard& operator=(const WalkPathGuard&) = delete;

 private:
  Room& room;
};

}  // namespace scene
