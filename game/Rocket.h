// RocketController ("_rocket"): flies its object every frame along its local +y,
// optionally steering toward the object named "hero", looks ahead with a short ray and
// explodes on impact. Mode 0 is the explosive rocket (an "explosion" that scorches what it
// hit; the hero's weapons can shoot it down); mode 1 the shrink projectile (a
// "hren_explosion" and the shrink ray's damage in the player's name).
//
// Created → flying (each frame while `flying` is 1) → exploded (hidden, effects
// stopped) → deleted 100 ticks later. Homing stops for good within 1000 of the target;
// a rocket with no "hero" to steer by flies straight on.
//
// What this leaves to others: the launchers (the hero, the jumper) that set shooter,
// fuel, homing, flying, launchState, mode and explosionPower before EM_CREATE.
#pragma once

#include <cstdint>
#include <string>

#include "game/Controller.h"

namespace scene {
struct message;
class SerialStream;
}  // namespace scene

namespace game {

class RocketController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::Rocket;
  static constexpr int kLaunched = 4;
  static constexpr float kHomingStop = 1000.0f;

  RocketController() : Controller(kType) {}
  ~RocketController() override;  // releases the flight sound
  RocketController(const RocketController&) = delete;
  RocketController& operator=(const RocketController&) = delete;
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new RocketController; }
  // launchState, then flying: 4 bytes each.
  void Serialize(scene::SerialStream* stream) override;
  void DescribeFields(std::string& line) const override;

  void SetShooter(const scene::GAME_OBJECT* object) { shooter = object ? object->Handle() : 0u; }
  // The rigid-body links: the last is the rocket's; a shrink projectile's are active and
  // awake, an explosive rocket's inert.
  void BindRocketBody();
  // The frame timer and, for mode 0, the flame, the smoke and the loop; launchState 4.
  void LaunchRocket();
  // Hides the rocket: the loop released, meshes and lights deleted, particles stopped,
  // the flame deleted.
  void DisarmRocket();

  uint32_t shooter = 0;      // node handle; never hit by the own ray
  uint32_t physicsLink = 0;  // link handle
  uint32_t flame = 0;        // node handles of the attached effects
  uint32_t smoke = 0;
  int32_t removeCountdown = 100;
  int32_t fuel = 200;
  uint8_t homing = 0;
  int32_t flying = 0;
  int32_t launchState = 0;
  int32_t exploded = 0;
  uint32_t target = 0;       // node handle of "hero"
  int sound = 0;
  float closestDistance = 10000.0f;
  float explosionPower = 45.0f;
  int32_t mode = 0;
  core::vec3_t lastPosition;

 private:
  void Tick();
  void FlightStep();
  void Steer(const core::vec3_t& toTarget);
  void ShrinkBurst(scene::GAME_OBJECT* touched, const core::vec3_t& point);
  void OnShotDown();
};

}  // namespace game
