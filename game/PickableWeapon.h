// PickableWeaponController ("_picableweapon[_N]"): a weapon or ammunition item lying in
// the level. It pulses and spins on a timer of 18 .. 22 ms and, when the object named
// "hero" is close, offers itself to him with EM_COLLISION (lparam the item's class code,
// rparam the item, i[8] the ammunition it carries); a refused offer comes again after
// 10 ticks. What the item gives is its object's class, not this controller's business;
// the hero takes it (and deletes it) or leaves it lying.
//
// N, the ammunition carried, is -1 for one clip of the weapon. The hero writes
// "_picableweapon_N" into the scriptname of a weapon he drops, so a saved level brings
// the item back with its ammunition: the controller itself saves nothing.
//
// What this leaves to others: the hero's pickup rules (game/HeroPickups.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "game/Controller.h"
#include "game/ControllerFactory.h"

namespace scene {
struct message;
}

namespace game {

// The box around the hero's bone 0 in which an item offers itself: |dx|, |dy| below
// 80, dz (item above hero) between -80 and 180, both ends out.
constexpr float kOfferSide = 80.0f;
constexpr float kOfferBelow = -80.0f;
constexpr float kOfferAbove = 180.0f;
constexpr int32_t kOfferCooldownTicks = 10;  // after every offer
constexpr int32_t kDropCooldownTicks = 100;  // a weapon the hero just dropped

class PickableWeaponController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::PickableWeapon;

  explicit PickableWeaponController(int32_t carried = -1) : Controller(kType), amount(carried) {}
  // The same ammunition; phase, cooldown and the hero start afresh at its EM_CREATE.
  ObjectController* Clone() const override { return new PickableWeaponController(amount); }
  void OnEvent(scene::message* m) override;
  void DescribeFields(std::string& line) const override;

  int32_t amount;          // ammunition carried; -1: one clip of the weapon
  uint32_t hero = 0;       // node handle of "hero", looked up at EM_CREATE; 0 none
  float phase = 0.0f;      // pulse and spin, radians; 0.1 a tick
  int32_t cooldown = 0;    // ticks left before the next offer

 private:
  void Tick();
};

// The factory row of "_picableweapon": the suffix's number is the amount.
scene::ObjectController* MakePickableWeapon(scene::GAME_OBJECT& object, const ControllerChoice& choice,
                                            const platform::XmlNode* element);

}  // namespace game
