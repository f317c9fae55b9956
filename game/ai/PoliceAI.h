// The policeman with a baton: a walking human that shouts at the player, turns toward
// him, runs up and strikes him at close range. He wears the policeman's body
// (PoliceBody): without his baton hand he flees and soon bleeds out.
//
// Walker states (layer 0 of the level's FreeWalk data): 0 standing, 7 and 8 running (8
// requested), 11 and 12 turning in place (negative, positive bearing; also the side
// steps when blocked), 13 and 14 the strikes. Events: 1 a state was entered, 11 the
// strike's hit frame.
#pragma once

#include "core/Vector.h"
#include "game/ai/MonsterAI.h"
#include "game/ai/PoliceBody.h"

namespace game {
struct ControllerChoice;
}

namespace game::ai {

class PoliceAI : public MonsterAI {
 public:
  static constexpr ControllerType kType = ControllerType::Police;
  // The baton's damage kind.
  static constexpr int kBatonDamageKind = 108;

  // node: the object's element (null for clones); object: its owner, for the log.
  PoliceAI(scene::GAME_OBJECT* object, const platform::XmlNode* node);

  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override;
  // The state layout with bodyVariant as the kind's value.
  void Serialize(scene::SerialStream* stream) override { SerializeMonsterStateMode(stream, body.bodyVariant); }
  void DescribeFields(std::string& line) const override;
  // Blocked while running: stands (state 0) until the way is clear; without the baton
  // hand, dies on the next tick.
  void Stop() override;
  int Shrink(int restore) override { return ShrinkShared(restore); }

  const PoliceBody& Body() const { return body; }
  PoliceBody& Body() { return body; }
  core::vec3_t moveVector;  // the last move step, negated while fleeing

 private:
  void OnCreate();
  void Think();
  bool Turn(float distance);
  bool Attack(float distance);
  int Request(int walkerState) { return RequestWalkerState(walkerState); }
  void Face(core::vec3_t direction) { FaceWalker(direction); }
  bool HasBatonHand() const { return body.Has(BodyPiece::RightHand); }

  PoliceBody body{BodyKind::Police};
};

// The factory's constructor of "_police" objects.
scene::ObjectController* MakePoliceAI(scene::GAME_OBJECT& object, const ControllerChoice& choice,
                                      const platform::XmlNode* element);

}  // namespace game::ai
