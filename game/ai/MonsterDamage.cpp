// A monster taking a hit (health by body part, the enemy, the push, the shrink ray,
// blood, death with or without its ragdoll, the hit sound) and giving one (the hitscan
// shot of the armed kinds).
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "core/Random.h"
#include "game/ai/MonsterAI.h"
#include "objects/ObjectContext.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game::ai {

namespace {

// A part above this skips the BodyPart lookup, so it also never reaches the bad-part log there.
constexpr int kLastTablePart = 100;  // parts above it are no body part: the amount counts whole
constexpr float kPushForce = 150.0f;
constexpr float kHeavyPushForce = 750.0f;

// Class codes of the blood and metal kinds.
bool IsGreenBlooded(int objectClass) {
  return objectClass == 26 || objectClass == 8 || objectClass == 24 || objectClass == 20;
}
bool IsMetal(int objectClass) { return objectClass == 16 || objectClass == 17 || objectClass == 18; }

// The hit sounds of a damage kind and their count; null for kinds without any.
const char* const* HitSounds(int damageKind, int& count) {
  static const char* const kFlesh[] = {"flesh_hit", "flesh_hit_soft"};
  static const char* const kCut[] = {"flesh_cut", "flesh_cut2", "flesh_cut3"};
  static const char* const kBullet[] = {"bullet_hit_meat", "bullet_hit_meat2", "bullet_hit_meat3"};
  // The count must match the length of the returned array, because OnDamage picks its index with a
  // modulo of it.
  switch (damageKind) {
    case 0:
    case 1:
    case 11:
      count = 2;
      return kFlesh;
    case 2:
    case 3:
    case 4:
      count = 3;
      return kCut;
    case 5:
    case 6:
    case 7:
    case 16:
      count = 3;
      return kBullet;
    default:
      count = 0;
      return nullptr;
  }
}

// health - damage, held at the int's limits.
int32_t Lowered(int32_t health, int32_t damage) {
  // The subtraction is done in 64 bits so it cannot overflow before the clamp. A negative damage
  // raises health.
  return static_cast<int32_t>(std::clamp(int64_t{health} - damage, int64_t{INT_MIN}, int64_t{INT_MAX}));
}

}  // namespace

// The order matters: health is lowered first, then shrinking and blood follow, and only then is
// death decided from the new health. ragdollDeath and dropWalker act only on the value 1.
void MonsterAI::OnDamage(const scene::message& m, int ragdollDeath, int dropWalker) {
  if (!owner) return;
  scene::GAME_OBJECT* attacker = scene::Services().GameObjectFromHandle(static_cast<uint32_t>(m.lparam));
  // The random draw is made only for a monster or player attacker, and about half of those hits
  // change the enemy.
  if (attacker && (attacker->superclass == kMonsterSuperclass || attacker->objectClass == scene::kPlayerClass) &&
      (core::Random() & 1) != 0) {
    SetEnemy(attacker);
  }
  // The message words are 0 to 2 the shot's origin, 3 to 5 the hit point, 6 the part and 7 the
  // amount, with floats carried as their bits. ShootRay fills the same layout, so change both
  // together.
  const int part = m.i[6];
  const float amount = std::bit_cast<float>(m.i[7]);
  // Parts from -1 (a hit without occluder boxes) up to 100 name the table; a part
  // beyond the entries the kind filled weighs 1 and bleeds from bone 0.
  const BodyPartEntry* entry = part <= kLastTablePart ? BodyPart(part) : nullptr;
  // The fraction is dropped after scaling: amount 9 on a part of factor 1.5 gives 13.5, which
  // takes 13, so health 10 becomes -3 and the monster dies.
  const float damage = entry ? amount * entry->factor : amount;
  health = Lowered(health, SaturatedInt(damage));
  pushForce = m.rparam == kDamageKindHeavyPush ? kHeavyPushForce : kPushForce;

  // Set when the shrink ray hits a monster already shrunk: the blood and sound are left out, but
  // the health is still lowered.
  bool isQuiet = false;
  if (m.rparam == kShrinkRayDamage) {
    if (!shrunk) {
      (void)Shrink(0);
    } else {
      isQuiet = true;
    }
  }
  const int bone = entry ? entry->boneId : 0;
  const core::vec3_t hitPoint(std::bit_cast<float>(m.i[3]), std::bit_cast<float>(m.i[4]),
                              std::bit_cast<float>(m.i[5]));
  const int objectClass = owner->objectClass;
  if (!isQuiet) {
    const char* effect = IsGreenBlooded(objectClass) ? "particles_green_blood"
                         : IsMetal(objectClass)      ? "particles_hit_metall"
                                                     : "particles_blood";
    (void)SpawnHitEffect(hitPoint, effect, bone, -1, -1);
  }

  // Requiring dead to be 0 makes the death steps run once. Later hits on the corpse only push its
  // ragdoll.
  const bool isDying = dead == 0 && health < 1;
  const bool isPushed = m.rparam != kDamageKindNoImpulse;
  const core::vec3_t origin(std::bit_cast<float>(m.i[0]), std::bit_cast<float>(m.i[1]),
                            std::bit_cast<float>(m.i[2]));
  if (isDying) {
    if (dropWalker == 1) DropWalker();
    if (ragdollDeath == 1) {
      if (MonsterRagdoll* body = Ragdoll()) {
        if (isPushed) body->Hit(hitPoint.Minus(origin), bone, pushForce);
        body->SwitchOn();
      }
    }
    aiActive = 0;
    dead = 1;
  } else if (dead && ragdollDeath == 1 && isPushed) {
    if (MonsterRagdoll* body = Ragdoll()) body->Hit(hitPoint.Minus(origin), bone, pushForce);
  }

  sound::SoundManager* manager = objects::Objects().sound;
  if (isQuiet || IsMetal(objectClass) || !manager) return;
  int soundCount = 0;
  const char* const* sounds = HitSounds(m.rparam, soundCount);
  if (!sounds) return;
  // A non-null list comes with a count of 2 or 3, so the modulo never divides by zero.
  const char* chosen = sounds[core::Random() % soundCount];
  (void)manager->CreateSource(nullptr, chosen, sound::SND_GRP_MONSTERS, 0, 0, BoneCentre(*owner), 1.0f);
}

void MonsterAI::ShootRay(float range, core::vec3_t origin, core::vec3_t direction, int damageKind) {
  scene::Scene* scene = objects::Objects().scene;
  if (!scene || !owner) return;
  const float spread = damageKind == 5                      ? 0.08f
                       : damageKind == 6 || damageKind == 15 ? 0.1f
                       : damageKind == 7                     ? 0.2f
                                                             : 1.0f;
  // The spread is chosen before this, so kind 15 scatters by 0.1 yet arrives as kind 7, which has
  // bullet sounds in HitSounds.
  if (damageKind == 15) damageKind = 7;
  // Each component moves by at most half the spread: for kind 5 a draw of 0 adds -0.04 and one of
  // 32767 adds 0.04. The direction is normalized again afterwards.
  for (float* component : {&direction.z, &direction.y, &direction.x}) {
    *component += (static_cast<float>(core::Random()) / 32767.0f - 0.5f) * spread;
  }
  direction.normalize();
  core::vec3_t point;
  int bone = 0;
  int triangle = -1;
  scene::GAME_OBJECT* hit = scene->GetRayCollision(origin, direction, point, bone, triangle, owner, range, false, 0);
  if (!hit || !(point.Minus(origin).Len() < range)) return;
  scene::message m = scene::MakeMessage(scene::EM_DAMAGE, hit->Handle());
  m.lparam = static_cast<int32_t>(owner->Handle());
  m.rparam = damageKind;
  m.i[0] = std::bit_cast<int32_t>(origin.x);
  m.i[1] = std::bit_cast<int32_t>(origin.y);
  m.i[2] = std::bit_cast<int32_t>(origin.z);
  m.i[3] = std::bit_cast<int32_t>(point.x);
  m.i[4] = std::bit_cast<int32_t>(point.y);
  m.i[5] = std::bit_cast<int32_t>(point.z);
  // The triangle takes precedence as the part, and the bone stands in when there is none.
  m.i[6] = triangle != -1 ? triangle : bone;
  // A target of the shooter's own class gets amount 0, but the message is still posted, so a
  // monster hit this way can still bleed and turn on the shooter.
  const float amount = hit->objectClass == owner->objectClass ? 0.0f : static_cast<float>(primary_damage);
  m.i[7] = std::bit_cast<int32_t>(amount);
  (void)scene->PostMessage(m);
}

void MonsterAI::PostBlow(const scene::GAME_OBJECT& target, int damageKind, float amount) const {
  scene::Scene* scene = objects::Objects().scene;
  if (!scene) return;
  // The part word stays 0, so a monster victim looks up part 0 and scales the amount by its factor
  // if that entry exists. Origin and hit point are both zero, which makes the ragdoll push
  // direction a zero vector.
  scene::message m = scene::MakeMessage(scene::EM_DAMAGE, target.Handle());
  m.rparam = damageKind;
  m.i[7] = std::bit_cast<int32_t>(amount);
  (void)scene->PostMessage(m);
}

}  // namespace game::ai
