// The gib ball (see ZRigidBall.h).
#include "physics/ZRigidBall.h"

#include "core/Geometry.h"
#include "core/Log.h"
#include "core/Random.h"
#include "physics/PhysicsAnimation.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace physics {

namespace {

constexpr float kGibGravity = -9.8f;
// The spin is the launch velocity turned a quarter about the vertical, in degrees.
constexpr float kSpinScale = 0.01f;
// The spin shown is 300 q^2 times the accumulated angles: fast at launch, still at death.
constexpr float kPoseSpin = 300.0f;
// A random integer 0 .. 32767 times this, + 0.5: a scale of 0.5 to 2.0.
constexpr float kScaleStep = 4.5777764e-05f;
constexpr float kScaleBase = 0.5f;
constexpr int kLifeSpreadMs = 3000;
constexpr int kShortestLifeMs = 100;

// Without a scene the clock reads 0, so a ball's death time is then counted from 0.
uint32_t SceneTime() {
  const scene::Scene* scene = PhysicsLinks().scene;
  return scene ? scene->GetTime() : 0;
}

}  // namespace

ZRigidBall::ZRigidBall(const char* objectName, const core::vec3_t& position, const core::vec3_t& velocity,
                       uint8_t deathEffect, float ballRadius, uint8_t hitFlag, int gibKind)
    : cache(std::make_unique<CollisionCache>()),
      radius(ballRadius),
      hasDeathEffect(deathEffect),
      countsHits(hitFlag),
      kind(gibKind) {
  point.Init(position, 1.0f);
  point.acceleration = velocity;
  // A launch velocity of (200, 100, z) gives a spin of (-1, 2, 0) degrees per step; the vertical
  // part adds none.
  spinDeg = core::vec3_t(-velocity.y * kSpinScale, velocity.x * kSpinScale, 0.0f);
  scene::Scene* scene = PhysicsLinks().scene;
  scene::GAME_OBJECT* clone = scene ? scene->CloneObject(objectName, scene::kListDynamic) : nullptr;
  if (!clone) {
    WriteLogParams("ERROR: Can`t clone gibobject %s (file: %s line: %d)", objectName, __FILE__, __LINE__);
    // Puts the death time 1 ms before now, so Step returns false from the first call at the
    // current time. Being nonzero, it also keeps the division in RemainingLife defined.
    lifetimeMs = -1;
  } else {
    object = clone->Handle();
    if (kind != kGibKindRedKeepsScale) {
      const float s = static_cast<float>(core::Random()) * kScaleStep + kScaleBase;
      (void)clone->SetBoneScale(0, core::vec3_t(s, s, s));
    }
    lifetimeMs = core::Random() % kLifeSpreadMs + kShortestLifeMs;
  }
  deathTimeMs = static_cast<int>(SceneTime()) + lifetimeMs;
  // Collide walks this count, so it finds nothing until BuildCollisionCache has filled the cache.
  cache->triangleCount = 0;
}

// The handle is resolved before it is cleared, and cleared before the delete, so Object() already
// gives null while the object is being removed.
ZRigidBall::~ZRigidBall() {
  scene::Scene* scene = PhysicsLinks().scene;
  scene::GAME_OBJECT* const gibObject = Object();
  object = 0;
  if (scene && gibObject && scene->IsValidDynamicObject(gibObject)) scene->DeleteObjectNow(gibObject);
}

scene::GAME_OBJECT* ZRigidBall::Object() const {
  return object ? scene::Services().GameObjectFromHandle(object) : nullptr;
}

// With a lifetime of 2000 ms and 500 ms left this gives 0.25. It is not clamped: a time past the
// death time gives a negative fraction.
float ZRigidBall::RemainingLife(uint32_t gameTimeMs) const {
  return static_cast<float>(deathTimeMs - static_cast<int>(gameTimeMs)) / static_cast<float>(lifetimeMs);
}

bool ZRigidBall::Step(uint32_t gameTimeMs) {
  if (static_cast<int>(gameTimeMs) > deathTimeMs) return false;
  // Must run before gravity is written: this first step still sees the launch velocity's vertical
  // part, which the next line replaces for good.
  VerletStep(point);
  point.acceleration.z = kGibGravity;
  anglesDeg.AddAssign(spinDeg);
  return object != 0;
}

void ZRigidBall::Pose(scene::GAME_OBJECT& owner, uint32_t gameTimeMs) const {
  (void)owner.SetBonePosition(0, point.position);
  const float q = RemainingLife(gameTimeMs);
  // At half life q is 0.5 and the factor 75, a quarter of the 300 at launch.
  const float k = kPoseSpin * q * q;
  core::vec3_t turned;
  anglesDeg.Scaled(turned, k);
  (void)owner.SetBoneRotation(0, turned);
}

void ZRigidBall::Collide(uint32_t gameTimeMs) {
  const float q = RemainingLife(gameTimeMs);
  const int triangleCount = cache->triangleCount < kMaxCachedTriangles ? cache->triangleCount : kMaxCachedTriangles;
  for (int t = 0; t < triangleCount; ++t) {
    const core::vec3_t& n = cache->normals[t];
    const core::vec3_t* corner = cache->triangles[t];
    if (!PointOnPlane(corner[0], n, point.position, point.speed)) continue;
    core::vec3_t crossing;
    // The segment runs from the current position back to the previous one, so a fast ball that
    // passed right through the triangle in one step is still caught.
    if (!IntersectSegmentTriangle(corner[0], corner[2], corner[1], n, point.position, point.previous, crossing)) {
      continue;
    }
    if (countsHits) ++hitCount;
    n.Negated(hitNormal);
    hitPoint = crossing;
    const int source = cache->sourceIndex[t];
    // A source index outside the table leaves handle 0, the same as no hit.
    hitObject = source >= 0 && source < cache->sourceCount ? cache->sources[source] : 0;
    hitTriangle = cache->triangleId[t];
    core::vec3_t bounce;
    n.Scaled(bounce, q * point.speed);
    // The new position is the previous one less the bounce, so the ball restarts from before the
    // crossing and leaves along hitNormal. The incoming direction is dropped; at q 0.5 and speed
    // 10 it moves 5 units.
    point.previous.Sub(point.position, bounce);
    return;
  }
}

void ZRigidBall::BuildCollisionCache() {
  // The namespace is needed because the member of the same name hides the free function.
  physics::BuildCollisionCache(*cache, CacheBuilder::Gib, point.position, radius + kGibCacheSphere, nullptr);
}

scene::ANILINK* ZRigidBall::FindGibAnimation() const {
  const scene::GAME_OBJECT* const gibObject = Object();
  if (!gibObject) return nullptr;
  for (scene::ANILINK* link = gibObject->GetAniLink(); link; link = link->GetChild()) {
    if (link->GetType() == scene::kAnimationClassBodyParts) return link;
  }
  return nullptr;
}

}  // namespace physics
