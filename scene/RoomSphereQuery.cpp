// Sphere queries through the room indexes: every static object whose box reaches a
// sphere, for the physics' collision caches and the vegetation grid.
#include "scene/AreaManager.h"
#include "scene/BoundingVolumes.h"
#include "scene/GameObject.h"
#include "scene/RoomIndexWalk.h"

namespace scene {

namespace {

struct SphereQuery {
  const core::vec3_t& centre;
  float radius;
  GAME_OBJECT** out;
  int capacity;
  int count;

  void Write(GAME_OBJECT& object) {
    if (count < capacity) out[count++] = &object;
  }
  Overlap TestCell(const RoomEntry& entry) const {
    return BoxVsSphere(centre, radius, entry.cellCentre, entry.cellHalfSize);
  }
  void Take(GAME_OBJECT& object) { Write(object); }
  void Test(GAME_OBJECT& object, const core::vec3_t& objectCentre, const core::vec3_t& halfSize) {
    const Bone* bone = BoneZero(object);
    if (!bone) return;
    const Overlap sphere = SphereVsSphere(centre, radius, objectCentre, bone->radius);
    if (sphere == Overlap::Inside ||
        (sphere == Overlap::Cutting && BoxVsSphere(centre, radius, objectCentre, halfSize) != Overlap::Outside)) {
      Write(object);
    }
  }
};

}  // namespace

int Room::GatherInSphere(const core::vec3_t& centre, float radius, GAME_OBJECT** out, int capacity) const {
  if (capacity <= 0) return 0;
  SphereQuery query{centre, radius, out, capacity, 0};
  WalkRoomIndex(*this, query);
  return query.count;
}

int AreaManager::GatherInSphere(const core::vec3_t& centre, float radius, GAME_OBJECT** out, int capacity) const {
  int written = 0;
  for (int i = 0; i < roomCount; ++i) {
    // A single room is searched whatever its planes say, as FindRoom places every
    // point in it.
    if (SphereVsPlanes(rooms[i].bounds, centre, radius) != Overlap::Outside || (roomCount == 1 && written < capacity)) {
      written += rooms[i].GatherInSphere(centre, radius, out + written, capacity - written);
    }
  }
  return written;
}

}  // namespace scene
