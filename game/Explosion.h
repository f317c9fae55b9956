// Explosions and fire: two short-lived effects on the proximity base whose extent is
// their object's bone 0 radius.
//
// ExplosionController ("_explosion", "_explosion?katana"): at its EM_CREATE it pushes
// the rigid bodies and damages every object its sphere finds once (never class 5),
// scorches the ground below (unless katana), then fades its light over the last 60 of
// 70 ticks of a 10 ms timer and removes its object. A projectile that spawns it may fill
// in power and the ground before EM_CREATE is delivered.
//
// FireController ("_fire", "_fire?persistent"): flickers its light every 10 ms, plays
// "fire_loop", burns what is near it and the object it hangs on every 300 ms, and dies
// down after 22 .. 39 burn ticks unless persistent.
//
// What this leaves to others: the effect objects themselves (pool content), the hit
// effect and wallmarks (objects/ through Controller::SpawnHitEffect).
#pragma once

#include <cstdint>
#include <string>

#include "game/ProximityController.h"

namespace scene {
struct message;
}

namespace game {

class ExplosionController : public ProximityController {
 public:
  static constexpr ControllerType kType = ControllerType::Explosion;
  static constexpr float kDefaultPower = 150.0f;
  static constexpr int kLifeTicks = 70;
  static constexpr int kFadeTicks = 60;

  explicit ExplosionController(bool isKatana = false) : ProximityController(kType), katana(isKatana ? 1 : 0) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new ExplosionController(katana != 0); }
  void DescribeFields(std::string& line) const override;

  // The surface under the explosion, as a projectile found it (skips the own ray unless
  // triangle is -1).
  void SetGround(const scene::GAME_OBJECT* object, int triangle) {
    groundObject = object ? object->Handle() : 0u;
    groundTriangle = triangle;
  }

  uint32_t light = 0;         // node handle of the first light of the chain, 0 none
  float power = kDefaultPower;
  int32_t ticksLeft = kLifeTicks;
  uint32_t groundObject = 0;  // node handle, 0 none
  core::vec3_t groundPoint;
  int32_t groundTriangle = 0;
  int32_t groundBone = 0;
  uint8_t katana = 0;

 private:
  void Explode();
  void PushAndDamage(const core::vec3_t& centre, float radius);
  void Scorch(const core::vec3_t& centre);
  void Tick();
};

class FireController : public ProximityController {
 public:
  static constexpr ControllerType kType = ControllerType::Fire;
  static constexpr int kFlickerMs = 10;
  static constexpr int kBurnMs = 300;
  static constexpr int kShrinkBelow = 8;
  static constexpr int kEmittersStopAt = 6;
  static constexpr float kBurnDamage = 5.0f;

  explicit FireController(bool isPersistent = false);
  ~FireController() override;  // releases the loop
  FireController(const FireController&) = delete;
  FireController& operator=(const FireController&) = delete;
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new FireController(persistent != 0); }
  void DescribeFields(std::string& line) const override;

  int32_t flickerTimer = 0;
  uint32_t light = 0;  // node handle, 0 none
  float baseRadius = 0.0f;
  core::vec3_t basePosition;
  int32_t burnTimer = 0;
  int32_t burnTicks;   // 22 .. 39 at construction
  int sound = 0;
  float soundVolume = 1.0f;  // the loop's own volume, shrunk with the fire
  uint8_t persistent = 0;

 private:
  void Start();
  void Flicker();
  void Burn();
};

}  // namespace game
