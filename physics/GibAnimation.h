// GibAnimation (element "gib_animation"): the link of a gib piece. It holds its ball's
// slot in the world's gib table and owns the ball, poses the object's bone 0 from the
// ball every frame, and deletes the object 3000 ms after the ball's death. SpawnGibs
// throws the balls and hands each to the link of its cloned object.
#pragma once

#include <cstdint>
#include <string>

#include "core/Vector.h"
#include "scene/Link.h"

namespace scene {
class NodeServices;
}

namespace physics {

class ZRigidBall;

// How long a gib object outlives its ball.
constexpr uint32_t kGibLingerMs = 3000;

class GibAnimation : public scene::ANILINK {
 public:
  explicit GibAnimation(scene::LINK* ownerNode = nullptr);
  // Destroys the ball only while its slot still holds it (a cleared level has emptied
  // and destroyed it already); a link that never had a ball says so in the log.
  ~GibAnimation() override;

  std::string SaveXML() const override { return "<gib_animation/>\n\r"; }
  // A link without ball: balls are never shared.
  ANILINK* Clone() const override { return new GibAnimation(); }
  void Update(uint32_t timeMs) override;
  int GetType() const override { return scene::kAnimationClassBodyParts; }

  // Takes the ball into the world's first free gib slot: true. With every slot taken
  // (or no world) the ball is destroyed, and with it its object and this very link:
  // the caller touches neither again. False then.
  bool AttachBody(ZRigidBall* newBall);

  int Slot() const { return slot; }
  ZRigidBall* Ball() const { return ball; }

 private:
  bool HoldsBall() const;

  int slot = -1;
  ZRigidBall* ball = nullptr;  // owned while the world's slot holds it
};

// Throws count gib balls of the pool object objectName around position: up to 6 to each
// side and 0 to 160 upwards, spread wider the more there are. A ball whose object
// carries no gib link is discarded with its object.
void SpawnGibs(const char* objectName, const core::vec3_t& position, int count, int kind);
// One gib ball of the pool object objectName, as SpawnGibs throws each: false when the
// object is missing, has no gib link, or every gib slot is taken (nothing is left then).
bool ThrowGib(const char* objectName, const core::vec3_t& position, const core::vec3_t& velocity, int kind);

// Registers "gib_animation" with the node services (RegisterPhysicsKinds calls it).
void RegisterGibKind(scene::NodeServices& services);

}  // namespace physics
