/*
 * Animates an item lying in the level and offers it to the hero by message. The create event
 * starts the repeating timer and stores the hero's handle; from then on each tick moves the pulse
 * and spin, runs down the cooldown and, once that is 0, tests where the hero stands. An offer is
 * just a posted message: the item keeps its ammunition and goes on ticking until something else
 * removes it.
 */
#include "game/PickableWeapon.h"

#include <cmath>
#include <cstdlib>

#include "core/CLocale.h"
#include "core/Random.h"
#include "game/EffectKit.h"
#include "scene/Message.h"
#include "scene/Scene.h"

namespace game {

namespace {

constexpr float kPhaseStep = 0.1f;
constexpr float kPulse = 0.1f;           // the scale swings 1 +- 0.1
constexpr float kSpinDegPerPhase = 8.0f;  // a full turn every 45 radians of phase

}  // namespace

void PickableWeaponController::OnEvent(scene::message* m) {
  if (!m || !owner) return;
  if (m->message_id == scene::EM_CREATE) {
    // The period varies by item so that a corridor of items does not tick in step.
    (void)owner->CreateTimer(18 + core::Random() % 5, -1);
    scene::Scene* scene = EffectScene();
    // Tick does not repeat this search, so an item created before the hero exists animates without
    // offering itself.
    hero = HandleOf(scene ? scene->FindObjectByName("hero") : nullptr);
  } else if (m->message_id == scene::EM_TIME) {
    Tick();
  }
}

void PickableWeaponController::Tick() {
  // The phase is used before it advances: the first tick shows scale 1 and no turn, and at phase
  // 1.6 the scale is about 1.1 and the turn 12.8 degrees.
  const float scale = 1.0f + kPulse * std::sin(phase);
  (void)owner->SetBoneScale(0, core::vec3_t(scale, scale, scale));
  (void)owner->SetBoneRotation(0, core::vec3_t(0.0f, 0.0f, phase * kSpinDegPerPhase));
  phase += kPhaseStep;
  // The tick that takes the cooldown from 1 to 0 returns as well, so ten ticks pass untested after
  // an offer and the eleventh may offer again.
  if (cooldown > 0) {
    --cooldown;
    return;
  }
  const scene::GAME_OBJECT* player = ObjectOf(hero);
  if (!player) return;
  core::vec3_t item, body;
  if (!owner->GetBonePosition(0, item) || !player->GetBonePosition(0, body)) return;
  const float dx = item.x - body.x, dy = item.y - body.y, dz = item.z - body.z;
  if (!(std::fabs(dx) < kOfferSide && std::fabs(dy) < kOfferSide && dz > kOfferBelow && dz < kOfferAbove)) return;
  scene::message offer = scene::MakeMessage(scene::EM_COLLISION, player->Handle());
  offer.lparam = owner->objectClass;
  offer.rparam = static_cast<int32_t>(owner->Handle());
  offer.i[8] = amount;
  PostTo(player, offer);
  cooldown = kOfferCooldownTicks;
}

scene::ObjectController* MakePickableWeapon(scene::GAME_OBJECT&, const ControllerChoice& choice,
                                            const platform::XmlNode*) {
  return new PickableWeaponController(choice.number);
}

void PickableWeaponController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " amount=%d cooldown=%d", amount, cooldown);
}

}  // namespace game
