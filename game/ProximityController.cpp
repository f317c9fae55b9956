/*
 * Gathers the dynamic objects near a point or inside a frustum into the controller's own array.
 * The three queries share one walk over the list and differ just in the overlap test they hand to
 * it. The list is common to all controllers and has to be set before a query can find anything.
 */
#include "game/ProximityController.h"

#include "scene/BoundingVolumes.h"

namespace game {

namespace {

// Borrowed, not owned: the vector must outlive its use here or be replaced through SetDynamicList.
const std::vector<scene::GAME_OBJECT*>* dynamicList = nullptr;

// Fills found with the dynamic objects whose bone 0 passes isNear(centre, bone), in
// list order, skipping the owner and everything past kMaxFound.
template <class Test>
int Collect(ProximityController& self, Test isNear) {
  if (!dynamicList) return 0;
  int count = 0;
  for (scene::GAME_OBJECT* object : *dynamicList) {
    // Checked before the write below, so the index stays at 99 or less.
    if (count == ProximityController::kMaxFound) break;
    if (!object || object == self.owner || object->bones.empty()) continue;
    const scene::Bone& bone = object->bones[0];
    core::vec3_t centre;
    bone.centre.Transform(bone.world, centre);
    if (isNear(centre, bone)) self.found[count++] = object;
  }
  return count;
}

}  // namespace

void ProximityController::SetDynamicList(const std::vector<scene::GAME_OBJECT*>* list) { dynamicList = list; }

int ProximityController::QuerySphere(core::vec3_t centre, float radius) {
  return Collect(*this, [&](const core::vec3_t& objectCentre, const scene::Bone& bone) {
    // Anything but Outside counts, so an object that merely crosses the sphere's surface is found.
    return scene::SphereVsSphere(centre, radius, objectCentre, bone.radius) != scene::Overlap::Outside;
  });
}

int ProximityController::QueryBox(core::vec3_t centre, core::vec3_t halfSize) {
  return Collect(*this, [&](const core::vec3_t& objectCentre, const scene::Bone& bone) {
    return scene::BoxesOverlap(centre, halfSize, objectCentre, bone.halfSize);
  });
}

int ProximityController::QueryFrustum(scene::Frustum frustum) {
  return Collect(*this, [&](const core::vec3_t& objectCentre, const scene::Bone& bone) {
    return scene::SphereVsPlanes(frustum, objectCentre, bone.radius) != scene::Overlap::Outside;
  });
}

}  // namespace game
