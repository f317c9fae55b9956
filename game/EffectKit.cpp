/*
 * Gives the effect controllers small helpers over the scene, the sound manager and the rigid
 * bodies. Scene and sound manager are fetched from the object context at each call and never
 * cached, and most helpers do nothing or return an empty value when one is absent. Objects and
 * links travel as handles, resolved at the moment of use, so a caller has to expect null every
 * time. The only state held here is the wallmark placer, which stays empty until SetWallMarkPlacer
 * is called.
 */
#include "game/EffectKit.h"

#include <bit>
#include <utility>

#include "objects/ObjectContext.h"
#include "physics/PhysicsAnimation.h"
#include "physics/RigidBody.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game {

namespace {

// A function-local static is built at its first use, so it exists even if another file's static
// initialiser asks for it.
WallMarkPlacer& Placer() {
  static WallMarkPlacer placer;
  return placer;
}

}  // namespace

scene::Scene* EffectScene() { return objects::Objects().scene; }
sound::SoundManager* EffectSound() { return objects::Objects().sound; }

scene::GAME_OBJECT* ObjectOf(uint32_t handle) {
  return handle != 0 ? scene::Services().GameObjectFromHandle(handle) : nullptr;
}

core::vec3_t BoneCentre(const scene::GAME_OBJECT& object, int boneId) {
  const scene::Bone* bone = object.FindBone(boneId);
  core::vec3_t centre;
  // The bone's own centre is in bone space; the world matrix carries it to the world, so the
  // matrix must be current (see RefreshBones).
  if (bone) bone->centre.Transform(bone->world, centre);
  return centre;
}

core::vec3_t BoneWorldPosition(const scene::GAME_OBJECT& object) {
  const scene::Bone* bone = object.FindBone(0);
  // Elements 12 to 14 are the matrix's translation, that is the bone's pivot, which differs from
  // BoneCentre whenever the bone's centre is not at its local origin.
  return bone ? core::vec3_t(bone->world.m[12], bone->world.m[13], bone->world.m[14]) : core::vec3_t();
}

float BoneRadius(const scene::GAME_OBJECT& object) {
  const scene::Bone* bone = object.FindBone(0);
  return bone ? bone->radius : 0.0f;
}

void SetBoneRadius(scene::GAME_OBJECT& object, float radius) {
  if (scene::Bone* bone = object.FindBone(0)) bone->radius = radius;
}

void RefreshBones(scene::GAME_OBJECT& object) {
  const scene::Scene* scene = EffectScene();
  // Without a scene the bones are still updated, at time 0.
  object.UpdateBones(scene ? scene->GetTime() : 0);
}

scene::message DamageMessage(const scene::GAME_OBJECT* attacker, int kind, float amount) {
  scene::message m = scene::MakeMessage(scene::EM_DAMAGE, 0);
  m.lparam = static_cast<int32_t>(HandleOf(attacker));
  m.rparam = kind;
  // The float's bits are stored, not its value: 1.0f goes in as 1065353216. A reader has to
  // bit_cast it back, as FloatsOf does; a plain conversion would give nonsense.
  m.i[7] = std::bit_cast<int32_t>(amount);
  return m;
}

// Takes three slots from first, unchecked. A damage record has its amount in i[7], so first may be
// at most 4 there.
void SetFloats(scene::message& m, int first, const core::vec3_t& v) {
  m.i[first] = std::bit_cast<int32_t>(v.x);
  m.i[first + 1] = std::bit_cast<int32_t>(v.y);
  m.i[first + 2] = std::bit_cast<int32_t>(v.z);
}

core::vec3_t FloatsOf(const scene::message& m, int first) {
  return {std::bit_cast<float>(m.i[first]), std::bit_cast<float>(m.i[first + 1]),
          std::bit_cast<float>(m.i[first + 2])};
}

// The message is taken by value, so writing its target does not touch the caller's copy and one
// record can be posted to several objects.
void PostTo(const scene::GAME_OBJECT* target, scene::message m) {
  scene::Scene* scene = EffectScene();
  if (!target || !scene || target->Handle() == 0) return;
  m.p_target = target->Handle();
  (void)scene->PostMessage(m);
}

void DeleteLater(scene::GAME_OBJECT* object) {
  if (scene::Scene* scene = EffectScene()) scene->DeleteObject(object);
}

scene::GAME_OBJECT* CloneEffect(const char* name, int list) {
  scene::Scene* scene = EffectScene();
  return scene ? scene->CloneObject(name, list) : nullptr;
}

// The source's handle is dropped, so a sound started here cannot be stopped or moved later;
// PlaySoundOn is for that.
void PlaySoundAt(const char* name, const core::vec3_t& point, int group, int loopDelayMs, float volume) {
  if (sound::SoundManager* manager = EffectSound()) {
    (void)manager->CreateSource(nullptr, name, group, 0, loopDelayMs, point, volume);
  }
}

int PlaySoundOn(const scene::GAME_OBJECT& owner, const char* name, int group, int flags, float volume) {
  sound::SoundManager* manager = EffectSound();
  return manager ? manager->CreateSource(&owner, name, group, flags, 0, core::vec3_t(), volume) : 0;
}

void DetachSound(int handle) {
  if (sound::SoundManager* manager = EffectSound(); manager && handle != 0) manager->SetSourceOwner(handle, nullptr);
}

void ReleaseSound(int& handle) {
  if (sound::SoundManager* manager = EffectSound(); manager && handle != 0) manager->DeleteSource(handle);
  // Cleared even without a manager, so a second call does nothing.
  handle = 0;
}

physics::PhysicsAnimation* RigidLinkOf(uint32_t handle) {
  scene::ANILINK* link = handle != 0 ? scene::Services().AniLinkFromHandle(handle) : nullptr;
  // The type is compared before the downcast, since a handle may stand for another kind of
  // animation link.
  return link && link->GetType() == scene::kAnimationClassRigidBody ? static_cast<physics::PhysicsAnimation*>(link)
                                                                     : nullptr;
}

// Looks only at the head of the link chain: a rigid body behind another animation is not found.
// BindFlightBody walks the whole chain.
physics::PhysicsAnimation* FirstRigidLink(const scene::GAME_OBJECT& object) {
  scene::ANILINK* link = object.GetAniLink();
  return link && link->GetType() == scene::kAnimationClassRigidBody ? static_cast<physics::PhysicsAnimation*>(link)
                                                                     : nullptr;
}

void WakeRigidLink(physics::PhysicsAnimation& link, int state) {
  link.SetState(state);
  // A link may have no body yet; its state is set all the same.
  if (physics::RigidBody* body = link.Body()) body->isAsleep = 0;
}

uint32_t BindFlightBody(scene::GAME_OBJECT& object) {
  uint32_t last = 0;
  for (scene::ANILINK* link = object.GetAniLink(); link; link = link->GetChild()) {
    if (link->GetType() != scene::kAnimationClassRigidBody) continue;
    WakeRigidLink(*static_cast<physics::PhysicsAnimation*>(link), physics::kBodyStateActive);
    last = link->Handle();
  }
  // The last link wins, not the first, so for several bodies this can differ from what
  // FirstRigidLink returns.
  return last;
}

void SetWallMarkPlacer(WallMarkPlacer placer) { Placer() = std::move(placer); }

void PlaceWallMark(int kind, const core::vec3_t& point, scene::LINK& mesh, int triangle) {
  // Calling an empty std::function would throw, hence the test.
  if (Placer()) Placer()(kind, point, mesh, triangle);
}

}  // namespace game
