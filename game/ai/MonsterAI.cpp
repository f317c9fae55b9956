// The monster base: construction and tuning, the common message handling (the live
// count, freezing, shrinking, the hit reaction), the voice and the small operations the
// kinds call. Saves are in MonsterSerialize.cpp.
#include "game/ai/MonsterAI.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/CLocale.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/ScriptVariables.h"
#include "objects/HitEffects.h"
#include "objects/ObjectContext.h"
#include "objects/Occluder.h"
#include "platform/Xml.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game::ai {

namespace {

// Shared by all monsters: 0 applies easy_factor, 1 leaves the values alone, 2 applies hard_factor.
// Each MonsterAI constructor sets it again from the script variables, and LoadAIParams reads it.
int difficultyIndex = 1;
// Changed together with a monster's isCounted flag, so that one monster adds at most one to it.
int activeMonsterCount = 0;

constexpr int kHitReactionMs = 400;
constexpr float kHitReactionWeight = 10000.0f;
constexpr int kShrinkTicks = 100;
// One third; Shrink undoes it by scaling with 3.
constexpr float kShrinkScale = 0.33333334f;
constexpr float kStepOnDistance = 100.0f;
constexpr int kFrozenLifeMs = 10000;
constexpr int kStepOnMark = 3;
constexpr int kRemovedMark = 2;
constexpr float kMarkDistance = 200.0f;
constexpr float kDegreesToRadians = 0.017453293f;

scene::Scene* TheScene() { return objects::Objects().scene; }
sound::SoundManager* Sound() { return objects::Objects().sound; }

// The camera object when it is of the player's class, else null.
scene::GAME_OBJECT* PlayerOfClass1(scene::Scene& scene) {
  scene::GAME_OBJECT* player = scene.CamObject();
  return player && player->objectClass == scene::kPlayerClass ? player : nullptr;
}

// One ai_params attribute: absent keeps the field, a value that is no number is logged
// and keeps it too.
bool ReadNumber(const platform::XmlNode& params, const char* attribute, const char* objectName, double& value) {
  const char* text = params.Attribute(attribute);
  if (!text) return false;
  bool isWhole = false;
  const double number = core::ParseDoubleC(text, &isWhole);
  // The output is written only on success, so callers may use value only after a true result.
  if (!isWhole) {
    WriteLogParams("%s: ai_params %s=\"%s\" is no number, kept as it was.", objectName, attribute, text);
    return false;
  }
  value = number;
  return true;
}

}  // namespace

// Converting a double outside the int range is undefined in C++, hence the clamp before the cast.
// Fractions are cut towards zero: 12.9 gives 12, -12.9 gives -12, 3e9 gives 2147483647, and NaN
// gives 0.
int32_t SaturatedInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(value), double{INT_MIN}, double{INT_MAX}));
}

int DifficultyIndex() { return difficultyIndex; }
int ActiveMonsterCount() { return activeMonsterCount; }

uint32_t GameTimeMs() {
  scene::Scene* scene = TheScene();
  return scene ? scene->GetTime() : 0;
}

// The signed difference keeps the comparison right when the 32-bit clock wraps: a deadline stored
// as -6 (4294967290) seen at time 5 differs by 11 and is past. A time equal to the deadline is not
// past yet.
bool IsGameTimePast(int32_t timeMs) {
  return static_cast<int32_t>(GameTimeMs() - static_cast<uint32_t>(timeMs)) > 0;
}

// The sum is made unsigned so that it may wrap; compare the result with IsGameTimePast, not with a
// plain less-than.
int32_t GameTimeAfter(int delayMs) { return static_cast<int32_t>(GameTimeMs() + static_cast<uint32_t>(delayMs)); }

core::vec3_t BonePosition(const scene::GAME_OBJECT& object) {
  const scene::Bone* bone = object.FindBone(0);
  return bone ? bone->position : core::vec3_t{};
}

MonsterAI* MonsterOf(const scene::GAME_OBJECT* object) {
  scene::ObjectController* controller = object ? object->GetAI() : nullptr;
  return controller && TypeOf(controller) != ControllerType::None ? static_cast<MonsterAI*>(controller) : nullptr;
}

MonsterAI::MonsterAI(ControllerType type) : Controller(type) {
  kind = kKindMonster;
  trail.reserve(kMaxTrailPoints);
  // The handle is given back in the destructor, which keeps lookups from finding a dead monster.
  handle = scene::Services().AddHandle(this, kHandleKindMonster);
  // The difficulty scripts and saves set; 0 (no script has set it) is no difficulty.
  const ScriptVariables* variables = Variables();
  // Values 1, 2 and 3 become index 0, 1 and 2. Without script variables the value is 0, which
  // takes the logged default branch.
  const uint32_t gameDifficulty = variables ? variables->gameDifficulty : 0;
  switch (gameDifficulty) {
    case 1:
      difficultyIndex = 0;
      break;
    case 2:
      difficultyIndex = 1;
      break;
    case 3:
      difficultyIndex = 2;
      break;
    default:
      difficultyIndex = 1;
      WriteLogParams("Invalid game difficulty: %d", static_cast<int>(gameDifficulty));
      break;
  }
}

MonsterAI::~MonsterAI() {
  if (voice != 0) {
    if (sound::SoundManager* manager = Sound()) manager->DeleteSource(voice);
    voice = 0;
  }
  // A frozen monster has already been taken off the count by Freeze, so the flag keeps it from
  // being subtracted twice.
  if (isCounted) {
    isCounted = false;
    --activeMonsterCount;
    WriteLogParams("Monster cleaned. Monsters left %i", activeMonsterCount);
  }
  scene::Services().RemoveHandle(handle);
}

void MonsterAI::Count() {
  if (isCounted) return;
  isCounted = true;
  ++activeMonsterCount;
}

void MonsterAI::Uncount() {
  if (!isCounted) return;
  isCounted = false;
  --activeMonsterCount;
}

// The enemy is held as a handle and looked up on each call. The object must also still be a valid
// dynamic object of the scene, so callers have to expect null at any time.
scene::GAME_OBJECT* MonsterAI::Enemy() const {
  scene::Scene* scene = TheScene();
  scene::GAME_OBJECT* object = scene::Services().GameObjectFromHandle(enemy);
  return object && scene && scene->IsValidDynamicObject(object) ? object : nullptr;
}

void MonsterAI::SetEnemy(const scene::GAME_OBJECT* object) { enemy = object ? object->Handle() : 0; }

void MonsterAI::LoadAIParams(const platform::XmlNode* element) {
  if (!element) return;
  const char* objectName = owner ? owner->name : name;
  // All ai_params elements are read in order, so a later one overrides an earlier one. The
  // difficulty is applied once, after the loop; calling this again would scale anew those values
  // that the element does not set.
  for (const platform::XmlNode* params = element->FirstChildElement("ai_params"); params;
       params = params->NextSiblingElement("ai_params")) {
    double value = 0.0;
    if (ReadNumber(*params, "max_health", objectName, value)) health = SaturatedInt(value);
    if (ReadNumber(*params, "primary_damage", objectName, value)) primary_damage = SaturatedInt(value);
    if (ReadNumber(*params, "secondary_damage", objectName, value)) secondary_damage = SaturatedInt(value);
    const struct {
      const char* attribute;
      float* field;
    } floats[] = {
        {"frustrum_distance", &frustrum_distance},
        {"freeze_distance", &freeze_distance},
        {"listen_distance", &listen_distance},
        {"front_attack_distance", &front_attack_distance},
        {"rear_attack_distance", &rear_attack_distance},
        {"up_attack_distance", &up_attack_distance},
        {"hard_factor", &hard_factor},
        {"easy_factor", &easy_factor},
    };
    for (const auto& row : floats) {
      if (ReadNumber(*params, row.attribute, objectName, value)) *row.field = static_cast<float>(value);
    }
    if (ReadNumber(*params, "frustrum_angle", objectName, value)) {
      // Given in degrees but kept in radians: 90 becomes about 1.5708.
      frustrum_angle = static_cast<float>(value) * kDegreesToRadians;
    }
    if (ReadNumber(*params, "side_attack_distance", objectName, value)) {
      // The one attribute sets the reach of both sides.
      side_attack_distance[0] = side_attack_distance[1] = static_cast<float>(value);
    }
    if (ReadNumber(*params, "is_resizeable", objectName, value)) {
      is_resizeable = resizeAllowed = SaturatedInt(value) != 0 ? 1 : 0;
    }
  }
  // With a hard_factor of 1.5 at index 2, a health of 100 becomes 150. At index 1 the integers are
  // not touched at all.
  const float factor = difficultyIndex == 0 ? easy_factor : difficultyIndex == 2 ? hard_factor : 1.0f;
  if (difficultyIndex != 1) {
    // The products are floats, as they always were; only their conversion saturates.
    for (int32_t* field : {&health, &primary_damage, &secondary_damage}) {
      *field = SaturatedInt(static_cast<float>(*field) * factor);
    }
  }
  // Taken after the scaling, so CheckOverkill measures against the health the monster really
  // starts with.
  maxHealth = health;
}

void MonsterAI::CopyFrom(const MonsterAI* other) {
  if (!other) return;
  // Both fields take the other's current health: copying a monster that is down to 40 gives one
  // with a maximum of 40. No difficulty factor is applied in this method.
  health = maxHealth = other->health;
  primary_damage = other->primary_damage;
  secondary_damage = other->secondary_damage;
  frustrum_distance = other->frustrum_distance;
  freeze_distance = other->freeze_distance;
  frustrum_angle = other->frustrum_angle;
  listen_distance = other->listen_distance;
  front_attack_distance = other->front_attack_distance;
  rear_attack_distance = other->rear_attack_distance;
  side_attack_distance[0] = other->side_attack_distance[0];
  side_attack_distance[1] = other->side_attack_distance[1];
  up_attack_distance = other->up_attack_distance;
  easy_factor = other->easy_factor;
  is_resizeable = other->is_resizeable;
}

void MonsterAI::CheckOverkill() {
  // Overkill needs damage beyond a second full health bar: with a maximum of 100, a health of -100
  // changes nothing and -101 sets dead.
  if (health >= -maxHealth) return;
  dead = 1;
  deathCountdown = 0;
  aiActive = 0;
}

int MonsterAI::Shrink(int restore) {
  scene::Bone* bone = owner ? owner->FindBone(0) : nullptr;
  if (restore != 0) {
    // Damage taken while small is forgotten, since the health from before the shrinking comes
    // back.
    health = healthBeforeShrink;
    shrunk = 0;
    sizeState = 1;
    if (bone) bone->scale.ScaleAssign(3.0f);
    return 1;
  }
  // Both flags must allow it; a refusal also returns 1, so the result does not tell whether the
  // monster shrank.
  if (!resizeAllowed || !is_resizeable) return 1;
  shrunk = 1;
  shrinkCountdown = kShrinkTicks;
  sizeState = -1;
  if (bone) bone->scale.ScaleAssign(kShrinkScale);
  healthBeforeShrink = health;
  // A health of 250 becomes 25. One of 7 would divide to 0, and the maximum keeps it at 1, so that
  // shrinking alone does not kill.
  health = std::max(health / 10, 1);
  return 1;
}

void MonsterAI::StopWalker() {
  if (MonsterWalker* link = Walker()) (void)link->ForceTransition(0, 0, 0, 0);
}

// Binds the walker before the ground height is set through it at the end. The timer created here
// repeats at thinkMs and supplies the monster's time messages.
void MonsterAI::StartWalkingBody(float walkerSpeed, const KitNeeds& kit, int thinkMs) {
  if (!owner) return;
  BindWalker(BindObjectWalker(*owner, walkerSpeed));
  BindRagdoll(BindObjectRagdoll(*owner));
  CheckKit(kit);
  SetEyeHeightFromBox(0);
  spawnPosition = BoneCentre(*owner);
  (void)owner->CreateTimer(thinkMs, -1);
  // A monster that starts with its AI off gets its ground height from homePosition here; for an
  // active one this method sets none.
  if (aiActive == 0) {
    if (MonsterWalker* link = Walker()) link->SetGroundHeight(homePosition.z, nullptr);
  }
}

int MonsterAI::RequestWalkerState(int walkerState) {
  MonsterWalker* link = Walker();
  return link ? link->RequestState(0, walkerState) : 0;
}

void MonsterAI::FaceWalker(core::vec3_t direction) {
  if (MonsterWalker* link = Walker()) link->SetTargetForward(direction);
}

// Unlike StopWalker, this also raises stopped, which makes OnTimeEvent restore a shrunk monster on
// its next tick. Without a walker the flag stays as it was.
void MonsterAI::StopAndHold() {
  MonsterWalker* link = Walker();
  if (!link) return;
  stopped = 1;
  (void)link->ForceTransition(0, 0, 0, 0);
}

// Raises the flag alone; the walker is not forced out of its state.
void MonsterAI::StopIfAnimState1() {
  if (Walker() && animState == 1) stopped = 1;
}

void MonsterAI::RemoveWithMark(int wallmarkKind) {
  if (!owner) return;
  // The mark is placed first, because its position is read from the object that is deleted next.
  objects::PutMarkAtDirection(BoneCentre(*owner), core::vec3_t(0.0f, 0.0f, -1.0f), wallmarkKind, kMarkDistance,
                              -1.0f, -1.0f);
  if (scene::Scene* scene = TheScene()) scene->DeleteObject(owner);
}

void MonsterAI::Freeze(uint32_t nowMs) {
  aiActive = 0;
  Uncount();
  // A dead monster is not kept frozen but removed, leaving a mark.
  if (dead) {
    RemoveWithMark(kRemovedMark);
    return;
  }
  // Frozen at 5000, the monster has until 15000; OnTimeEvent removes it if it is still frozen
  // after that.
  freezeKillTime = static_cast<int32_t>(nowMs + kFrozenLifeMs);
  // A deadline that would read as "not frozen" is taken one millisecond later.
  if (freezeKillTime == -1) freezeKillTime = 0;
  Stop();
}

// Reverses Freeze: the deadline is cleared, the monster counts as live again, and aiActive becomes
// 1 whatever it was before the freeze.
void MonsterAI::Unfreeze() {
  freezeKillTime = -1;
  aiActive = 1;
  Count();
  Resume();
  WriteLogParams("Unfreeze monster: %s", owner ? owner->name : name);
}

// Returns false when the monster has been removed during this tick, so the caller must not go on
// with it. The kill deadline is tested before the distance, so an overdue monster is removed even
// if the player has just come near.
bool MonsterAI::OnTimeEvent(scene::message& m) {
  scene::Scene* scene = TheScene();
  if (!scene || !owner) return true;
  const uint32_t now = scene->GetTime();
  scene::GAME_OBJECT* player = scene->CamObject();
  if (hitReactionTimer != 0 && m.rparam == hitReactionTimer) {
    // The message is blanked because this tick belongs to the reaction timer; code that looks at
    // it afterwards sees id 0 instead of a time event. The shrink countdown does not advance on
    // this tick either.
    m.message_id = 0;
    hitReactionTimer = 0;
    if (MonsterWalker* link = Walker()) link->SetLayerWeight(1, 0.0f);
  } else if (shrunk) {
    // Starting from 100, the next 100 ticks count down to 0 and can end in the monster being
    // stepped on; the one after that reaches -1 and restores its size.
    --shrinkCountdown;
    if (shrinkCountdown >= 0 && stopped == 0) {
      scene::GAME_OBJECT* stepper = PlayerOfClass1(*scene);
      if (stepper && BonePosition(*stepper).Minus(BonePosition(*owner)).Len() < kStepOnDistance) {
        WriteLogParams("Step on resized monster: %s", owner->name);
        // Copied before the deletion, since the sound below is played at this point without an
        // object.
        const core::vec3_t at = BoneCentre(*owner);
        objects::PutMarkAtDirection(at, core::vec3_t(0.0f, 0.0f, -1.0f), kStepOnMark, kMarkDistance, -1.0f, -1.0f);
        scene->DeleteObject(owner);
        if (sound::SoundManager* manager = Sound()) {
          (void)manager->CreateSource(nullptr, "step_on", sound::SND_GRP_PLAYER, 0, 0, at, 2.0f);
        }
        return false;
      }
    } else {
      (void)Shrink(1);
    }
  }
  if (IsFrozen() && static_cast<int32_t>(now - static_cast<uint32_t>(freezeKillTime)) > 0) {
    WriteLogParams("Kill freezed monster: %s", owner->name);
    RemoveWithMark(kRemovedMark);
    return false;
  }
  // A monster marked neverFreeze skips the distance check, as does a scene without a camera
  // object.
  if (neverFreeze || !player) return true;
  const float distance = BonePosition(*player).Minus(BonePosition(*owner)).Len();
  // Freezing needs both distance and an unseen enemy, so a monster that sees its enemy stays awake
  // however far off it is. One already frozen is left alone, which keeps its deadline from being
  // pushed back.
  if (distance > freeze_distance && seesEnemy == 0) {
    if (!IsFrozen()) {
      Freeze(now);
      if (dead) return false;
    }
  } else if (IsFrozen()) {
    Unfreeze();
  }
  return true;
}

void MonsterAI::OnEvent(scene::message* m) {
  if (!m) return;
  // A handle whose object has gone is dropped before any message is handled, so a nonzero enemy
  // stands for a live one below.
  if (enemy != 0 && !Enemy()) enemy = 0;
  scene::Scene* scene = TheScene();
  switch (m->message_id) {
    case scene::EM_CREATE:
      if (dead && scene && owner) scene->DeleteObject(owner);
      // A monster loaded frozen is counted once it wakes.
      if (!IsFrozen()) Count();
      break;
    case scene::EM_TIME:
      (void)OnTimeEvent(*m);
      break;
    case scene::EM_DAMAGE: {
      // The shrink ray's hit on a monster of normal size starts no hit reaction.
      if (m->rparam == kShrinkRayDamage && !shrunk) break;
      MonsterWalker* link = Walker();
      // The reaction plays on layer 1, so the walker needs at least two layers. A running timer
      // blocks a new one; OnTimeEvent recognises it by its id and sets the weight back to 0 after
      // 400 ms.
      if (health > 0 && hitReactionTimer == 0 && link && link->LayerCount() > 1 && owner) {
        hitReactionTimer = owner->CreateTimer(kHitReactionMs, 1);
        link->SetLayerWeight(1, kHitReactionWeight);
      }
      break;
    }
    default:
      break;
  }
}

scene::GAME_OBJECT* MonsterAI::DropItem(const char* itemName) {
  scene::Scene* scene = TheScene();
  if (!scene || !owner || !itemName) return nullptr;
  scene::GAME_OBJECT* item = scene->CloneObject(itemName, scene::kListDynamic);
  if (!item) return nullptr;
  // Starts from the last ground hit if that ray struck an object, otherwise from the body's
  // centre.
  core::vec3_t at = groundRay.isHit && groundRay.hitObject != 0 ? groundRay.hitPoint : BoneCentre(*owner);
  at.z += 100.0f;
  // A remainder of 0 gives -40 and one of 79 gives 39, so items dropped together do not all land
  // on one spot.
  at.x += static_cast<float>(core::Random() % 80 - 40);
  at.y += static_cast<float>(core::Random() % 80 - 40);
  (void)item->SetBonePosition(0, at);
  return item;
}

void MonsterAI::SetEyeHeightFromBox(int axis) {
  const scene::Bone* bone = owner ? owner->FindBone(0) : nullptr;
  // An axis outside 0 to 2, or a missing bone, gives an eye height of 0.
  eyeHeight = bone && axis >= 0 && axis <= 2 ? core::Component(bone->halfSize, axis) : 0.0f;
}

void MonsterAI::PlayVoice(const char* voiceFile, int group, float volume) {
  if (!voiceFile) return;
  sound::SoundManager* manager = Sound();
  if (!manager) return;
  // Asking again for the line that is already playing does not restart it. Any other request stops
  // and deletes the old source first, as there is just one handle to remember it by.
  if (voice != 0 && voiceName == voiceFile && manager->IsSourcePlaying(voice)) return;
  StopVoice();
  voice = manager->CreateSource(owner, voiceFile, group, sound::SND_PERSISTENT, 1, core::vec3_t{}, volume);
  // A failed start clears the name, so it never claims a line that has no source.
  voiceName = voice != 0 ? voiceFile : "";
  if (voice != 0) manager->PlaySource(voice, false);
}

void MonsterAI::PlayRolledVoice(int roll, const RolledVoice* lines, int lineCount) {
  for (int index = 0; index < lineCount; ++index) {
    // Both bounds are inclusive: with ranges 0 to 9 and 10 to 19, a roll of 10 plays the second
    // line. The loop does not stop at a match, so where ranges overlap, the later line replaces
    // the earlier one.
    if (roll >= lines[index].low && roll <= lines[index].high) {
      PlayVoice(lines[index].voice, sound::SND_GRP_MONSTERS, 1.0f);
    }
  }
}

void MonsterAI::StopVoice() {
  if (voice == 0) return;
  if (sound::SoundManager* manager = Sound()) {
    manager->StopSource(voice);
    manager->DeleteSource(voice);
  }
  // Forgotten even when there is no sound manager to delete it.
  voice = 0;
  voiceName.clear();
}

void MonsterAI::DisableOccluderBox(int boxIndex) {
  if (!owner || (owner->flags & scene::kObjectHasOccluders) == 0) return;
  for (scene::LINK* node = owner->GetChild(); node; node = node->GetChild()) {
    if (node->GetType() != scene::kLinkTypeOccluder) continue;
    auto& boxes = static_cast<objects::Occluder*>(node)->boxes;
    // The index is checked against each occluder separately, as they may hold different numbers of
    // boxes; the box is disabled in each one that has it.
    if (boxIndex >= 0 && boxIndex < static_cast<int>(boxes.size())) boxes[static_cast<size_t>(boxIndex)].isEnabled = 0;
  }
}

const BodyPartEntry* MonsterAI::BodyPart(int part) {
  if (part >= 0 && part < bodyPartCount) return &bodyParts[part];
  // Logged once per monster, so repeated hits do not flood the log. Callers get null and must
  // supply their own defaults.
  if (!hasLoggedBadPart) {
    hasLoggedBadPart = true;
    WriteLogParams("%s: hit on body part %d, the monster has %d: factor 1 and bone 0 taken.",
                   owner ? owner->name : name, part, bodyPartCount);
  }
  return nullptr;
}

void MonsterAI::DescribeFields(std::string& line) const {
  // The enemy goes through Enemy(), so one that has left the scene is shown as "none" even if its
  // handle is still stored.
  core::AppendFormatC(line, " health=%d state=%d dead=%d aiActive=%d frozen=%d shrunk=%d enemy=%s goal=%g,%g,%g",
                      health, state, dead, aiActive, IsFrozen() ? 1 : 0, shrunk, Enemy() ? Enemy()->name : "none",
                      goalPosition.x, goalPosition.y, goalPosition.z);
}

}  // namespace game::ai
