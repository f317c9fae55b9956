// The factory rows of the effect and projectile controllers, the short-lived objects
// and the spawn points, the swarm, the camera rig with its zones and the third-person
// player.
#include "game/Boids.h"
#include "game/Camera.h"
#include "game/ControllerFactory.h"
#include "game/EffectKit.h"
#include "game/Explosion.h"
#include "game/Grenade.h"
#include "game/Laser.h"
#include "game/Respawn.h"
#include "game/Rocket.h"
#include "game/Steam.h"
#include "game/TpsPlayer.h"

namespace game {

namespace {

// Serves the controllers that need nothing from the choice. Its unused parameters are there so
// that its signature matches the lambdas' and both fit the same column of kEffectRows. T needs a
// default constructor.
template <class T>
scene::ObjectController* Make(scene::GAME_OBJECT&, const ControllerChoice&, const platform::XmlNode*) {
  // A fresh object on every call, handed over as a raw pointer: nothing here keeps or deletes it.
  return new T;
}

// One controller type and the function that builds it.
struct EffectRow {
  ControllerType type;
  ControllerConstructor construct;
};

// The single list that InstallEffectControllers walks both to set and to clear, so a row added
// here needs no second entry for the clearing. A lambda is used where the constructor takes values
// from the choice, Make where it takes none.
const EffectRow kEffectRows[] = {
    {ControllerType::Explosion,
     [](scene::GAME_OBJECT&, const ControllerChoice& choice, const platform::XmlNode*) -> scene::ObjectController* {
       return new ExplosionController(choice.flag);
     }},
    {ControllerType::Fire,
     [](scene::GAME_OBJECT&, const ControllerChoice& choice, const platform::XmlNode*) -> scene::ObjectController* {
       return new FireController(choice.flag);
     }},
    {ControllerType::LaserEmitter,
     [](scene::GAME_OBJECT&, const ControllerChoice& choice, const platform::XmlNode*) -> scene::ObjectController* {
       // The number field is shared: here it goes to the laser emitter, in the Lifetime row to the
       // lifetime controller, so its meaning depends on the type chosen.
       return new LaserEmitterController(choice.number);
     }},
    {ControllerType::Steam,
     [](scene::GAME_OBJECT&, const ControllerChoice& choice, const platform::XmlNode*) -> scene::ObjectController* {
       // The order matters: both floats first, then both ints, each pair by index.
       return new SteamController(choice.steamFloats[0], choice.steamFloats[1], choice.steamInts[0],
                                  choice.steamInts[1]);
     }},
    {ControllerType::Grenade, Make<GrenadeController>},
    {ControllerType::Molotov, Make<MolotovController>},
    {ControllerType::Laser, Make<LaserController>},
    {ControllerType::Spit, Make<SpitController>},
    {ControllerType::Rocket, Make<RocketController>},
    {ControllerType::Boids, Make<BoidsController>},
    {ControllerType::WatchCamera, Make<WatchCameraController>},
    {ControllerType::CameraZone, Make<CameraZoneController>},
    {ControllerType::TpsPlayer, Make<TPSPlayerController>},
    {ControllerType::Lifetime,
     [](scene::GAME_OBJECT&, const ControllerChoice& choice, const platform::XmlNode*) -> scene::ObjectController* {
       return new LifetimeController(choice.number);
     }},
    {ControllerType::Respawn,
     [](scene::GAME_OBJECT&, const ControllerChoice& choice, const platform::XmlNode*) -> scene::ObjectController* {
       // Takes the whole choice, unlike the other rows, which pick single fields or ignore it.
       return new RespawnController(choice);
     }},
};

}  // namespace

// Called with false, it walks the same rows and sets each constructor to null, then replaces the
// swarm sizer with an empty one, so nothing set by the first call stays behind.
void InstallEffectControllers(bool isInstalled) {
  for (const EffectRow& row : kEffectRows) SetControllerConstructor(row.type, isInstalled ? row.construct : nullptr);
  // A swarm a spawn point copies takes the spawns left as its size, before its EM_CREATE.
  SetSwarmSizer(isInstalled ? SwarmSizer([](scene::GAME_OBJECT& swarm, int32_t size) {
    // The cast gives null for an object with another controller, and then the size is dropped.
    if (auto* boids = ControllerCast<BoidsController>(swarm.GetController())) boids->SetCountOverride(size);
  })
                            : SwarmSizer());
}

}  // namespace game
