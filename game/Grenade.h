// Thrown objects that react to the physics' contact messages (EM_COLLISION: lparam the
// object touched, i[0..2] the point, i[3..5] the normal, i[6] the triangle or -1).
//
// GrenadeController ("_grenade"): by its fuse, -1 explodes at the first contact, -2 is
// a brick or grenade that turns into a pickup (the player's touch offers it to him, the
// first other contact of a brick hurts), 0 or more explodes that many ms after creation.
// MolotovController ("_molotov_coctail"): breaks at the first contact and sets fire to
// what it hit.
//
// The physics posts a contact at every update while bodies touch, and every body that
// touched posts too, so several contacts may wait in one dispatch before the deletion a
// first one asked for is delivered: a contact grenade and a molotov act on the first only.
//
// What this leaves to others: the thrower (sets damage and fuse before EM_CREATE), the
// explosion and fire effects they clone (game/Explosion.h).
#pragma once

#include <cstdint>
#include <string>

#include "game/Controller.h"

namespace scene {
struct message;
}

namespace game {

// Objects with a GrenadeController that have been created and not yet destroyed.
inline int GrenadeCount = 0;

constexpr int kClassBrick = 62;
constexpr int kClassGrenadeF1 = 61;
constexpr int kClassRobot = 16;

class GrenadeController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::Grenade;
  static constexpr int kFuseContact = -1;
  static constexpr int kFusePickup = -2;

  GrenadeController() : Controller(kType) {}
  ~GrenadeController() override;  // uncounts a grenade that went without its EM_DESTROY
  GrenadeController(const GrenadeController&) = delete;
  GrenadeController& operator=(const GrenadeController&) = delete;
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new GrenadeController; }
  void DescribeFields(std::string& line) const override;

  float damage = 35.0f;
  int32_t fuse = kFuseContact;
  uint8_t hitDone = 0;   // a brick's first damaging contact was taken
  uint8_t done = 0;      // a contact grenade has exploded
  bool isCounted = false;

 private:
  void OnTimer();
  void OnContact(const scene::message& m);
  void Uncount();
};

class MolotovController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::Molotov;

  MolotovController() : Controller(kType) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new MolotovController; }

  uint8_t done = 0;  // broken: later contacts of the same dispatch do nothing

 private:
  void Break(const scene::message& m);
};

}  // namespace game
