// The rooms of the current level and the questions asked of them: which room holds a
// point, what a view frustum sees through the portals, what a segment hits first, and
// which static objects a sphere reaches. The scene owns one AreaManager.
//
// Callers pass their output arrays and capacities; no query allocates, and every portal
// walk refuses to enter a room already on its path (level data with portal cycles
// still ends) and never follows a portal whose target is no room.
//
// The rooms are read from and written to the scene file's "area_objects" element here
// too (scene/RoomXml.cpp). What this leaves to others: the scene's dynamic objects in
// ray casts (the scene's own ray query), and the triangles and occluder boxes of objects
// (scene/ObjectGeometry.h).
#pragma once

#include <memory>
#include <string>

#include "core/Vector.h"
#include "scene/Frustum.h"
#include "scene/Room.h"

namespace platform {
class XmlNode;
}

namespace scene {

class GAME_OBJECT;

// Rooms a level may hold. Each room allocates its kRoomEntryCapacity entry slots
// (256 KiB), so the number of "room" elements in a file is checked against this before
// any is made; levels use tens.
constexpr int kMaxRoomCount = 1024;

// Ray flags (bits). kRaySkipRooms is the scene's: RayCast does not read it.
constexpr int kRayCoarse = 2;          // the first box hit counts; floors (class 6) still by triangles
constexpr int kRaySelectableOnly = 4;  // objects whose selectable flag is clear are ignored
constexpr int kRaySkipRooms = 8;

// Object codes the ray cast reads.
constexpr int kSuperclassGeometry = 1;
constexpr int kClassNotCollision = 5;  // geometry that rays pass through
constexpr int kClassFloor = 6;         // hit by its triangles even in coarse mode

// The nearest hit a ray test has recorded so far.
struct RayHit {
  GAME_OBJECT* object = nullptr;  // null: none yet
  core::vec3_t point;             // world space
  int triangle = -1;              // -1 for a box hit
  float distance = 0.0f;          // the best distance that still counts
};

class AreaManager {
 public:
  AreaManager();
  AreaManager(const AreaManager&) = delete;
  AreaManager& operator=(const AreaManager&) = delete;

  // A fresh array of roomCount constructed rooms in place of the old one (the room
  // reader's); the current room is left as it is. roomCount <= 0 frees the rooms.
  void CreateRooms(int roomCount);
  // One room, the cube of half size 1000000 about the origin; current room 0. For a
  // level that defines no rooms.
  void CreateDefaultRoom();
  // Destroys the rooms; count and current room 0. Clearing the scene calls it.
  void FreeRooms();
  // -1 builds every room's index in order, a room index that room's only; any other
  // value does nothing. Once after a level load, after static objects are posed.
  void BuildIndexes(int roomIndex);

  // An "area_objects" element in place of the rooms: one room per "room" child (rooms
  // read before are dropped, with a log line), each read into the room its "id" names
  // (1-based; a missing id takes the element's place in document order, an id outside
  // the rooms is logged and skipped), a portal whose "linkto" names no room logged (it
  // is kept and never followed), then LinkZones. False, rooms unchanged, when the
  // element has no "room" child or more than kMaxRoomCount. Load time: allocates.
  [[nodiscard]] bool ReadXml(const platform::XmlNode& areaObjects);
  // The "area_objects" element of the rooms as the game writes it: "%f" numbers, lines
  // ending in "\n\r", rooms numbered from 1 in index order.
  std::string WriteXml() const;
  // Each AI zone of type 0 or 1 in the first count rooms takes as its linked room the
  // last other room (in index order) holding a zone within 1.0 of its centre whose type
  // is 0, or of any type for a zone of type 1. Zones without a match keep theirs.
  // Quadratic in the zones of the level: once after reading.
  void LinkZones(int count);

  int RoomCount() const { return roomCount; }
  bool IsRoomIndex(int roomIndex) const { return roomIndex >= 0 && roomIndex < roomCount; }
  // The index of the room behind the portal, -1 when its "linkto" names no room: the
  // number is the file's, so it is compared before it is counted from 0 (INT_MIN - 1
  // would overflow).
  int PortalRoomIndex(const Portal& portal) const {
    return portal.target >= 1 && portal.target <= roomCount ? portal.target - 1 : -1;
  }
  Room& GetRoom(int roomIndex) { return rooms[roomIndex]; }  // an index below RoomCount()
  const Room& GetRoom(int roomIndex) const { return rooms[roomIndex]; }

  // The first room (in index order) whose six plane values at the point are all
  // positive; with a single room 0 without a test; with none holding it, the current
  // room. Six plane values per room: fine once per frame.
  int FindRoom(const core::vec3_t& point) const;

  // Appends to out the objects the frustum sees from roomIndex: dynamic objects whose
  // bone sphere lies in the room (taking one clears its slot in dynamicObjects, so no
  // other room takes it), the room's static objects, then through every portal that
  // faces the apex, with the frustum narrowed to the portal, the rooms behind. Sets
  // each object's collected flag (the caller clears it) and never appends an object
  // whose flag is set. Stops at capacity, logging that once per set of rooms. Returns
  // the number appended; 0 for no rooms or a bad room index.
  int CollectVisible(const Frustum& frustum, GAME_OBJECT** out, int capacity, int roomIndex, int dynamicCount,
                     GAME_OBJECT** dynamicObjects);

  // Whether the point lies strictly in front of the portal's plane.
  bool PortalFacesPoint(int roomIndex, int portalIndex, const core::vec3_t& point) const;

  // The nearest static object the segment hits, starting in the room of start and
  // going on through the portals the ray passes only when that room has no hit. On a
  // hit with distance below distance (in: the greatest that counts) writes distance,
  // hitPoint and triangle (-1 for a box hit) and returns the object; else null with
  // the outputs untouched. Flags: kRayCoarse, kRaySelectableOnly.
  GAME_OBJECT* RayCast(const core::vec3_t& start, const core::vec3_t& end, float& distance, core::vec3_t& hitPoint,
                       int& triangle, int flags);
  // The same from a given room.
  GAME_OBJECT* RayCastRoom(const core::vec3_t& start, const core::vec3_t& end, float& distance, core::vec3_t& hitPoint,
                           int& triangle, int roomIndex, int flags);

  // Every static object whose box reaches the sphere, from every room the sphere
  // touches (with a single room, always that room), at most capacity; returns the
  // number written. Physics asks it per body per step: cost follows the cells reached.
  int GatherInSphere(const core::vec3_t& centre, float radius, GAME_OBJECT** out, int capacity) const;

  int currentRoom;  // the room of the eye at the last frame; FindRoom's fallback

 private:
  int CollectRoom(const Frustum& frustum, GAME_OBJECT** out, int capacity, int roomIndex, int dynamicCount,
                  GAME_OBJECT** dynamicObjects, bool& isFull);
  void CastThroughRoom(const core::vec3_t& start, const core::vec3_t& end, int roomIndex, int flags, RayHit& hit);

  int roomCount;
  std::unique_ptr<Room[]> rooms;
  bool hasLoggedFullOutput;
};

// The portal's normal (point1 - point0) x (point2 - point1), not normalised: it points
// to the front side, the side that sees through the portal.
core::vec3_t PortalNormal(const Portal& portal);
// Whether the point lies strictly in front of the portal's plane: (P1 - point) . n < 0.
bool PortalFacesPoint(const Portal& portal, const core::vec3_t& point);

// Narrows frustum to the part of the quad inside its first five planes: side planes
// through the apex and the outermost visible corners, far and near planes and apex
// copied. False (narrowed untouched) when nothing of the quad is left, or when a bent
// quad clips to more points than the work buffers hold.
bool PortalFrustum(const Frustum& frustum, Frustum& narrowed, const core::vec3_t quad[4]);

// Writes the non-null objects whose bone-0 sphere and local box reach the frustum, at
// most capacity; returns the number written. Sets no flags, clears no slots.
int CullObjectList(const Frustum& frustum, GAME_OBJECT** out, GAME_OBJECT* const* objects, int count, int capacity);

// The ray cast's test of one object: ignores notcollision geometry (and unselectable
// objects with kRaySelectableOnly); tests the occluder boxes of an object that has
// them, else bone 0's box in its own frame; a box hit counts in coarse mode (but for
// floors), otherwise the mesh's triangles decide. Records into hit and returns true
// when it found a hit nearer than hit.distance.
bool RayVsObject(GAME_OBJECT& object, const core::vec3_t& start, const core::vec3_t& end, int flags, RayHit& hit);

// The nearest triangle of the object's first mesh node hit by the ray from start
// towards end (not limited to the segment) nearer than best: returns its number and
// writes best (in world units) and point; -1 when none.
int RayVsMesh(const GAME_OBJECT& object, const core::vec3_t& start, const core::vec3_t& end, float& best,
              core::vec3_t& point);

// The nearest occluder box of the object's occluder nodes the segment enters nearer
// than best: writes best, point and occluderId and returns true. Boxes on a bone the
// object lacks are skipped.
bool RayVsOccluders(const GAME_OBJECT& object, const core::vec3_t& start, const core::vec3_t& end, float& best,
                    core::vec3_t& point, int& occluderId);

}  // namespace scene
