// RAGDOLL_ANI (element "ragdoll_animation"): the link that gives a character its ragdoll.
// It reads the element, which builds the body (physics/RagdollBody.h) and registers it
// with the world; while the character lives it keeps the points on the animated bones
// (every 33 ms of game time, or every frame for the "player" kind); once game logic sets
// its physics state to 1 (a death) the ragdoll simulates and the link poses the bones
// from it every frame. The damage code pushes it with Hit.
//
// The element is kept as the link writes it back: one line per child, regenerated from
// the values read (reals with six decimals), refused children included, so a save loses
// nothing the author wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Vector.h"
#include "scene/Link.h"

namespace platform {
class XmlNode;
}
namespace scene {
class NodeServices;
class POSITION_NODE;
}  // namespace scene

namespace physics {

class RagdollBody;

constexpr int kRagdollStateSimulated = 1;

// Registers "ragdoll_animation" with the node services (RegisterPhysicsKinds calls it).
void RegisterRagdollKind(scene::NodeServices& services);

class RAGDOLL_ANI : public scene::ANILINK {
 public:
  explicit RAGDOLL_ANI(scene::LINK* ownerNode = nullptr);
  ~RAGDOLL_ANI() override;  // unregisters and frees the ragdoll

  std::string SaveXML() const override { return text; }
  // A link without owner with a registered clone of the ragdoll and the same text.
  ANILINK* Clone() const override;
  void Update(uint32_t timeMs) override;
  int GetType() const override { return scene::kAnimationClassBodyParts; }

  // Builds the body from the element's children (see RagdollAnimation.cpp for what is
  // refused) and registers it. Always keeps the element.
  void LoadXML(const platform::XmlNode& element);
  // Script method: 1 makes the ragdoll simulate (and wakes it); anything else makes it
  // follow the bones again.
  void SetPhysicsState(int newState);
  // A push along direction (never downwards) on point, by strength and the point's
  // inverse mass; the first hit on a link is fifty times as strong. Only positions
  // move, so the push becomes velocity through the next steps.
  void Hit(core::vec3_t direction, int point, float strength);

  RagdollBody* Body() const { return body.get(); }
  int Slot() const { return slot; }
  int State() const { return state; }
  int AccumulatedMs() const { return accumulatedMs; }

 private:
  void Adopt(std::unique_ptr<RagdollBody> newBody);
  void FollowBones(scene::POSITION_NODE& node);

  int slot = -1;  // the world's ragdoll table; -1: no body, or refused by a full table
  int state = 0;
  int accumulatedMs = 0;
  bool isHit = false;
  std::string text;
  std::unique_ptr<RagdollBody> body;
};

}  // namespace physics
