// What a view frustum sees: the room of the eye, then through every portal that faces
// the eye, with the frustum narrowed to the visible part of the portal, the rooms
// behind. Objects are collected once (their collected flag), dynamic objects by the
// room whose planes their sphere reaches first.
#include <cmath>

#include "core/Log.h"
#include "scene/AreaManager.h"
#include "scene/BoundingVolumes.h"
#include "scene/GameObject.h"
#include "scene/RoomIndexWalk.h"

namespace scene {

namespace {

// A convex quad clipped by five planes gains at most five points (nine in all); the
// rest of the buffer is room for bent quads of bad data, which are refused beyond it.
constexpr int kPortalClipCapacity = 16;

// The output of one room's collection, shared by the dynamic objects, the index walk
// and the count handed back.
struct VisibleOutput {
  GAME_OBJECT** out;
  int capacity;
  int count;
  bool& isFull;

  void Append(GAME_OBJECT& object) {
    if (object.isCollected) return;
    if (count >= capacity) {
      isFull = true;
      return;
    }
    out[count++] = &object;
    object.isCollected = 1;
  }
};

struct VisibleQuery {
  const Frustum& frustum;
  VisibleOutput& output;

  Overlap TestCell(const RoomEntry& entry) const { return BoxVsPlanes(frustum, entry.cellCentre, entry.cellHalfSize); }
  void Take(GAME_OBJECT& object) { output.Append(object); }
  void Test(GAME_OBJECT& object, const core::vec3_t& centre, const core::vec3_t& halfSize) {
    if (object.isCollected) return;
    const Bone* bone = BoneZero(object);
    if (!bone) return;
    const Overlap sphere = SphereVsPlanes(frustum, centre, bone->radius);
    if (sphere == Overlap::Inside ||
        (sphere == Overlap::Cutting && BoxVsPlanes(frustum, centre, halfSize) != Overlap::Outside)) {
      output.Append(object);
    }
  }
};

}  // namespace

int AreaManager::CollectVisible(const Frustum& frustum, GAME_OBJECT** out, int capacity, int roomIndex,
                                int dynamicCount, GAME_OBJECT** dynamicObjects) {
  if (!IsRoomIndex(roomIndex) || capacity <= 0) return 0;
  bool isFull = false;
  const int count = CollectRoom(frustum, out, capacity, roomIndex, dynamicCount, dynamicObjects, isFull);
  if (isFull && !hasLoggedFullOutput) {
    hasLoggedFullOutput = true;
    WriteLogParams("More than %d visible objects; the rest are not drawn.", capacity);
  }
  return count;
}

int AreaManager::CollectRoom(const Frustum& frustum, GAME_OBJECT** out, int capacity, int roomIndex, int dynamicCount,
                             GAME_OBJECT** dynamicObjects, bool& isFull) {
  Room& room = rooms[roomIndex];
  const WalkPathGuard guard(room);
  VisibleOutput output{out, capacity, 0, isFull};

  for (int i = 0; i < dynamicCount && !isFull; ++i) {
    GAME_OBJECT* object = dynamicObjects[i];
    if (!object || object->isCollected) continue;
    const Bone* bone = BoneZero(*object);
    if (!bone) continue;
    const core::vec3_t centre = WorldCentre(*bone);
    // Outside the room's planes: left in the array for the room that holds it.
    const Overlap inRoom = SphereVsPlanes(room.bounds, centre, bone->radius);
    if (inRoom == Overlap::Outside) continue;
    if (inRoom == Overlap::Cutting && BoxVsPlanes(frustum, centre, bone->worldExtents) == Overlap::Outside) continue;
    const Overlap inView = SphereVsPlanes(frustum, centre, bone->radius);
    if (inView == Overlap::Outside) continue;
    if (inView == Overlap::Cutting && BoxVsPlanes(frustum, centre, bone->worldExtents) == Overlap::Outside) continue;
    output.Append(*object);
    if (object->isCollected) dynamicObjects[i] = nullptr;
  }

  VisibleQuery query{frustum, output};
  WalkRoomIndex(room, query);

  for (int p = 0; p < room.portalCount && !isFull; ++p) {
    const Portal& portal = room.portals[p];
    const int target = PortalRoomIndex(portal);
    if (target < 0 || rooms[target].isOnWalkPath) continue;
    if (!scene::PortalFacesPoint(portal, frustum.apex)) continue;
    Frustum narrowed;
    if (!PortalFrustum(frustum, narrowed, portal.points)) continue;
    output.count += CollectRoom(narrowed, out + output.count, capacity - output.count, target, dynamicCount,
                                dynamicObjects, isFull);
  }
  return output.count;
}

bool PortalFrustum(const Frustum& frustum, Frustum& narrowed, const core::vec3_t quad[4]) {
  core::vec3_t buffers[2][kPortalClipCapacity];
  int count = 4;
  for (int i = 0; i < 4; ++i) buffers[0][i] = quad[i];
  int source = 0;
  // The near plane takes no part: a portal right before the eye stays whole.
  for (int k = 0; k < 5; ++k) {
    const Plane& plane = frustum.planes[k];
    count =
        ClipPolygonByPlane(plane.Normal(), plane.d, buffers[1 - source], kPortalClipCapacity, buffers[source], count);
    if (count <= 0) return false;
    source = 1 - source;
  }
  const core::vec3_t* polygon = buffers[source];

  // The lines common to each pair of opposite side planes: a new side plane runs along
  // its pair's line, so the narrowed frustum keeps the shape of the old one.
  core::vec3_t pairLine[2];
  frustum.planes[1].Normal().Cross(pairLine[0], frustum.planes[0].Normal());
  frustum.planes[3].Normal().Cross(pairLine[1], frustum.planes[2].Normal());

  Frustum result = frustum;
  for (int k = 0; k < 4; ++k) {
    // The clipped point nearest to plane k in angle about the pair's line, measured
    // from plane k's own ray towards its pair: atan2 of the point's height over plane
    // k against its reach along that ray. Neither the whole direction (a point far
    // along the line looks nearer than it is) nor the sine of the angle (it turns back
    // past 90 degrees in wide views) would always pick the outermost corner, and the
    // plane through any other would cut off part of the portal.
    const core::vec3_t normal = frustum.planes[k].Normal();
    const core::vec3_t& line = pairLine[k / 2];
    core::vec3_t ray;
    line.Cross(ray, normal);
    if (Dot(ray, frustum.planes[k ^ 1].Normal()) < 0.0f) ray.ScaleAssign(-1.0f);
    int chosen = 0;
    float nearest = 0.0f;
    for (int i = 0; i < count; ++i) {
      core::vec3_t d;
      polygon[i].Sub(d, frustum.apex);
      const float angle = std::atan2(Dot(d, normal), Dot(d, ray));
      if (i == 0 || angle < nearest) {
        nearest = angle;
        chosen = i;
      }
    }
    // The new side plane holds the apex, the chosen point and the pair's line.
    core::vec3_t direction;
    polygon[chosen].Sub(direction, frustum.apex);
    direction.normalize();
    core::vec3_t side;
    if (k % 2 == 0) {
      line.Cross(side, direction);
    } else {
      direction.Cross(side, line);
    }
    side.normalize();
    result.planes[k] = Plane{side.x, side.y, side.z, -Dot(side, polygon[chosen])};
  }
  narrowed = result;
  return true;
}

int CullObjectList(const Frustum& frustum, GAME_OBJECT** out, GAME_OBJECT* const* objects, int count, int capacity) {
  int written = 0;
  for (int i = 0; i < count && written < capacity; ++i) {
    const GAME_OBJECT* object = objects[i];
    if (!object) continue;
    const Bone* bone = BoneZero(*object);
    if (!bone) continue;
    const core::vec3_t centre = WorldCentre(*bone);
    if (SphereVsPlanes(frustum, centre, bone->radius) == Overlap::Outside) continue;
    // The local half size, not the world extents: a loose fit for rotated objects.
    if (BoxVsPlanes(frustum, centre, bone->halfSize) != Overlap::Outside) out[written++] = objects[i];
  }
  return written;
}

}  // namespace scene
