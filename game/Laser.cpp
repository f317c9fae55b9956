#include "game/Laser.h"

#include "core/CLocale.h"
#include "core/Quaternion.h"
#include "game/EffectKit.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game {

namespace {

constexpr int kStepMs = 5;
constexpr const char* kFlightSounds[] = {"07_chicken_acid", "14_robotess_laser", "07_spider_plazma"};

// The end of a bolt's flight or life: told to go once.
void EndFlight(scene::GAME_OBJECT& object, uint8_t& done) {
  DeleteLater(&object);
  done = 1;
}

}  // namespace

// Emitter

void LaserEmitterController::OnEvent(scene::message* m) {
  if (!owner) return;
  if (m->message_id == scene::EM_CREATE) fireTimer = owner->CreateTimer(period, -1);
  if (m->message_id == scene::EM_TIME && m->rparam == fireTimer) Fire();
}

void LaserEmitterController::Fire() {
  scene::GAME_OBJECT* bolt = CloneEffect("laser", scene::kListDynamic);
  if (!bolt || !owner->FindBone(0) || !bolt->FindBone(0)) return;
  (void)bolt->SetBonePosition(0, BoneCentre(*owner));
  core::vec3_t aim;
  owner->bones[0].world.RotateVector(aim, 0.0f, 1.0f, 0.0f);
  // The bolt's local -x along the emitter's +y: it flies along its +x, against aim.
  bolt->bones[0].rotation.FromTwoVectors(core::vec3_t(-1, 0, 0), aim);
  if (auto* laser = ControllerCast<LaserController>(bolt->GetController())) {
    laser->SetShooter(owner);
    laser->damage = kBoltDamage;
  }
}

void LaserEmitterController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " period=%d", period);
}

// Bolts

void BoltController::StartFlight() {
  (void)owner->CreateTimer(kStepMs, -1);
  steps = 0;
  physicsLink = BindFlightBody(*owner);
}

void BoltController::OnFlightSound(const scene::message& m) {
  if (m.message_id == scene::EM_DESTROY) DetachSound(sound);
  if (m.message_id == scene::EM_SOUND) sound = 0;
}

void BoltController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " steps=%d done=%d", steps, done);
}

// Laser

scene::ObjectController* LaserController::Clone() const {
  auto* copy = new LaserController;
  copy->kind = kind;
  copy->damage = damage;
  return copy;
}

void LaserController::OnEvent(scene::message* m) {
  if (!owner) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      StartFlight();
      // Ray casts pass through a bolt: class 5 of superclass 1.
      owner->objectClass = 5;
      owner->superclass = 1;
      break;
    case scene::EM_TIME:
      if (sound == 0 && kind >= 0 && kind <= 2) {
        sound = PlaySoundOn(*owner, kFlightSounds[kind], sound::SND_GRP_MONSTERS, 0, 1.0f);
      }
      if (!done) Step();
      break;
    default:
      OnFlightSound(*m);
      break;
  }
}

void LaserController::Step() {
  if (++steps >= kBoltMaxSteps) EndFlight(*owner, done);
  scene::Scene* scene = EffectScene();
  if (!scene || !owner->FindBone(0)) return;
  core::vec3_t position;
  (void)owner->GetBonePosition(0, position);
  // Along the flight: the bolt moves along its local +x, so the ray looks there for what
  // lies within one step.
  core::vec3_t direction;
  owner->bones[0].world.RotateVector(direction, 1.0f, 0.0f, 0.0f);
  direction.normalize();
  core::vec3_t hitPoint;
  int bone = 0;
  int triangle = -1;
  scene::GAME_OBJECT* shooterObject = ObjectOf(shooter);
  scene::GAME_OBJECT* hit =
      scene->GetRayCollision(position, direction, hitPoint, bone, triangle, shooterObject, speed * 4.0f, false, 0);
  if (hit && hit != owner && hit != shooterObject && hitPoint.Minus(position).Len() < speed) {
    PostTo(hit, DamageMessage(shooterObject, kDamageLaser, static_cast<float>(damage)));
    EndFlight(*owner, done);
    return;
  }
  owner->MoveBoneLocal(0, core::vec3_t(speed, 0.0f, 0.0f));
}

// Spit

void SpitController::OnEvent(scene::message* m) {
  if (!owner) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      StartFlight();
      break;
    case scene::EM_TIME:
      if (!done) Step();
      if (sound == 0) sound = PlaySoundOn(*owner, "07_chicken_acid", sound::SND_GRP_MONSTERS, 0, 3.0f);
      break;
    case scene::EM_COLLISION:
      OnContact(*m);
      break;
    default:
      OnFlightSound(*m);
      break;
  }
}

void SpitController::Step() {
  owner->MoveBoneLocal(0, core::vec3_t(kStep, 0.0f, 0.0f));
  if (++steps >= kBoltMaxSteps) EndFlight(*owner, done);
}

void SpitController::OnContact(const scene::message& m) {
  // Every contact of the dispatch arrives before the deletion does: the first one ends
  // the gob, the others find it done.
  if (done) return;
  scene::GAME_OBJECT* touched = ObjectOf(static_cast<uint32_t>(m.lparam));
  if (!touched || m.lparam == static_cast<int32_t>(shooter)) return;
  PostTo(touched, DamageMessage(ObjectOf(shooter), kDamageChickenSpit, kDamage));
  EndFlight(*owner, done);
}

}  // namespace game
