// Gib balls: the flying pieces of a monster that bursts. Each piece is a clone of a pool
// object carrying a gib link (physics/GibAnimation.h), driven by one ball: a single mass
// point that flies under gravity, bounces off the level through its own cache, spins,
// and dies after a random lifetime of 100 to 3099 ms. The world keeps the balls in its
// table of 128 (PhysicsWorld::AttachGib), steps and collides them, and at a ball's death
// leaves the decal and the fountain (PhysicsWorld::GibDeath); the gib link owns the ball
// and poses the object from it.
//
// The object is held as a node handle: an object deleted any way at all resolves to
// nothing, and the ball never deletes one that has left the dynamic list.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Vector.h"
#include "physics/CollisionCache.h"
#include "physics/MassPoint.h"

namespace scene {
class ANILINK;
class GAME_OBJECT;
}  // namespace scene

namespace physics {

constexpr int kMaxGibs = 128;
// Gib kinds: red blood (136 also keeps the clone's scale) and green blood.
constexpr int kGibKindRedKeepsScale = 136;
constexpr int kGibKindRed = 137;
constexpr int kGibKindGreen = 144;
constexpr float kGibCacheSphere = 300.0f;

class ZRigidBall {
 public:
  // Clones the pool object objectName into the dynamic list (a line in the log when
  // there is none: the ball then has no object and a lifetime of -1) and launches the
  // ball from position: the velocity enters through the first step and its horizontal
  // part stays in the acceleration for the ball's life. Takes the game time now.
  ZRigidBall(const char* objectName, const core::vec3_t& position, const core::vec3_t& velocity, uint8_t deathEffect,
             float ballRadius, uint8_t hitFlag, int gibKind);
  // Deletes the object at once when it is still in the dynamic list.
  ~ZRigidBall();
  ZRigidBall(const ZRigidBall&) = delete;
  ZRigidBall& operator=(const ZRigidBall&) = delete;

  // False once the game time is past the death time; else one step with gravity and the
  // spin, and whether the ball still has its object.
  bool Step(uint32_t gameTimeMs);
  // Bone 0 of owner on the point, turned by the spin (faster while life is young).
  void Pose(scene::GAME_OBJECT& owner, uint32_t gameTimeMs) const;
  // The first cached triangle the last step crossed sends the ball back out along its
  // normal, slower the less life is left.
  void Collide(uint32_t gameTimeMs);
  void BuildCollisionCache();
  // The object's first link of animation class 4, null without object or link.
  scene::ANILINK* FindGibAnimation() const;
  scene::GAME_OBJECT* Object() const;
  // The remaining fraction of life: 1 at launch, 0 at death.
  float RemainingLife(uint32_t gameTimeMs) const;

  MassPoint point;
  core::vec3_t cacheCentre;
  std::unique_ptr<CollisionCache> cache;
  float radius = 0.0f;
  int lifetimeMs = -1;  // 100 .. 3099; -1 when the object could not be cloned
  int deathTimeMs = 0;  // game time
  int hitCount = 0;     // level hits while the hit flag is set
  uint8_t isCacheBuilt = 0;
  uint8_t hasDeathEffect = 0;
  uint8_t countsHits = 0;  // also needed for the death effect
  int kind = 0;
  core::vec3_t hitNormal;  // out of the level
  core::vec3_t hitPoint;
  core::vec3_t spinDeg;    // added to the angles each step
  core::vec3_t anglesDeg;
  int hitTriangle = 0;
  uint32_t hitObject = 0;  // handle of the source of the last hit; 0 before any
  uint32_t object = 0;     // handle of the cloned gib object; 0 once its death is handled
};

}  // namespace physics
