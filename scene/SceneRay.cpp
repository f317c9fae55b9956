// The scene's ray query: the rooms' static geometry first (AreaManager::RayCast), then
// the dynamic objects up to the room hit, each by bone 0's box in its own frame or by
// its occluder volumes.

#include "scene/BoundingVolumes.h"
#include "scene/Scene.h"

namespace scene {

namespace {

constexpr int kClassOnlyWithFlag16 = 8;
constexpr int kSuperclassWeapons = 3;
constexpr int kSuperclassItems = 4;
constexpr int kClassIgnoredA = 34;
constexpr int kClassIgnoredB = 35;

// Objects the dynamic test never looks at: the caller's own, the player on request,
// pass-through geometry, two classes and the weapon and item superclasses (pickups do
// not stop shots), unselectable ones on request.
bool IsSkipped(const GAME_OBJECT& object, const GAME_OBJECT* ignored, int flags) {
  if (&object == ignored) return true;
  if ((flags & kRaySkipPlayer) && object.objectClass == kPlayerClass) return true;
  if ((flags & kRayClass8Only) && object.objectClass != kClassOnlyWithFlag16) return true;
  if (object.superclass == kSuperclassGeometry && object.objectClass == kClassNotCollision) return true;
  if (object.objectClass == kClassIgnoredA || object.objectClass == kClassIgnoredB) return true;
  if (object.superclass == kSuperclassWeapons || object.superclass == kSuperclassItems) return true;
  if ((flags & kRaySelectableOnly) && !object.selectable) return true;
  return false;
}

struct DynamicHit {
  float distance;
  core::vec3_t point;
  int boneNumber;
};

// One object against the world segment start-end; false when it is missed or only hit
// at limit or beyond.
bool RayVsDynamicObject(const GAME_OBJECT& object, const core::vec3_t& start, const core::vec3_t& end, int flags,
                        float limit, DynamicHit& hit) {
  const Bone* const bone = object.FindBone(0);
  if (!bone) return false;  // an object without bones has no box to hit
  bool isOccluderTest = (flags & kRayOccludersOnly) != 0;
  if (!isOccluderTest) {
    core::vec3_t entry;
    float entryDistance = 0;
    if (!ClipSegmentToBoxInFrame(bone->world, bone->centre, bone->halfSize, start, end, entry, entryDistance)) {
      return false;
    }
    if (object.flags & kObjectHasOccluders) {
      isOccluderTest = true;  // the box is only the way in: the volumes decide
    } else {
      hit.distance = entryDistance;
      entry.Transform(bone->world, hit.point);
      hit.boneNumber = 0;
      return hit.distance < limit;
    }
  }
  float best = limit;
  int occluderId = -1;
  if (!RayVsOccluders(object, start, end, best, hit.point, occluderId) || !(best < limit)) return false;
  hit.distance = best;
  hit.boneNumber = occluderId;
  return true;
}

}  // namespace

GAME_OBJECT* Scene::GetRayCollision(const core::vec3_t& pos, const core::vec3_t& dir, core::vec3_t& point,
                                    int& boneNumber, int& triangle, const GAME_OBJECT* ignored, float maxDist,
                                    bool isGeometryOnly, int flags) {
  boneNumber = 0;
  core::vec3_t end;
  dir.Scaled(end, maxDist);
  end.AddAssign(pos);

  GAME_OBJECT* roomHit = nullptr;
  float limit = maxDist;
  if (!(flags & kRaySkipRooms)) {
    // The segment ends at maxDist: a wall behind its end is no hit (a monster's sight
    // line to the hero would otherwise end at the wall behind him).
    float roomDistance = maxDist;
    roomHit = areas.RayCast(pos, end, roomDistance, point, triangle, flags);
    if (roomHit) limit = Distance(point, pos);
  }
  if (isGeometryOnly) return roomHit;

  GAME_OBJECT* dynamicHit = nullptr;
  for (GAME_OBJECT* object : dynamicObjects) {
    if (IsSkipped(*object, ignored, flags)) continue;
    DynamicHit hit{};
    if (!RayVsDynamicObject(*object, pos, end, flags, limit, hit)) continue;
    limit = hit.distance;
    dynamicHit = object;
    point = hit.point;
    boneNumber = hit.boneNumber;
  }
  if (dynamicHit) {
    triangle = -1;
    return dynamicHit;
  }
  boneNumber = 0;
  return roomHit;
}

}  // namespace scene
