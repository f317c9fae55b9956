// The player's body: one mass point with a radius, the hero's feet. The hero's
// controller (game logic) makes it, sets its horizontal accelerations and its jump and
// crouch requests before each physics step, and reads back its flags, its landing speed
// and its drawn position after it; the world steps it first in every step and collides
// it with the level in each of the step's passes.
//
// Heights go up from the point: the eye 80 above it, the head 150 (40 and 75 while
// crouching). The body's horizontal size is a ring of eight points a third of the radius
// around the vertical axis; four columns half as far out catch floors and ceilings.
//
// With b_noclip set the body has no gravity, jumps and collides with nothing, and its
// vertical motion is damped like the horizontal.
#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "physics/CollisionCache.h"
#include "physics/MassPoint.h"

namespace scene {
struct Bone;
}

namespace physics {

// Gravity and the step's vertical pushes, per step squared (times 0.0729 per step).
constexpr float kGravity = 24.0f;
constexpr float kJumpAcceleration = 230.0f;
constexpr float kLadderClimbAcceleration = 200.0f;
constexpr float kLadderDescentAcceleration = -40.0f;
constexpr float kEyeHeight = 80.0f;
constexpr float kHeadHeight = 150.0f;
// A vertical displacement past this (per step) is a fall that lands hard, or motion
// fast enough to need the swept test.
constexpr float kFallSpeed = 30.0f;

class PlayerBody {
 public:
  // Every field zero and the cache empty; Init places it.
  PlayerBody() = default;
  PlayerBody(const PlayerBody&) = delete;
  PlayerBody& operator=(const PlayerBody&) = delete;

  // Every vector and the cache cleared; the point at the translation of bones[0]'s world
  // matrix with inverse mass 1 and bones as its bone; the radius as a whole number; jump
  // request, landing speed and ladder flag cleared. The hero calls it with its bones and
  // 100. bones must hold bone 0 and outlive the body.
  void Init(scene::Bone* bones, float bodyRadius);

  // Gravity, a jump or a ladder's climb (none with noclip), the walk, one Verlet step,
  // the acceleration cleared, the eye point placed, on ground and on ladder cleared.
  void VerticalMotion(bool isNoClip);
  // The body against its cached triangles (nothing with noclip): floors and ceilings
  // through the columns, walls through the eye and head rings, ladders, then a swept
  // test for fast motion; never farther than it tried to move, never backwards.
  // Called in every pass of the step and by every push of a body.
  void CollideWorld(bool isNoClip);
  // drawnPosition := previous x (1 - factor) + position x factor.
  void Interpolate(float factor);

  int radius = 0;              // 100 for the hero
  uint8_t isOnGround = 0;      // set by a floor, a ladder or a body under it this step
  uint8_t isOnLadder = 0;      // set by a ladder triangle; read by the next step's start
  uint8_t isJumpRequested = 0; // the hero's; cleared at the end of each step
  uint8_t isCrouching = 0;     // the hero's; forced on under a low ceiling
  uint8_t wasCrouching = 0;    // isCrouching at the end of the last collision
  uint8_t isAirborne = 0;      // 1 from each step's start until a floor is touched
  int landingSpeed = 0;        // 0, or the step's z displacement (< -30) that hit a floor
  // The hero's horizontal push, set once a frame and added in every step until he sets
  // it again: a frame that runs two steps walks two steps, so the pace does not fall
  // with the frame rate.
  core::vec3_t walkAcceleration;
  core::vec3_t drawnPosition;
  core::vec3_t startPosition;  // P at the start of the running collision
  core::vec3_t eyePoint;
  core::vec3_t cacheCentre;    // where the cache was built
  MassPoint point;
  CollisionCache cache;
  uint8_t ladderFlags[PHYS_CACHE_SIZE] = {};  // 1: the cached triangle is a ladder's

 private:
  struct Ring;            // eight horizontal offsets around a point
  struct BodyShape;       // the rings and columns of this body's radius
  struct CachedTriangle;  // one cache slot in the corners' test order

  // One pass of CollideWorld over the cache; false when it must start again because
  // the body was forced to crouch.
  bool CollideTriangles(int& contacts, const core::vec3_t& u, float speed);
  void TouchLadder(const CachedTriangle& tri, const Ring& ladderRing);
  // Floors and ceilings through the four columns; false: forced to crouch.
  bool CollideColumns(const CachedTriangle& tri, const BodyShape& shape, const core::vec3_t& head, int& contacts);
  // Walls through the eye ring, or the head ring when the eye's touched nothing.
  void SlideAlongWall(const CachedTriangle& tri, const Ring& ring, core::vec3_t head, const core::vec3_t& wallPush,
                      int& contacts);
  void CollideFastMotion(int& contacts);
  // Heights are halved while crouching (k = 2), but for the columns and the first
  // height test only off ladders.
  float HeightDivisor(bool isLadderCounted) const;
};

}  // namespace physics
