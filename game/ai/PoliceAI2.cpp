/*
 * Runs an armed policeman from scene messages: each think step turns him, lets Shoot raise or fire
 * the pistol, or sends him running. Shoot splits by distance: close up, shotLock spaces the
 * actions, while far away nextBurstTime does. The requests only start the clips; the shot itself
 * is a ray cast by Fire when the clip's event arrives, and Fire also counts down the burst and
 * sets the next pause. Entered-state events keep animState and aimTolerance in step, and both
 * decide what the next think step may do. Without the right hand he flees.
 */
#include "game/ai/PoliceAI2.h"

#include <cmath>
#include <iterator>

#include "core/CLocale.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/ControllerFactory.h"
#include "scene/Message.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game::ai {

namespace {

constexpr int kStanding = 0;
constexpr int kRaising = 7;
constexpr int kAiming = 8;
constexpr int kLowering = 9;
constexpr int kRunningSlow = 10;
constexpr int kRunning = 11;
constexpr int kTurnNegative = 14;
constexpr int kTurnPositive = 15;
constexpr int kFiring = 16;
// Used only to accept shot events; the requests in this code ask for kFiring alone.
constexpr int kLastFiring = 20;
constexpr int kEventEntered = 1;
constexpr int kEventShot = 11;
constexpr int kThinkMs = 100;
constexpr float kWalkerSpeed = 1.5f;
constexpr int kMuzzleBone = 29;  // the right hand
constexpr float kAimToleranceDeg = 50.0f;
// Beyond this bearing he turns in place; within it, close up, he may shoot.
constexpr float kTurnBearingDeg = 120.0f;
// Far away he starts a shot only this well aimed.
constexpr float kFarAimDeg = 20.0f;

const CorpsePhase kCorpse = {.fountain = "hide_corpse_blood_fountain",
                             .gibName = "gib1",
                             .gibCount = 10,
                             .gibKind = 137,
                             .dropItem = "item_pm_magazin"};
constexpr int kStates[] = {kStanding, kRaising,      kAiming,       kLowering, kRunningSlow,
                           kRunning,  kTurnNegative, kTurnPositive, kFiring};
// Bone 52 is the last of the body-part table.
constexpr KitNeeds kKit = {.highestBone = 52, .states = kStates, .stateCount = 9, .needsRagdoll = true};

// Shouts at the enemy, by the roll of random % 600.
constexpr RolledVoice kShouts[] = {
    {1, 9, "01_Police_prikrojte"},
    {31, 39, "01_Police_sdohni"},
    {21, 29, "01_Police_zahodi_sleva"},
};

bool IsAimingState(int state) { return state == kRaising || state == kAiming || state == kFiring; }
bool IsPistolUp(int state) { return state == kRaising || state == kAiming || state == kLowering || state == kFiring; }

}  // namespace

PoliceAI2::PoliceAI2(scene::GAME_OBJECT* object, const platform::XmlNode* node) : MonsterAI(kType) {
  SetOwner(object);
  SetPoliceTuning(*this, 100.0f, 50.0f);
  // The draws in this order: the variant, the corpse's countdown, the first burst.
  body.bodyVariant = core::Random() & 3;
  // The mask gives 0 to 3 and 2 is moved to 3, so variant 3 comes up for two of the four values, 0
  // and 1 for one each.
  if (body.bodyVariant == 2) body.bodyVariant = 3;
  deathCountdown = 20 + core::Random() % 20;
  burstShotsLeft = 1 + core::Random() % 3;
  // The head takes five times the damage.
  FillPoliceBodyParts(*this, 5.0f, 1.0f);
  LoadAIParams(node);
}

scene::ObjectController* PoliceAI2::Clone() const {
  auto* copy = new PoliceAI2(nullptr, nullptr);
  copy->CopyFrom(this);
  return copy;
}

void PoliceAI2::DescribeFields(std::string& line) const {
  MonsterAI::DescribeFields(line);
  body.AppendFields(line);
  core::AppendFormatC(line, " burstShotsLeft=%d nextBurstTime=%d shotLock=%d", burstShotsLeft, nextBurstTime,
                      shotLock);
}

void PoliceAI2::Stop() {
  if (!Walker() || (animState != kRunning && animState != kRunningSlow)) return;
  StopAndHold();
  if (!HasPistolHand()) body.bleedOutTime = 1;
}

void PoliceAI2::OnCreate() {
  WriteLog("PoliceAI2 create!");
  if (dead || !owner) return;
  StartWalkingBody(kWalkerSpeed, kKit, kThinkMs);
  // Takes the starting state from the walker itself, so the first think step need not wait for an
  // entered event.
  if (MonsterWalker* link = Walker()) animState = link->ActiveState(0);
  body.Attach(*this);
}

void PoliceAI2::OnEvent(scene::message* m) {
  MonsterAI::OnEvent(m);
  if (!m) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      OnCreate();
      break;
    case scene::EM_TIME:
      // The tick that ends the shot lock does nothing else, not even the corpse's count.
      if (shotLock != -1 && IsGameTimePast(shotLock)) {
        shotLock = -1;
        break;
      }
      if (aiActive == 1) Think();
      body.CheckBleedOut(*this);
      if (dead) (void)RunCorpsePhase(kCorpse);
      break;
    case scene::EM_DAMAGE:
      OnDamage(*m, 1, 1);
      CheckOverkill();
      body.Cut(*this, *m);
      break;
    case scene::EN_ANIMATION:
      if (m->lparam == kEventEntered) {
        animState = m->rparam;
        // The tolerance is subtracted from the bearing in ShootClose and ShootFar, so a raised
        // pistol stays in use at angles that would not have started the aiming.
        aimTolerance = IsAimingState(m->rparam) ? kAimToleranceDeg : 0.0f;
      } else if (m->lparam == kEventShot && m->rparam >= kFiring && m->rparam <= kLastFiring) {
        Fire();
      }
      break;
    default:
      break;
  }
}

void PoliceAI2::Fire() {
  const scene::GAME_OBJECT* target = Enemy();
  if (!target || !owner) return;
  // Only the shot that empties the counter sets a pause, of 1000 to 3499 ms, and refills it with 2
  // to 4. With 1 left, this shot is still fired and the pause holds back the next far one.
  if (burstShotsLeft > 0 && --burstShotsLeft == 0) {
    nextBurstTime = GameTimeAfter(1000 + core::Random() % 2500);
    burstShotsLeft = 2 + core::Random() % 3;
  }
  const core::vec3_t muzzle = BoneCentre(*owner, kMuzzleBone);
  // The ray runs from the hand straight to the target, not along the pistol, so the clip's pose
  // and the bearing do not affect it.
  core::vec3_t direction = BoneCentre(*target).Minus(muzzle);
  direction.normalize();
  ShootRay(kShotRange, muzzle, direction, kShotKind);
}

void PoliceAI2::Think() {
  moveVector = MoveStep(true, false);
  if (shrunk || !HasPistolHand()) moveVector.ScaleAssign(-1.0f);
  if (!Enemy()) return;
  const float distance = moveVector.Len();
  const bool isLevel = moveVector.z < up_attack_distance;
  // Turning goes first: a true result ends the step and clears stopped, so he can run again on a
  // later tick.
  if (isLevel && HasPistolHand() && Turn()) {
    stopped = 0;
    return;
  }
  // Sight is not asked for here; ShootClose and ShootFar each test it, as they also have to handle
  // a raised pistol when the enemy is hidden.
  if (!shrunk && isLevel && HasPistolHand() && Shoot(distance)) return;
  if (stopped != 0) return;
  // Within reach of an enemy in sight he stands where he is.
  if (distance <= front_attack_distance && HasPistolHand() && seesEnemy) return;
  Face(moveVector);
  (void)Request(kRunning);
}

bool PoliceAI2::Turn() {
  // Blocked at whatever distance, he tries a side step to a random side. If it is refused stopped
  // stays set, and Think ends before the run unless Shoot has ended it already.
  if (stopped) {
    if (Request(core::Random() % 2 == 0 ? kTurnPositive : kTurnNegative) != 0) return true;
    (void)Request(kStanding);
    return false;
  }
  if (enemyBearing < -kTurnBearingDeg || enemyBearing > kTurnBearingDeg) {
    Face(moveVector);
    if (Request(enemyBearing < 0.0f ? kTurnNegative : kTurnPositive) == 0) (void)Request(kStanding);
    return true;
  }
  return false;
}

// Gives 800 to 1199 ms.
void PoliceAI2::LockShots() { shotLock = GameTimeAfter(800 + core::Random() % 400); }

bool PoliceAI2::Shoot(float distance) {
  Face(moveVector);
  if (seesEnemy == 1) {
    const int roll = core::Random() % 600;
    PlayRolledVoice(roll, kShouts, static_cast<int>(std::size(kShouts)));
  }
  // True ends the think step; false lets it go on to the waiting and running tests.
  return distance <= front_attack_distance ? ShootClose() : ShootFar();
}

// Close up the shot lock, not the burst pause, spaces the shots.
bool PoliceAI2::ShootClose() {
  // With the pistol up, a bearing of 130 counts as 80 and passes the limit of 120; with it down
  // the same bearing fails.
  const float offAim = std::fabs(enemyBearing) - aimTolerance;
  if (offAim < kTurnBearingDeg && seesEnemy) {
    switch (animState) {
      case kRunning:
      case kStanding:
        // Raising also sets the lock, so the first shot cannot follow sooner than 800 ms after the
        // raise was accepted.
        if (shotLock != -1 || Request(kRaising) != 1) return false;
        LockShots();
        return true;
      case kRaising:
      case kAiming:
        // A failed request leaves the lock unset, and the next think step tries again.
        if (shotLock != -1 || Request(kFiring) != 1) return false;
        LockShots();
        PlayVoice("makarov_shoot", sound::SND_GRP_MONSTERS, 1.0f);
        return true;
      case kLowering:
        return Request(kStanding) != 0;
      default:
        return false;
    }
  }
  // The enemy is out of aim or out of sight, so the pistol goes down. Standing is asked for first,
  // and lowering only when that is refused.
  if (!IsPistolUp(animState)) return false;
  if (Request(kStanding) != 0) return true;
  (void)Request(kLowering);
  return false;
}

bool PoliceAI2::ShootFar() {
  const float offAim = std::fabs(enemyBearing) - aimTolerance;
  // At a bearing of 60 a running man is not aimed well enough (60 against 20), but one already
  // aiming is (60 - 50 = 10). When the test fails, a raised pistol returns false so that Think can
  // request the run, while a lowered one ends the step with the walker left in its present state.
  if (!(offAim < kFarAimDeg && IsGameTimePast(nextBurstTime))) return !IsPistolUp(animState);
  // Ready to shoot but without sight: the step ends with no request, and only the Face call in
  // Shoot has acted.
  if (seesEnemy == 0) return true;
  if (animState == kRunning || animState == kStanding) {
    if (Request(kRaising) == 1) PlayVoice("makarov_shoot", sound::SND_GRP_MONSTERS, 1.0f);
  } else if (animState == kRaising || animState == kAiming) {
    if (Request(kFiring) == 1) PlayVoice("makarov_shoot", sound::SND_GRP_MONSTERS, 1.0f);
  }
  return true;
}

scene::ObjectController* MakePoliceAI2(scene::GAME_OBJECT& object, const ControllerChoice&,
                                       const platform::XmlNode* element) {
  return new PoliceAI2(&object, element);
}

}  // namespace game::ai
