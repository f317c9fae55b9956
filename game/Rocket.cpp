/*
 * Flies a rocket from launch to burst, one timer tick at a time. Creation sets up the rigid body,
 * the target and, if already launched, the timer and effects. Each tick then looks ahead with a
 * ray, steers, moves and burns fuel. A ray hit, a physics contact, damage or spent fuel can end
 * the flight, depending on the mode; each ending sets exploded before it disarms the rocket, and
 * that flag keeps a second burst from happening. The object itself stays until a countdown in the
 * tick deletes it.
 */
#include "game/Rocket.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/CLocale.h"
#include "core/Log.h"
#include "core/Quaternion.h"
#include "game/EffectKit.h"
#include "game/Explosion.h"
#include "objects/ParticleEmitter.h"
#include "physics/PhysicsAnimation.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "scene/SerialStream.h"
#include "sound/Sound.h"

namespace game {

namespace {

// "########################## ракету кто-то сбил" in Windows-1251.
constexpr const char* kShotDown =
    "########################## \xf0\xe0\xea\xe5\xf2\xf3 \xea\xf2\xee-\xf2\xee \xf1\xe1\xe8\xeb";
// Fuel goes on counting below zero, so a mode 1 rocket bursts on the tick that reaches -301.
constexpr int kSelfDestructFuel = -300;
constexpr float kImpactRadius = 1000.0f;
constexpr float kShotDownRadius = 500.0f;
constexpr float kShotDownPower = 45.0f;
// A frame of 16 ms moves the rocket 40 units.
constexpr float kSpeedPerMs = 2.5f;

// Rounding can leave a component of a normalized vector slightly beyond 1, where acos would return
// NaN; the clamp prevents that.
float AcosDeg(float value) { return std::acos(std::clamp(value, -1.0f, 1.0f)) * 180.0f / std::numbers::pi_v<float>; }

// An explosion effect at point with bone 0 radius, or null when the pool has none.
scene::GAME_OBJECT* CloneBlast(const char* name, const core::vec3_t& point, float radius) {
  scene::GAME_OBJECT* blast = CloneEffect(name, scene::kListDynamic);
  if (!blast) return nullptr;
  (void)blast->SetBonePosition(0, point);
  SetBoneRadius(*blast, radius);
  return blast;
}

}  // namespace

// Covers a rocket deleted without having passed through DisarmRocket, whose looping sound would
// otherwise be left behind.
RocketController::~RocketController() { ReleaseSound(sound); }

void RocketController::OnEvent(scene::message* m) {
  if (!owner) return;
  switch (m->message_id) {
    case scene::EM_CREATE: {
      WriteLog("RocketCreate");
      BindRocketBody();
      scene::Scene* scene = EffectScene();
      target = HandleOf(scene ? scene->FindObjectByName("hero") : nullptr);
      SetBoneRadius(*owner, 5.0f);
      // A state of kLaunched at creation, as after reading a save, means the launch must be done
      // again: Serialize stores neither the timer nor the flame, smoke and sound.
      if (launchState == kLaunched) LaunchRocket();
      (void)owner->GetBonePosition(0, lastPosition);
      break;
    }
    case scene::EM_TIME:
      Tick();
      break;
    case scene::EM_COLLISION:
      // Mode 0 ignores contacts and finds its hits with the ray in FlightStep. An i[6] of -1 puts
      // the burst at the rocket's own bone instead of at a point read from the message.
      if (mode == 1 && !exploded) {
        const core::vec3_t point = m->i[6] == -1 ? BoneWorldPosition(*owner) : FloatsOf(*m, 0);
        ShrinkBurst(ObjectOf(static_cast<uint32_t>(m->lparam)), point);
      }
      break;
    case scene::EM_DAMAGE:
      // No damage amount is added up: one message with rparam below the limit brings the rocket
      // down.
      if (mode == 0 && !exploded && m->rparam < kHeroDamageLimit) OnShotDown();
      break;
    default:
      break;
  }
}

// Mode 1 needs an active body from the start to receive contacts, while mode 0 keeps it inert
// until Tick wakes it when the fuel runs out. The walk does not stop at the first rigid body; with
// several, each gets its state and physicsLink keeps the last.
void RocketController::BindRocketBody() {
  for (scene::ANILINK* link = owner->GetAniLink(); link; link = link->GetChild()) {
    if (link->GetType() != scene::kAnimationClassRigidBody) continue;
    physicsLink = link->Handle();
    auto* body = static_cast<physics::PhysicsAnimation*>(link);
    if (mode == 1) {
      WakeRigidLink(*body, physics::kBodyStateActive);
    } else {
      body->SetState(physics::kBodyStateInert);
    }
  }
}

void RocketController::LaunchRocket() {
  (void)owner->CreateTimer(0, -1);
  if (mode == 0) {
    for (auto [name, handle] : {std::pair{"rocket_fire", &flame}, std::pair{"rocket_smoke", &smoke}}) {
      scene::GAME_OBJECT* effect = CloneEffect(name, 0);
      *handle = HandleOf(effect);
      // An effect missing from the pool is skipped, and the rocket flies without it.
      if (!effect) continue;
      owner->Attach(effect);
      effect->ownerBoneId = 0;
    }
    // The handle is about to be overwritten, so a loop still held from before must be released
    // first.
    ReleaseSound(sound);
    sound = PlaySoundOn(*owner, "rocketloop", kSoundGroupRockets, sound::SND_LOOPING, 1.0f);
    if (sound::SoundManager* manager = EffectSound(); manager && sound != 0) manager->SetSourceVolume(sound, 3.0f);
  }
  launchState = kLaunched;
}

void RocketController::DisarmRocket() {
  ReleaseSound(sound);
  // Handles first: deleting a node deletes what hangs on it, which the walk may not
  // reach through a freed pointer.
  std::vector<uint32_t> doomed;
  for (scene::LINK* node = owner->GetChild(); node; node = node->GetChild()) {
    const int type = node->GetType();
    if (type == scene::kLinkTypeMesh || type == scene::kLinkTypeLight) doomed.push_back(node->Handle());
    // Emitters are stopped rather than deleted, so the smoke node stays attached and just produces
    // nothing new.
    if (type == scene::kLinkTypeParticleEmitter) static_cast<objects::PART_EMITTER*>(node)->particlesPerSecond = 0.0f;
  }
  // The flame may already be in the list from the walk. Resolving each handle right before its
  // deletion lets a repeated or already deleted node drop out.
  doomed.push_back(flame);
  for (uint32_t handle : doomed) {
    if (scene::LINK* node = handle != 0 ? scene::Services().NodeFromHandle(handle) : nullptr) node->Delete();
  }
  flame = 0;
}

void RocketController::Tick() {
  if (exploded) {
    // With a countdown of 3, the fourth tick after the explosion deletes the rocket.
    if (--removeCountdown < 0) DeleteLater(owner);
    return;
  }
  // This step may explode the rocket, which is why the burst at the end of the tick tests exploded
  // again.
  if (flying == 1) FlightStep();
  --fuel;
  // Equality makes this happen once. With the rocket itself entered as shooter, the ray in
  // FlightStep no longer spares whoever fired it.
  if (fuel == 0) {
    shooter = owner->Handle();
    if (physics::PhysicsAnimation* body = RigidLinkOf(physicsLink)) WakeRigidLink(*body, physics::kBodyStateActive);
  }
  // A shrink projectile that never met anything bursts where it is; its damage has no
  // one to go to.
  if (fuel < kSelfDestructFuel && mode == 1 && !exploded) ShrinkBurst(nullptr, BoneWorldPosition(*owner));
}

void RocketController::FlightStep() {
  scene::Scene* scene = EffectScene();
  if (!scene) return;
  const scene::GAME_OBJECT* targetObject = ObjectOf(target);
  const core::vec3_t where = BoneCentre(*owner);
  const core::vec3_t moved = where.Minus(lastPosition);
  lastPosition = where;

  const float travel = moved.Len();
  // A rocket that has not moved has no direction to look in, so the ray is left out. Otherwise it
  // reaches twice the last step: after 40 units it covers 80, enough for a next frame up to twice
  // as long.
  if (travel > 0.0f) {
    core::vec3_t direction = moved;
    direction.normalize();
    core::vec3_t hitPoint;
    int bone = 0;
    int triangle = -1;
    scene::GAME_OBJECT* hit =
        scene->GetRayCollision(where, direction, hitPoint, bone, triangle, owner, travel * 2.0f, false, 0);
    if (hit && hit != owner && hit->Handle() != shooter) {
      WriteLogParams("Rocket collided with %s face %i", hit->name, triangle);
      exploded = 1;
      DisarmRocket();
      scene::GAME_OBJECT* blast = CloneBlast(mode == 1 ? "hren_explosion" : "explosion", hitPoint, kImpactRadius);
      // Mode 1 sends its effect straight to the object hit; mode 0 leaves the damage to the
      // explosion's controller, so without a blast from the pool nothing is damaged.
      if (mode == 1) {
        scene::message shrink = DamageMessage(scene->CamObject(), kDamageShrinkRay, 0.0f);
        shrink.i[6] = 1;
        PostTo(hit, shrink);
      } else if (auto* explosion = blast ? ControllerCast<ExplosionController>(blast->GetController()) : nullptr) {
        explosion->power = explosionPower;
        explosion->SetGround(hit, triangle);
        if (triangle != -1) explosion->groundPoint = hitPoint;
      }
      return;
    }
  }
  // Without a target there is nothing to steer by or to measure: straight on.
  if (homing && targetObject) {
    core::vec3_t toTarget = BoneCentre(*targetObject).Minus(where);
    const float distance = toTarget.Len();
    toTarget.normalize();
    closestDistance = std::min(closestDistance, distance);
    if (distance <= kHomingStop) {
      // Steering is not switched on again here, so a target that steps aside at close range is
      // flown past in a straight line.
      homing = 0;
    } else {
      Steer(toTarget);
    }
  }
  owner->MoveBoneLocal(0, core::vec3_t(0.0f, static_cast<float>(scene->FrameTime()) * kSpeedPerMs, 0.0f));
  if (homing && targetObject && owner->FindBone(0)) {
    const float targetZ = BoneCentre(*targetObject).z;
    float& z = owner->bones[0].position.z;
    // Closes half the height gap per step and only upwards: from 100 towards 180 it goes to 140,
    // then 160. A rocket above its target is not pulled down.
    if (z < targetZ) z += (targetZ - z) * 0.5f;
  }
}

// Replaces the bone's rotation outright, with no limit on how far it turns in one step.
void RocketController::Steer(const core::vec3_t& toTarget) {
  core::vec3_t flat(toTarget.x, toTarget.y, 0.0f);
  flat.normalize();
  float yaw = AcosDeg(-flat.x);
  if (flat.y < 0.0f) yaw = 180.0f - yaw;
  while (yaw > 180.0f) yaw -= 360.0f;
  while (yaw < -180.0f) yaw += 360.0f;
  core::vec3_t upright(0.0f, toTarget.y, toTarget.z);
  upright.normalize();
  // Measured from straight up, with x left out: a target at the same height gives 90 degrees.
  const float pitch = AcosDeg(upright.z);
  core::Quaternion turn;
  core::Quaternion tilt;
  turn.FromAxisAngle(yaw, 0.0f, 0.0f, 1.0f);
  tilt.FromAxisAngle(pitch, 1.0f, 0.0f, 0.0f);
  if (scene::Bone* bone = owner->FindBone(0)) turn.Multiply(tilt, bone->rotation);
}

void RocketController::ShrinkBurst(scene::GAME_OBJECT* touched, const core::vec3_t& point) {
  exploded = 1;
  DisarmRocket();
  (void)CloneBlast("hren_explosion", point, kImpactRadius);
  const scene::Scene* scene = EffectScene();
  scene::message shrink = DamageMessage(scene ? scene->CamObject() : nullptr, kDamageShrinkRay, 0.0f);
  shrink.i[6] = 1;
  PostTo(touched, shrink);  // none to go to: dropped
}

void RocketController::OnShotDown() {
  exploded = 1;
  DisarmRocket();
  WriteLog(kShotDown);
  core::vec3_t position;
  (void)owner->GetBonePosition(0, position);
  scene::GAME_OBJECT* blast = CloneBlast("explosion", position, kShotDownRadius);
  // The cast gives null for a controller of another type, and such a blast keeps its own settings.
  if (auto* explosion = blast ? ControllerCast<ExplosionController>(blast->GetController()) : nullptr) {
    explosion->power = kShotDownPower;
  }
}

// The order of the transfers is the save layout, the same for reading and writing. Fuel, mode and
// homing are not stored, so a loaded rocket does not get them back from here.
void RocketController::Serialize(scene::SerialStream* stream) {
  stream->Transfer4(&launchState);
  stream->Transfer4(&flying);
}

void RocketController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " mode=%d fuel=%d homing=%d flying=%d exploded=%d", mode, fuel, homing, flying, exploded);
}

}  // namespace game
