// Ray casts through rooms: the nearest static object a segment hits, tested cell by
// cell through the room index, each object by its box in its own frame (or its
// occluder boxes) before its triangles; the rooms behind the portals the ray passes
// only when the start room has no hit.
#include <cmath>

#include "scene/AreaManager.h"
#include "scene/BoundingVolumes.h"
#include "scene/GameObject.h"
#include "scene/ObjectGeometry.h"
#include "scene/RoomIndexWalk.h"

namespace scene {

namespace {

struct RayQuery {
  const core::vec3_t& start;
  const core::vec3_t& end;
  int flags;
  RayHit& hit;
  bool hasHit;

  Overlap TestCell(const RoomEntry& entry) const {
    core::vec3_t entryPoint;
    return ClipSegmentToBox(entry.cellCentre, entry.cellHalfSize, start, end, entryPoint) ? Overlap::Cutting
                                                                                          : Overlap::Outside;
  }
  // A segment is never inside a cell, so the walk takes no run whole; tested one by one
  // all the same should a cell ever answer so.
  void Take(GAME_OBJECT& object) { hasHit |= RayVsObject(object, start, end, flags, hit); }
  void Test(GAME_OBJECT& object, const core::vec3_t& centre, const core::vec3_t& halfSize) {
    // The index box holds bone 0's box, so a segment that misses it misses the box
    // in the bone's frame too, and the segment need not be turned into that frame.
    // Not so for occluder boxes (they may hang on other bones) nor for a scaled bone
    // (the cast takes the segment into its frame as into a rigid one, which places the
    // box elsewhere): those objects are always tested.
    const Bone* bone = BoneZero(object);
    const bool isInIndexBox = bone && !(object.flags & kObjectHasOccluders) && bone->scale.x == 1.0f &&
                              bone->scale.y == 1.0f && bone->scale.z == 1.0f;
    core::vec3_t entryPoint;
    if (isInIndexBox && !ClipSegmentToBox(centre, halfSize, start, end, entryPoint)) return;
    hasHit |= RayVsObject(object, start, end, flags, hit);
  }
};

void Record(RayHit& hit, GAME_OBJECT& object, const core::vec3_t& point, float distance, int triangle) {
  hit.object = &object;
  hit.point = point;
  hit.distance = distance;
  hit.triangle = triangle;
}

core::vec3_t Direction(const core::vec3_t& start, const core::vec3_t& end) {
  core::vec3_t direction;
  end.Sub(direction, start);
  direction.normalize();  // a zero-length segment keeps no direction and hits no triangle
  return direction;
}

}  // namespace

GAME_OBJECT* AreaManager::RayCast(const core::vec3_t& start, const core::vec3_t& end, float& distance,
                                  core::vec3_t& hitPoint, int& triangle, int flags) {
  if (roomCount == 0) return nullptr;
  return RayCastRoom(start, end, distance, hitPoint, triangle, FindRoom(start), flags);
}

GAME_OBJECT* AreaManager::RayCastRoom(const core::vec3_t& start, const core::vec3_t& end, float& distance,
                                      core::vec3_t& hitPoint, int& triangle, int roomIndex, int flags) {
  if (!IsRoomIndex(roomIndex)) return nullptr;
  RayHit hit;
  hit.distance = distance;
  CastThroughRoom(start, end, roomIndex, flags, hit);
  if (!hit.object) return nullptr;
  distance = hit.distance;
  hitPoint = hit.point;
  triangle = hit.triangle;
  return hit.object;
}

void AreaManager::CastThroughRoom(const core::vec3_t& start, const core::vec3_t& end, int roomIndex, int flags,
                                  RayHit& hit) {
  Room& room = rooms[roomIndex];
  const WalkPathGuard guard(room);
  RayQuery query{start, end, flags, hit, false};
  WalkRoomIndex(room, query);
  // A hit in this room ends the cast: the rooms behind its portals are farther along.
  if (query.hasHit) return;

  const core::vec3_t direction = Direction(start, end);
  const float length = Distance(start, end);
  for (int p = 0; p < room.portalCount; ++p) {
    const Portal& portal = room.portals[p];
    const int target = PortalRoomIndex(portal);
    if (target < 0 || rooms[target].isOnWalkPath) continue;
    if (!scene::PortalFacesPoint(portal, start)) continue;
    const core::vec3_t* q = portal.points;
    float t = 0.0f;
    if (!RayTriangle(start, direction, q[0], q[1], q[2], t) && !RayTriangle(start, direction, q[2], q[3], q[0], t)) {
      continue;
    }
    // The ray passes the portal beyond the segment's end: nothing behind it can be hit.
    if (t > length) continue;
    CastThroughRoom(start, end, target, flags, hit);
  }
}

bool RayVsObject(GAME_OBJECT& object, const core::vec3_t& start, const core::vec3_t& end, int flags, RayHit& hit) {
  if (object.superclass == kSuperclassGeometry && object.objectClass == kClassNotCollision) return false;
  if ((flags & kRaySelectableOnly) && !object.selectable) return false;
  const Bone* bone = BoneZero(object);
  if (!bone) return false;
  const bool isCoarse = (flags & kRayCoarse) != 0;

  if (object.flags & kObjectHasOccluders) {
    // The occluder boxes stand for the object's shape; missing them misses the object,
    // whatever its mesh.
    float best = hit.distance;
    core::vec3_t point;
    int occluderId = -1;
    if (!RayVsOccluders(object, start, end, best, point, occluderId)) return false;
    if (isCoarse) {
      Record(hit, object, point, best, -1);
      return true;
    }
  } else {
    core::vec3_t entry;
    float entryDistance = 0;  // measured in the bone's frame: the world distance for unscaled bones
    if (!ClipSegmentToBoxInFrame(bone->world, bone->centre, bone->halfSize, start, end, entry, entryDistance)) {
      return false;
    }
    if (entryDistance > hit.distance) return false;
    if (isCoarse && object.objectClass != kClassFloor) {
      core::vec3_t point;
      entry.Transform(bone->world, point);
      Record(hit, object, point, entryDistance, -1);
      return true;
    }
  }

  float best = hit.distance;
  core::vec3_t point;
  const int triangle = RayVsMesh(object, start, end, best, point);
  if (triangle < 0 || !(best < hit.distance)) return false;
  Record(hit, object, point, best, triangle);
  return true;
}

int RayVsMesh(const GAME_OBJECT& object, const core::vec3_t& start, const core::vec3_t& end, float& best,
              core::vec3_t& point) {
  const ObjectGeometry* geometry = InstalledObjectGeometry();
  if (!geometry) return -1;
  const LINK* meshNode = &object;
  while (meshNode && meshNode->GetType() != kLinkTypeMesh) meshNode = meshNode->GetChild();
  TriangleMesh mesh;
  if (!meshNode || !geometry->GetTriangles(*meshNode, mesh) || mesh.indexCount <= 0) return -1;

  const core::vec3_t direction = Direction(start, end);
  const auto vertex = [&mesh](int indexEntry) {
    const float* p =
        mesh.positions + static_cast<size_t>(mesh.indices[indexEntry]) * static_cast<size_t>(mesh.strideFloats);
    return core::vec3_t(p[0], p[1], p[2]);
  };
  int result = -1;
  for (int k = 0; 3 * k + 2 < mesh.indexCount; ++k) {
    // An index past the vertices would read outside the mesh: such a triangle has no
    // shape to hit.
    if (mesh.indices[3 * k] >= mesh.vertexCount || mesh.indices[3 * k + 1] >= mesh.vertexCount ||
        mesh.indices[3 * k + 2] >= mesh.vertexCount) {
      continue;
    }
    float t = 0.0f;
    if (RayTriangle(start, direction, vertex(3 * k), vertex(3 * k + 1), vertex(3 * k + 2), t) && t < best) {
      point = core::vec3_t(start.x + direction.x * t, start.y + direction.y * t, start.z + direction.z * t);
      best = t;
      result = k;
    }
  }
  return result;
}

bool RayVsOccluders(const GAME_OBJECT& object, const core::vec3_t& start, const core::vec3_t& end, float& best,
                    core::vec3_t& point, int& occluderId) {
  const ObjectGeometry* geometry = InstalledObjectGeometry();
  if (!geometry) return false;
  bool hasHit = false;
  for (const LINK* node = &object; node; node = node->GetChild()) {
    if (node->GetType() != kLinkTypeOccluder) continue;
    int boxCount = 0;
    const OccluderBox* boxes = geometry->GetOccluderBoxes(*node, boxCount);
    for (int i = 0; i < boxCount; ++i) {
      const OccluderBox& box = boxes[i];
      // A box on a bone the object lacks has no place in the world.
      const Bone* bone = object.FindBone(box.boneId);
      if (!bone) continue;
      core::Matrix4x4 frame;
      bone->world.Multiply(box.matrix, frame);
      core::vec3_t localStart;
      core::vec3_t localEnd;
      frame.InverseTransformPoint(localStart, start);
      frame.InverseTransformPoint(localEnd, end);
      core::vec3_t entry;
      if (!ClipSegmentToBox(core::vec3_t(), box.halfSize, localStart, localEnd, entry)) continue;
      core::vec3_t worldHit;
      entry.Transform(frame, worldHit);
      const float hitDistance = Distance(worldHit, start);
      if (hitDistance < best) {
        best = hitDistance;
        point = worldHit;
        occluderId = box.occluderId;
        hasHit = true;
      }
    }
  }
  return hasHit;
}

}  // namespace scene
