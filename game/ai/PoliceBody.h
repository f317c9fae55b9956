// The policeman's body, which the baton and pistol policemen and the zombie share: a
// head and two hands that are separate mesh nodes attached at creation and cut off by
// hits (a stump and a blood fountain take their place, a lost head also flies off as a
// gib ball, the part's occluder boxes stop counting), and the bleeding out that follows.
// The kinds differ in a few rules, chosen by BodyKind.
//
// Everything kept between messages is a handle resolved at use: a part deleted by
// anything else counts as lost.
//
// What this leaves to others: the damage itself (MonsterAI::OnDamage), the kinds'
// think steps, and the corpse's removal (MonsterAI::RunCorpsePhase).
#pragma once

#include <cstdint>
#include <string>

namespace scene {
struct message;
class LINK;
class GAME_OBJECT;
}  // namespace scene

namespace game::ai {

class MonsterAI;

enum class BodyKind { Police, Police2, Zombie };

enum class BodyPiece { Head, LeftHand, RightHand };
constexpr int kBodyPieceCount = 3;

class PoliceBody {
 public:
  explicit PoliceBody(BodyKind bodyKind) : kind(bodyKind) {}

  // At the monster's creation, alive: head, left and right hand from the parts object,
  // then the weapon on the right hand (police kinds). A part the object already carries
  // (a loaded save keeps the meshes attached before the first attached object) is
  // adopted, and one whose stump it carries counts as lost; only what is missing is
  // attached.
  void Attach(MonsterAI& monster);
  // After OnDamage and CheckOverkill: the part of the hit (i[6]) may come off.
  void Cut(MonsterAI& monster, const scene::message& m);
  // Every think tick: once bleedOutTime has passed, the walker goes (once), the ragdoll
  // is woken (again each tick until the corpse goes), and the monster is dead.
  void CheckBleedOut(MonsterAI& monster) const;
  // Forgets every part (the fields are cleared at each creation).
  void Forget();
  // Its fields for dumpstate: " bodyVariant=.. bleedOutTime=.. head=0|1 leftHand=..
  // rightHand=.. weapon=..".
  void AppendFields(std::string& line) const;

  bool Has(BodyPiece piece) const;
  scene::LINK* Piece(BodyPiece piece) const;
  scene::GAME_OBJECT* Weapon() const;
  // The names this body uses for its variant.
  const char* PieceMeshName(BodyPiece piece) const;
  const char* StumpMeshName(BodyPiece piece) const;
  const char* PartsObjectName() const;
  const char* WeaponName() const;

  BodyKind kind;
  int32_t bodyVariant = 0;  // 0, 1 or 3: the meshes carry bodyVariant + 1
  int32_t bleedOutTime = -1;  // game time (ms) of death by bleeding; -1 none
  uint32_t pieces[kBodyPieceCount] = {};  // mesh node handles; 0 when lost or never had
  uint32_t weaponObject = 0;  // node handle of the baton or pistol

 private:
  void CutPiece(MonsterAI& monster, BodyPiece piece, int fountainBone);
  void ThrowHead(MonsterAI& monster) const;
  void AttachFountain(MonsterAI& monster, int bone) const;
  void SetBleedOut(int32_t delayMs);
  bool IsPolice() const { return kind != BodyKind::Zombie; }
};

// The tuning defaults the three kinds of this body share, before their ai_params: 100
// health, frontDistance ahead and sideDistance to each side, 50 behind and up, hearing
// 100, sight 4500 within 1.57, the eye on bone 4, the body's axes (x up, y forward, z to
// its left), state 0 and the goal at the origin.
void SetPoliceTuning(MonsterAI& monster, float frontDistance, float sideDistance);
// The body-part table of this skeleton (head, chest, belly, hips, arms, legs), every part
// at factor 1 but the head's and the hips'.
void FillPoliceBodyParts(MonsterAI& monster, float headFactor, float hipsFactor);

}  // namespace game::ai
