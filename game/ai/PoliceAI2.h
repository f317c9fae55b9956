// The policeman with a pistol: the policeman's body (PoliceBody) armed with a Makarov
// that he raises, aims and fires in bursts of hitscan shots. He runs at his enemy, turns
// in place when the enemy is far to the side, shouts, and shoots from any distance once
// he faces him. Without his pistol hand he flees and bleeds out; his corpse leaves a
// pistol magazine.
//
// Walker states (layer 0 of the level's FreeWalk data): 0 standing, 7 raising the
// pistol, 8 aiming, 9 lowering it, 10 and 11 running (11 requested), 14 and 15 turning
// in place (negative, positive bearing), 16 firing. Events: 1 a state was entered, 11 a
// shot (in any of the states 16 to 20).
//
// The burst counter only sets the pause between bursts: a firing clip shoots at each of
// its events 11 whatever the counter says.
#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "game/ai/MonsterAI.h"
#include "game/ai/PoliceBody.h"

namespace game {
struct ControllerChoice;
}

namespace game::ai {

class PoliceAI2 : public MonsterAI {
 public:
  static constexpr ControllerType kType = ControllerType::Police2;
  // The Makarov's damage kind, and the reach of its shots.
  static constexpr int kShotKind = 5;
  static constexpr float kShotRange = 10000.0f;

  // node: the object's element (null for clones); object: its owner, for the log.
  PoliceAI2(scene::GAME_OBJECT* object, const platform::XmlNode* node);

  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override;
  // The state layout with bodyVariant as the kind's value (the burst is not kept).
  void Serialize(scene::SerialStream* stream) override { SerializeMonsterStateMode(stream, body.bodyVariant); }
  void DescribeFields(std::string& line) const override;
  // Blocked while running: stands (state 0) until the way is clear; without the pistol
  // hand, dies on the next tick.
  void Stop() override;
  int Shrink(int restore) override { return ShrinkShared(restore); }

  const PoliceBody& Body() const { return body; }
  PoliceBody& Body() { return body; }

  core::vec3_t moveVector;  // the last move step, negated while fleeing
  float aimTolerance = 0.0f;  // degrees: 50 in the states 7, 8 and 16, else 0
  int32_t burstShotsLeft = 0;  // shots until the burst's pause
  int32_t nextBurstTime = 0;  // game time (ms) before which no far shot starts
  int32_t shotLock = -1;  // game time (ms) until which no close shot starts; -1 none

 private:
  void OnCreate();
  void Think();
  bool Turn();
  // True when the think step ends here.
  bool Shoot(float distance);
  bool ShootClose();
  bool ShootFar();
  void Fire();
  void LockShots();
  int Request(int walkerState) { return RequestWalkerState(walkerState); }
  void Face(core::vec3_t direction) { FaceWalker(direction); }
  bool HasPistolHand() const { return body.Has(BodyPiece::RightHand); }

  PoliceBody body{BodyKind::Police2};
};

// The factory's constructor of "_police2" objects.
scene::ObjectController* MakePoliceAI2(scene::GAME_OBJECT& object, const ControllerChoice& choice,
                                       const platform::XmlNode* element);

}  // namespace game::ai
