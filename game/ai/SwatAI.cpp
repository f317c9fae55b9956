/*
 * Drives the trooper from scene messages. The base class handles each message first; then creation
 * builds the walking body, hands and rifle, a time tick runs the decisions, the collapse and the
 * corpse phase, and damage can cost a hand. Decisions only request walker states. The walker
 * reports back through animation events, which keep animState current and, at a shot or throw,
 * launch the ray or the grenade. Hands and rifle are kept as node handles and looked up again at
 * each use, so a deleted node simply reads as missing.
 */
#include "game/ai/SwatAI.h"

#include <strings.h>

#include <cmath>
#include <iterator>

#include "core/CLocale.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/ControllerFactory.h"
#include "game/Grenade.h"
#include "objects/ObjectContext.h"
#include "physics/PhysicsAnimation.h"
#include "physics/RigidBody.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game::ai {

namespace {

constexpr int kStanding = 0;
constexpr int kAiming1 = 1;
constexpr int kRaising1 = 2;
constexpr int kRunning = 5;
constexpr int kDodgeA = 10;
constexpr int kDodgeAMiddle = 11;
constexpr int kDodgeAEnd = 12;
constexpr int kDodgeB = 13;
constexpr int kDodgeBMiddle = 14;
constexpr int kDodgeBEnd = 15;
constexpr int kStance2 = 28;
constexpr int kAiming2 = 29;
constexpr int kBurst2 = 31;
constexpr int kBurst1 = 36;
// Upper end of the range whose shot events fire. Together with kBurst2 it spans 31 to 40, which
// takes in kBurst1 at 36.
constexpr int kLastShotState = 40;
constexpr int kThrow2 = 41;
constexpr int kThrow1 = 42;
constexpr int kTurnNegative = 51;
constexpr int kTurnPositive = 52;
// Event numbers arrive in lparam of EN_ANIMATION, with the walker state they belong to in rparam.
constexpr int kEventEntered = 1;
constexpr int kEventShot = 11;
constexpr int kThinkMs = 100;
constexpr float kWalkerSpeed = 1.5f;
constexpr int kGunBone = 28;  // the right hand
constexpr uint32_t kSeed = 135;
constexpr int32_t kCollapseMs = 3000;
constexpr int kGrenadePoints = 8;
constexpr float kGrenadeStrength = 2.0f;

const CorpsePhase kCorpse = {.markTick = 15,
                             .soundTick = 19,
                             .sound = "04_SWAT_pain",
                             .fountain = "hide_corpse_blood_fountain",
                             .gibName = "gib1",
                             .gibCount = 10,
                             .gibKind = 137,
                             .dropItem = "item_groza_oboima",
                             .isAtOnceWhenShrunk = true,
                             .soundVolume = 2.0f,
                             .otherDropItem = "item_groza_grenade"};
// kKit below repeats the length of this list as a plain 18, so a state added or removed here needs
// stateCount changed with it.
constexpr int kStates[] = {kStanding, kAiming1, kRaising1, kRunning, kDodgeA, kDodgeAMiddle, kDodgeAEnd,
                           kDodgeB, kDodgeBMiddle, kDodgeBEnd, kStance2, kAiming2, kBurst2, kBurst1,
                           kThrow2, kThrow1, kTurnNegative, kTurnPositive};
// Bone 51 is the last of the body-part table.
constexpr KitNeeds kKit = {.highestBone = 51, .states = kStates, .stateCount = 18, .needsRagdoll = true};

// Radio lines while alive, by the roll of random % 1000.
constexpr RolledVoice kRadio[] = {
    {0, 9, "04_SWAT_askn"},
    {10, 19, "04_SWAT_object"},
    {20, 29, "04_SWAT_reinf"},
    {30, 39, "04_SWAT_base"},
};

// The attack lists of the two stances: mostly aiming on, now and then a grenade.
constexpr int kStance1Attacks[5] = {kBurst1, kBurst1, kBurst1, kBurst1, kThrow1};
// Positions matter as well as values in both lists. Attack sets a pause when entry 1 was picked,
// and PickAttack falls back to entry 0 when a throw is blocked, so entry 0 must not be a throw.
constexpr int kStance2Attacks[5] = {kAiming2, kAiming2, kAiming2, kAiming2, kThrow2};

// Works as a range test because the six dodge states are numbered 10 to 15 without a gap.
bool IsDodging(int walkerState) { return walkerState >= kDodgeA && walkerState <= kDodgeBEnd; }
scene::Scene* TheScene() { return objects::Objects().scene; }

}  // namespace

// LoadAIParams comes last, so nothing it sets is overwritten by the defaults assigned here. Both
// arguments may be null, as Clone passes them.
SwatAI::SwatAI(scene::GAME_OBJECT* object, const platform::XmlNode* node) : MonsterAI(kType) {
  SetOwner(object);
  health = 200;
  front_attack_distance = 60.0f;
  side_attack_distance[0] = side_attack_distance[1] = 50.0f;
  rear_attack_distance = 50.0f;
  up_attack_distance = 50.0f;
  listen_distance = 100.0f;
  attackValue = 100.0f;
  frustrum_distance = 4500.0f;
  frustrum_angle = 1.57f;
  fireBone = 3;
  upAxis = core::vec3_t(1, 0, 0);
  sideAxis = core::vec3_t(0, 0, 1);
  forwardAxis = core::vec3_t(0, 1, 0);
  forwardSign = 1;
  state = 0;
  animState = 0;
  stopped = 0;
  goalPosition = core::vec3_t(0, 0, 0);
  // Gives 20 to 29. This draw comes before the seeding, so it depends on what the generator did
  // earlier; burstCount is drawn after it and repeats for each trooper.
  deathCountdown = 20 + core::Random() % 10;
  core::SeedRandom(kSeed);
  burstCount = 5 + core::Random() % 3;
  // The head (bone 3) takes double damage; parts 2 and 3 are the left arm, 4 and 5 the right.
  constexpr BodyPartEntry kParts[] = {{3, 2.0f},  {1, 1.0f},  {6, 1.0f},  {7, 1.0f},  {26, 1.0f}, {27, 1.0f},
                                      {45, 1.0f}, {46, 1.0f}, {47, 1.0f}, {49, 1.0f}, {50, 1.0f}, {51, 1.0f}};
  // The position in kParts is the part number that OnHit tests, so the rows cannot be reordered:
  // row 2 is bone 6 on the left arm, row 4 is bone 26 on the right.
  for (const BodyPartEntry& part : kParts) bodyParts[bodyPartCount++] = part;
  LoadAIParams(node);
}

// Building the copy runs the constructor, so cloning reseeds the shared generator too.
scene::ObjectController* SwatAI::Clone() const {
  auto* copy = new SwatAI(nullptr, nullptr);
  copy->CopyFrom(this);
  return copy;
}

void SwatAI::DescribeFields(std::string& line) const {
  MonsterAI::DescribeFields(line);
  core::AppendFormatC(line, " leftHand=%d rightHand=%d gun=%d burstCount=%d nextAttackTime=%d deathTime=%d",
                      HasLeftHand() ? 1 : 0, HasRightHand() ? 1 : 0, Gun() ? 1 : 0, burstCount, nextAttackTime,
                      deathTime);
}

// Gives null for a zero handle, for one that no longer resolves and for a node already marked
// deleted. HasLeftHand and HasRightHand rest on this, so a hand counts as lost from the moment its
// mesh is deleted.
scene::LINK* SwatAI::Hand(uint32_t handle) {
  scene::LINK* node = handle != 0 ? scene::Services().NodeFromHandle(handle) : nullptr;
  return node && !node->IsDeleted() ? node : nullptr;
}

scene::GAME_OBJECT* SwatAI::Gun() const {
  scene::GAME_OBJECT* object = gun != 0 ? scene::Services().GameObjectFromHandle(gun) : nullptr;
  return object && !object->IsDeleted() ? object : nullptr;
}

void SwatAI::Stop() {
  // Of the dodge states only the two starts react; the middle and end states play on.
  if (!Walker() || (animState != kDodgeA && animState != kDodgeB && animState != kRunning)) return;
  StopAndHold();
  // Game time 1 is long past, so OnTime collapses the body on its next tick. Zero would not do,
  // because OnTime asks for deathTime above 0.
  if (!HasRightHand()) deathTime = 1;
}

int SwatAI::Shrink(int restore) {
  (void)MonsterAI::Shrink(restore);
  if (MonsterWalker* link = Walker()) {
    (void)link->ForceTransition(0, kStanding, 0, 4);
    link->SetLayerSpeed(0, kWalkerSpeed);
  }
  return 0;
}

void SwatAI::PlayOnOwner(const char* sound) const {
  sound::SoundManager* manager = objects::Objects().sound;
  if (manager && owner) (void)manager->CreateSource(owner, sound, sound::SND_GRP_MONSTERS, 0, 0, {}, 2.0f);
}

// The hands from "swat_parts". A loaded save keeps the meshes attached: a hand the object
// already carries is adopted, and one whose stump it carries counts as lost (true for the
// right one: its rifle went with it).
bool SwatAI::AttachHands() {
  scene::Scene* scene = TheScene();
  if (!scene || !owner) return false;
  struct Side {
    // A reference to the member, so writing side.hand below sets leftHand or rightHand itself.
    uint32_t& hand;
    const char* mesh;
    const char* stump;
    bool isLost = false;
  };
  Side sides[] = {{leftHand, "04_SWAT_Lhand", "04_SWAT_Lhand2"}, {rightHand, "04_SWAT_Rhand", "04_SWAT_Rhand2"}};
  for (Side& side : sides) side.hand = 0;
  for (scene::LINK* node = owner->GetChild(); node; node = node->GetChild()) {
    // The walk follows one chain of GetChild links, so nodes that do not hang directly on the
    // owner are skipped by their parent.
    if (node->parent != owner || node->GetType() != scene::kLinkTypeMesh) continue;
    const char* meshName = scene->MeshNameOf(*node);
    for (Side& side : sides) {
      if (!meshName) break;
      // The first mesh of a name is adopted; a further one with the same name is ignored.
      if (strcasecmp(meshName, side.mesh) == 0 && side.hand == 0) side.hand = node->Handle();
      if (strcasecmp(meshName, side.stump) == 0) side.isLost = true;
    }
  }
  for (Side& side : sides) {
    // A stump outweighs a hand mesh found beside it. This is settled after the whole walk, so the
    // order of the children does not matter.
    if (side.isLost) side.hand = 0;
    if (side.hand != 0 || side.isLost) continue;
    if (scene::LINK* mesh = scene->CloneMesh("swat_parts", side.mesh)) {
      owner->Attach(mesh);
      side.hand = mesh->Handle();
    } else {
      WriteLogParams("%s: no mesh \"%s\" in the pool object \"swat_parts\".", owner->name, side.mesh);
    }
  }
  return sides[1].isLost;
}

void SwatAI::OnCreate() {
  WriteLog("SWATAI create!");
  if (dead || !owner) return;
  StartWalkingBody(kWalkerSpeed, kKit, kThinkMs);
  // Entered events tell only of later changes, so the starting state is read from the walker
  // directly.
  if (MonsterWalker* link = Walker()) animState = link->ActiveState(0);
  // Hands come before the rifle because the result decides whether a rifle is made at all.
  const bool isRifleLost = AttachHands();
  if (scene::Scene* scene = TheScene(); scene && !isRifleLost) {
    if (scene::GAME_OBJECT* rifle = scene->CloneObject("swat_groza", 0)) {
      owner->Attach(rifle);
      rifle->ownerBoneId = kGunBone;
      gun = rifle->Handle();
    } else {
      WriteLogParams("%s: no pool object \"swat_groza\".", owner->name);
    }
  }
  // Reseeding right before the draw gives each trooper the same first wait, somewhere from 0 to
  // 9999 ms after its creation.
  core::SeedRandom(kSeed);
  nextAttackTime = GameTimeAfter(core::Random() % 10000);
}

void SwatAI::OnEvent(scene::message* m) {
  MonsterAI::OnEvent(m);
  if (!m) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      OnCreate();
      break;
    case scene::EM_TIME:
      OnTime();
      break;
    case scene::EM_DAMAGE:
      OnDamage(*m, 1, 1);
      CheckOverkill();
      // A dodge costs no limb.
      if (!IsDodging(animState)) OnHit(*m);
      break;
    case scene::EN_ANIMATION:
      if (m->lparam == kEventEntered) {
        animState = m->rparam;
      } else if (Enemy()) {
        // The bearing is tested at the shot itself, so a burst already playing fires nothing while
        // the enemy is 90 degrees or more off.
        if (m->rparam >= kBurst2 && m->rparam <= kLastShotState && m->lparam == kEventShot &&
            std::fabs(enemyBearing) < 90.0f) {
          Fire();
        } else if (m->rparam == kThrow2 || m->rparam == kThrow1) {
          // No event number is tested here: in states 41 and 42 each event other than entered
          // launches a grenade.
          ThrowGrenade();
        }
      }
      break;
    default:
      break;
  }
}

void SwatAI::OnTime() {
  // Thinking comes before the collapse test, so the tick that collapses the body may still request
  // a state first.
  if (aiActive == 1) Think();
  if (deathTime > 0 && IsGameTimePast(deathTime)) {
    // deathTime stays: the ragdoll is woken again on each later tick.
    DropWalker();
    if (MonsterRagdoll* body = Ragdoll()) body->SwitchOn();
    aiActive = 0;
    dead = 1;
  }
  if (dead == 1) {
    (void)RunCorpsePhase(kCorpse);
    return;
  }
  // The radio ranges cover rolls 0 to 39 of 0 to 999, so about one tick in 25 picks a line. The
  // dead have returned above and stay silent.
  const int roll = core::Random() % 1000;
  PlayRolledVoice(roll, kRadio, static_cast<int>(std::size(kRadio)));
}

void SwatAI::CutHand(uint32_t& hand, const char* stumpName) {
  scene::LINK* mesh = Hand(hand);
  // A hand already gone ends here, so more hits on the same arm do not put off the collapse.
  if (!mesh) return;
  mesh->Delete();
  hand = 0;
  scene::Scene* scene = TheScene();
  if (scene && owner) {
    if (scene::LINK* stump = scene->CloneMesh("swat_parts", stumpName)) owner->Attach(stump);
  }
  // Losing either hand starts the countdown, and losing the second restarts it: left hand cut at
  // 10000 sets 13000, right hand cut at 12000 moves it to 15000.
  deathTime = GameTimeAfter(kCollapseMs);
}

void SwatAI::OnHit(const scene::message& m) {
  const int part = m.i[6];
  if (part == 2 || part == 3) {
    // A hit on either part of the arm disables the boxes of both.
    DisableOccluderBox(3);
    DisableOccluderBox(2);
    CutHand(leftHand, "04_SWAT_Lhand2");
  } else if (part == 4 || part == 5) {
    DisableOccluderBox(5);
    DisableOccluderBox(4);
    // The rifle is removed before CutHand, which may return early. A right arm hit therefore
    // clears the gun and forces standing even when the hand is already missing.
    if (scene::GAME_OBJECT* rifle = Gun()) rifle->Delete();
    gun = 0;
    CutHand(rightHand, "04_SWAT_Rhand2");
    if (MonsterWalker* link = Walker()) (void)link->ForceTransition(0, kStanding, 0, 4);
  }
}

void SwatAI::Fire() {
  const scene::GAME_OBJECT* target = Enemy();
  if (!target || !owner) return;
  const core::vec3_t muzzle = BoneCentre(*owner, kGunBone);
  core::vec3_t direction = BoneCentre(*target).Minus(muzzle);
  direction.normalize();
  ShootRay(kShotRange, muzzle, direction, kShotKind);
  // Counts down the burst. The shot that brings it to 0 sets a pause of 1000 to 3499 ms and loads
  // the next burst with 10 to 12 shots; the first burst after construction has 5 to 7.
  if (burstCount > 0 && --burstCount == 0) {
    nextAttackTime = GameTimeAfter(1000 + core::Random() % 2500);
    burstCount = 10 + core::Random() % 3;
  }
  PlayOnOwner("groza_shoot");
}

void SwatAI::ThrowGrenade() {
  scene::Scene* scene = TheScene();
  const scene::GAME_OBJECT* target = Enemy();
  if (!scene || !owner || !target) return;
  scene::GAME_OBJECT* grenade = scene->CloneObject("groza_grenade", scene::kListDynamic);
  if (!grenade) return;
  // A clone whose controller is of another type keeps whatever damage it came with.
  if (auto* controller = ControllerCast<GrenadeController>(grenade->GetController())) {
    controller->damage = static_cast<float>(secondary_damage);
  }
  PlayOnOwner("groza_granade_trow");
  // Ahead of the hand along its bone: bone 28's world matrix applied to (10, 0, 0).
  core::vec3_t at = BoneCentre(*owner, kGunBone);
  if (const scene::Bone* hand = owner->FindBone(kGunBone)) (void)core::vec3_t(10, 0, 0).Transform(hand->world, at);
  (void)grenade->SetBonePosition(0, at);
  // Updates the clone's tree after the move, so it stands at the hand before its flight is
  // switched on.
  scene::LINK::UpdateTree(grenade, scene->GetTime());
  physics::PhysicsAnimation* flight = nullptr;
  // Takes the first rigid body link in the grenade's animation chain; without one there is nothing
  // to push.
  for (scene::ANILINK* link = grenade->GetAniLink(); link && !flight; link = link->GetChild()) {
    if (link->GetType() == scene::kAnimationClassRigidBody) flight = static_cast<physics::PhysicsAnimation*>(link);
  }
  if (!flight) return;
  flight->SetState(1);
  if (physics::RigidBody* body = flight->Body()) body->isAsleep = 0;
  // The aim starts from the front ray's origin, not from the hand where the grenade was placed.
  core::vec3_t direction = BoneCentre(*target).Minus(frontRay.origin);
  // Raising the aim before normalizing lifts near throws more than far ones: for a level target
  // 400 away it adds about 6 degrees, for one 80 away about 27.
  direction.z += 40.0f;
  direction.normalize();
  // Scatter is added to a unit vector, so it is an angle and its spread grows with distance.
  // Height varies by up to 0.0035 and the two level axes by up to 0.025, about 25 units sideways
  // at 1000.
  direction.z += (static_cast<float>(core::Random()) / 32767.0f - 0.5f) * 0.007f;
  direction.y += (static_cast<float>(core::Random()) / 32767.0f - 0.5f) * 0.05f;
  direction.x += (static_cast<float>(core::Random()) / 32767.0f - 0.5f) * 0.05f;
  direction.normalize();
  for (int point = 0; point < kGrenadePoints; ++point) flight->Hit(direction, point, kGrenadeStrength, true);
}

bool SwatAI::IsGrenadeNear() const {
  scene::Scene* scene = TheScene();
  if (!scene || !owner) return false;
  const core::vec3_t at = BonePosition(*owner);
  // With the default front distance of 60 a grenade counts as near below 120. Who threw it is not
  // asked, so its own grenade counts as well.
  const float reach = 2.0f * front_attack_distance;
  for (const scene::GAME_OBJECT* object : scene->DynamicObjects()) {
    if (object->objectClass == kGrenadeClass && !object->IsDeleted() && BonePosition(*object).Minus(at).Len() < reach) {
      return true;
    }
  }
  return false;
}

void SwatAI::Think() {
  moveVector = MoveStep(true, false);
  // Only the direction flips; the length, used as the distance below, stays the same.
  if (shrunk || !HasRightHand()) moveVector.ScaleAssign(-1.0f);
  // Comes before the enemy test, so it dodges with no enemy set as well.
  if (IsGrenadeNear()) {
    // The dodge holds three times the health until its end state is accepted.
    if (Request((core::Random() & 1) == 0 ? kDodgeA : kDodgeB) == 1) health = SaturatedInt(3.0 * health);
    return;
  }
  // Reached only when no grenade is near, so a dodge stays in its middle state until then. Tripled
  // health makes damage count a third: 200 becomes 600, a loss of 90 leaves 510, and dividing by 3
  // gives 170.
  if (animState == kDodgeAMiddle || animState == kDodgeBMiddle) {
    if (Request(animState == kDodgeAMiddle ? kDodgeAEnd : kDodgeBEnd) == 1) health /= 3;
  }
  if (!Enemy()) return;
  const float distance = moveVector.Len();
  // A signed test: it limits height in one direction only, so a large negative z still passes.
  const bool isLevel = moveVector.z < up_attack_distance;
  if (isLevel && HasRightHand() && Turn()) {
    stopped = 0;
    return;
  }
  if (!shrunk && isLevel && HasRightHand() && seesEnemy == 1 && Attack(distance)) return;
  if (stopped) return;
  // Armed and with the enemy in sight it holds its ground at this distance. Without the right hand
  // it falls through and runs along the reversed vector.
  if (distance <= front_attack_distance && HasRightHand() && seesEnemy == 1) return;
  Face(moveVector);
  (void)Request(kRunning);
}

bool SwatAI::Turn() {
  if (enemyBearing <= 90.0f && enemyBearing >= -90.0f) return false;
  Face(moveVector);
  // When the turn is refused it asks to stand instead. The result is true either way, so Think
  // does nothing more on this tick.
  if (Request(enemyBearing > 90.0f ? kTurnPositive : kTurnNegative) == 0) (void)Request(kStanding);
  return true;
}

// An attack of the stance's list; a grenade needs three front distances free ahead.
int SwatAI::PickAttack(const int (&entries)[5]) {
  int index = core::Random() % 5;
  if (entries[index] == kThrow1 || entries[index] == kThrow2) {
    // At a front distance of 60, an obstacle closer than 180 turns the throw into entry 0. A ray
    // that hit nothing counts as a free way.
    if (frontRay.isHit && frontRay.length < 3.0f * front_attack_distance) index = 0;
  }
  (void)Request(entries[index]);
  // Returns the position used, not whether the walker accepted the request.
  return index;
}

bool SwatAI::Attack(float distance) {
  Face(moveVector);
  // One copy of the state decides the tests below, even if a request changes animState meanwhile.
  const int st = animState;
  if (distance > front_attack_distance) {
    // Returning false lets Think go on and run toward the enemy while the pause lasts or the
    // bearing is too wide.
    if (std::fabs(enemyBearing) >= 45.0f || !IsGameTimePast(nextAttackTime) || seesEnemy == 0) return false;
    if (st == kRunning) (void)Request(kStanding);
    if (st == kStanding) (void)Request((core::Random() & 1) == 0 ? kRaising1 : kStance2);
    // Picking entry 1, one draw in five, also sets a pause of 0 to 4999 ms.
    if (st == kAiming1 && PickAttack(kStance1Attacks) == 1) nextAttackTime = GameTimeAfter(core::Random() % 5000);
    if (st == kStance2 && PickAttack(kStance2Attacks) == 1) nextAttackTime = GameTimeAfter(core::Random() % 5000);
    // State 28 passes the line above too, so it makes two requests in one call: the picked entry,
    // then the burst.
    if (st == kStance2 || st == kAiming2) (void)Request(kBurst2);
    return true;
  }
  // Close up, nextAttackTime is not consulted, so pauses hold back only attacks from farther away.
  // Here the first stance alone is used: states 29 and 31 are led back through kRaising1.
  if (std::fabs(enemyBearing) >= 90.0f) return false;
  if (st == kRunning) {
    (void)Request(kStanding);
  } else if (st == kStanding || st == kAiming2 || st == kBurst2) {
    (void)Request(kRaising1);
  } else if (st == kAiming1) {
    (void)Request(kBurst1);
  }
  return true;
}

scene::ObjectController* MakeSwatAI(scene::GAME_OBJECT& object, const ControllerChoice&,
                                    const platform::XmlNode* element) {
  return new SwatAI(&object, element);
}

}  // namespace game::ai
