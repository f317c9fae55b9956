// Bolts that fly in fixed steps on a 5 ms timer (one step a frame at most), and the trap
// that fires them. All three sit on the proximity base without using its queries.
//
// LaserEmitterController ("_laser_emitter" ["_" period ms], default 2000): clones a
// "laser" every period at its bone 0, its local -x along the emitter's local +y.
// LaserController ("_laser"): steps `speed` along its local +x, up to 80 steps; a ray
// ahead damages the first object within one step (never its shooter) and ends the bolt.
// SpitController ("_spit"): steps 45 along its local +x, up to 80 steps; the physics'
// first contact with anything but the shooter damages it (kind 101, 10.0) and ends it.
//
// What this leaves to others: the monsters and the hero that clone and set up bolts
// (shooter, kind, damage, speed) before their EM_CREATE is delivered.
#pragma once

#include <cstdint>
#include <string>

#include "game/ProximityController.h"

namespace scene {
struct message;
}

namespace game {

constexpr int kBoltMaxSteps = 80;

class LaserEmitterController : public ProximityController {
 public:
  static constexpr ControllerType kType = ControllerType::LaserEmitter;
  static constexpr int kDefaultPeriodMs = 2000;
  static constexpr int kBoltDamage = 15;

  explicit LaserEmitterController(int periodMs = kDefaultPeriodMs) : ProximityController(kType), period(periodMs) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new LaserEmitterController(period); }
  void DescribeFields(std::string& line) const override;

  int32_t fireTimer = 0;
  int32_t period;

 private:
  void Fire();
};

// What lasers and spit share: a bolt stepping on a 5 ms timer with its flight body and
// sound, fired by a shooter it never hurts.
class BoltController : public ProximityController {
 public:
  void SetShooter(const scene::GAME_OBJECT* object) { shooter = object ? object->Handle() : 0u; }
  void DescribeFields(std::string& line) const override;

  int32_t steps = 0;
  uint8_t done = 0;          // told to go: later ticks and contacts do nothing
  int sound = 0;             // the flight sound, 0 when none
  uint32_t shooter = 0;      // node handle, 0 none
  uint32_t physicsLink = 0;  // link handle of the flight body, 0 none

 protected:
  explicit BoltController(ControllerType type) : ProximityController(type) {}
  // EM_CREATE: the step timer, no steps, the flight body.
  void StartFlight();
  // EM_DESTROY lets the flight sound play on where it is; EM_SOUND forgets it.
  void OnFlightSound(const scene::message& m);
};

class LaserController : public BoltController {
 public:
  static constexpr ControllerType kType = ControllerType::Laser;

  LaserController() : BoltController(kType) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override;

  float speed = 90.0f;
  int32_t kind = 1;  // flight sound: 0 acid, 1 laser, 2 plasma, other none
  int32_t damage = 10;

 private:
  void Step();
};

class SpitController : public BoltController {
 public:
  static constexpr ControllerType kType = ControllerType::Spit;
  static constexpr float kStep = 45.0f;
  static constexpr float kDamage = 10.0f;

  SpitController() : BoltController(kType) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new SpitController; }

 private:
  void Step();
  void OnContact(const scene::message& m);
};

}  // namespace game
