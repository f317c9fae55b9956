// The controller classes of game logic and the base they share: every class carries a
// type tag in the scene's ObjectController (typeTag), so code that writes another
// controller's fields (the hero setting up a rocket, a spawn point its swarm) reaches
// them through ControllerCast, which checks the tag instead of trusting a name; the
// engine has no run-time type information to ask.
//
// What this leaves to others: the factory (game/ControllerFactory.h) and the classes
// themselves, each in its own file; the hit effect a controller spawns is objects/'.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Vector.h"
#include "scene/GameObject.h"

namespace game {

// One value per controller class; 0 is left to controllers of no class of game logic.
// The order is that of the factory's token table after the first three.
enum class ControllerType : int {
  None = 0,
  Default,
  Script,
  Proximity,
  WatchCamera,
  CameraZone,
  TpsPlayer,
  Hero,
  Bomj,
  Chicken,
  Cyborg,
  Dragon,
  Flameman,
  FlySkate,
  GlowWorm,
  GrandMom,
  Jumper,
  Mosquito,
  Neddy,
  Police,
  Police2,
  Robot,
  RoboGun,
  Robotes,
  Screamer,
  Spider,
  SupaMole,
  SupaRat,
  Swat,
  Tentacle,
  Alien,
  Zombie,
  Boids,
  Rocket,
  Spit,
  Laser,
  LaserEmitter,
  Steam,
  Fire,
  Explosion,
  Molotov,
  Grenade,
  PickableWeapon,
  Door,
  AutoDoor,
  Lifetime,
  Respawn,
  Count
};

// The class name ("PoliceAI2", "ScriptController"), as the log and dumpstate say it.
const char* ControllerTypeName(ControllerType type);
// The class of a controller: None for one of no class of game logic, and for null.
ControllerType TypeOf(const scene::ObjectController* controller);

// The base of game logic's controllers: the scene's ObjectController with its type tag
// set, the fields dumpstate shows, and the hit effect.
class Controller : public scene::ObjectController {
 public:
  explicit Controller(ControllerType type) { typeTag = static_cast<int>(type); }
  ControllerType Type() const { return static_cast<ControllerType>(typeTag); }

  // Appends the class's own " key=value" fields to an object's dumpstate line.
  virtual void DescribeFields(std::string& /*line*/) const {}

  // Clones the pool's effect object of that name at the hit point (world coordinates)
  // on the owner's bone or mesh triangle (-1: follows the bone), with a wallmark of
  // kind there (-1: none); the new object or null. Objects' work: until it is
  // installed (SetHitEffectSpawner) nothing appears.
  scene::GAME_OBJECT* SpawnHitEffect(core::vec3_t point, const char* effectName, int bone, int triangle,
                                     int wallmarkKind);
};

using HitEffectSpawner = std::function<scene::GAME_OBJECT*(scene::GAME_OBJECT& owner, core::vec3_t point,
                                                           const char* effectName, int bone, int triangle,
                                                           int wallmarkKind)>;
// main installs the scene objects' spawner; empty: none.
void SetHitEffectSpawner(HitEffectSpawner spawner);

// A mismatch of ControllerCast is logged once per pair of classes.
void LogControllerMismatch(ControllerType expected, ControllerType found);

// The controller as class T (T::kType names its class), or null when it is null or of
// another class; the mismatch of a controller that is there is logged once, and the
// caller leaves the object alone.
template <class T>
T* ControllerCast(scene::ObjectController* controller) {
  if (!controller) return nullptr;
  if (TypeOf(controller) != T::kType) {
    LogControllerMismatch(T::kType, TypeOf(controller));
    return nullptr;
  }
  return static_cast<T*>(controller);
}

}  // namespace game
