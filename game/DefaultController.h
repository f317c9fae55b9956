// The controllers of scene props, chosen by the scriptname: DefaultController for every
// object whose scriptname is empty, and the doors built on it.
//
// DefaultController: a hit by the hero's weapons shows the hit table's effect (with its
// wallmark) and sound for the surface hit, and pushes the prop's rigid body three times
// along the shot; notifies 137 and 144 show a blood or green gib fountain.
// DoorController ("_door", "_door_key"): a hinged door that swings 90 degrees about z of
// its bone 0 when used (notify 1000), at 4 degrees a 20 ms tick; "_door_key" opens only
// for the hero holding the key, which it takes. Notify 1001 swings it regardless.
// AutoDoorController ("_door_auto", "_door_auto_key"): a door that slides along its own
// x while the player or a monster stands near, a tenth of its way a tick; "_door_auto_key"
// starts locked; notify 1001 holds it open, 1002 locks it shut at once.
//
// Saved state: nothing for a prop; the doors' fields (Serialize). A cloned door is
// fresh: never locked, never needing the key.
//
// What this leaves to others: the hit table (game/HitEffectTable.h), the hit effect and
// marks (objects/), the hero's use action that sends notify 1000 and his hint line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Quaternion.h"
#include "game/Controller.h"

namespace scene {
struct message;
}

namespace game {

constexpr int32_t kNotifyUse = 1000;
constexpr int32_t kNotifyDoorForce = 1001;  // hinged: swing; sliding: hold open
constexpr int32_t kNotifyDoorLock = 1002;   // sliding: shut and locked
constexpr int32_t kNotifyBloodFountain = 137;
constexpr int32_t kNotifyGreenFountain = 144;

constexpr int kHingedDoorClass = 8;  // at rest; the factory sets it
constexpr int kSlidingDoorClass = 9;
constexpr int kMovingDoorClass = 5;  // a swinging door does not collide
constexpr int kDoorTickMs = 20;
constexpr float kDoorStepDeg = 4.0f;
constexpr float kDoorOpenDeg = 90.0f;
constexpr float kDoorSlideStep = 0.1f;
constexpr float kUndefinedZ = -100000.0f;  // UNDEFINE_Z: the closed position not taken yet

// "Нужен ключик!" in Windows-1251: what the hero is told at a key door without the key.
constexpr const char* kNeedKeyHint = "\xcd\xf3\xe6\xe5\xed \xea\xeb\xfe\xf7\xe8\xea!";

// Where a door's line for the hero's hint goes (the hero's SetHintText, which main
// installs); empty: nowhere.
using HintSetter = std::function<void(const char* text)>;
void SetDoorHintSetter(HintSetter setter);

class DefaultController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::Default;

  DefaultController() : Controller(kType) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new DefaultController; }

  uint32_t body = 0;  // handle of the owner's last rigid-body link, 0 none; found at EM_CREATE

 protected:
  explicit DefaultController(ControllerType type) : Controller(type) {}
  // For the doors: true when the message needs nothing more of them, because there is
  // no owner or it is one they leave to the prop (contacts, destruction, hits), which
  // has then been handled.
  bool IsHandledAsProp(scene::message* m);
  // The door's repeating 20 ms timer, which every tick moves it.
  void StartTicks();

 private:
  void OnDamage(const scene::message& m);
  void OnNotify(const scene::message& m);
};

class DoorController : public DefaultController {
 public:
  static constexpr ControllerType kType = ControllerType::Door;

  DoorController() : DefaultController(kType) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new DoorController; }
  // opening (1 byte), needsKey (1 byte), closedRotation (x, y, z, w floats): 18 bytes.
  // Read: the flags as 0 or 1, a rotation that is no number as none; angle 0, so the
  // next EM_CREATE stands an open door at 90 degrees.
  void Serialize(scene::SerialStream* stream) override;
  void DescribeFields(std::string& line) const override;

  uint8_t opening = 0;   // 1: moving towards open
  uint8_t needsKey = 0;  // 1: opens only for the hero holding the key
  core::Quaternion closedRotation;  // bone 0's, taken at the first EM_CREATE
  float angle = -1.0f;   // degrees open, 0 .. 90; -1 before the first EM_CREATE

 private:
  void Swing();
  void Use();
};

class AutoDoorController : public DefaultController {
 public:
  static constexpr ControllerType kType = ControllerType::AutoDoor;

  AutoDoorController() : DefaultController(kType) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new AutoDoorController; }
  // heldOpen, locked (1 byte each), slide (float), occupied (1 byte), closedPosition
  // (3 floats): 19 bytes. Read: the flags as 0 or 1, slide within 0 .. 1, a coordinate
  // that is no number as 0.
  void Serialize(scene::SerialStream* stream) override;
  void DescribeFields(std::string& line) const override;

  uint8_t locked = 0;    // does not move
  uint8_t heldOpen = 0;  // open whoever is near
  float slide = 0.0f;    // 0 shut .. 1 open
  uint8_t occupied = 0;  // somebody was near at the last tick
  float slideLength = 0.0f;
  core::vec3_t closedPosition{0.0f, 0.0f, kUndefinedZ};

 private:
  void Slide();
  bool IsSomebodyNear() const;
  void PlaceAtSlide();
};

// The factory rows of the props and doors; GameLogic sets them at its start and clears
// them when it goes.
void InstallPropControllers(bool isInstalled);

}  // namespace game
