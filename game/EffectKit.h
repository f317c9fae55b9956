// What the effect and projectile controllers (explosions, fire, grenades, molotovs,
// lasers, spit, rockets) share: the scene and the sound manager through the object
// context, objects kept as node handles and resolved at each use, a bone's world
// centre (the hero and the monsters take it from here too), damage records, pool
// clones that may be missing, one-shot sounds, the wallmark seam, and the binding of a
// flying object's rigid bodies.
//
// What this leaves to others: the controllers themselves (game/Explosion.h,
// game/Grenade.h, game/Laser.h, game/Rocket.h) and the factory rows
// (InstallEffectControllers).
#pragma once

#include <cstdint>
#include <functional>

#include "core/Vector.h"
#include "game/Arsenal.h"  // the damage kinds the effects send
#include "scene/GameObject.h"
#include "scene/Message.h"

namespace physics {
class PhysicsAnimation;
}
namespace scene {
class Scene;
}
namespace sound {
class SoundManager;
}

namespace game {

// Kinds below this are the hero's weapons (a rocket is shot down only by them).
constexpr int kHeroDamageLimit = 100;

constexpr int kClassDragon = 5;  // never hurt by explosions or fire
constexpr int kSuperclassMonster = 2;
constexpr int kSoundGroupRockets = 5;

// The scene and the sound manager of the object context; null when not there.
scene::Scene* EffectScene();
sound::SoundManager* EffectSound();

// The object a node handle stands for, or null (0, stale, not an object).
scene::GAME_OBJECT* ObjectOf(uint32_t handle);
inline uint32_t HandleOf(const scene::GAME_OBJECT* object) { return object ? object->Handle() : 0u; }

// The centre of bone boneId through its world matrix; the origin when the object has no
// such bone. The hero, the monsters and the effects all place things by it.
core::vec3_t BoneCentre(const scene::GAME_OBJECT& object, int boneId = 0);
// Bone 0's world translation; the origin without bones.
core::vec3_t BoneWorldPosition(const scene::GAME_OBJECT& object);
float BoneRadius(const scene::GAME_OBJECT& object);  // 0 without bones
void SetBoneRadius(scene::GAME_OBJECT& object, float radius);
// An object's world matrices from its bones as they stand now: a clone placed in the
// handler before its EM_CREATE is seen where it was put, not where the pool had it.
void RefreshBones(scene::GAME_OBJECT& object);

// An EM_DAMAGE record: attacker as lparam (0 for none), the kind, the amount in i[7].
scene::message DamageMessage(const scene::GAME_OBJECT* attacker, int kind, float amount);
void SetFloats(scene::message& m, int first, const core::vec3_t& v);  // i[first .. first + 2]
core::vec3_t FloatsOf(const scene::message& m, int first);
// Posts m to target (nothing for a null target or without a scene).
void PostTo(const scene::GAME_OBJECT* target, scene::message m);
// SCENE.DeleteObject: EM_DESTROY posted, the object goes when it is delivered.
void DeleteLater(scene::GAME_OBJECT* object);

// A clone of the pool object name (list kListDynamic or 0 for none), or null when the
// pool has none; every effect checks, so a missing pool object means no effect.
scene::GAME_OBJECT* CloneEffect(const char* name, int list);

// A one-shot sound at a point, without owner.
void PlaySoundAt(const char* name, const core::vec3_t& point, int group, int loopDelayMs, float volume);
// A sound on owner that plays at once (flags without SND_PERSISTENT); 0 when none.
int PlaySoundOn(const scene::GAME_OBJECT& owner, const char* name, int group, int flags, float volume);
void DetachSound(int handle);      // it plays on where it is
void ReleaseSound(int& handle);    // stopped, released, 0

// The rigid-body link a handle stands for, or null.
physics::PhysicsAnimation* RigidLinkOf(uint32_t handle);
// The first animation link of object when it is a rigid body, else null.
physics::PhysicsAnimation* FirstRigidLink(const scene::GAME_OBJECT& object);
// Puts link into state with its body awake.
void WakeRigidLink(physics::PhysicsAnimation& link, int state);
// Every rigid-body link of the object put into state 2 with its body awake; the handle
// of the last such link (0 when none): the flight body of lasers and spit.
uint32_t BindFlightBody(scene::GAME_OBJECT& object);

// A wallmark of kind on a mesh node's triangle at point; main installs the scene
// objects' one (the mesh is then a ZLod3). Empty: no marks.
using WallMarkPlacer = std::function<void(int kind, const core::vec3_t& point, scene::LINK& mesh, int triangle)>;
void SetWallMarkPlacer(WallMarkPlacer placer);
void PlaceWallMark(int kind, const core::vec3_t& point, scene::LINK& mesh, int triangle);

// The factory rows of the effect controllers, the lifetime controller and the spawn
// point; GameLogic sets them at its start and clears them when it goes.
void InstallEffectControllers(bool isInstalled);

}  // namespace game
