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
#include "physics/PhysicsAnimation.h"
#include "physics/RagdollBody.h"
#include "physics/RigidBody.h"
#include "physics/ZRigidBall.h"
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
// A ragdoll that only follows its bones meets the level in the first two passes.
constexpr int kFollowingRagdollPasses = 2;
// A gib's cache gathers the rooms within its radius + this.
constexpr float kGibRoomReach = 100.0f;
// A gib's death mark: a ray straight down from where it was, 80 long.
constexpr float kGibMarkDistance = 80.0f;
constexpr int kRedBloodMark = 3;
constexpr int kGreenBloodMark = 16;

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

// Gib balls still flying when the world goes (the program's end, or a test's) are freed
// here; their links, deleted later with the scene, find no world and touch nothing.
PhysicsWorld::~PhysicsWorld() {
  for (int slot = 0; slot < kGibSlots; ++slot) delete TakeGib(slot);
}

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
    for (int r = 0; r < ragdollCount; ++r) {
      if (IsActiveRagdoll(r)) ragdolls[static_cast<size_t>(r)]->PushBody(body);
    }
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

bool PhysicsWorld::IsActiveRagdoll(int index) const {
  const RagdollBody* ragdoll = ragdolls[static_cast<size_t>(index)];
  return ragdoll && ragdoll->isActive;
}

void PhysicsWorld::WakeRagdollsNear(const core::vec3_t& centre, float reach) {
  for (int r = 0; r < ragdollCount; ++r) {
    if (!IsActiveRagdoll(r)) continue;
    RagdollBody& ragdoll = *ragdolls[static_cast<size_t>(r)];
    core::vec3_t apart;
    ragdoll.cacheCentre.Sub(apart, centre);
    if (apart.Len() <= ragdoll.radius + reach) ragdoll.isAsleep = 0;
  }
}

int PhysicsWorld::AttachGib(ZRigidBall* ball) {
  for (int i = 0; i < kGibSlots; ++i) {
    if (!gibs[static_cast<size_t>(i)]) {
      gibs[static_cast<size_t>(i)] = ball;
      return i;
    }
  }
  return -1;
}

ZRigidBall* PhysicsWorld::TakeGib(int slot) {
  if (!IsIndex(slot, kGibSlots)) return nullptr;
  ZRigidBall* const ball = gibs[static_cast<size_t>(slot)];
  gibs[static_cast<size_t>(slot)] = nullptr;
  return ball;
}

void PhysicsWorld::GibDeath(int slot) {
  ZRigidBall* const ball = Gib(slot);
  // The ball stays in its slot until its object's deletion reaches the gib link, and
  // the step finds it dead again each time: its object handle, cleared below, says the
  // death has been handled (once, whatever the frame rate).
  if (!ball || ball->object == 0) return;
  scene::Scene* const sceneToChange = PhysicsLinks().scene;
  const bool isRed = ball->kind == kGibKindRedKeepsScale || ball->kind == kGibKindRed;
  const bool isGreen = ball->kind == kGibKindGreen;
  if (ball->countsHits && ball->hasDeathEffect && ball->hitObject != 0 && (isRed || isGreen)) {
    if (MarkSeam* const marks = PhysicsLinks().marks) {
      marks->PutMarkAtDirection(ball->point.previous, core::vec3_t(0.0f, 0.0f, -1.0f),
                                isRed ? kRedBloodMark : kGreenBloodMark, kGibMarkDistance, -1.0f, -1.0f);
    }
    scene::GAME_OBJECT* const fountain =
        sceneToChange ? sceneToChange->CloneObject(isRed ? "gibs_blood_fountain" : "gibs_green_fountain",
                                                   scene::kListDynamic)
                      : nullptr;
    if (fountain) (void)fountain->SetBonePosition(0, ball->point.position);
  }
  scene::GAME_OBJECT* const object = ball->Object();
  ball->object = 0;
  if (sceneToChange) sceneToChange->DeleteObject(object);
}

void PhysicsWorld::StepGibs() {
  const uint32_t now = scene ? scene->GetTime() : 0;
  for (int slot = 0; slot < kGibSlots; ++slot) {
    ZRigidBall* const ball = gibs[static_cast<size_t>(slot)];
    if (!ball) continue;
    if (!ball->Step(now)) {
      GibDeath(slot);
      continue;
    }
    if (!ball->isCacheBuilt || IsCacheFar(ball->point.position, ball->cacheCentre, kGibCacheReach)) {
      ball->isCacheBuilt = 1;
      ball->cacheCentre = ball->point.position;
      const float reach = ball->radius + kGibRoomReach;
      GatherSources(scene, *ball->cache, ball->cacheCentre, reach, reach, nullptr, 0);
      ball->BuildCollisionCache();
    }
    ball->Collide(now);
  }
}

void PhysicsWorld::StepRagdolls(bool force) {
  for (int r = 0; r < ragdollCount; ++r) {
    if (!IsActiveRagdoll(r)) continue;
    RagdollBody& ragdoll = *ragdolls[static_cast<size_t>(r)];
    if (!ragdoll.Step()) {
      if (const scene::Bone* root = ragdoll.PointBone(0)) {
        ragdoll.centre = root->position;
        ragdoll.radius = root->radius;
      }
    }
    if (!force && ragdoll.cache->triangleCount >= 0 &&
        !IsCacheFar(ragdoll.centre, ragdoll.cacheCentre, kRagdollCacheReach)) {
      continue;
    }
    ragdoll.cacheCentre = ragdoll.centre;
    const float reach = ragdoll.radius + kRagdollCacheSphere;
    GatherSources(scene, *ragdoll.cache, ragdoll.cacheCentre, reach, reach, kBodyDoorClasses,
                  static_cast<int>(std::size(kBodyDoorClasses)));
    ragdoll.BuildCollisionCache();
  }
}

void PhysicsWorld::CollideRagdolls(int pass) {
  for (int r = 0; r < ragdollCount; ++r) {
    if (!IsActiveRagdoll(r)) continue;
    RagdollBody& ragdoll = *ragdolls[static_cast<size_t>(r)];
    if (!ragdoll.isSimulating && pass >= kFollowingRagdollPasses) continue;
    if (!ragdoll.isAsleep) {
      ragdoll.CollideWorld();
      ragdoll.SatisfyConstraints();
      ragdoll.SleepTest();
    } else if (!ragdoll.isSimulating) {
      (void)ragdoll.KeepRootOutOfWalls();
    }
  }
}

void PhysicsWorld::FreeLevel() {
  player.reset();
  for (int slot = 0; slot < kGibSlots; ++slot) delete TakeGib(slot);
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
  StepGibs();
  StepRagdolls(force);
  IntegrateBodies(force);
  for (int pass = 0; pass < kPhysicsPasses; ++pass) {
    // Bodies against each other, the ragdolls' roots and the level, then their
    // constraints; the ragdolls; then the player and what touches it.
    CollideBodies();
    CollideRagdolls(pass);
    if (player) {
      player->CollideWorld(isNoClip);
      CollideBodiesWithPlayer(isNoClip);
      for (int r = 0; r < ragdollCount; ++r) {
        if (IsActiveRagdoll(r)) ragdolls[static_cast<size_t>(r)]->PushPlayer(*player, isNoClip);
      }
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
  for (int r = 0; r < ragdollCount; ++r) {
    const RagdollBody* ragdoll = ragdolls[static_cast<size_t>(r)];
    if (!ragdoll) continue;
    hasher.Add(r);
    for (int k = 0; k < ragdoll->pointCount; ++k) {
      hasher.Add(ragdoll->points[static_cast<size_t>(k)].position);
      hasher.Add(ragdoll->points[static_cast<size_t>(k)].previous);
    }
    for (uint8_t flag : {ragdoll->isAsleep, ragdoll->isSimulating, ragdoll->isActive}) hasher.Add(flag);
    hasher.Add(ragdoll->restCounter);
    hasher.Add(ragdoll->cache->triangleCount);
  }
  for (int slot = 0; slot < kGibSlots; ++slot) {
    const ZRigidBall* ball = gibs[static_cast<size_t>(slot)];
    if (!ball) continue;
    hasher.Add(slot);
    hasher.Add(ball->point.position);
    hasher.Add(ball->point.previous);
    hasher.Add(ball->hitCount);
    hasher.Add(ball->object != 0);
  }
  return hasher.hash;
}

}  // namespace physics
