// The SWAT trooper: a walking monster with the groza rifle. It keeps its distance, aims
// from one of two stances, fires bursts of hitscan shots (kind 7), throws rifle grenades
// when the way ahead is free, dodges grenades that land near it, and speaks short radio
// lines while alive. Its hands are meshes of their own: a hit on an arm swaps the hand
// for a stump; without the right hand the rifle is gone, it runs away and collapses
// three seconds later.
//
// Walker states (layer 0 of the level's FreeWalk data): 0 standing, 1 aiming in the
// first stance, 2 raising the rifle into it, 5 running, 10 and 13 the dodges' starts, 11
// -> 12 and 14 -> 15 their continuations and ends, 28 taking the second stance, 29
// aiming in it, 31 its burst, 36 the first stance's burst (event 11 in 31 to 40 fires a
// shot), 41 and 42 the grenade throws (second, first stance), 51 and 52 turning
// (negative, positive bearing). Event 1: a state was entered.
//
// The shared generator is seeded with 135 at its construction and at its EM_CREATE, so
// troopers made in one frame draw alike; level scripts rely on that pace.
#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "game/ai/MonsterAI.h"

namespace game {
struct ControllerChoice;
}

namespace game::ai {

class SwatAI : public MonsterAI {
 public:
  static constexpr ControllerType kType = ControllerType::Swat;
  static constexpr int kShotKind = 7;  // the groza
  static constexpr float kShotRange = 10000.0f;
  static constexpr int kGrenadeClass = 30;

  // node: the object's element (null for clones); object: its owner, for the log.
  SwatAI(scene::GAME_OBJECT* object, const platform::XmlNode* node);

  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override;
  // The state layout with the three saved words between auxPoint and homePosition.
  void Serialize(scene::SerialStream* stream) override { SerializeMonsterStateWords(stream, savedWords); }
  void DescribeFields(std::string& line) const override;
  // Blocked while running or dodging: stands until the way is clear; unarmed, collapses
  // on the next tick.
  void Stop() override;
  // The base's, then the walker back to state 0 at layer speed 1.5; 0.
  int Shrink(int restore) override;

  bool HasLeftHand() const { return Hand(leftHand) != nullptr; }
  bool HasRightHand() const { return Hand(rightHand) != nullptr; }
  scene::GAME_OBJECT* Gun() const;

  core::vec3_t moveVector;  // the last move step, negated while it flees
  int32_t savedWords[3] = {};  // kept only by the save
  int32_t nextAttackTime = 0;  // game time (ms) before which no attack starts
  int32_t burstCount = 0;  // shots before the next pause
  int32_t deathTime = -1;  // game time (ms) of the collapse; -1 none

 private:
  void OnCreate();
  void OnTime();
  void OnHit(const scene::message& m);
  void Think();
  bool Turn();
  bool Attack(float distance);
  int PickAttack(const int (&entries)[5]);
  void Fire();
  void ThrowGrenade();
  bool IsGrenadeNear() const;
  bool AttachHands();
  void CutHand(uint32_t& hand, const char* stumpName);
  void PlayOnOwner(const char* sound) const;
  int Request(int walkerState) { return RequestWalkerState(walkerState); }
  void Face(core::vec3_t direction) { FaceWalker(direction); }
  static scene::LINK* Hand(uint32_t handle);

  uint32_t leftHand = 0;  // mesh node handles; 0 once lost or never had
  uint32_t rightHand = 0;
  uint32_t gun = 0;  // node handle of the rifle
};

// The factory's constructor of "_swat" objects.
scene::ObjectController* MakeSwatAI(scene::GAME_OBJECT& object, const ControllerChoice& choice,
                                    const platform::XmlNode* element);

}  // namespace game::ai
