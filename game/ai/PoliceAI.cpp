/*
 * Drives a melee policeman from scene messages: a timer tick runs Think, which measures the way to
 * the enemy and then turns, strikes, waits or runs by requesting walker states. The state he is in
 * comes back through animation events, and a strike does its damage only when its own event
 * arrives. Within a tick thinking comes first, then bleeding out, then the corpse phase; a hit
 * changes health before body parts are cut. Losing the right hand turns the approach into flight.
 */
#include "game/ai/PoliceAI.h"

#include <cmath>
#include <iterator>

#include "core/Log.h"
#include "core/Random.h"
#include "game/ControllerFactory.h"
#include "scene/Message.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game::ai {

namespace {

constexpr int kStanding = 0;
constexpr int kRunningSlow = 7;
constexpr int kRunning = 8;
constexpr int kTurnNegative = 11;
constexpr int kTurnPositive = 12;
constexpr int kStrikeA = 13;
constexpr int kStrikeB = 14;
constexpr int kEventEntered = 1;
constexpr int kEventStrike = 11;
constexpr int kThinkMs = 100;
constexpr float kWalkerSpeed = 1.5f;

const CorpsePhase kCorpse = {.gibName = "gib1", .gibCount = 10, .gibKind = 137};
// The stateCount in kKit repeats the length of this array, so a state added here must be counted
// there too.
constexpr int kStates[] = {kStanding, kRunningSlow, kRunning, kTurnNegative, kTurnPositive, kStrikeA, kStrikeB};
// Bone 52 is the last of the body-part table.
constexpr KitNeeds kKit = {.highestBone = 52, .states = kStates, .stateCount = 7, .needsRagdoll = true};

// Shouts at the enemy, by the roll of random % 600.
constexpr RolledVoice kShouts[] = {
    {1, 9, "01_police_mochi__pidora"},
    {31, 39, "01_Police_zahodi_sleva"},
    {21, 29, "01_Police_zajac_mutant"},
};

}  // namespace

PoliceAI::PoliceAI(scene::GAME_OBJECT* object, const platform::XmlNode* node) : MonsterAI(kType) {
  SetOwner(object);
  SetPoliceTuning(*this, 350.0f, 50.0f);
  deathCountdown = 20 + core::Random() % 20;
  // Draws 0, 1 or 2 and moves 2 to 3, since the police meshes skip that index; the three variants
  // are equally likely.
  body.bodyVariant = core::Random() % 3;
  if (body.bodyVariant == 2) body.bodyVariant = 3;
  // The head takes double damage.
  FillPoliceBodyParts(*this, 2.0f, 1.0f);
  LoadAIParams(node);
}

scene::ObjectController* PoliceAI::Clone() const {
  auto* copy = new PoliceAI(nullptr, nullptr);
  copy->CopyFrom(this);
  return copy;
}

void PoliceAI::DescribeFields(std::string& line) const {
  MonsterAI::DescribeFields(line);
  body.AppendFields(line);
}

void PoliceAI::Stop() {
  if (!Walker() || (animState != kRunning && animState != kRunningSlow)) return;
  StopAndHold();
  // 1 is the smallest time CheckBleedOut accepts as set, and it is already past, so the next tick
  // kills him.
  if (!HasBatonHand()) body.bleedOutTime = 1;
}

void PoliceAI::OnCreate() {
  WriteLog("PoliceAI create!");
  // Comes before the early return, so that a dead or ownerless monster also drops its old handles.
  body.Forget();
  if (dead || !owner) return;
  StartWalkingBody(kWalkerSpeed, kKit, kThinkMs);
  body.Attach(*this);
  SetEnemy(nullptr);
}

void PoliceAI::OnEvent(scene::message* m) {
  MonsterAI::OnEvent(m);
  if (!m) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      OnCreate();
      break;
    case scene::EM_TIME:
      // CheckBleedOut may set dead, and then the corpse phase starts in this same tick.
      if (aiActive == 1) Think();
      body.CheckBleedOut(*this);
      if (dead) (void)RunCorpsePhase(kCorpse);
      break;
    case scene::EM_DAMAGE:
      // Must run before Cut, which reads the health left after the hit to decide whether a part
      // comes off.
      OnDamage(*m, 1, 1);
      CheckOverkill();
      if (!dead) PlayVoice("01_Police_ache", sound::SND_GRP_MONSTERS, 1.0f);
      body.Cut(*this, *m);
      break;
    case scene::EN_ANIMATION:
      if (m->lparam == kEventEntered) {
        animState = m->rparam;
      } else if (m->lparam == kEventStrike && (m->rparam == kStrikeA || m->rparam == kStrikeB)) {
        scene::GAME_OBJECT* target = Enemy();
        // Reach and bearing are tested again at the hit frame, so an enemy who has slipped away
        // since the strike began is missed. The vector is that of the last Think.
        if (target && std::fabs(enemyBearing) < 90.0f && moveVector.Len() < front_attack_distance) {
          PostBlow(*target, kBatonDamageKind, static_cast<float>(primary_damage));
        }
      }
      break;
    default:
      break;
  }
}

void PoliceAI::Think() {
  moveVector = MoveStep(true, false);
  // Reversing the vector makes him run away; its length, used below as the distance, stays the
  // same.
  if (shrunk || !HasBatonHand()) moveVector.ScaleAssign(-1.0f);
  if (!Enemy()) return;
  const float distance = moveVector.Len();
  const bool isLevel = moveVector.z < up_attack_distance;
  if (isLevel && HasBatonHand() && Turn(distance)) {
    stopped = 0;
    return;
  }
  if (seesEnemy && !shrunk && isLevel && HasBatonHand() && Attack(distance)) return;
  if (stopped != 0) return;
  // Within reach of an enemy in sight he stands where he is.
  if (distance <= front_attack_distance && HasBatonHand() && seesEnemy) return;
  Face(moveVector);
  if (Request(kRunning) == 0) (void)Request(kStanding);
}

bool PoliceAI::Turn(float distance) {
  // With the default reach of 350 this means more than 700 away. A started side step returns true,
  // and Think then clears stopped.
  if (stopped && distance > 2.0f * front_attack_distance) {
    // Blocked far from the enemy: a side step.
    if (Request(core::Random() % 2 == 0 ? kTurnPositive : kTurnNegative) != 0) return true;
    (void)Request(kStanding);
    return false;
  }
  // At exactly 90 degrees he neither turns here nor strikes in Attack. A running man is first
  // brought to a stand and turns on a later tick, but the think step ends in either case.
  if (enemyBearing < -90.0f || enemyBearing > 90.0f) {
    if (animState == kRunning) {
      (void)Request(kStanding);
    } else if (Request(enemyBearing < 0.0f ? kTurnNegative : kTurnPositive) == 0) {
      (void)Request(kStanding);
    }
    return true;
  }
  return false;
}

bool PoliceAI::Attack(float distance) {
  Face(moveVector);
  // The roll comes before the reach test, so he also shouts while still running up.
  if (seesEnemy == 1) {
    const int roll = core::Random() % 600;
    PlayRolledVoice(roll, kShouts, static_cast<int>(std::size(kShouts)));
  }
  // False lets Think go on to the run; at exactly the reach he does neither, because Think's own
  // test includes that distance.
  if (std::fabs(enemyBearing) >= 90.0f || distance >= front_attack_distance) return false;
  if (Request(core::Random() % 2 == 0 ? kStrikeB : kStrikeA) != 0) return true;
  (void)Request(kStanding);
  return false;
}

scene::ObjectController* MakePoliceAI(scene::GAME_OBJECT& object, const ControllerChoice&,
                                      const platform::XmlNode* element) {
  return new PoliceAI(&object, element);
}

}  // namespace game::ai
