// The gib link and the gib spawner (see GibAnimation.h).
#include "physics/GibAnimation.h"

#include "core/Log.h"
#include "core/Random.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "physics/ZRigidBall.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace physics {

namespace {

// The launch: sideways (u - 0.5) x 0.15 x 80 (up to 6 each way), upwards u x 2 x 80.
constexpr float kLaunchSpeed = 80.0f;
constexpr float kSidewaysShare = 0.15f;
constexpr float kUpwardsShare = 2.0f;
// Start offsets (u - 0.5) x count^2 x 0.65 sideways, 10 up: more gibs spread wider.
constexpr float kSpread = 0.65f;
constexpr float kStartHeight = 10.0f;

float UnitRandom() { return static_cast<float>(core::Random()) / static_cast<float>(core::kRandMax); }

scene::ANILINK* ConstructGib(scene::LINK& owner) { return new GibAnimation(&owner); }

}  // namespace

void RegisterGibKind(scene::NodeServices& services) {
  services.RegisterAniLinkKind("gib_animation", scene::AniLinkKind{ConstructGib, nullptr});
}

GibAnimation::GibAnimation(scene::LINK* ownerNode) { owner = ownerNode; }

bool GibAnimation::HoldsBall() const {
  const PhysicsWorld* world = PhysicsLinks().world;
  return ball && world && world->Gib(slot) == ball;
}

GibAnimation::~GibAnimation() {
  if (slot < 0) {
    WriteLog("Ivalid gib index!");
    return;
  }
  if (!HoldsBall()) return;
  ZRigidBall* const held = PhysicsLinks().world->TakeGib(slot);
  delete held;
}

bool GibAnimation::AttachBody(ZRigidBall* newBall) {
  PhysicsWorld* world = PhysicsLinks().world;
  const int taken = world ? world->AttachGib(newBall) : -1;
  if (taken < 0) {
    // The ball takes its object with it, and this link is that object's: nothing of
    // this link may be touched after the delete.
    delete newBall;
    return false;
  }
  slot = taken;
  ball = newBall;
  return true;
}

void GibAnimation::Update(uint32_t /*timeMs*/) {
  scene::Scene* scene = PhysicsLinks().scene;
  const uint32_t now = scene ? scene->GetTime() : 0;
  scene::GAME_OBJECT* object =
      owner && owner->GetType() == scene::kLinkTypeGameNode ? static_cast<scene::GAME_OBJECT*>(owner) : nullptr;
  if (!HoldsBall()) {
    WriteLog("Ivalid gib index!");
    if (scene) scene->DeleteObject(owner);
    return;
  }
  if (object) ball->Pose(*object, now);
  if (static_cast<int64_t>(now) > static_cast<int64_t>(ball->deathTimeMs) + kGibLingerMs && scene) {
    scene->DeleteObject(owner);
  }
}

void SpawnGibs(const char* objectName, const core::vec3_t& position, int count, int kind) {
  const float countF = static_cast<float>(count);
  for (int n = 0; n < count; ++n) {
    const float u1 = UnitRandom();
    const float u2 = UnitRandom();
    const float u3 = UnitRandom();
    const float u4 = UnitRandom();
    const float u5 = UnitRandom();
    const core::vec3_t velocity((u1 - 0.5f) * kSidewaysShare * kLaunchSpeed,
                                (u2 - 0.5f) * kSidewaysShare * kLaunchSpeed, u3 * kUpwardsShare * kLaunchSpeed);
    const core::vec3_t start(position.x + (u4 - 0.5f) * countF * countF * kSpread, position.y + (u5 - 0.5f) * countF * countF * kSpread,
                             position.z + kStartHeight);
    (void)ThrowGib(objectName, start, velocity, kind);
  }
}

bool ThrowGib(const char* objectName, const core::vec3_t& position, const core::vec3_t& velocity, int kind) {
  auto* ball = new ZRigidBall(objectName, position, velocity, 1, 0.0f, 1, kind);
  // The first link of class 4 may be a ragdoll's: only a gib link takes the ball.
  auto* link = dynamic_cast<GibAnimation*>(ball->FindGibAnimation());
  if (!link) {
    // No link would ever pose or free the piece: it would hang in the air for good.
    delete ball;
    return false;
  }
  return link->AttachBody(ball);
}

}  // namespace physics
