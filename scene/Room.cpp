// A room's object index: entering and removing objects, and the build that places every
// object in the loose octree of the room and sorts the entries by cell key.
#include "scene/Room.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "scene/GameObject.h"

namespace scene {

namespace {

struct Cell {
  core::vec3_t centre;
  core::vec3_t halfSize;
};

// The sides of child k of a cell on x, y, z (true: the plus side), in the order the
// descent tries them; the key digit of child k is 8 + k.
constexpr bool kChildSides[8][3] = {
    {false, false, false}, {true, false, false}, {true, true, false}, {false, true, false},
    {false, false, true},  {true, false, true},  {true, true, true},  {false, true, true},
};

// Whether [low, high] of the object lies in the child's span on one axis: [c - h, c] on
// the minus side, [c, c + h] on the plus side. Touching a bound counts as inside.
bool FitsSide(float low, float high, float cellCentre, float cellHalf, bool isPlus) {
  return isPlus ? (low >= cellCentre && high <= cellCentre + cellHalf)
                : (low >= cellCentre - cellHalf && high <= cellCentre);
}

// The octant descent: the first child (in table order) the object fits, level after
// level, down to kIndexDepth digits. lastCell is the last cell examined: the one the key
// names, or for an eight-digit key the level-7 cell, one size larger.
uint32_t ComputeKey(const core::vec3_t& centre, const core::vec3_t& halfSize, Cell cell, Cell& lastCell) {
  const core::vec3_t low(centre.x - halfSize.x, centre.y - halfSize.y, centre.z - halfSize.z);
  const core::vec3_t high(centre.x + halfSize.x, centre.y + halfSize.y, centre.z + halfSize.z);
  uint32_t key = 0;
  for (int level = 0; level < kIndexDepth; ++level) {
    lastCell = cell;
    const Cell& c = cell;
    int child = 0;
    for (; child < 8; ++child) {
      const bool* side = kChildSides[child];
      if (FitsSide(low.x, high.x, c.centre.x, c.halfSize.x, side[0]) &&
          FitsSide(low.y, high.y, c.centre.y, c.halfSize.y, side[1]) &&
          FitsSide(low.z, high.z, c.centre.z, c.halfSize.z, side[2])) {
        break;
      }
    }
    if (child == 8) break;
    key |= static_cast<uint32_t>(8 + child) << (28 - 4 * level);
    const core::vec3_t half(c.halfSize.x * 0.5f, c.halfSize.y * 0.5f, c.halfSize.z * 0.5f);
    const bool* side = kChildSides[child];
    cell = Cell{core::vec3_t(side[0] ? c.centre.x + half.x : c.centre.x - half.x,
                             side[1] ? c.centre.y + half.y : c.centre.y - half.y,
                             side[2] ? c.centre.z + half.z : c.centre.z - half.z),
                half};
  }
  return key;
}

// 0xF at every digit of the key that is in use (top bit set), 0 elsewhere.
uint32_t DigitMask(uint32_t key) {
  uint32_t mask = 0;
  for (int shift = 28; shift >= 0; shift -= 4) {
    if ((key >> shift) & 8u) mask |= 0xFu << shift;
  }
  return mask;
}

// Indexed entries come first (BuildIndex puts them there; adding appends, removing
// keeps the order), so the index is the prefix of entries with a run.
int IndexedCount(const RoomEntry* entries, int count) {
  int indexed = 0;
  while (indexed < count && entries[indexed].run != 0) ++indexed;
  return indexed;
}

}  // namespace

bool ObjectIndexBox(const GAME_OBJECT& object, core::vec3_t& centre, core::vec3_t& halfSize) {
  if (object.bones.empty()) return false;
  // Bone 0's own transform S * R plus its position, applied to its box: the bone update
  // with an identity parent computes exactly that matrix and the box's world extents.
  Bone bone = object.bones[0];
  bone.Update(1, core::Matrix4x4());
  bone.centre.Transform(bone.world, centre);
  halfSize = bone.worldExtents;
  return true;
}

Room::Room()
    : entryCount(0),
      soundEnvironment(0),
      entries(new RoomEntry[kRoomEntryCapacity]()),
      portals(),
      portalCount(0),
      bounds(),
      rootCentre(),
      rootHalfSize(),
      isOnWalkPath(false) {}

bool Room::AddEntry(GAME_OBJECT* object) {
  if (entryCount >= kRoomEntryCapacity) return false;
  RoomEntry& entry = entries[entryCount];
  entry.key = 0;
  entry.run = 0;
  entry.object = object;
  ++entryCount;
  return true;
}

bool Room::RemoveEntry(GAME_OBJECT* object) {
  int index = 0;
  while (index < entryCount && entries[index].object != object) ++index;
  if (index == entryCount) return false;
  std::memmove(&entries[index], &entries[index + 1], sizeof(RoomEntry) * static_cast<size_t>(entryCount - index - 1));
  --entryCount;
  // The runs before the gap counted the removed entry: left alone they would reach one
  // entry past their cell, and a missed cell would then skip an unrelated object.
  ComputeRuns();
  return true;
}

void Room::BuildIndex() {
  // Objects that cannot be placed (no bones, or none at all) go behind the others and
  // stay unindexed; queries skip them until they have bones.
  int indexed = 0;
  for (int i = 0; i < entryCount; ++i) {
    RoomEntry& entry = entries[i];
    entry.run = 0;
    if (entry.object && ObjectIndexBox(*entry.object, entry.objectCentre, entry.objectHalfSize)) {
      std::swap(entries[indexed], entry);
      ++indexed;
    }
  }

  core::vec3_t low(10000000.0f, 10000000.0f, 10000000.0f);
  core::vec3_t high(-10000000.0f, -10000000.0f, -10000000.0f);
  for (int i = 0; i < indexed; ++i) {
    const RoomEntry& entry = entries[i];
    low = core::vec3_t(std::min(low.x, entry.objectCentre.x - entry.objectHalfSize.x),
                       std::min(low.y, entry.objectCentre.y - entry.objectHalfSize.y),
                       std::min(low.z, entry.objectCentre.z - entry.objectHalfSize.z));
    high = core::vec3_t(std::max(high.x, entry.objectCentre.x + entry.objectHalfSize.x),
                        std::max(high.y, entry.objectCentre.y + entry.objectHalfSize.y),
                        std::max(high.z, entry.objectCentre.z + entry.objectHalfSize.z));
  }
  // Not made cubic: a long corridor gets long cells.
  rootHalfSize = core::vec3_t((high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f, (high.z - low.z) * 0.5f);
  rootCentre = core::vec3_t(high.x - rootHalfSize.x, high.y - rootHalfSize.y, high.z - rootHalfSize.z);

  for (int i = 0; i < indexed; ++i) {
    RoomEntry& entry = entries[i];
    Cell cell;
    entry.key = ComputeKey(entry.objectCentre, entry.objectHalfSize, Cell{rootCentre, rootHalfSize}, cell);
    entry.cellCentre = cell.centre;
    entry.cellHalfSize = cell.halfSize;
    entry.run = 1;  // marks the entry indexed until ComputeRuns counts it
  }
  // Equal keys keep no particular order; no query depends on one.
  std::sort(entries.get(), entries.get() + indexed,
            [](const RoomEntry& a, const RoomEntry& b) { return a.key < b.key; });
  ComputeRuns();
}

void Room::ComputeRuns() {
  const int indexed = IndexedCount(entries.get(), entryCount);
  RoomEntry* const begin = entries.get();
  RoomEntry* const end = begin + indexed;
  for (int i = 0; i < indexed; ++i) {
    // The subtree of the cell holds exactly the keys in [key, key | ~mask], and the
    // keys are sorted, so its run ends at the first key above that.
    const uint32_t last = begin[i].key | ~DigitMask(begin[i].key);
    const RoomEntry* runEnd = std::upper_bound(
        begin + i, end, last, [](uint32_t value, const RoomEntry& entry) { return value < entry.key; });
    begin[i].run = static_cast<uint32_t>(runEnd - (begin + i));
    assert(begin[i].run >= 1);
  }
}

bool Room::Validate() const {
  const int indexed = IndexedCount(entries.get(), entryCount);
  for (int i = indexed; i < entryCount; ++i) {
    if (entries[i].run != 0) return false;
  }
  for (int i = 0; i < indexed; ++i) {
    const RoomEntry& entry = entries[i];
    if (i > 0 && entries[i - 1].key > entry.key) return false;
    if (entry.run < 1 || entry.run > static_cast<uint32_t>(indexed - i)) return false;
    const uint32_t mask = DigitMask(entry.key);
    uint32_t run = 0;
    while (i + static_cast<int>(run) < indexed && (entries[i + static_cast<int>(run)].key & mask) == (entry.key & mask))
      ++run;
    if (run != entry.run) return false;
  }
  return true;
}

}  // namespace scene
