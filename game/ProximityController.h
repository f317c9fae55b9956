// The second controller base: controllers that need the dynamic objects near their
// object (the hero, the third-person player, explosions, fire, steam, spit, lasers)
// fill one list of at most 100 from a sphere, a box or a frustum. Each object stands
// for its bone 0: the bone's centre through its world matrix, with the bone's radius or
// box half size; objects without bones are never found.
//
// A query walks the whole dynamic list (O(objects), no allocation); the list it fills
// is good until the next query. Objects past the 100th that pass are skipped.
#pragma once

#include <vector>

#include "game/Controller.h"
#include "scene/Frustum.h"

namespace game {

class ProximityController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::Proximity;
  static constexpr int kMaxFound = 100;

  explicit ProximityController(ControllerType type = kType) : Controller(type), found{} {}

  // Each fills found in the order of the dynamic list, never with the owner, and
  // returns the count; an empty list returns 0 and leaves found as it was.
  int QuerySphere(core::vec3_t centre, float radius);
  int QueryBox(core::vec3_t centre, core::vec3_t halfSize);
  // Bone 0's sphere crossing or inside the planes.
  int QueryFrustum(scene::Frustum frustum);

  // The dynamic list the queries walk; main points it at the scene's, tests at theirs.
  static void SetDynamicList(const std::vector<scene::GAME_OBJECT*>* list);

  scene::GAME_OBJECT* found[kMaxFound];  // entries past the last count keep older values
};

}  // namespace game
