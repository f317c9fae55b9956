#include "game/Steam.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/CLocale.h"
#include "core/Random.h"
#include "game/EffectKit.h"
#include "objects/ParticleEmitter.h"
#include "objects/SoundEmitter.h"
#include "scene/Message.h"
#include "scene/SerialStream.h"

namespace game {

namespace {

// A budget this low holds a resting vent's particles back; a vent that blows again lets
// go only of a budget it set itself, so an emitter a script stopped stays stopped.
constexpr int kRestingBudget = -1000;

// The cycle's arithmetic is done in 64 bits: a period from a name or a save may be as
// large as int allows, and twice it does not fit. The phase stays an int.
int32_t HeldToInt(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// The name's numbers are floats truncated to int, held at int's range (NaN: 0).
int TruncatedInt(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp<double>(std::trunc(value), INT_MIN, INT_MAX));
}

}  // namespace

void SteamController::OnEvent(scene::message* m) {
  if (!owner) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      Start();
      break;
    case scene::EM_NOTIFY:
      if (m->lparam == kNotifySteamSwitch) Switch(m->rparam);
      break;
    case scene::EM_TIME:
      if (m->rparam == tickTimer) Tick();
      break;
    default:
      break;
  }
}

void SteamController::Start() {
  tickTimer = owner->CreateTimer(kTickMs, -1);
  // A random start between 0 and twice the period; a loaded vent keeps its saved phase.
  if (period > 0 && phase == kNotCycling) {
    phase = HeldToInt(int64_t{core::Random() % 200} * period / 100);
  }
}

void SteamController::Switch(int32_t rparam) {
  damagePerTick = static_cast<float>(rparam);
  char text[kNameSize];
  core::FormatC(text, sizeof text, "_steam_%d_%d_%d", TruncatedInt(spreadAngle), TruncatedInt(damagePerTick),
                boxShape);
  SetName(text);
}

void SteamController::Tick() {
  if (damagePerTick == 0.0f) return;
  if (phase != kNotCycling && !AdvanceCycle()) return;
  Scald();
}

bool SteamController::AdvanceCycle() {
  phase = HeldToInt(int64_t{phase} - kTickMs);
  const bool isResting = phase > period;
  if (period > 0 && owner) SwitchEmitters(isResting);
  if (isResting) return false;
  // Past the end of the blowing part: on to the rest, half a period long, before the
  // next full period of blowing.
  if (phase < 0) phase = HeldToInt(int64_t{phase} + int64_t{period} * 3 / 2);
  return true;
}

void SteamController::SwitchEmitters(bool isResting) {
  for (scene::LINK* node = owner->GetChild(); node; node = node->GetChild()) {
    if (node->GetType() == scene::kLinkTypeSoundEmitter) {
      auto* emitter = static_cast<objects::SoundEmitter*>(node);
      if (isResting) {
        emitter->Pause();
      } else {
        emitter->Resume();
      }
    } else if (node->GetType() == scene::kLinkTypeParticleEmitter) {
      auto* emitter = static_cast<objects::PART_EMITTER*>(node);
      if (isResting) {
        emitter->SetNeedPart(kRestingBudget);
      } else if (emitter->budget == static_cast<float>(kRestingBudget)) {
        emitter->SetNeedPart(0);
      }
    }
  }
}

void SteamController::Scald() {
  const scene::Bone* bone = owner->FindBone(0);
  if (!bone) return;
  const core::vec3_t centre = BoneCentre(*owner);
  int count = 0;
  if (boxShape == 0) {
    jet.FromCone(bone->world, spreadAngle, bone->radius);
    count = QueryFrustum(jet);
  } else {
    count = QueryBox(centre, bone->halfSize);
  }
  for (int i = 0; i < count; ++i) {
    const scene::GAME_OBJECT* victim = found[i];
    if (victim->superclass != kSuperclassMonster) continue;
    if (BoneCentre(*victim).Minus(centre).Len() >= bone->radius) continue;
    scene::message damage = DamageMessage(nullptr, kDamageSteam, damagePerTick);
    damage.i[6] = 0;
    PostTo(victim, damage);
  }
}

void SteamController::Serialize(scene::SerialStream* stream) {
  stream->Transfer4(&phase);
  stream->Transfer4(&period);
}

void SteamController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " phase=%d period=%d damage=%g spread=%g box=%d", phase, period, damagePerTick,
                      spreadAngle, boxShape);
}

}  // namespace game
