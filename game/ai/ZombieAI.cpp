/*
 * Runs the zombie from scene messages: creation starts the walking body and may set the hero as
 * enemy, each time tick thinks, checks for bleeding out and handles the corpse, and damage cuts
 * parts off. Think tries turning, then attacking, then walking, and the first that takes hold ends
 * the tick. It only requests walker states; animation events report the state entered and the
 * frame at which a blow lands. PoliceBody tracks the head and hands, which decide between
 * advancing and turning away.
 */
#include "game/ai/ZombieAI.h"

#include <cmath>

#include "core/Log.h"
#include "core/Random.h"
#include "game/ControllerFactory.h"
#include "objects/ObjectContext.h"
#include "scene/Message.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game::ai {

namespace {

constexpr int kStanding = 0;
constexpr int kWalking = 1;
constexpr int kTurnNegative = 2;
constexpr int kTurnPositive = 3;
constexpr int kBlockedTurnA = 4;
constexpr int kBlockedTurnB = 5;
// The same three numbers stand in kStates and IsAttack; an attack added here alone would play but
// never land a blow.
constexpr int kAttacks[] = {6, 7, 9};
constexpr int kEventEntered = 1;
constexpr int kEventBite = 11;
constexpr int kThinkMs = 100;
// Beyond this bearing it turns in place; the attack wants the enemy within kAttackDeg.
constexpr float kTurnBearingDeg = 90.0f;
// Narrower than the turning limit on purpose of the tests below: at a bearing of 85 it neither
// turns nor attacks, and Think goes on to walk or stand.
constexpr float kAttackDeg = 80.0f;
// A goal closer than this gives no direction to go.
constexpr float kNoMoveDistance = 0.001f;

const CorpsePhase kCorpse = {
    .fountain = "hide_corpse_blood_fountain", .gibName = "gib1", .gibCount = 10, .gibKind = 137};
constexpr int kStates[] = {kStanding, kWalking, kTurnNegative, kTurnPositive, kBlockedTurnA, kBlockedTurnB, 6, 7, 9};
// Bone 52 is the last of the body-part table.
constexpr KitNeeds kKit = {.highestBone = 52, .states = kStates, .stateCount = 9, .needsRagdoll = true};

bool IsAttack(int walkerState) { return walkerState == 6 || walkerState == 7 || walkerState == 9; }

}  // namespace

ZombieAI::ZombieAI(scene::GAME_OBJECT* object, const platform::XmlNode* node) : MonsterAI(kType) {
  SetOwner(object);
  SetPoliceTuning(*this, 95.0f, 30.0f);
  // Gives 20 to 39.
  deathCountdown = 20 + core::Random() % 20;
  // A hit on bone 0 (the hips) kills at once.
  FillPoliceBodyParts(*this, 1.0f, 500.0f);
  LoadAIParams(node);
}

scene::ObjectController* ZombieAI::Clone() const {
  auto* copy = new ZombieAI(nullptr, nullptr);
  copy->CopyFrom(this);
  return copy;
}

void ZombieAI::DescribeFields(std::string& line) const {
  MonsterAI::DescribeFields(line);
  body.AppendFields(line);
}

void ZombieAI::Stop() {
  if (Walker() && animState == kWalking) StopAndHold();
}

bool ZombieAI::IsArmed() const {
  return !shrunk && (body.Has(BodyPiece::Head) || body.Has(BodyPiece::LeftHand) || body.Has(BodyPiece::RightHand));
}

void ZombieAI::OnCreate() {
  if (dead || !owner) return;
  WriteLog("zombie create!");
  StartWalkingBody(kKeepWalkerSpeed, kKit, kThinkMs);
  // Without a "hero" it stays idle: no enemy and its goal left alone.
  if (state == kStateHunting) {
    scene::Scene* scene = objects::Objects().scene;
    scene::GAME_OBJECT* hero = scene ? scene->FindObjectByName("hero") : nullptr;
    // With no hero in the scene this passes null, and Think then returns before it requests
    // anything.
    SetEnemy(hero);
    if (hero) goalPosition = BoneCentre(*hero);
  }
  body.Attach(*this);
}

void ZombieAI::OnEvent(scene::message* m) {
  MonsterAI::OnEvent(m);
  if (!m) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      OnCreate();
      break;
    case scene::EM_TIME:
      if (aiActive == 1) Think();
      // Runs before the dead test, so a death set here enters the corpse phase in the same tick.
      body.CheckBleedOut(*this);
      if (dead) (void)RunCorpsePhase(kCorpse);
      // The base's tick runs once more; not for an object this tick deleted.
      if (owner && !owner->IsDeleted()) MonsterAI::OnEvent(m);
      break;
    case scene::EM_DAMAGE:
      OnDamage(*m, 1, 1);
      CheckOverkill();
      // The cry is for survivors only, while Cut below is called for the dead as well.
      if (!dead) PlayVoice("01_Police_ache", sound::SND_GRP_MONSTERS, 1.0f);
      body.Cut(*this, *m);
      break;
    case scene::EN_ANIMATION:
      if (m->lparam == kEventEntered) {
        animState = m->rparam;
      } else if (m->lparam == kEventBite && IsAttack(m->rparam)) {
        scene::GAME_OBJECT* target = Enemy();
        // Reach and bearing are tested again at the hit frame because the enemy may have moved
        // since the attack was requested. A blow needs less than 90 degrees here, a little wider
        // than the 80 needed to start one.
        if (target && std::fabs(enemyBearing) < 90.0f && moveVector.Len() < front_attack_distance) {
          PostBlow(*target, kBiteDamageKind, static_cast<float>(primary_damage));
        }
      }
      break;
    default:
      break;
  }
}

void ZombieAI::Think() {
  moveVector = MoveStep(true, false);
  const bool isArmed = IsArmed();
  // Reverses the direction but not the length, so distance below holds for both cases.
  if (!isArmed) moveVector.ScaleAssign(-1.0f);
  if (!Enemy()) return;
  const float distance = moveVector.Len();
  if (distance <= kNoMoveDistance) return;
  if (Turn()) {
    // A turn clears the blocked mark, so a later tick may walk again.
    stopped = 0;
    return;
  }
  if (seesEnemy && isArmed && moveVector.z < up_attack_distance && Attack(distance)) return;
  if (stopped != 0) return;
  // Within reach of an enemy in sight it stands where it is.
  if (distance <= front_attack_distance && seesEnemy) return;
  // Without head and hands moveVector points away from the enemy, so this same step makes it
  // retreat.
  Face(moveVector);
  if (Request(kWalking) == 0) (void)Request(kStanding);
}

bool ZombieAI::Turn() {
  if (stopped) {
    // When blocked it turns at random, whatever the bearing. If the walker refuses, it stands and
    // returns false, which leaves stopped set and keeps Think from walking.
    if (Request(core::Random() % 2 == 0 ? kBlockedTurnB : kBlockedTurnA) != 0) return true;
    (void)Request(kStanding);
    return false;
  }
  // A refused turn returns false, so Think still tries to attack or walk on this tick.
  if (enemyBearing > kTurnBearingDeg) return Request(kTurnPositive) == 1;
  if (enemyBearing < -kTurnBearingDeg) return Request(kTurnNegative) == 1;
  return false;
}

bool ZombieAI::Attack(float distance) {
  if (enemyBearing >= kAttackDeg || enemyBearing <= -kAttackDeg || distance >= front_attack_distance) return false;
  // Each of the three attacks is equally likely. On a refusal it asks to stand, and Think then
  // holds the place because the enemy is in sight and within reach.
  if (Request(kAttacks[core::Random() % 3]) != 0) return true;
  (void)Request(kStanding);
  return false;
}

scene::ObjectController* MakeZombieAI(scene::GAME_OBJECT& object, const ControllerChoice&,
                                      const platform::XmlNode* element) {
  return new ZombieAI(&object, element);
}

}  // namespace game::ai
