/*
 * Keeps track of a body's detachable head and hands and its weapon, and turns hits into lost parts
 * and a delayed death. Attach first takes over the meshes the owner already carries, then clones
 * what is lacking. Cut picks the part from the hit, and CutPiece swaps its mesh for a stump with a
 * blood fountain. Cuts set bleedOutTime, which CheckBleedOut compares with the game clock on later
 * ticks. The handles in pieces link these steps: clearing one is what makes Has report the part as
 * lost, and the policemen's choice between attack and flight rests on that.
 */
#include "game/ai/PoliceBody.h"

#include <strings.h>

#include <bit>

#include "core/CLocale.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/ai/MonsterAI.h"
#include "objects/ObjectContext.h"
#include "physics/GibAnimation.h"
#include "physics/ZRigidBall.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace game::ai {

namespace {

// Bones of the policeman's skeleton.
constexpr int kNeckBone = 3;
constexpr int kHeadBone = 4;
constexpr int kLeftWristBone = 6;
constexpr int kLeftForearmBone = 7;
constexpr int kRightWristBone = 26;
constexpr int kRightForearmBone = 27;
constexpr int kRightHandBone = 29;
// Body parts of a hit (i[6]), which are also the occluder boxes of the parts.
constexpr int kHeadPart = 0;
// A hit on either number of a pair takes off the same hand and disables both boxes. The numbers
// are positions in the table that FillPoliceBodyParts builds.
constexpr int kLeftArmParts[] = {4, 5};
constexpr int kRightArmParts[] = {6, 7};

constexpr int32_t kHeadBleedOutMs = 2000;
constexpr int32_t kArmBleedOutMs = 3000;
constexpr int kStrongHealth = 10;
constexpr int kZombieHeadDamage = 100;

// Rows follow the order of BodyPiece and columns the result of DigitIndex, so a change to the enum
// must be matched here.
const char* const kPieceNames[kBodyPieceCount][4] = {
    {"Police_head1", "Police_head2", "Police_head3", "Police_head4"},
    {"Police_left_hand1", "Police_left_hand2", "Police_left_hand3", "Police_left_hand4"},
    {"Police_right_hand1", "Police_right_hand2", "Police_right_hand3", "Police_right_hand4"},
};
const char* const kNeckNames[4] = {"Police_neck1", "Police_neck2", "Police_neck3", "Police_neck4"};
const char* const kFlyingHeadNames[4] = {"police_head1", "police_head2", "police_head3", "police_head4"};

scene::Scene* TheScene() { return objects::Objects().scene; }

// Knife, axe, katana and saw cut whatever they hit.
bool IsBlade(int damageKind) { return damageKind == 2 || damageKind == 3 || damageKind == 4 || damageKind == 14; }

bool IsPart(int part, const int (&parts)[2]) { return part == parts[0] || part == parts[1]; }

// The log line of a clone the pool could not give: the object, or its mesh, is missing.
void LogMissing(const scene::Scene& scene, const MonsterAI& monster, const char* objectName, const char* meshName) {
  // A null meshName means that a whole object was wanted; the pool is then not searched, as the
  // object itself is what failed.
  const char* name = monster.owner ? monster.owner->name : "";
  if (!meshName || !scene.Pool().Find(objectName)) {
    WriteLogParams("%s: no pool object \"%s\".", name, objectName);
  } else {
    WriteLogParams("%s: the pool object \"%s\" has no mesh \"%s\".", name, objectName, meshName);
  }
}

// Which of the four sets of names the body wears.
int DigitIndex(const PoliceBody& body) {
  // The zombie has the third set to itself, as the police variants never lead to index 2.
  if (body.kind == BodyKind::Zombie) return 2;
  // bodyVariant comes from saves too: anything but 0, 1 and 3 wears the first set.
  return body.bodyVariant == 1 ? 1 : body.bodyVariant == 3 ? 3 : 0;
}

}  // namespace

const char* PoliceBody::PieceMeshName(BodyPiece piece) const {
  return kPieceNames[static_cast<int>(piece)][DigitIndex(*this)];
}

const char* PoliceBody::StumpMeshName(BodyPiece piece) const {
  // The neck changes with the variant, but each hand has one stump mesh for all of them. Attach
  // recognises a lost part by these names.
  switch (piece) {
    case BodyPiece::Head:
      return kNeckNames[DigitIndex(*this)];
    case BodyPiece::LeftHand:
      return "Police_left_hand_cut";
    case BodyPiece::RightHand:
      return "Police_right_hand_cut";
  }
  return "";
}

const char* PoliceBody::PartsObjectName() const { return IsPolice() ? "police_parts" : "zombie_parts"; }

const char* PoliceBody::WeaponName() const {
  // Null for the zombie, which Attach takes to mean that there is nothing to put in the hand.
  return kind == BodyKind::Police ? "police_baton" : kind == BodyKind::Police2 ? "police_gun" : nullptr;
}

scene::LINK* PoliceBody::Piece(BodyPiece piece) const {
  // The handle is resolved on every call instead of keeping a pointer, and a node marked deleted
  // reads as null, so callers need only one test.
  const uint32_t handle = pieces[static_cast<int>(piece)];
  scene::LINK* node = handle != 0 ? scene::Services().NodeFromHandle(handle) : nullptr;
  return node && !node->IsDeleted() ? node : nullptr;
}

bool PoliceBody::Has(BodyPiece piece) const { return Piece(piece) != nullptr; }

scene::GAME_OBJECT* PoliceBody::Weapon() const {
  scene::GAME_OBJECT* object = weaponObject != 0 ? scene::Services().GameObjectFromHandle(weaponObject) : nullptr;
  return object && !object->IsDeleted() ? object : nullptr;
}

void PoliceBody::AppendFields(std::string& line) const {
  // The flags show what the handles resolve to now, so a part whose node is gone prints 0 even
  // while its handle is still stored.
  core::AppendFormatC(line, " bodyVariant=%d bleedOutTime=%d head=%d leftHand=%d rightHand=%d weapon=%d", bodyVariant,
                      bleedOutTime, Has(BodyPiece::Head) ? 1 : 0, Has(BodyPiece::LeftHand) ? 1 : 0,
                      Has(BodyPiece::RightHand) ? 1 : 0, Weapon() ? 1 : 0);
}

void PoliceBody::Forget() {
  for (uint32_t& piece : pieces) piece = 0;
  weaponObject = 0;
}

void PoliceBody::Attach(MonsterAI& monster) {
  scene::Scene* scene = TheScene();
  scene::GAME_OBJECT* owner = monster.owner;
  if (!scene || !owner) return;
  bool isLost[kBodyPieceCount] = {};
  for (scene::LINK* node = owner->GetChild(); node; node = node->GetChild()) {
    // The walk follows GetChild from node to node and can pass through nodes that hang on
    // something else; the parent test keeps only those attached directly to the owner.
    if (node->parent != owner || node->GetType() != scene::kLinkTypeMesh) continue;
    const char* meshName = scene->MeshNameOf(*node);
    if (!meshName) continue;
    for (int index = 0; index < kBodyPieceCount; ++index) {
      const auto piece = static_cast<BodyPiece>(index);
      // Names are compared without regard to case, and the first match is kept if the owner
      // carries the same mesh twice.
      if (strcasecmp(meshName, PieceMeshName(piece)) == 0 && pieces[index] == 0) pieces[index] = node->Handle();
      if (strcasecmp(meshName, StumpMeshName(piece)) == 0) isLost[index] = true;
    }
  }
  for (int index = 0; index < kBodyPieceCount; ++index) {
    // A stump outweighs a piece. A variant 0 body that carries Police_neck1 has its head handle
    // cleared and gets no new head, so a loaded body does not grow back what it lost.
    if (isLost[index]) pieces[index] = 0;
    if (pieces[index] != 0 || isLost[index]) continue;
    const char* meshName = PieceMeshName(static_cast<BodyPiece>(index));
    if (scene::LINK* mesh = scene->CloneMesh(PartsObjectName(), meshName)) {
      owner->Attach(mesh);
      pieces[index] = mesh->Handle();
    } else {
      LogMissing(*scene, monster, PartsObjectName(), meshName);
    }
  }
  // A weapon only in a hand that is there.
  const char* weaponName = WeaponName();
  // Lacking only the right hand leaves him unarmed; a lost head or left hand does not matter here.
  if (!weaponName || isLost[static_cast<int>(BodyPiece::RightHand)]) return;
  if (scene::GAME_OBJECT* weapon = scene->CloneObject(weaponName, 0)) {
    owner->Attach(weapon);
    weapon->ownerBoneId = kRightHandBone;
    weaponObject = weapon->Handle();
  } else {
    LogMissing(*scene, monster, weaponName, nullptr);
  }
}

void PoliceBody::SetBleedOut(int32_t delayMs) {
  // Adds in unsigned arithmetic, where running past the top of the range is defined. A new call
  // replaces the pending time: an arm cut at 10000 sets 13000, and a head cut at 12500 moves it to
  // 14500.
  bleedOutTime = static_cast<int32_t>(GameTimeMs() + static_cast<uint32_t>(delayMs));
}

void PoliceBody::AttachFountain(MonsterAI& monster, int bone) const {
  scene::Scene* scene = TheScene();
  if (!scene || !monster.owner) return;
  if (scene::GAME_OBJECT* fountain = scene->CloneObject("part_blood_fountain", 0)) {
    fountain->ownerBoneId = bone;
    monster.owner->Attach(fountain);
  } else {
    LogMissing(*scene, monster, "part_blood_fountain", nullptr);
  }
}

void PoliceBody::CutPiece(MonsterAI& monster, BodyPiece piece, int fountainBone) {
  scene::LINK* mesh = Piece(piece);
  // A part already gone stops here, so a repeated hit adds no second stump or fountain.
  if (!mesh) return;
  mesh->Delete();
  // Cleared at once, so that the tests later in Cut already see the part as lost.
  pieces[static_cast<int>(piece)] = 0;
  scene::Scene* scene = TheScene();
  if (scene && monster.owner) {
    if (scene::LINK* stump = scene->CloneMesh(PartsObjectName(), StumpMeshName(piece))) {
      monster.owner->Attach(stump);
    } else {
      LogMissing(*scene, monster, PartsObjectName(), StumpMeshName(piece));
    }
  }
  AttachFountain(monster, fountainBone);
}

void PoliceBody::ThrowHead(MonsterAI& monster) const {
  if (!monster.owner) return;
  // Taken from the owner's skeleton, so it works although CutPiece has already deleted the head
  // mesh.
  const core::vec3_t at = BoneCentre(*monster.owner, kHeadBone);
  // Separate variables fix the order of the three draws, which would be left open if they were
  // made inside the constructor's arguments.
  const float r1 = static_cast<float>(core::Random()) / 32767.0f;
  const float r2 = static_cast<float>(core::Random()) / 32767.0f;
  const float r3 = static_cast<float>(core::Random()) / 32767.0f;
  // With each draw scaled to 0 to 1, the sideways speeds lie between -1.5 and 1.5 and the upward
  // one between 20 and 60, so the head always flies up.
  const core::vec3_t velocity((r1 - 0.5f) * 0.15f * 20.0f, (r2 - 0.5f) * 0.15f * 20.0f, (r3 + 0.5f) * 2.0f * 20.0f);
  const char* name = kind == BodyKind::Zombie ? "zombie_head" : kFlyingHeadNames[DigitIndex(*this)];
  (void)physics::ThrowGib(name, core::vec3_t(at.x, at.y, at.z + 10.0f), velocity, physics::kGibKindRedKeepsScale);
}

// Expects the damage to have been applied already. The kinds differ in what they resist: a
// policeman of either kind keeps his head unless the hit is strong, and the baton kind his arms
// too, while the zombie loses a part to any hit on it.
void PoliceBody::Cut(MonsterAI& monster, const scene::message& m) {
  if (kind == BodyKind::Police2 && m.lparam == 0) return;
  const int part = m.i[6];
  // Strong means a blade, or a hit that left at most 10 health: a bullet that takes 40 down to 11
  // does not count, one that takes it to 10 does.
  const bool isStrong = monster.health <= kStrongHealth || IsBlade(m.rparam);
  if (part == kHeadPart) {
    if (kind == BodyKind::Zombie) {
      // Subtracts in double and clamps, so an already very low health cannot overflow. A zombie
      // with 60 left ends at -40.
      monster.health = SaturatedInt(static_cast<double>(monster.health) - kZombieHeadDamage);
    } else if (!isStrong) {
      return;
    }
    monster.DisableOccluderBox(kHeadPart);
    if (Has(BodyPiece::Head)) {
      CutPiece(monster, BodyPiece::Head, kNeckBone);
      ThrowHead(monster);
      if (IsPolice()) SetBleedOut(kHeadBleedOutMs);
    }
  } else if (IsPart(part, kLeftArmParts) || IsPart(part, kRightArmParts)) {
    if (kind == BodyKind::Police && !isStrong) return;
    const bool isLeft = IsPart(part, kLeftArmParts);
    const int(&boxes)[2] = isLeft ? kLeftArmParts : kRightArmParts;
    monster.DisableOccluderBox(boxes[0]);
    monster.DisableOccluderBox(boxes[1]);
    if (kind == BodyKind::Police2 && monster.owner) {
      (void)monster.SpawnHitEffect(BoneCentre(*monster.owner, isLeft ? kLeftForearmBone : kRightForearmBone),
                                   "hide_corpse_blood_fountain", 0, 0, -1);
    }
    if (!isLeft) {
      // The weapon goes with the hand. It may have been deleted elsewhere, so the handle is
      // resolved first and cleared in either case.
      if (IsPolice()) {
        if (scene::GAME_OBJECT* weapon = Weapon()) weapon->Delete();
        weaponObject = 0;
      }
      if (kind == BodyKind::Police2) {
        // Forced instead of requested, so that the walker leaves a raising or firing state now
        // that the pistol is gone.
        if (MonsterWalker* walker = monster.Walker()) (void)walker->ForceTransition(0, 0, 0, 4);
      }
    }
    CutPiece(monster, isLeft ? BodyPiece::LeftHand : BodyPiece::RightHand, isLeft ? kLeftWristBone : kRightWristBone);
    if (IsPolice()) SetBleedOut(kArmBleedOutMs);
  }
  // A zombie bleeds out only once all three parts are gone. The test for -1 starts the clock a
  // single time: a last part lost at 20000 means death after 23000, and later hits do not put it
  // off.
  if (kind == BodyKind::Zombie && bleedOutTime == -1 && !Has(BodyPiece::Head) && !Has(BodyPiece::LeftHand) &&
      !Has(BodyPiece::RightHand)) {
    SetBleedOut(kArmBleedOutMs);
  }
}

void PoliceBody::CheckBleedOut(MonsterAI& monster) const {
  // Zero and negative times count as unset. The signed difference must be above zero, so a time of
  // 5000 takes effect at 5001, not at 5000.
  if (bleedOutTime <= 0 || static_cast<int32_t>(GameTimeMs() - static_cast<uint32_t>(bleedOutTime)) <= 0) return;
  monster.DropWalker();
  if (MonsterRagdoll* body = monster.Ragdoll()) body->SwitchOn();
  // The policemen think only while this is 1, so no further walker requests follow from Think.
  monster.aiActive = 0;
  monster.dead = 1;
}

// Writes its values unconditionally, so it has to run before LoadAIParams, or it would overwrite
// the object's own parameters.
void SetPoliceTuning(MonsterAI& monster, float frontDistance, float sideDistance) {
  monster.health = 100;
  monster.front_attack_distance = frontDistance;
  monster.side_attack_distance[0] = monster.side_attack_distance[1] = sideDistance;
  monster.rear_attack_distance = 50.0f;
  monster.up_attack_distance = 50.0f;
  monster.listen_distance = 100.0f;
  monster.attackValue = 100.0f;
  monster.frustrum_distance = 4500.0f;
  monster.frustrum_angle = 1.57f;
  monster.fireBone = kHeadBone;
  monster.upAxis = core::vec3_t(1, 0, 0);
  monster.sideAxis = core::vec3_t(0, 0, 1);
  monster.forwardAxis = core::vec3_t(0, 1, 0);
  monster.forwardSign = 1;
  monster.state = 0;
  monster.goalPosition = core::vec3_t(0, 0, 0);
}

void FillPoliceBodyParts(MonsterAI& monster, float headFactor, float hipsFactor) {
  // The order matters because Cut reads hit parts as positions in it: entries 4 and 5 are bones 7
  // and 8 of the left arm, 6 and 7 are bones 27 and 28 of the right. An entry inserted ahead of
  // them would shift the arms.
  constexpr int kPartBones[] = {kHeadBone, 2, 1, 0, kLeftForearmBone, 8, kRightForearmBone, 28, 46, 47, 48, 50, 51, 52};
  // Starting from zero means that a second call rebuilds the table instead of extending it. The
  // array must have room for 14 entries.
  monster.bodyPartCount = 0;
  for (const int bone : kPartBones) {
    const float factor = bone == kHeadBone ? headFactor : bone == 0 ? hipsFactor : 1.0f;
    monster.bodyParts[monster.bodyPartCount++] = {bone, factor};
  }
}

}  // namespace game::ai
