// The zombie: the policeman's body with its third head and hands (PoliceBody), which
// shambles toward its enemy, turns toward him and bites or claws at very close range.
// It keeps coming after losing parts; only without head and both hands does it turn away
// and bleed out. A hit on bone 0 (part 3) kills it at once.
//
// Walker states (layer 0 of the level's FreeWalk data): 0 standing, 1 walking, 2 and 3
// turning in place (negative, positive bearing), 4 and 5 turning when blocked, 6, 7 and
// 9 the attacks. Events: 1 a state was entered, 11 an attack's hit frame.
//
// The base handling runs twice on each of its think ticks (once before the kind, once
// after): a shrunk zombie's countdown falls by two a tick, and the freeze tests run
// twice. Saved games and level scripts are tuned to that pace.
#pragma once

#include "core/Vector.h"
#include "game/ai/MonsterAI.h"
#include "game/ai/PoliceBody.h"

namespace game {
struct ControllerChoice;
}

namespace game::ai {

class ZombieAI : public MonsterAI {
 public:
  static constexpr ControllerType kType = ControllerType::Zombie;
  // The zombie's blow.
  static constexpr int kBiteDamageKind = 136;
  // A script sets this state before creation: the zombie hunts "hero" from the start.
  static constexpr int kStateHunting = 6;

  // node: the object's element (null for clones); object: its owner, for the log.
  ZombieAI(scene::GAME_OBJECT* object, const platform::XmlNode* node);

  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override;
  void Serialize(scene::SerialStream* stream) override { SerializeMonsterState(stream); }
  void DescribeFields(std::string& line) const override;
  // Blocked while walking: stands (state 0) until the way is clear.
  void Stop() override;
  int Shrink(int restore) override { return ShrinkShared(restore); }

  const PoliceBody& Body() const { return body; }
  PoliceBody& Body() { return body; }
  core::vec3_t moveVector;  // the last move step, negated while it turns away

 private:
  void OnCreate();
  void Think();
  bool Turn();
  bool Attack(float distance);
  // Not shrunk, and one of head and hands still on.
  bool IsArmed() const;
  int Request(int walkerState) { return RequestWalkerState(walkerState); }
  void Face(core::vec3_t direction) { FaceWalker(direction); }

  PoliceBody body{BodyKind::Zombie};
};

// The factory's constructor of "_zombie" objects.
scene::ObjectController* MakeZombieAI(scene::GAME_OBJECT& object, const ControllerChoice& choice,
                                      const platform::XmlNode* element);

}  // namespace game::ai
