// The room array of a level: making and freeing rooms, building their indexes, and
// finding the room of a point. The queries live in RoomVisibility.cpp,
// RoomRayCast.cpp and RoomSphereQuery.cpp.
#include "scene/AreaManager.h"

#include "scene/BoundingVolumes.h"

namespace scene {

AreaManager::AreaManager() : currentRoom(0), roomCount(0), rooms(), hasLoggedFullOutput(false) {}

void AreaManager::CreateRooms(int count) {
  if (count <= 0) {
    FreeRooms();
    return;
  }
  rooms.reset(new Room[static_cast<size_t>(count)]);
  roomCount = count;
  hasLoggedFullOutput = false;
}

void AreaManager::CreateDefaultRoom() {
  CreateRooms(1);
  Room& room = rooms[0];
  room.ClearEntries();
  room.portalCount = 0;
  constexpr float kHalf = 1000000.0f;
  const Plane cube[Frustum::kPlaneCount] = {
      {0, 0, 1, kHalf}, {0, 0, -1, kHalf}, {-1, 0, 0, kHalf}, {1, 0, 0, kHalf}, {0, 1, 0, kHalf}, {0, -1, 0, kHalf},
  };
  for (int i = 0; i < Frustum::kPlaneCount; ++i) room.bounds.planes[i] = cube[i];
  currentRoom = 0;
}

void AreaManager::FreeRooms() {
  rooms.reset();
  roomCount = 0;
  currentRoom = 0;
  hasLoggedFullOutput = false;
}

void AreaManager::BuildIndexes(int roomIndex) {
  if (roomIndex == -1) {
    for (int i = 0; i < roomCount; ++i) rooms[i].BuildIndex();
  } else if (IsRoomIndex(roomIndex)) {
    rooms[roomIndex].BuildIndex();
  }
}

int AreaManager::FindRoom(const core::vec3_t& point) const {
  // A level of one room (the default cube, or one room of data) needs no test: every
  // point counts as inside it.
  if (roomCount == 1) return 0;
  for (int i = 0; i < roomCount; ++i) {
    if (PointInPlanes(rooms[i].bounds, point)) return i;
  }
  return currentRoom;
}

bool AreaManager::PortalFacesPoint(int roomIndex, int portalIndex, const core::vec3_t& point) const {
  if (!IsRoomIndex(roomIndex)) return false;
  const Room& room = rooms[roomIndex];
  if (portalIndex < 0 || portalIndex >= room.portalCount) return false;
  return scene::PortalFacesPoint(room.portals[portalIndex], point);
}

core::vec3_t PortalNormal(const Portal& portal) {
  const core::vec3_t* p = portal.points;
  core::vec3_t edge1;
  core::vec3_t edge2;
  core::vec3_t normal;
  p[1].Sub(edge1, p[0]);
  p[2].Sub(edge2, p[1]);
  edge1.Cross(normal, edge2);
  return normal;
}

bool PortalFacesPoint(const Portal& portal, const core::vec3_t& point) {
  core::vec3_t toPortal;
  portal.points[1].Sub(toPortal, point);
  return Dot(toPortal, PortalNormal(portal)) < 0.0f;
}

}  // namespace scene
