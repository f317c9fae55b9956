// A room of a level: a convex region bounded by six planes, its portals into other
// rooms, and the index of its static objects; its sound environment and AI data ride
// along. AreaManager (scene/AreaManager.h) owns the rooms and runs the queries.
//
// The object index is a loose octree flattened into an array sorted by cell key, so a
// query rejects or accepts a whole subtree with one box test (the walk is in
// scene/RoomIndexWalk.h):
// - key: one 4-bit digit per level of descent from the room's root box (level 0 in bits
//   31..28), each digit 8 + the child number, so a digit always has its top bit set and
//   lower unused digits are 0;
// - run: how many entries from this one on lie in the subtree of this entry's cell;
// - cell: the cell the key names (for an eight-digit key the level-7 cell around it).
// Entries added after the last build are unindexed (run 0) and sit behind every indexed
// one: queries test them one by one with a box made when asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "scene/AiArea.h"
#include "scene/Frustum.h"

namespace platform {
class XmlNode;
}

namespace scene {

class GAME_OBJECT;

constexpr int kRoomEntryCapacity = 4000;
constexpr int kRoomPortalCapacity = 20;
constexpr int kIndexDepth = 8;  // levels of descent, one key digit each

struct RoomEntry {
  uint32_t key;               // 0: fits no child of the root (or not indexed)
  uint32_t run;               // >= 1 once indexed; 0 for an entry added since
  core::vec3_t objectCentre;  // world-axis box of the object, made by the build
  core::vec3_t objectHalfSize;
  core::vec3_t cellCentre;
  core::vec3_t cellHalfSize;
  GAME_OBJECT* object;  // not owned
};

static_assert(sizeof(RoomEntry) == 64, "key, run, four vectors and the object: one cache line");

// A quad through which the room looks into its target room. Its front side is the side
// the normal (point1 - point0) x (point2 - point1) points to; only an eye in front of it
// sees (or casts rays) through it.
struct Portal {
  core::vec3_t points[4];  // corners in order, world space
  int target;              // the room behind, counted from 1; anything else is never followed
};

class Room {
 public:
  // Allocates the kRoomEntryCapacity entry slots, once, with zero boxes and cells.
  Room();
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  void ClearEntries() { entryCount = 0; }
  // The object joins the room unindexed, without allocating; false (nothing changed)
  // when the room already holds kRoomEntryCapacity entries.
  [[nodiscard]] bool AddEntry(GAME_OBJECT* object);
  // Removes the object's first entry, keeping the order of the rest, and recounts the
  // runs so no run reaches past the gap (keys and cells stay as built). False when the
  // object has no entry. O(entries).
  bool RemoveEntry(GAME_OBJECT* object);
  // Boxes, keys, cells and runs of every entry whose object has bones; the others are
  // left unindexed behind them (they cannot be placed). Once after a level load: a
  // sort of the entries and eight box tests per level per entry.
  void BuildIndex();

  // Every object whose box reaches the sphere, in index order, at most capacity;
  // returns the number written.
  int GatherInSphere(const core::vec3_t& centre, float radius, GAME_OBJECT** out, int capacity) const;

  // The children of a "room" element into this room (entry count 0 first): the planes
  // of "frustum" (a plane not given keeps its value), the portals of "portals" (each
  // such element starts them again; past kRoomPortalCapacity they are ignored with a
  // log line), and the AI planes and zones of "ai_area" in place of the room's (with a
  // log line when that drops ones read before). roomNumber (from 1) only names the room
  // in log lines; the sound environment is the caller's. Load time: allocates.
  void ReadXml(const platform::XmlNode& roomElement, int roomNumber);
  // The room's element text from the blank before "snd_env" through "</ai_area>" and
  // its line end; AreaManager::WriteXml writes the start and end around it.
  std::string WriteXml() const;

  // Whole-index check for tests and debug builds: indexed entries first, sorted by key,
  // every run within them and covering exactly the entries whose keys share its digits.
  bool Validate() const;

  int entryCount;                        // entries 0 .. entryCount - 1 are in use
  int soundEnvironment;                  // EAX environment index ("snd_env")
  std::unique_ptr<RoomEntry[]> entries;  // kRoomEntryCapacity slots
  Portal portals[kRoomPortalCapacity];
  int portalCount;  // <= kRoomPortalCapacity
  Frustum bounds;   // inside: every plane value > 0; apex zero
  std::vector<AIPlane> aiPlanes;
  std::vector<AIZone> aiZones;
  core::vec3_t rootCentre;  // the box the index subdivides (last build)
  core::vec3_t rootHalfSize;
  bool isOnWalkPath;  // set while a portal walk is inside this room

 private:
  void ComputeRuns();
};

// The world-axis box of an object as the index keeps it, from bone 0's local position,
// rotation, scale, centre and half size; false for an object without bones.
bool ObjectIndexBox(const GAME_OBJECT& object, core::vec3_t& centre, core::vec3_t& halfSize);

}  // namespace scene
