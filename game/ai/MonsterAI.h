// The monster base: the controller every monster kind builds on (kind
// ObjectController::kKindMonster, which GAME_OBJECT::GetAI recognises). It keeps what
// monsters have in common: health and damage tuned per difficulty from the object's
// "ai_params" elements, the enemy, the walker and ragdoll, the body-part damage table,
// shrinking under the shrink ray, freezing far from the player, the common part of the
// message handling, and the shared save layouts. Perception and movement
// (MonsterPerception.cpp) and damage, shots and crowding (MonsterDamage.cpp) are the
// base's too.
//
// A kind constructs the base with its ControllerType, sets its own defaults, calls
// LoadAIParams with the object's element, binds its links when it is created, and
// picks among the shared slot bodies below for its Stop, Shrink and Serialize.
//
// The count of live monsters: a monster is counted from its EM_CREATE (unless it was
// loaded frozen) and while it is not frozen; freezing and destruction uncount it. So
// after any path, and after a full clear, ActiveMonsterCount() equals the counted live
// monsters.
//
// What this leaves to others: the kinds (each in its own file), the script binding of
// the monster's handle and of the AI members, the scene (reached through the object
// context, objects/ObjectContext.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "game/Controller.h"
#include "game/EffectKit.h"  // BoneCentre
#include "game/MonsterScript.h"
#include "game/ai/MonsterLinks.h"

namespace platform {
class XmlNode;
}
namespace scene {
struct message;
class SerialStream;
}  // namespace scene

namespace game::ai {

// The handle kind of a monster controller in the one handle table (the script
// binding hands it out through GAME_OBJECT.GetAI).
using game::kHandleKindMonster;

constexpr int kMonsterSuperclass = 2;
constexpr int kTentacleClass = 24;
constexpr int kBodyPartCount = 30;
constexpr int kMaxTrailPoints = 30;
constexpr int kShrinkRayDamage = 12;
constexpr int kDamageKindHeavyPush = 0x83;  // pushes with 750 instead of 150
constexpr int kDamageKindNoImpulse = 0x84;  // kills without pushing the ragdoll

// 0 easy, 1 normal, 2 hard: set by every monster's construction from the script
// variable gameDifficulty (game/ScriptVariables.h: 1 easy, 2 normal, 3 hard).
int DifficultyIndex();
int ActiveMonsterCount();

struct BodyPartEntry {
  int32_t boneId = 0;
  float factor = 0.0f;
};

// What happens to a corpse, tick by tick, from death to removal: deathCountdown falls
// by one each think tick; at markTick a blood mark goes under the body, at soundTick a
// sound plays there, and below 0 the ragdoll link and the object go, leaving at bone 0's
// centre the fountain, the gibs and the dropped item that are named (null: none).
struct CorpsePhase {
  int markTick = 10;  // -1: no mark
  int markKind = 2;
  int soundTick = -1;  // -1: no sound
  const char* sound = nullptr;
  const char* fountain = nullptr;  // a hit effect on bone 0, triangle 0, no wallmark
  const char* gibName = nullptr;
  int gibCount = 0;
  int gibKind = 137;
  const char* dropItem = nullptr;
  bool isAtOnceWhenShrunk = false;  // a shrunk corpse goes on the first tick
  float soundVolume = 1.0f;
  // When set, a draw of random & 1 drops dropItem on 1 and this on 0.
  const char* otherDropItem = nullptr;
};

// What a kind needs of its object's kit (checked once at its creation by CheckKit):
// the highest bone it names, its walker with the layer 0 states it requests, and a
// ragdoll when it dies into one.
struct KitNeeds {
  int highestBone = 0;
  const int* states = nullptr;
  int stateCount = 0;
  bool needsRagdoll = false;
};

// A line a kind says when a roll falls within low .. high (both included).
struct RolledVoice {
  int low;
  int high;
  const char* voice;
};

struct SensorRay {
  core::vec3_t origin;
  core::vec3_t end;
  core::vec3_t hitPoint;
  float length = 0.0f;
  uint32_t hitObject = 0;  // node handle of the object the last cast hit, 0 when none
  uint8_t isHit = 0;
  int32_t hitTriangle = -1;
  int32_t hitBone = -1;
  core::vec3_t direction;
  core::vec3_t positionAtHit;  // the owner's bone 0 when the hit was recorded
};

class MonsterAI : public Controller {
 public:
  explicit MonsterAI(ControllerType type);
  // Releases the voice and uncounts a counted monster ("Monster cleaned. Monsters left
  // %i").
  ~MonsterAI() override;
  MonsterAI(const MonsterAI&) = delete;
  MonsterAI& operator=(const MonsterAI&) = delete;

  // The common message handling; kinds call it first, then handle the message
  // themselves (it may have changed the id to 0).
  void OnEvent(scene::message* m) override;
  // The base's null: kinds construct a fresh one and CopyFrom.
  ObjectController* Clone() const override { return nullptr; }
  // The base fields (58 bytes).
  void Serialize(scene::SerialStream* stream) override;
  void DescribeFields(std::string& line) const override;

  // Slots.
  virtual void Stop() { state = 0; }
  virtual int Shrink(int restore);  // always 1
  virtual void Resume() { stopped = 0; }

  // Shared slot bodies the kinds pick.
  void StopWalker();
  void StopAndHold();
  void StopIfAnimState1();
  // A layer 0 request of the walker: its answer, or 0 (refused) without a walker.
  int RequestWalkerState(int walkerState);
  // Turns the walker toward direction; nothing without a walker.
  void FaceWalker(core::vec3_t direction);
  int ShrinkShared(int restore) {
    (void)MonsterAI::Shrink(restore);
    return 0;
  }
  // Base fields, then the 84-byte state block.
  void SerializeMonsterState(scene::SerialStream* stream);
  // The same with the kind's 4-byte mode right after state.
  void SerializeMonsterStateMode(scene::SerialStream* stream, int32_t& mode);
  // SerializeMonsterState, then the kind's one-byte flag.
  void SerializeMonsterStateFlag(scene::SerialStream* stream, uint8_t& flag);
  // SerializeMonsterState with the kind's three words between auxPoint and homePosition.
  void SerializeMonsterStateWords(scene::SerialStream* stream, int32_t (&words)[3]);

  // Tuning from every child "ai_params" of element, in order, then the difficulty
  // scaling; null reads nothing and scales nothing.
  void LoadAIParams(const platform::XmlNode* element);
  void CopyFrom(const MonsterAI* other);
  void CheckOverkill();
  // A clone of the pool object name in the dynamic list, dropped near the monster.
  scene::GAME_OBJECT* DropItem(const char* name);
  void SetEyeHeightFromBox(int axis);
  void PlayVoice(const char* name, int group, float volume);
  // Each line of lines whose range holds roll, as PlayVoice in the monsters' group at
  // volume 1.
  void PlayRolledVoice(int roll, const RolledVoice* lines, int lineCount);
  void StopVoice();
  void DisableOccluderBox(int boxIndex);
  // A log line for each thing of needs the object lacks; the monster goes on without it
  // (bones it lacks stand at the object's origin, a missing link does nothing).
  void CheckKit(const KitNeeds& needs) const;
  // The start of a walking kind at its EM_CREATE: the walker (layer 0 at walkerSpeed, or
  // kKeepWalkerSpeed) and the ragdoll bound, the kit checked, the eye at bone 0's box
  // height, spawnPosition at bone 0, a repeating think timer of thinkMs (its id not kept:
  // each EM_TIME that reaches the kind is a think tick), and with aiActive 0 the walker
  // held at homePosition's height.
  void StartWalkingBody(float walkerSpeed, const KitNeeds& kit, int thinkMs);
  // Deletes the walker link once and forgets it; later calls do nothing.
  void DropWalker();
  // One tick of the corpse (dead monsters only); false once the owner is deleted.
  bool RunCorpsePhase(const CorpsePhase& phase);
  // A blow: EM_DAMAGE to target with all words 0 but rparam damageKind and i[7] the
  // amount's float bits, naming no attacker (so the victim does not turn on us).
  void PostBlow(const scene::GAME_OBJECT& target, int damageKind, float amount) const;

  // Perception and movement.
  void BuildSensorRays();
  void CastSensorRays(bool onlyTwoRays);
  void Perceive(bool forceRepick, bool noTrail);
  void OnAISound(const scene::message& m);
  core::vec3_t MoveStep(bool onlyTwoRays, bool forceRepick);
  core::vec3_t FlyStep(bool onlyTwoRays);
  bool IsLineClear(core::vec3_t from, core::vec3_t to) const;

  // Damage and shots.
  void OnDamage(const scene::message& m, int ragdollDeath, int dropWalker);
  void ShootRay(float range, core::vec3_t origin, core::vec3_t direction, int kind);

  // Links: the kind binds them at its creation.
  void BindWalker(std::unique_ptr<MonsterWalker> link) { walker = std::move(link); }
  void BindRagdoll(std::unique_ptr<MonsterRagdoll> link) { ragdoll = std::move(link); }
  MonsterWalker* Walker() const { return walker && walker->IsThere() ? walker.get() : nullptr; }
  MonsterRagdoll* Ragdoll() const { return ragdoll && ragdoll->IsThere() ? ragdoll.get() : nullptr; }

  scene::GAME_OBJECT* Enemy() const;
  void SetEnemy(const scene::GAME_OBJECT* object);
  bool IsFrozen() const { return freezeKillTime != -1; }
  bool IsCounted() const { return isCounted; }
  uint32_t Handle() const { return handle; }
  // The body part of a hit, or null for a part outside the entries the kind filled
  // (logged once per monster).
  const BodyPartEntry* BodyPart(int part);

  int32_t state = 0;
  core::vec3_t homePosition;
  float walkRadius = 0.0f;
  int32_t aiActive = 0;
  int32_t animState = 0;
  int32_t health = 0;
  int32_t groundOnly = 0;
  int32_t healthBeforeShrink = 0;
  int32_t dead = 0;
  int32_t deathCountdown = 0;
  float pushForce = 0.0f;
  core::vec3_t upAxis;
  core::vec3_t sideAxis;
  core::vec3_t forwardAxis;
  float side_attack_distance[2] = {0.0f, 0.0f};  // plus side, minus side
  float front_attack_distance = 0.0f;
  float rear_attack_distance = 0.0f;
  float up_attack_distance = 0.0f;
  int32_t forwardSign = 0;
  int32_t sizeState = 1;
  float eyeHeight = 0.0f;
  int32_t fireBone = 0;
  float attackValue = 0.0f;
  float listen_distance = 0.0f;
  int voice = 0;  // sound handle, 0 when none
  uint8_t neverFreeze = 0;
  float sensorRange = 0.0f;
  float frustrum_distance = 0.0f;
  float freeze_distance = 3500.0f;
  float frustrum_angle = 0.0f;  // radians
  int32_t seesEnemy = 0;
  SensorRay frontRay;
  SensorRay plusSideRay;
  SensorRay minusSideRay;
  SensorRay groundRay;
  core::vec3_t spawnPosition;
  float enemyBearing = 0.0f;
  core::vec3_t heardPosition;
  core::vec3_t auxPoint;
  uint8_t shrunk = 0;
  int32_t shrinkCountdown = 0;
  uint8_t resizeAllowed = 1;
  BodyPartEntry bodyParts[kBodyPartCount] = {};
  int bodyPartCount = 0;  // entries the kind filled, from the first
  int32_t stopped = 0;
  float hard_factor = 1.0f;
  float easy_factor = 1.0f;
  int32_t primary_damage = 20;
  int32_t secondary_damage = 10;
  uint8_t is_resizeable = 0;
  int32_t maxHealth = 0;
  int32_t hitReactionTimer = 0;
  int32_t enemyRepickTime = 0;
  int32_t freezeKillTime = -1;  // game time of deletion while frozen; -1 not frozen
  core::vec3_t goalPosition{-1.0f, -1.0f, -1.0f};
  std::vector<core::vec3_t> trail;  // <= kMaxTrailPoints, capacity reserved once
  int32_t lastTrailTime = -1;
  float trailSpacing = 200.0f;
  core::vec3_t lastSeenPosition;
  core::vec3_t prevSeenPosition;
  int32_t groundLostTicks = 300;

 protected:
  // The common EM_TIME handling; false when it deleted the owner (handling ends).
  bool OnTimeEvent(scene::message& m);
  void Freeze(uint32_t nowMs);
  void Unfreeze();
  void Count();
  void Uncount();
  // A wallmark of kind under the monster, then the owner's deletion.
  void RemoveWithMark(int wallmarkKind);
  // words: null, or three words written before homePosition.
  void SerializeStateBlock(scene::SerialStream* stream, int32_t* mode, int32_t* words = nullptr);

 private:
  std::unique_ptr<MonsterWalker> walker;
  std::unique_ptr<MonsterRagdoll> ragdoll;
  uint32_t enemy = 0;  // node handle, 0 when none
  std::string voiceName;  // what PlayVoice was asked for, beside voice
  uint32_t handle = 0;
  bool isCounted = false;
  bool hasLoggedBadPart = false;
};

// value toward zero, held at the int's limits; NaN gives 0: tuning, damage amounts.
int32_t SaturatedInt(double value);
// Game time as the monsters' int32 fields keep it.
uint32_t GameTimeMs();
// Whether the game time is later than timeMs (compared across the wrap), and the game
// time delayMs from now, as the int32 fields keep them.
bool IsGameTimePast(int32_t timeMs);
int32_t GameTimeAfter(int delayMs);
// Bone 0's local position; the origin for an object without bones. A bone's world
// centre is game::BoneCentre (game/EffectKit.h).
core::vec3_t BonePosition(const scene::GAME_OBJECT& object);
// The angle between a and b in degrees (a zero vector counts as zero), negative when a
// lies on the negative side of c; identical directions give 0.
float SignedAngleDeg(core::vec3_t a, core::vec3_t b, core::vec3_t c);
// The monster controller of object, or null.
MonsterAI* MonsterOf(const scene::GAME_OBJECT* object);

// The controller of a clone the kind is about to set up, as class T; null when it has
// none or one of another class (level data decides which): logged once per class pair
// (ControllerCast) or once per T, and the caller leaves the clone alone.
void LogCloneWithoutController(const scene::GAME_OBJECT& clone, ControllerType expected);
template <class T>
T* CloneController(scene::GAME_OBJECT* clone) {
  if (!clone) return nullptr;
  scene::ObjectController* controller = clone->GetController();
  if (!controller) {
    LogCloneWithoutController(*clone, T::kType);
    return nullptr;
  }
  return ControllerCast<T>(controller);
}

}  // namespace game::ai
