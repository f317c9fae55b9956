// Ragdolls: the physical skeleton of a character, one mass point per bone and sticks
// between them. A ragdoll lives in one of two modes, chosen by its link
// (physics/RagdollAnimation.h):
// - bone-driven (the character lives and is animated): the link puts the points on the
//   animated bones; the body does not integrate, but its root is a sphere that pushes
//   rigid bodies and the player and is itself kept out of walls;
// - simulating (the character is dead): the points fall, meet the level through the
//   ragdoll's own cache, keep their constraints and fall asleep when still, and every
//   frame the bones are posed from the points.
//
// Point k belongs to bone k of the owner: ragdoll elements introduce the bones in index
// order, every bone after its parent, and the element's reader refuses anything else,
// so a point index is a bone index everywhere below. Bones are always found through the
// owner by that index, never kept as pointers across frames: an owner may make its bones
// anew.
//
// What this leaves to others: the world decides when each operation runs
// (PhysicsWorld::ProcessPhysics); the link reads the file element, binds and poses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "physics/CollisionCache.h"
#include "physics/MassPoint.h"

namespace scene {
struct Bone;
class POSITION_NODE;
}  // namespace scene

namespace physics {

class PlayerBody;
class RigidBody;

// Capacities of a ragdoll read from a file, whatever counts the element gives.
constexpr int kRagdollPointCapacity = 64;
constexpr int kRagdollConstraintCapacity = 256;
// A ragdoll falls asleep at the 31st slow sleep test in a row (five tests a step).
constexpr int kRagdollRestTests = 30;
constexpr float kRagdollSlowSpeed = 2.5f;
// Gravity of a ragdoll's points per step squared (the player's and gibs' too).
constexpr float kRagdollGravity = -9.8f;
// The triangles of a ragdoll's cache lie within its radius + this of its centre.
constexpr float kRagdollCacheSphere = 300.0f;

// MassPoint::ragdollFlags: [0] the bone keeps its rotation (bone_skip2); [1] the bone is
// not written and the point sleeps whatever it does (bone_dummy).
constexpr int kFlagKeepRotation = 0;
constexpr int kFlagDummy = 1;

class RagdollBody {
 public:
  // Room for pointCapacity points and constraintCapacity constraints; none used. Asleep,
  // not simulating, not active, no owner, its cache never built.
  RagdollBody(int pointCapacity, int constraintCapacity);
  ~RagdollBody();
  RagdollBody(const RagdollBody&) = delete;
  RagdollBody& operator=(const RagdollBody&) = delete;

  // The same points and constraints with ten more places of each; every other field as
  // constructed (asleep, not active, no owner). Unregistered.
  std::unique_ptr<RagdollBody> Clone() const;

  // A stick between the points of bones a and b (a bone without a point gets one at the
  // end, on its world translation, inverse mass 1) with the capsule radius. Returns the
  // constraint's index, or -1 when the arrays are full (nothing added). The caller has
  // checked that new points keep bone order.
  int AddBoneConstraint(const scene::Bone& a, const scene::Bone& b, float radius);
  // For every leaf bone of the owner, in index order: a range of at least distance and
  // at most 9999 between its point and bone b's. -1 when the arrays filled up on the way.
  int AddSupportConstraints(int bone, float distance);

  // The points onto the owner's bones: each point's previous position is the mean of its
  // old and new positions, so a moving bone hands its velocity to the body.
  void BindToBones(scene::POSITION_NODE* newOwner);
  // The root's radius and centre from point 0's bone; then, when awake, simulating and
  // owned, gravity and one Verlet step of every point: true. False: nothing moved.
  bool Step();
  void SatisfyConstraints();  // the root refresh of Step, then two passes
  void SatisfyOnce();         // one pass
  // Once per pass: the 31st slow test in a row stops the body and puts it to sleep.
  void SleepTest();
  // The floor lift, then every bone segment (type 0) against every cached triangle.
  void CollideWorld();
  // The bone-driven root against the walls; true when it was moved.
  bool KeepRootOutOfWalls();
  // The bone-driven root pushes the player apart (isNoClip as the world's step has it).
  void PushPlayer(PlayerBody& player, bool isNoClip);
  // The bone-driven root pushes a rigid body's points away.
  void PushBody(RigidBody& body);
  // Bone boneIndex of the owner from the points, blended by factor (0 previous, 1 now).
  void PoseBone(int boneIndex, scene::POSITION_NODE& node, float factor);
  // Every bone of node, only while simulating.
  void PoseBones(scene::POSITION_NODE* node, float factor);
  void BuildCollisionCache();

  // The bone of point k on the owner; null without an owner or such a bone.
  scene::Bone* PointBone(int k) const;
  // The point that belongs to bone id boneIndex, -1 none.
  int FindPoint(int boneIndex) const;
  bool IsPoint(int k) const { return k >= 0 && k < pointCount; }
  int PointCapacity() const { return static_cast<int>(points.size()); }
  int ConstraintCapacity() const { return static_cast<int>(constraints.size()); }

  std::vector<MassPoint> points;              // capacity fixed; pointCount in use
  std::vector<VerletConstraint> constraints;  // capacity fixed; constraintCount in use
  float radius = 0.0f;                        // of point 0's bone once stepped
  core::vec3_t centre;                        // point 0's bone, or the points' mean
  core::vec3_t cacheCentre;
  uint8_t isAsleep = 1;
  uint8_t isSimulating = 0;
  uint8_t isActive = 0;    // set by the link's first update; the world skips inactive ones
  uint8_t followsEveryFrame = 0;  // the element's "player"
  int restCounter = 0;
  int pointCount = 0;
  int constraintCount = 0;
  std::unique_ptr<CollisionCache> cache;
  scene::POSITION_NODE* owner = nullptr;  // the node whose bones the ragdoll drives or follows

 private:
  // The point of bone, made when there is none; -1 when the arrays are full.
  int PointOf(const scene::Bone& bone);
  void RefreshRoot();
};

}  // namespace physics
