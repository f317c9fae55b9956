// The step of the physics world.
//
// Order inside a step: the skip rule, the player's own motion and cache, then the
// passes in which every body collides with the level and with the others and satisfies
// its constraints, and last the player's extra damping and drawn position. Rigid
// bodies, ragdolls and gib balls take their places in that order as their kinds join
// the world; until then the world steps the player alone.
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Log.h"
#include "physics/RigidBody.h"
#include "scene/GameObject.h"
#include "scene/Scene.h"

namespace physics {

namespace {

// Horizontal damping of the player: 1/1.2 at the step's start (and vertically with
// noclip), 1/1.1 at its end, as float constants.
constexpr float kStartDamping = 0.8333333f;
constexpr float kEndDamping = 0.9090909f;
// The player's cache gathers within radius + kPlayerCacheReach.
constexpr float kPlayerCacheSphere = 200.0f;  // triangles kept within radius + this
constexpr int kPlayerDoorClasses[] = {kClassDoor, kClassAutomaticDoor};
constexpr int kBodyDoorClasses[] = {kClassDoor};
// A rigid body's refresh: rooms within min(speed, kBodyRoomSpeedCap) + bone radius +
// kBodyRoomReach, doors within bone radius + kBodyDoorReach, triangles within bone radius
// + speed + kBodyDoorReach of the cache centre.
constexpr float kBodyRoomSpeedCap = 300.0f;
constexpr float kBodyRoomReach = 100.0f;
constexpr float kBodyDoorReach = 300.0f;
// Each pair of bodies is collided this many times per pass.
constexpr int kBodyPairRepeats = 3;

// previous + (position - previous) x factor on one axis.
float Damp(float position, float previous, float factor) { return previous + (position - previous) * factor; }

// FNV-1a, 64 bits, over the bytes of one value after another.
class StateHasher {
 public:
  template <typename T>
  void Add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001B3ull;
  }
  uint64_t hash = 0xCBF29CE484222325ull;
};

// The highest entry that holds a body, + 1.
template <typename Table>
int UsedCount(const Table& table, int count) {
  while (count > 0 && !table[static_cast<size_t>(count - 1)]) --count;
  return count;
}

// The table's first free entry below count, else count (which grows); -1 when full.
template <typename Table, typename Body>
int AddEntry(Table& table, int& count, Body* body, const char* kind) {
  for (int i = 0; i < count; ++i) {
    if (!table[static_cast<size_t>(i)]) {
      table[static_cast<size_t>(i)] = body;
      return i;
    }
  }
  if (count >= static_cast<int>(table.size())) {
    WriteLogParams("Physics: more than %d %s, the new one is not simulated.", static_cast<int>(table.size()), kind);
    return -1;
  }
  table[static_cast<size_t>(count)] = body;
  return count++;
}

template <typename Table, typename Body>
void RemoveEntry(Table& table, int count, int index, const Body* body) {
  if (index < 0 || index >= count) return;
  if (table[static_cast<size_t>(index)] == body) table[static_cast<size_t>(index)] = nullptr;
}

}  // namespace

PhysicsWorld::PhysicsWorld(const scene::Scene* sceneToQuery) : scene(sceneToQuery) {}

PhysicsWorld::~PhysicsWorld() = default;

bool PhysicsWorld::IsNoClip() const {
  const core::ConsoleEntry* const noclip = core::cvar::b_noclip;
  return noclip && noclip->Float() != 0.0f;
}

void PhysicsWorld::SetPlayer(std::unique_ptr<PlayerBody> body) { player = std::move(body); }

int PhysicsWorld::AddBody(RigidBody* body) { return AddEntry(bodies, bodyCount, body, "rigid bodies"); }

void PhysicsWorld::RemoveBody(int index, const RigidBody* body) {
  RemoveEntry(bodies, bodyCount, index, body);
  if (!body) return;
  // A clone read its master's masses through a raw pointer at every step: a master gone
  // (a pool template deleted by a pool-only clear) leaves its clones on their own masses.
  for (int i = 0; i < bodyCount; ++i) {
    RigidBody* other = bodies[static_cast<size_t>(i)];
    if (other && other->master == body) other->master = nullptr;
  }
}

bool PhysicsWorld::IsActive(int index) const {
  const RigidBody* body = bodies[static_cast<size_t>(index)];
  return body && body->isEnabled && body->isSimulating && body->bone;
}

void PhysicsWorld::IntegrateBodies(bool force) {
  for (int i = 0; i < bodyCount; ++i) {
    if (!IsActive(i)) continue;
    RigidBody& body = *bodies[static_cast<size_t>(i)];
    if (!body.Integrate()) continue;
    // A cache never built (count -1) is built now: its centre (0, 0, 0) says nothing,
    // and a body placed near the origin would otherwise fall through the floor.
    const bool isBuilt = body.cache->triangleCount >= 0;
    if (!force && isBuilt && !IsCacheFar(body.centre, body.cacheCentre, kRigidBodyCacheReach)) continue;
    const float radius = body.BoneRadius();
    const float speed = body.points.empty() ? 0.0f : body.points[0].speed;
    body.cacheCentre = body.centre;
    GatherSources(scene, *body.cache, body.cacheCentre, std::min(speed, kBodyRoomSpeedCap) + radius + kBodyRoomReach,
                  radius + kBodyDoorReach, kBodyDoorClasses, static_cast<int>(std::size(kBodyDoorClasses)));
    BuildCollisionCache(*body.cache, CacheBuilder::RigidBody, body.cacheCentre, radius + speed + kBodyDoorReach,
                        nullptr);
  }
}

void PhysicsWorld::CollideBodies() {
  for (int i = 0; i < bodyCount; ++i) {
    if (!IsActive(i)) continue;
    RigidBody& body = *bodies[static_cast<size_t>(i)];
    for (int j = i + 1; j < bodyCount; ++j) {
      RigidBody* other = bodies[static_cast<size_t>(j)];
      if (!other || !other->bone || !other->isEnabled || (body.isAsleep && other->isAsleep)) continue;
      // A repeat after a pass without contact would find none again: it is left out.
      for (int repeat = 0; repeat < kBodyPairRepeats && other->CollideBody(body, false); ++repeat) {
      }
    }
    // Ragdolls push the body here.
    if (!body.isAsleep) {
      body.CollideWorld();
      body.SatisfyConstraints();
    }
  }
}

void PhysicsWorld::CollideBodiesWithPlayer(bool isNoClip) {
  const scene::GAME_OBJECT* hero = scene ? scene->FindObjectByName("hero") : nullptr;
  const uint32_t heroHandle = hero ? hero->Handle() : 0;
  for (int i = 0; i < bodyCount; ++i) {
    if (IsActive(i) && bodies[static_cast<size_t>(i)]->collidesWithPlayer) {
      bodies[static_cast<size_t>(i)]->CollidePlayer(*player, heroHandle, isNoClip);
    }
  }
}

int PhysicsWorld::AddRagdoll(RagdollBody* ragdoll) { return AddEntry(ragdolls, ragdollCount, ragdoll, "ragdolls"); }

void PhysicsWorld::RemoveRagdoll(int index, const RagdollBody* ragdoll) {
  RemoveEntry(ragdolls, ragdollCount, index, ragdoll);
}

void PhysicsWorld::FreeLevel() {
  player.reset();
  // The counts once went to 0 whatever was cleared: after a clear of the pool alone the
  // surviving bodies were no longer stepped and new ones overwrote their entries.
  bodyCount = UsedCount(bodies, bodyCount);
  ragdollCount = UsedCount(ragdolls, ragdollCount);
}

void PhysicsWorld::StepPlayer(bool force) {
  if (!player) return;
  PlayerBody& body = *player;
  const bool isNoClip = IsNoClip();
  body.isAirborne = 1;
  body.VerticalMotion(isNoClip);
  const float reach = static_cast<float>(body.radius) + kPlayerCacheReach;
  if (force || !hasBuiltPlayerCache || IsCacheFar(body.eyePoint, body.cacheCentre, kPlayerCacheReach)) {
    body.cacheCentre = body.eyePoint;
    GatherSources(scene, body.cache, body.cacheCentre, reach, reach, kPlayerDoorClasses,
                  static_cast<int>(std::size(kPlayerDoorClasses)));
    BuildCollisionCache(body.cache, CacheBuilder::Player, body.cacheCentre,
                        static_cast<float>(body.radius) + kPlayerCacheSphere, body.ladderFlags);
    hasBuiltPlayerCache = true;
  }
  MassPoint& point = body.point;
  point.position.x = Damp(point.position.x, point.previous.x, kStartDamping);
  point.position.y = Damp(point.position.y, point.previous.y, kStartDamping);
  if (isNoClip) point.position.z = Damp(point.position.z, point.previous.z, kStartDamping);
  body.Interpolate(interpolation);
  body.landingSpeed = 0;
  body.CollideWorld(isNoClip);
}

bool PhysicsWorld::ProcessPhysics(bool force) {
  if (++stepCounter > kSkipPeriod) {
    stepCounter = 0;
    if (!player) return false;
  }
  const bool isNoClip = IsNoClip();
  StepPlayer(force);
  // Gib balls and ragdolls integrate and refresh their caches here, before the bodies.
  IntegrateBodies(force);
  for (int pass = 0; pass < kPhysicsPasses; ++pass) {
    // Bodies against each other and the level, then their constraints (ragdolls
    // between the two); then the player and what touches it.
    CollideBodies();
    if (player) {
      player->CollideWorld(isNoClip);
      CollideBodiesWithPlayer(isNoClip);
    }
  }
  for (int i = 0; i < bodyCount; ++i) {
    if (IsActive(i) && !bodies[static_cast<size_t>(i)]->isAsleep) bodies[static_cast<size_t>(i)]->RestTest();
  }
  if (!player) return true;
  MassPoint& point = player->point;
  point.position.x = Damp(point.position.x, point.previous.x, kEndDamping);
  point.position.y = Damp(point.position.y, point.previous.y, kEndDamping);
  player->Interpolate(interpolation);
  player->isJumpRequested = 0;
  return true;
}

uint64_t PhysicsWorld::StateHash() const {
  StateHasher hasher;
  hasher.Add(stepCounter);
  hasher.Add(bodyCount);
  hasher.Add(ragdollCount);
  hasher.Add(hasBuiltPlayerCache);
  if (player) {
    const PlayerBody& body = *player;
    hasher.Add(body.point.position);
    hasher.Add(body.point.previous);
    hasher.Add(body.point.speed);
    hasher.Add(body.drawnPosition);
    hasher.Add(body.eyePoint);
    hasher.Add(body.cacheCentre);
    for (uint8_t flag : {body.isOnGround, body.isOnLadder, body.isJumpRequested, body.isCrouching, body.wasCrouching,
                         body.isAirborne}) {
      hasher.Add(flag);
    }
    hasher.Add(body.landingSpeed);
    hasher.Add(body.cache.triangleCount);
  }
  for (int i = 0; i < bodyCount; ++i) {
    const RigidBody* body = bodies[static_cast<size_t>(i)];
    if (!body) continue;
    hasher.Add(i);
    for (const MassPoint& point : body->points) {
      hasher.Add(point.position);
      hasher.Add(point.previous);
    }
    hasher.Add(body->isAsleep);
    hasher.Add(body->restCounter);
    hasher.Add(body->isHit);
    hasher.Add(body->cache->triangleCount);
  }
  return hasher.hash;
}

}  // namespace physics
