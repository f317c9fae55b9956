// The physics world: every simulated body of the running level and the fixed step that
// advances them, 1/30 s at a time. The scene frame calls ProcessPhysics once for each
// whole 33 ms of game time it has accumulated and then hands the remainder to
// SetPhysicsInterpolation; the level loader calls it 300 times after a fresh load (the
// first forced) so bodies settle before the first frame. Main thread only, never
// re-entered.
//
// This is the face of physics/. The world points to its bodies: rigid bodies and
// ragdolls belong to their animation links, which register and unregister them; gib
// balls to their gib links; the player's body is the world's own, given by the hero's
// controller and deleted when a level is torn down.
//
// No physics state is static: step counter, interpolation factor and the flag of the
// player's first cache are members, so a fresh world starts every run (or test) alike.
// Bodies are visited by index, never by address, so a run is deterministic: the same
// inputs give the same positions bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "physics/CollisionCache.h"
#include "physics/MassPoint.h"
#include "physics/PlayerBody.h"

namespace scene {
class Scene;
}

namespace physics {

class RigidBody;
class RagdollBody;
class ZRigidBall;

constexpr int kMaxRigidBodies = 256;
constexpr int kMaxRagdolls = 256;
constexpr int kGibSlots = 128;
// Passes of collision and constraint work per step.
constexpr int kPhysicsPasses = 5;
// Without a player every 61st step is skipped (the counter restarts after each skip).
constexpr int kSkipPeriod = 60;

class PhysicsWorld {
 public:
  // The scene answers the cache refreshes' queries (rooms, doors); null gathers nothing.
  explicit PhysicsWorld(const scene::Scene* scene = nullptr);
  ~PhysicsWorld();  // frees the gib balls still in the table
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One step of 1/30 s: the player, then the passes of collision and constraints, then
  // the player's damping and drawn position. force rebuilds every body's cache now.
  // False when the skip rule passed this call over.
  bool ProcessPhysics(bool force);
  // The posing factor between steps: remainder / 33, 0 up to about 1. Posed values are
  // previous x (1 - factor) + current x factor.
  void SetPhysicsInterpolation(float factor) { interpolation = factor; }
  float Interpolation() const { return interpolation; }

  // The player's part at the start of each step; the hero calls it too, forced, after
  // moving the player through a door. Nothing without a player.
  void StepPlayer(bool force);
  // The hero's body from now on (null: no player); the world owns it.
  void SetPlayer(std::unique_ptr<PlayerBody> body);
  PlayerBody* Player() const { return player.get(); }

  // Rigid bodies: the first free entry below the count, else the count's entry (the
  // count grows). Returns the index, or -1 with a log line when all 256 are taken.
  int AddBody(RigidBody* body);
  // Frees the entry only while it still holds body: a level teardown may have given
  // the entry to another body since. Clones of body forget their master.
  void RemoveBody(int index, const RigidBody* body);
  RigidBody* Body(int index) const { return IsIndex(index, kMaxRigidBodies) ? bodies[index] : nullptr; }
  int BodyCount() const { return bodyCount; }
  // Ragdolls alike, through their links.
  int AddRagdoll(RagdollBody* ragdoll);
  void RemoveRagdoll(int index, const RagdollBody* ragdoll);
  int RagdollCount() const { return ragdollCount; }
  // Wakes every active ragdoll whose cache centre lies within its radius + reach of
  // centre: a rigid body hit there may fall onto it.
  void WakeRagdollsNear(const core::vec3_t& centre, float reach);
  RagdollBody* Ragdoll(int index) const { return IsIndex(index, kMaxRagdolls) ? ragdolls[index] : nullptr; }
  // Gib balls, owned by their gib links: the first free of the 128 slots, or -1.
  int AttachGib(ZRigidBall* ball);
  ZRigidBall* Gib(int slot) const { return IsIndex(slot, kGibSlots) ? gibs[slot] : nullptr; }
  // Empties the slot and hands its ball back.
  ZRigidBall* TakeGib(int slot);
  // The death of the ball in the slot: its decal and fountain (when it touched the
  // level and its kind leaves blood), then its object goes. Once per ball.
  void GibDeath(int slot);

  // The world's part of clearing the scene (whatever the mask): the player's body and
  // every gib ball are deleted (each slot emptied first, so the gib links that go with
  // the objects find nothing to delete again), and each count shrinks to the highest entry still used + 1, so bodies that
  // survive a partial clear keep being stepped.
  void FreeLevel();

  int StepCounter() const { return stepCounter; }
  bool HasBuiltPlayerCache() const { return hasBuiltPlayerCache; }
  // A hash of the world's state: every point's position and previous position bits,
  // the player's flags and the counters. Equal hashes: equal worlds, bit for bit.
  uint64_t StateHash() const;

 private:
  static bool IsIndex(int index, int count) { return index >= 0 && index < count; }
  // A rigid body that takes part: present, enabled and simulating, placed at its bone.
  bool IsActive(int index) const;
  // Integration and cache refreshes of the awake bodies.
  void IntegrateBodies(bool force);
  // One pass: pairs (three times each), then each awake body against the level and its
  // constraints.
  void CollideBodies();
  void CollideBodiesWithPlayer(bool isNoClip);
  bool IsActiveRagdoll(int index) const;
  void StepGibs();
  void StepRagdolls(bool force);
  // The ragdolls' part of one pass.
  void CollideRagdolls(int pass);
  bool IsNoClip() const;

  const scene::Scene* scene;
  std::array<RigidBody*, kMaxRigidBodies> bodies{};
  std::array<RagdollBody*, kMaxRagdolls> ragdolls{};
  std::array<ZRigidBall*, kGibSlots> gibs{};
  std::unique_ptr<PlayerBody> player;
  int bodyCount = 0;     // entries in use at the front of bodies (some may be null)
  int ragdollCount = 0;  // the same for ragdolls
  float interpolation = 0.0f;
  int stepCounter = 0;
  bool hasBuiltPlayerCache = false;
};

}  // namespace physics
