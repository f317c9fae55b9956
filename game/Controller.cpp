// The class names, the checked downcast's log and the hit effect's forward.
#include "game/Controller.h"

#include <iterator>
#include <set>
#include <utility>

#include "core/Log.h"

namespace game {

namespace {

// Indexed by the numeric value of ControllerType, so the order must follow the enum: Hero is 7 and
// entry 7 is "HeroController". The assertion below compares only the counts; two swapped names
// would still compile.
constexpr const char* kTypeNames[] = {
    "none",
    "DefaultController",
    "ScriptController",
    "ProximityController",
    "WatchCameraController",
    "CameraZoneController",
    "TPSPlayerController",
    "HeroController",
    "BomjAI",
    "ChickenAI",
    "CyborgAI",
    "DragonAI",
    "FlamemanAI",
    "FlySkateAI",
    "GlowWormAI",
    "GrandMomAI",
    "JumperAI",
    "MosquitoAI",
    "NeddyAI",
    "PoliceAI",
    "PoliceAI2",
    "RobotAI",
    "RoboGunAI",
    "RobotesAI",
    "ScreamerAI",
    "SpiderAI",
    "SupaMoleAI",
    "SupaRatAI",
    "SWATAI",
    "TentacleAI",
    "AlienAI",
    "ZombieAI",
    "BoidsController",
    "RocketController",
    "SpitController",
    "LaserController",
    "LaserEmitterController",
    "SteamController",
    "FireController",
    "ExplosionController",
    "MolotovController",
    "GrenadeController",
    "PickableWeaponController",
    "DoorController",
    "AutoDoorController",
    "LifetimeController",
    "RespawnController",
};
static_assert(std::size(kTypeNames) == static_cast<size_t>(ControllerType::Count), "a name for every class");

// Built on first call, so an installer running during static initialization still finds it
// constructed. It starts empty and tests false.
HitEffectSpawner& Spawner() {
  static HitEffectSpawner spawner;
  return spawner;
}

}  // namespace

const char* ControllerTypeName(ControllerType type) {
  const int index = static_cast<int>(type);
  // Type() casts typeTag unchecked, so a value outside the enum can arrive here; it reads as
  // "none" instead of indexing past the table.
  return index >= 0 && index < static_cast<int>(ControllerType::Count) ? kTypeNames[index] : "none";
}

ControllerType TypeOf(const scene::ObjectController* controller) {
  // Tags of 0, below 0, or from Count upwards all become None, so ControllerCast refuses them for
  // a real class.
  if (!controller || controller->typeTag <= 0 || controller->typeTag >= static_cast<int>(ControllerType::Count)) {
    return ControllerType::None;
  }
  return static_cast<ControllerType>(controller->typeTag);
}

void LogControllerMismatch(ControllerType expected, ControllerType found) {
  static std::set<std::pair<ControllerType, ControllerType>> logged;
  // The pair is ordered: Door expected with Rocket found is logged separately from the reverse.
  if (!logged.insert({expected, found}).second) return;
  WriteLogParams("A %s was expected, the object has a %s: left alone.", ControllerTypeName(expected),
                 ControllerTypeName(found));
}

scene::GAME_OBJECT* Controller::SpawnHitEffect(core::vec3_t point, const char* effectName, int bone, int triangle,
                                               int wallmarkKind) {
  // Calling an empty std::function would throw, so a missing spawner is tested first, as is the
  // owner dereferenced below.
  if (!owner || !Spawner()) return nullptr;
  return Spawner()(*owner, point, effectName ? effectName : "", bone, triangle, wallmarkKind);
}

void SetHitEffectSpawner(HitEffectSpawner spawner) { Spawner() = std::move(spawner); }

}  // namespace game
