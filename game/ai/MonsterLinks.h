// What a monster asks of its walking animation and of its ragdoll, as two small
// interfaces: the game's links answer through the handles of their link (resolved at
// each use, so a link deleted by anything else simply stops answering); the tests'
// kind answers with stubs that record each request.
//
// What this leaves to others: the animation and the physics themselves (anim/,
// physics/), and which links a kind binds (the kinds, when they are created).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/Vector.h"

namespace scene {
class LINK;
class GAME_OBJECT;
}  // namespace scene
namespace anim {
class FreeWalkAnimation;
}
namespace physics {
class RAGDOLL_ANI;
}

namespace game::ai {

class MonsterWalker {
 public:
  virtual ~MonsterWalker() = default;
  // False once the link is gone; every other call then does nothing.
  virtual bool IsThere() const = 0;
  virtual int LayerCount() const = 0;
  // A target state on layer: 1 accepted, 2 already active, 3 refused during a
  // cross-fade, 0 refused (a bad layer included). Kinds read "accepted" as non-zero or as
  // exactly 1, each as its own rules say.
  virtual int RequestState(int layer, int state) = 0;
  virtual int ActiveState(int layer) const = 0;
  // Whether the layer defines the state (the kit check at creation asks).
  virtual bool HasState(int layer, int state) const = 0;
  virtual int ForceTransition(int layer, int state, int startFrame, int frames) = 0;
  virtual void SetLayerWeight(int layer, float weight) = 0;
  virtual void SetLayerSpeed(int layer, float speed) = 0;
  virtual void SetGroundHeight(float z, const scene::LINK* receiver) = 0;
  virtual void SetTargetForward(core::vec3_t direction) = 0;
  // Unlinks the link from its owner and deletes it.
  virtual void Delete() = 0;
};

class MonsterRagdoll {
 public:
  virtual ~MonsterRagdoll() = default;
  virtual bool IsThere() const = 0;
  // A push of the point along direction by strength.
  virtual void Hit(core::vec3_t direction, int point, float strength) = 0;
  // The ragdoll takes over the bones: its active state set, its body woken and its
  // constraints refreshed.
  virtual void SwitchOn() = 0;
  // Unlinks the link from its owner and deletes it.
  virtual void Delete() = 0;
};

// The walker of a FreeWalkAnimation link and the ragdoll of a RAGDOLL_ANI link, held
// by the link's handle; null for a null link.
std::unique_ptr<MonsterWalker> WalkerOfLink(anim::FreeWalkAnimation* link);
std::unique_ptr<MonsterRagdoll> RagdollOfLink(physics::RAGDOLL_ANI* link);

// How a kind finds the links of its object at creation. The game's binder takes the
// object's first FreeWalk link (its layers notifying the object, layer 0 at walkerSpeed)
// and its first ragdoll link (made to follow the bones); a null result is a link the
// object lacks. Tests install their own, which answers with recording stubs.
struct MonsterLinkBinder {
  std::function<std::unique_ptr<MonsterWalker>(scene::GAME_OBJECT& object, float walkerSpeed)> walker;
  std::function<std::unique_ptr<MonsterRagdoll>(scene::GAME_OBJECT& object)> ragdoll;
};
// Empty members (or a default-made binder) restore the game's own.
void SetMonsterLinkBinder(MonsterLinkBinder binder);
// walkerSpeed is layer 0's speed; kKeepWalkerSpeed (any negative) leaves the data's own.
constexpr float kKeepWalkerSpeed = -1.0f;
std::unique_ptr<MonsterWalker> BindObjectWalker(scene::GAME_OBJECT& object, float walkerSpeed);
std::unique_ptr<MonsterRagdoll> BindObjectRagdoll(scene::GAME_OBJECT& object);

}  // namespace game::ai
