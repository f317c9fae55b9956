// SteamController ("_steam" ["_" spread ["_" damage ["_" box ["_" period]]]]): a vent
// that scalds the monsters and the player standing in its jet every 300 ms. The jet is a
// cone along the vent's bone 0 -y axis (spread degrees wide, as long as bone 0's radius)
// or, with box non-zero, bone 0's box; either way only objects whose centre lies within
// bone 0's radius are hurt.
//
// A vent with a period above 0 cycles: it blows for period ms and rests for half a
// period, pausing its sound emitters and holding back its particle emitters while it
// rests, and starts at a random point of the cycle. Notify 89 sets the damage (0: off)
// and rewrites the name, so a saved level keeps the setting (the period is not in the
// new name; the saved phase and period keep the cycle).
//
// What this leaves to others: the hero and the monsters that take the damage (kind
// kDamageSteam) and the scripts or spawn points that post notify 89.
#pragma once

#include <cstdint>
#include <string>

#include "game/ProximityController.h"

namespace scene {
struct message;
class SerialStream;
}  // namespace scene

namespace game {

constexpr int kNotifySteamSwitch = 89;

class SteamController : public ProximityController {
 public:
  static constexpr ControllerType kType = ControllerType::Steam;
  static constexpr int kTickMs = 300;
  static constexpr int32_t kNotCycling = -1000000;  // phase of a vent that blows all the time

  SteamController(float spreadDeg, float damage, int32_t box, int32_t periodMs)
      : ProximityController(kType), spreadAngle(spreadDeg), damagePerTick(damage), boxShape(box), period(periodMs) {}
  void OnEvent(scene::message* m) override;
  // A cone vent of the same spread and damage; the box and the period are not copied.
  ObjectController* Clone() const override { return new SteamController(spreadAngle, damagePerTick, 0, -1); }
  // phase, then period: 4 bytes each.
  void Serialize(scene::SerialStream* stream) override;
  void DescribeFields(std::string& line) const override;
  // Advances the cycle by one tick, switching the emitters of a vent with an owner;
  // false while the vent rests.
  bool AdvanceCycle();

  int32_t tickTimer = 0;
  scene::Frustum jet{};  // the cone of the last tick
  float spreadAngle;     // degrees
  float damagePerTick;   // 0: off
  int32_t boxShape;      // non-zero: the box of bone 0 instead of the cone
  int32_t phase = kNotCycling;  // ms; counts down by the tick while cycling
  int32_t period;               // ms; cycling needs more than 0

 private:
  void Start();
  void Switch(int32_t rparam);
  void Tick();
  void SwitchEmitters(bool isResting);
  void Scald();
};

}  // namespace game
