// The step of the physics world.
//
// Order inside a step: the skip rule, the player's own motion and cache, then the
// passes in which every body collides with the level and with the others and satisfies
// its constraints, and last the player's extra damping and drawn position. Rigid
// bodies, ragdolls and gib balls take their places in that order as their kinds join
// the world; until then the world steps the player alone.
#include "physics/PhysicsWorld.h"

#include <cstring>
#include <iterator>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Log.h"

namespace physics {

namespace {

// Horizontal damping of the player: 1/1.2 at the step's start (and vertically with
// noclip), 1/1.1 at its end, as float constants.
constexpr float kStartDamping = 0.8333333f;
constexpr float kEndDamping = 0.9090909f;
// The player's cache gathers within radius + kPlayerCacheReach.
constexpr float kPlayerCacheSphere = 200.0f;  // triangles kept within radius + this
constexpr int kPlayerDoorClasses[] = {kClassDoor, kClassAutomaticDoor};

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

void PhysicsWorld::RemoveBody(int index, const RigidBody* body) { RemoveEntry(bodies, bodyCount, index, body); }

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
  // Gib balls, ragdolls and rigid bodies integrate and refresh their caches here.
  for (int pass = 0; pass < kPhysicsPasses; ++pass) {
    // Bodies against the level, each other and the player, then their constraints.
    if (player) player->CollideWorld(isNoClip);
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
  return hasher.hash;
}

}  // namespace physics
