#include "game/Boids.h"

#include <algorithm>
#include <cmath>

#include "core/CLocale.h"
#include "core/Log.h"
#include "game/EffectKit.h"
#include "scene/Message.h"

namespace game {

namespace {

constexpr float kCohesion = 0.02f;    // of the way to the others' mean position, per tick
constexpr float kAlignment = 0.02f;   // of the way to the others' mean velocity
constexpr float kSeparation = 0.008f;
constexpr float kCrowdRadius = 25.0f;  // separation acts only this near the swarm's origin
constexpr float kWallPush = 7.0f;      // per tick and axis outside the box
constexpr double kDegreesPerRadian = 57.2957763671875;
constexpr int kSwarmClass = 5;

core::vec3_t Scaled(const core::vec3_t& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

bool IsSame(const core::vec3_t& a, const core::vec3_t& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// +7 below the box, -7 above it, on one axis.
float WallPush(float value, float low, float high) {
  if (value < low) return kWallPush;
  if (value > high) return -kWallPush;
  return 0.0f;
}

}  // namespace

void BoidsController::OnEvent(scene::message* m) {
  if (!owner) return;
  if (m->message_id == scene::EM_CREATE) Create();
  if (m->message_id == scene::EM_TIME) Step();
}

void BoidsController::Create() {
  if (countOverride != 0) count = countOverride;
  // The size may come from a spawn point's count, which comes from a name.
  if (count > kMaxBoids) {
    WriteLogParams("%s: a swarm of %d bees, cut to %d.", owner->name, count, kMaxBoids);
    count = kMaxBoids;
  } else if (count < 0) {
    WriteLogParams("%s: a swarm of %d bees, none made.", owner->name, count);
    count = 0;
  }
  const scene::Bone* bone = owner->FindBone(0);
  boundsMax = bone ? bone->halfSize : core::vec3_t();
  boundsMin = core::vec3_t(-boundsMax.x, -boundsMax.y, -boundsMax.z);
  for (int i = 0; i < count; ++i) {
    Boid& boid = boids[i];
    scene::GAME_OBJECT* bee = CloneEffect("bee", 0);
    if (bee) owner->Attach(bee);
    boid.bee = HandleOf(bee);
    boid.position = core::vec3_t();
    // Fanned out, so a swarm that starts as one point spreads.
    boid.velocity = core::vec3_t(static_cast<float>(i), i * 0.5f, static_cast<float>(i + 1));
  }
  (void)owner->CreateTimer(kStepMs, -1);
  owner->objectClass = kSwarmClass;
}

void BoidsController::Step() {
  for (int i = 0; i < count; ++i) StepBoid(boids[i]);
  PlaceBees();
}

void BoidsController::StepBoid(Boid& boid) const {
  // The others are the boids that differ from this one in some component: two boids in
  // the same place at the same speed do not see each other, yet the means below still
  // divide by count - 1.
  core::vec3_t positionSum;
  core::vec3_t velocitySum;
  core::vec3_t separation;
  const bool isCrowded = boid.position.Len() < kCrowdRadius;
  for (int k = 0; k < count; ++k) {
    const Boid& other = boids[k];
    if (IsSame(other.position, boid.position) && IsSame(other.velocity, boid.velocity)) continue;
    positionSum.AddAssign(other.position);
    velocitySum.AddAssign(other.velocity);
    if (isCrowded) separation.SubAssign(Scaled(other.position.Minus(boid.position), kSeparation));
  }
  core::vec3_t change = separation;
  if (count >= 2) {
    const float others = static_cast<float>(count - 1);
    change.AddAssign(Scaled(Scaled(positionSum, 1.0f / others).Minus(boid.position), kCohesion));
    change.AddAssign(Scaled(Scaled(velocitySum, 1.0f / others).Minus(boid.velocity), kAlignment));
  }
  change.AddAssign(core::vec3_t(WallPush(boid.position.x, boundsMin.x, boundsMax.x),
                                WallPush(boid.position.y, boundsMin.y, boundsMax.y),
                                WallPush(boid.position.z, boundsMin.z, boundsMax.z)));
  boid.velocity.AddAssign(change);
  const float speed = boid.velocity.Len();
  if (speed > maxSpeed) boid.velocity.ScaleAssign(static_cast<float>(maxSpeed / speed));
  boid.position.AddAssign(boid.velocity);
  core::vec3_t direction = boid.velocity;
  direction.normalize();
  boid.yaw = std::atan2(-direction.x, -direction.z) * kDegreesPerRadian;
  boid.pitch = std::acos(std::clamp(direction.y, -1.0f, 1.0f)) * kDegreesPerRadian;
}

void BoidsController::PlaceBees() const {
  for (int i = 0; i < count; ++i) {
    scene::GAME_OBJECT* bee = ObjectOf(boids[i].bee);
    if (!bee) continue;
    (void)bee->SetBonePosition(0, boids[i].position);
    (void)bee->SetBoneRotation(0, core::vec3_t(0.0f, static_cast<float>(boids[i].pitch),
                                               static_cast<float>(boids[i].yaw)));
  }
}

void BoidsController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " boids=%d", count);
  // Where the first bee is, in the swarm's frame: two dumps show the swarm flying.
  if (count > 0) {
    core::AppendFormatC(line, " first=%.2f,%.2f,%.2f", boids[0].position.x, boids[0].position.y,
                        boids[0].position.z);
  }
}

}  // namespace game
