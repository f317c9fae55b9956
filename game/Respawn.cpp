#include "game/Respawn.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DadU/Src/Host.h"
#include "anim/FreeWalk.h"
#include "core/CLocale.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/EffectKit.h"
#include "game/MonsterScript.h"
#include "game/ScriptTimer.h"
#include "scene/Scene.h"
#include "scene/SerialStream.h"

namespace game {

namespace {

constexpr int kPollJitterMs = 20;
constexpr const char* kHeroName = "hero";
// Creatures that spawn in a pose of their own face the way the spawn point faces
// instead of the hero.
constexpr const char* kPosedTemplates[] = {"grandmom_sit", "sleeping_bomj"};
// Far beyond any level, and well inside the signed range the clock compares by.
constexpr float kMaxPollDelayMs = 600000.0f;

SwarmSizer& Sizer() {
  static SwarmSizer sizer;
  return sizer;
}

core::vec3_t BonePosition(const scene::GAME_OBJECT& object) {
  core::vec3_t position;
  (void)object.GetBonePosition(0, position);
  return position;
}

// The last walking animation among the object's links, or null.
anim::FreeWalkAnimation* LastWalker(const scene::GAME_OBJECT& object) {
  anim::FreeWalkAnimation* walker = nullptr;
  for (scene::ANILINK* link = object.GetAniLink(); link; link = link->GetChild()) {
    if (link->GetType() == anim::FreeWalkAnimation::kAnimationClass) walker = static_cast<anim::FreeWalkAnimation*>(link);
  }
  return walker;
}

bool IsPosedTemplate(const std::string& name) {
  return std::any_of(std::begin(kPosedTemplates), std::end(kPosedTemplates),
                     [&name](const char* posed) { return name == posed; });
}

}  // namespace

void SetSwarmSizer(SwarmSizer sizer) { Sizer() = std::move(sizer); }

// Lifetime

void LifetimeController::OnEvent(scene::message* m) {
  if (!owner) return;
  if (m->message_id == scene::EM_CREATE) (void)owner->CreateTimer(lifetime, 1);
  if (m->message_id == scene::EM_TIME) DeleteLater(owner);
}

void LifetimeController::DescribeFields(std::string& line) const { core::AppendFormatC(line, " lifetime=%d", lifetime); }

// Spawn point

RespawnController::RespawnController(const ControllerChoice& choice)
    : Controller(kType),
      areas{},
      areaCount(std::clamp(choice.areaCount, 0, kMaxActivatorAreas)),
      templateName(choice.templateName.substr(0, kMaxTemplateNameLength)),
      remaining(choice.spawnCount) {
  std::copy_n(choice.areas, areaCount, areas);
}

void RespawnController::OnEvent(scene::message* m) {
  if (!owner) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      OnCreate();
      break;
    case scene::EM_TIME:
      OnTick();
      break;
    case scene::EM_NOTIFY:
      OnNotify(m->lparam);
      break;
    default:
      break;
  }
}

void RespawnController::OnCreate() {
  pollTimer = owner->CreateTimer(kMinPollMs + core::Random() % kPollJitterMs, -1);
  scene::Scene* scene = EffectScene();
  hero = HandleOf(scene ? scene->FindObjectByName(kHeroName) : nullptr);
  // A count of 0 in the scriptname keeps the point waiting for a script's 719 or 89.
  // A save holds the count left, and 0 there is a point whose last creature still
  // lives: it goes once that one has, as it would have without the save.
  if (remaining == 0 && !isRestored) {
    WriteLogParams("%s goes inactive", owner->name);
    active = 0;
    remaining = 1;
  }
  if (areaCount < 1) WriteLogParams("%s has no activators", owner->name);
}

void RespawnController::OnTick() {
  scene::Scene* scene = EffectScene();
  if (!active || !scene) return;
  // One creature at a time: the point waits until the last one is gone.
  if (spawnedUid != 0 && scene->FindObjectByUID(spawnedUid)) return;
  if (remaining <= 0) {
    DeleteLater(owner);
    return;
  }
  scene::GAME_OBJECT* heroObject = FindHero();
  if (!heroObject) return;
  const core::vec3_t heroPosition = BonePosition(*heroObject);
  HoldBackPoll(heroPosition.Minus(BonePosition(*owner)).Len() / kUnitsPerPollMs);
  if (areaCount == 0 || IsInAnyArea(heroPosition)) spawnPending = 1;
  if (!spawnPending) return;
  if (scene->LiveMonsterCount() < kMonsterLimit) {
    Spawn();
  } else {
    WriteLogParams("%s scipped spawn due to lots of monsters", owner->name);
  }
}

void RespawnController::OnNotify(int32_t code) {
  switch (code) {
    case kNotifySpawnNow:
      active = 1;
      Spawn();
      break;
    case kNotifyDisableSpawn:
      WriteLogParams("Disable respawn %s", owner->name);
      active = 0;
      break;
    case kNotifyEnableSpawn:
      active = 1;
      break;
    default:
      break;
  }
}

scene::GAME_OBJECT* RespawnController::FindHero() {
  if (scene::GAME_OBJECT* known = ObjectOf(hero)) return known;
  scene::Scene* scene = EffectScene();
  scene::GAME_OBJECT* found = scene ? scene->FindObjectByName(kHeroName) : nullptr;
  hero = HandleOf(found);
  return found;
}

void RespawnController::HoldBackPoll(float delayMs) {
  const scene::Scene* scene = EffectScene();
  if (!scene) return;
  // NaN (a bone at infinity) fails every comparison and waits the least.
  const float clamped = std::isnan(delayMs) ? 0.0f : std::min(delayMs, kMaxPollDelayMs);
  const uint32_t until = scene->GetTime() + static_cast<uint32_t>(std::max(clamped, float{kMinPollMs}));
  for (scene::ANILINK* link = owner->GetAniLink(); link; link = link->GetChild()) {
    const ScriptTimer* timer = ScriptTimer::FromLink(link);
    if (!timer || timer->Id() != pollTimer) continue;
    // The tree update passes a link by until the game time goes past its last update.
    if (static_cast<int32_t>(until - link->lastUpdateMs) > 0) link->lastUpdateMs = until;
    return;
  }
}

bool RespawnController::IsInAnyArea(const core::vec3_t& point) const {
  for (int i = 0; i < areaCount; ++i) {
    const ActivatorArea& area = areas[i];
    const float dx = area.x - point.x;
    const float dy = area.y - point.y;
    if (std::sqrt(dx * dx + dy * dy) <= area.radius && std::fabs(area.z - point.z) < kAreaHeight) return true;
  }
  return false;
}

void RespawnController::Spawn() {
  scene::Scene* scene = EffectScene();
  scene::GAME_OBJECT* clone = scene ? scene->CloneObject(templateName.c_str(), scene::kListDynamic) : nullptr;
  if (!clone) {
    WriteLogParams("%s failed to spawn %s!", owner->name, templateName.c_str());
    active = 0;
    DeleteLater(owner);
    return;
  }
  // The clone's bone 0 centre lands on the point.
  const scene::Bone* cloneBone = clone->FindBone(0);
  const core::vec3_t position = BonePosition(*owner).Minus(cloneBone ? cloneBone->centre : core::vec3_t());
  (void)clone->SetBonePosition(0, position);
  RefreshBones(*clone);
  char line[core::kLogParamsSize];
  core::FormatC(line, sizeof line, "%s spawn %s at %.2f,%.2f,%.2f", owner->name, templateName.c_str(), position.x,
                position.y, position.z);
  WriteLog(line);
  if (templateName.starts_with("boids") && remaining > 1 && Sizer()) Sizer()(*clone, remaining);
  SetSpawnedGoing(*clone, position);
  --remaining;
  spawnedUid = clone->uid;
  spawnPending = 0;
}

// A monster walks from where it spawned; a creature turns to the hero, or the way
// the point faces when it spawns posed.
void RespawnController::SetSpawnedGoing(scene::GAME_OBJECT& clone, const core::vec3_t& position) {
  const MonsterScriptOps* ops = MonsterScript();
  const scene::ObjectController* ai = clone.GetAI();
  const uint32_t monsterHandle = ops && ai ? ops->handleOf(ai) : 0u;
  if (auto* monster = scGet_HandleTable().Get<ScriptMonster>(monsterHandle, kHandleKindMonster)) {
    ops->switchAI(monster, 1);
    ops->setPosition(monster, position);
    ops->setWalkRadius(monster, kSpawnedWalkRadius);
  }
  anim::FreeWalkAnimation* walker = LastWalker(clone);
  if (!walker) return;
  if (IsPosedTemplate(templateName)) {
    core::vec3_t rotationDeg;
    (void)owner->GetBoneRotation(0, rotationDeg);
    walker->SetTargetHeading(rotationDeg.z);
  } else if (scene::GAME_OBJECT* heroObject = FindHero()) {
    walker->SetTargetForward(BoneCentre(*heroObject).Minus(BonePosition(*owner)));
  }
}

void RespawnController::Serialize(scene::SerialStream* stream) {
  stream->Transfer1(&active);
  stream->Transfer4(&spawnedUid);
  stream->Transfer4(&remaining);
  stream->Transfer1(&spawnPending);
  if (scene::GetSerialDirection() != scene::SerialDirection::Reading) return;
  active = active != 0;
  spawnPending = spawnPending != 0;
  isRestored = true;
}

void RespawnController::DescribeFields(std::string& line) const {
  const scene::GAME_OBJECT* heroObject = ObjectOf(hero);
  core::AppendFormatC(line, " template=%s remaining=%d active=%d pending=%d spawned=%u areas=%d hero=%s",
                      templateName.c_str(), remaining, active, spawnPending, spawnedUid, areaCount,
                      heroObject ? heroObject->name : "none");
}

}  // namespace game
