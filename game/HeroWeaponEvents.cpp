// The hero's weapon actions on the arms' animation events: shots, hits, throws, launches,
// reloads, muzzle flashes and the return to rest, a row per weapon, arm state and event.
//
// An event fires once per pass of its clip, so a frame that spans two passes fires it
// twice. A throw or launch that needs the view model in the hand therefore checks it is
// still there: the second event of a doubled pair finds it gone and does nothing, so no
// second brick, bottle, grenade or rocket is spent on a model already thrown.
//
// The projectiles get their values through their controllers (game/Grenade.h,
// game/Rocket.h, game/Explosion.h) before their EM_CREATE is delivered.
#include <algorithm>
#include <cmath>

#include "core/ConsoleVars.h"
#include "core/KeyBindings.h"
#include "core/Log.h"
#include "core/Matrix.h"
#include "core/Random.h"
#include "game/Arsenal.h"
#include "game/EffectKit.h"
#include "game/Explosion.h"
#include "game/Grenade.h"
#include "game/HeroController.h"
#include "game/HeroLocal.h"
#include "game/HeroWeaponTables.h"
#include "game/Rocket.h"
#include "physics/PhysicsAnimation.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game {

using hero::Reserve;
using hero::ReserveOf;
using hero::TheScene;

namespace {

// Events 1 and 2 are the ones OnWeaponAnimEvent tests by itself for every weapon; the other event
// numbers in kWeaponEvents run from 7 up and mean something only together with a weapon and an arm
// state.
constexpr int kEventEntered = 1;
constexpr int kEventWrapped = 2;
constexpr int kBodyPointCount = 8;
// EmptySlot clears this slot for the molotov, the F1 and the brick, whatever slot their weapon
// entries hold.
constexpr int kThrowSlot = 4;

bool Held(core::Action action) { return core::KeyPressed(action); }
// A null console entry gives zero damage instead of a null read.
float DamageVar(const core::ConsoleEntry* entry) { return entry ? entry->floatValue : 0.0f; }

// The id indexes WeaponTable with no range check, so callers must pass a real weapon id and never
// -1, the value that marks an empty slot or no pending weapon.
WeaponEntry& Weapon(int weaponId) { return WeaponTable[weaponId]; }
// A count below zero also reads as empty, so the reload decisions don't depend on the count
// stopping at exactly 0.
bool IsClipEmpty(int weaponId) { return Weapon(weaponId).loaded <= 0; }

// n = min(reserve + loaded, clip size); the reserve gives what the clip takes.
void LoadClip(int weaponId, int clipSize) {
  // With 20 in reserve, 3 loaded and a clip of 8, the sum is 23, the clip becomes 8 and the
  // reserve pays 5, leaving 15. With 2 in reserve and 3 loaded, the clip gets 5 and the reserve
  // ends at 0. The reserve is held by reference, so the subtraction changes the stored count.
  WeaponEntry& weapon = Weapon(weaponId);
  int32_t& reserve = ReserveOf(weaponId);
  // The sum is taken in 64 bits so that a very large reserve cannot overflow before it is cut down
  // to the clip size.
  const int64_t sum = int64_t{reserve} + weapon.loaded;
  const int32_t loaded = static_cast<int32_t>(std::min<int64_t>(sum, clipSize));
  // This must use the old loaded count, so it comes before the assignment below. If the clip held
  // more than clipSize, the difference is negative and the surplus goes back to the reserve.
  reserve -= loaded - weapon.loaded;
  weapon.loaded = loaded;
}

// The weapon leaves its slot and the arsenal; the hands take the first usable one.
void EmptySlot(HeroController& hero, int weaponId) {
  const bool isThrown = weaponId == kWeaponMolotov || weaponId == kWeaponF1 || weaponId == kWeaponBrick;
  const int slot = isThrown ? kThrowSlot : Weapon(weaponId).slot;
  // The slot number comes from the weapon entry and may lie outside the map, in which case no slot
  // is cleared but the weapon is still taken away.
  if (slot >= 0 && slot < kSlotCount) SlotWeaponMap[slot] = -1;
  Weapon(weaponId).owned = 0;
  // The fallback comes last, so the next weapon is chosen when this one is already out of its slot
  // and no longer owned.
  hero.FallBackToUsableWeapon();
}

// A short-lived pool object hung on a view model; nothing without the model or the pool
// object.
scene::GAME_OBJECT* CloneOnModel(HeroController& hero, const char* name, int modelIndex, int list = 0) {
  scene::GAME_OBJECT* model = hero.ViewModel(modelIndex);
  scene::Scene* scene = TheScene();
  if (!model || !scene) return nullptr;
  scene::GAME_OBJECT* effect = scene->CloneObject(name, list);
  // The effect hangs on the model, so positions set on it later, such as the saw's (100, 25, 0),
  // are relative to the model and not to the world.
  if (effect) model->Attach(effect);
  return effect;
}

// Turns v from the eye bone's own axes into world axes, without moving it; (0, 0, -1) is straight
// ahead, as in UseAhead. Without an owner or an eye bone v comes back unturned.
core::vec3_t EyeVector(const HeroController& hero, const core::vec3_t& v) {
  core::vec3_t out = v;
  if (const scene::Bone* eye = hero.owner ? hero.owner->FindBone(1) : nullptr) eye->world.RotateVector(out, v);
  return out;
}

// The point p through bone 0's world matrix of model.
core::vec3_t ModelPoint(const scene::GAME_OBJECT& model, const core::vec3_t& p) {
  // Unlike EyeVector this applies the whole matrix, translation included, so the result is a place
  // and not a direction. Without bone 0 the point comes back unchanged.
  core::vec3_t out = p;
  if (const scene::Bone* bone = model.FindBone(0)) p.Transform(bone->world, out);
  return out;
}

// Takes degrees, as bone rotations are stored, and turns about z, then y, then x. Rotations don't
// commute, so changing the order of the calls gives another orientation.
core::Matrix4x4 EulerMatrix(const core::vec3_t& degrees) {
  core::Matrix4x4 m;
  m.Identity();
  m.Rotate(degrees.z, 0.0f, 0.0f, 1.0f);
  m.Rotate(degrees.y, 0.0f, 1.0f, 0.0f);
  m.Rotate(degrees.x, 1.0f, 0.0f, 0.0f);
  return m;
}

// A projectile launched from a view model: its bone 0 at the model's bone 0 matrix
// applied to offset + its own bone 0 centre, its rotation the body's heading times the
// eye's pitch turned -90 degrees about x (its nose along the view).
void PlaceProjectile(const HeroController& hero, scene::GAME_OBJECT& projectile, const scene::GAME_OBJECT& model,
                     const core::vec3_t& offset) {
  // The centre of the projectile's own bone 0 is added to the offset before the model's matrix is
  // applied, so both are turned along with the model.
  core::vec3_t centre;
  if (const scene::Bone* bone = projectile.FindBone(0)) centre = bone->centre;
  centre.AddAssign(offset);
  (void)projectile.SetBonePosition(0, ModelPoint(model, centre));
  core::vec3_t body;
  core::vec3_t eye;
  (void)hero.owner->GetBoneRotation(0, body);
  (void)hero.owner->GetBoneRotation(1, eye);
  // Heading and pitch live on different bones: TurnView writes the heading to bone 0 and the pitch
  // to bone 1. Both have to be combined here, because the projectile has no parent to inherit the
  // heading from.
  core::Matrix4x4 rotation = EulerMatrix(body);
  rotation.MultiplyAssign(EulerMatrix(eye));
  rotation.Rotate(-90.0f, 1.0f, 0.0f, 0.0f);
  core::vec3_t angles = rotation.ToEulerAngles();
  // ToEulerAngles gives radians while SetBoneRotation takes degrees; 57.29578 is 180 / pi.
  angles.ScaleAssign(57.29578f);
  (void)projectile.SetBoneRotation(0, angles);
  // The refresh follows both the position and the rotation, so that the bones are brought up to
  // date with the final placement.
  RefreshBones(projectile);
}

// The first rigid body of model set flying: simulated, awake, stopped, then pushed on
// each of its points along direction with strength base + rand() % spread.
void PushOff(scene::GAME_OBJECT& model, const core::vec3_t& direction, int base, int spread, bool allLinks) {
  // Walks the model's chain of animation links and passes over those that aren't rigid bodies,
  // which is also what makes the cast below valid.
  for (scene::ANILINK* link = model.GetAniLink(); link; link = link->GetChild()) {
    if (link->GetAnimationClass() != scene::kAnimationClassRigidBody) continue;
    auto* body = static_cast<physics::PhysicsAnimation*>(link);
    WakeRigidLink(*body, physics::kBodyStateSimulated);
    // The body is stopped after waking and before the hits, so that the speed it leaves with comes
    // from the pushes alone.
    body->StopBody();
    for (int point = 0; point < kBodyPointCount; ++point) {
      // Each point draws its own strength: base 5 and spread 7 give 5 to 11. A spread of 0 skips
      // the draw, since a remainder by zero is undefined, and every point gets exactly base.
      const float strength = spread > 0 ? static_cast<float>(base + core::Random() % spread) : static_cast<float>(base);
      body->Hit(direction, point, strength, true);
    }
    // A throw from the hand pushes the first rigid body only; the groza's grenade asks for all of
    // them.
    if (!allLinks) return;
  }
}

// ThrowModel asks this before it detaches anything, because PushOff on a model without a rigid
// body would silently do nothing.
bool HasRigidLink(const scene::GAME_OBJECT& model) {
  for (scene::ANILINK* link = model.GetAniLink(); link; link = link->GetChild()) {
    if (link->GetAnimationClass() == scene::kAnimationClassRigidBody) return true;
  }
  return false;
}

// Throws model[0] out of the hand: false (nothing done) when it is gone already. A model
// without a rigid body cannot fly; it is deleted rather than left hanging forgotten in
// the hand. Either way model[0] is forgotten. The thrown model is returned through
// thrown (null when it could not fly).
bool ThrowModel(HeroController& hero, float lift, int base, int spread, scene::GAME_OBJECT*& thrown) {
  thrown = nullptr;
  scene::GAME_OBJECT* model = hero.ViewModel(0);
  scene::Scene* scene = TheScene();
  if (!model || !scene) return false;
  // The hero lets go of the model before anything else happens to it, so a repeated event gets
  // null from ViewModel(0) and leaves by the return above, even when the model is deleted below.
  hero.ForgetViewModel(0);
  if (!HasRigidLink(*model)) {
    scene->DeleteObjectNow(model);
    return true;
  }
  core::vec3_t direction = EyeVector(hero, core::vec3_t(0.0f, 0.0f, -1.0f));
  // The lift is added along the world's z axis after the view has been turned, so it raises the
  // throw wherever the hero looks. For a level view a lift of 0.2 gives about 11 degrees upwards
  // and 0.3 about 17; normalizing keeps the lift from adding strength.
  direction.AddAssign(core::vec3_t(0.0f, 0.0f, lift));
  direction.normalize();
  PushOff(*model, direction, base, spread, false);
  // Out of the hand where it is in the world: a root's bone 0 is its world place.
  core::Matrix4x4 world;
  if (const scene::Bone* bone = model->FindBone(0)) world = bone->world;
  // The world matrix was copied above because bone 0 counts relative to the hand while the model
  // is attached. After detaching, the copied place (elements 12 to 14) and rotation are written
  // back as the model's own, so it doesn't jump.
  model->Detach();
  (void)model->SetBonePosition(0, core::vec3_t(world.m[12], world.m[13], world.m[14]));
  core::vec3_t angles = world.ToEulerAngles();
  angles.ScaleAssign(57.29578f);
  (void)model->SetBoneRotation(0, angles);
  // The detached model has no parent any more, so it joins the scene's dynamic list as an object
  // in its own right.
  scene->Add(model, scene::kListDynamic);
  thrown = model;
  return true;
}

// A timerMs of 0 or less starts no timer. The fuse and damage are set only when the object has a
// grenade controller; any other thrown model simply flies.
void SetThrownGrenade(scene::GAME_OBJECT& thrown, int fuse, float damage, int timerMs) {
  if (timerMs > 0) (void)thrown.CreateTimer(timerMs, 1);
  if (auto* grenade = ControllerCast<GrenadeController>(thrown.GetController())) {
    grenade->fuse = fuse;
    grenade->damage = damage;
  }
}

// --- makarov

void MakarovShot(HeroController& hero, int, int) {
  CloneOnModel(hero, "shoot_for_makarov", 0);
  Weapon(kWeaponMakarov).loaded -= 1;
  hero.PlayWeaponSound(kWeaponMakarov, kSoundAttack, true);
  hero.HeroAttack(30000.0f, 0.01f);
}

// Callers run this only after RequestHands(5) is accepted, so the three view models don't start
// the reload without the hands.
void MakarovReloadModels(HeroController& hero) {
  hero.SetModelState(0, 2);
  hero.SetModelState(1, 2);
  hero.SetModelState(2, 1);
}

// Does nothing while rounds are left. With an empty clip the reserve decides between just an idle
// face and a reload through state 5, whose event 10 plays the sound and event 9 fills the clip.
void MakarovAfterShot(HeroController& hero, int, int) {
  if (!IsClipEmpty(kWeaponMakarov)) return;
  if (Reserve(kWeaponMakarov) <= 0) {
    hero.SetFace(kFaceIdle);
    return;
  }
  if (hero.RequestHands(5)) MakarovReloadModels(hero);
  // Busy is set even if the request was refused: it keeps HeroUpdate from asking for the rest or
  // walk state, which would compete with the reload.
  hero.busy = 1;
  hero.SetFace(kFaceIdle);
}

void MakarovRapidOn(HeroController& hero, int, int) {
  if (hero.RequestHands(7)) {
    hero.SetModelState(0, 1);
    hero.SetModelState(1, 1);
  }
  hero.busy = 1;
}

// Decides at event 11 of state 7 whether the rapid fire goes on. Empty with a reserve goes to
// state 9, whose event 10 leads on to the reload in state 5; empty without a reserve, or the key
// released, goes to state 8. Otherwise no state is requested and state 7 carries on.
void MakarovRapidCheck(HeroController& hero, int, int) {
  const bool hasReserve = Reserve(kWeaponMakarov) > 0;
  if (IsClipEmpty(kWeaponMakarov) && hasReserve) {
    if (hero.RequestHands(9)) hero.SetModelState(0, 3);
    hero.busy = 1;
    hero.SetFace(kFaceIdle);
  } else if (IsClipEmpty(kWeaponMakarov) || !Held(core::Action::AltAttack)) {
    (void)hero.RequestHands(8);
    hero.SetFace(kFaceIdle);
  } else {
    hero.SetFace(kFaceAttacking);
  }
}

void MakarovLoad(HeroController&, int, int) { LoadClip(kWeaponMakarov, 8); }
void MakarovReloadSound(HeroController& hero, int, int) { hero.PlayWeaponSound(kWeaponMakarov, kSoundReload, false); }

void MakarovToReload(HeroController& hero, int, int) {
  if (hero.RequestHands(5)) MakarovReloadModels(hero);
  hero.busy = 1;
}

// Busy marks a reload that was asked for by the shot handlers; entering state 5 without it changes
// nothing.
void MakarovReloadEntered(HeroController& hero, int state, int event) {
  if (hero.busy) MakarovToReload(hero, state, event);
}

// --- knife

void KnifeStabSound(HeroController& hero, int, int) { hero.PlayWeaponSound(kWeaponKnife, kSoundAttack, true); }
void KnifeSlashSound(HeroController& hero, int, int) { hero.PlayWeaponSound(kWeaponKnife, kSoundAltAttack, true); }
void KnifeHit(HeroController& hero, int, int) { hero.HeroAttack(250.0f, 0.04f); }

// One slash strikes three times across the view: events 7, 8 and 9 give sides 1, 0 and -1, so the
// attack is offset by 20, 0 and -20 units along the eye's y axis.
void KnifeSweep(HeroController& hero, int, int event) {
  const float side = event == 7 ? 1.0f : event == 9 ? -1.0f : 0.0f;
  core::vec3_t offset = EyeVector(hero, core::vec3_t(0.0f, side, 0.0f));
  offset.ScaleAssign(20.0f);
  hero.HeroAttack(250.0f, 0.04f, offset);
}

// The key is sampled once per stab, at event 10: held, state 15 is asked for again and the
// stabbing continues; released, state 16 ends it.
void KnifeStabMore(HeroController& hero, int, int) {
  if (Held(core::Action::Attack)) {
    (void)hero.RequestHands(15);
    hero.SetFace(kFaceAttacking);
  } else {
    (void)hero.RequestHands(16);
    hero.SetFace(kFaceIdle);
  }
}

void KnifeSlashMore(HeroController& hero, int, int) {
  if (Held(core::Action::AltAttack)) {
    (void)hero.RequestHands(18);
    hero.SetModelState(0, 5);
    hero.SetFace(kFaceAttacking);
    hero.PlayWeaponSound(kWeaponKnife, kSoundAltAttack, false);
  } else {
    (void)hero.RequestHands(19);
    hero.SetModelState(0, 6);
    hero.SetFace(kFaceIdle);
  }
}

// --- groza

void GrozaFlash(HeroController& hero, int, int) { CloneOnModel(hero, "groza_shoot", 0); }

// Takes a round without looking at the clip, so each caller tests IsClipEmpty first. The direction
// offset is added to the aim only by the AK's state 77; the other callers leave it at its default.
void FirearmShot(HeroController& hero, int weaponId, float spread, core::vec3_t directionOffset = {}) {
  hero.PlayWeaponSound(weaponId, kSoundAttack, true);
  Weapon(weaponId).loaded -= 1;
  hero.HeroAttack(30000.0f, spread, {}, directionOffset);
}

// First of two shots in a pass of state 24, at event 9; GrozaSecondShot follows at event 10. With
// 2 rounds loaded this one leaves 1 and returns, and the second empties the clip and starts the
// reload.
void GrozaShot(HeroController& hero, int, int) {
  if (!IsClipEmpty(kWeaponGroza)) FirearmShot(hero, kWeaponGroza, 0.01f);
  // The clip is tested again because the shot above may have taken the last round; only an empty
  // clip goes on to the reload or the rest.
  if (!IsClipEmpty(kWeaponGroza)) return;
  if (Reserve(kWeaponGroza) > 0) {
    if (hero.RequestHands(26)) {
      hero.PlayWeaponSound(kWeaponGroza, kSoundReload, false);
      hero.SetModelState(0, 1);
    }
    hero.busy = 1;
  } else if (hero.RequestHands(28)) {
    hero.SetModelState(0, 0);
    hero.busy = 0;
  }
  hero.SetFace(kFaceIdle);
}

void GrozaLoad(HeroController&, int, int) { LoadClip(kWeaponGroza, 30); }

// Also decides whether the burst continues: with rounds left and the key held, state 24 starts
// again and brings two more shots, otherwise state 28 ends it. An empty clip goes to state 26 if
// there is a reserve.
void GrozaSecondShot(HeroController& hero, int, int) {
  if (!IsClipEmpty(kWeaponGroza)) {
    FirearmShot(hero, kWeaponGroza, 0.01f);
    if (!IsClipEmpty(kWeaponGroza)) {
      if (Held(core::Action::Attack)) {
        hero.SetHandsState(24);
        hero.busy = 1;
        hero.SetFace(kFaceAttacking);
      } else {
        hero.SetHandsState(28);
        hero.SetFace(kFaceIdle);
      }
      return;
    }
  }
  if (Reserve(kWeaponGroza) > 0) {
    hero.SetHandsState(26);
    hero.busy = 1;
  }
  hero.SetFace(kFaceIdle);
}

// Returns a pointer into AmmoTable so the caller can spend from the shared count. A weapon whose
// second ammo kind is out of range gives null, which callers must test.
int32_t* SecondAmmo(int weaponId) {
  const int kind = Weapon(weaponId).secondAmmo;
  return kind >= 0 && kind < kAmmoKindCount ? &AmmoTable[kind].count : nullptr;
}

void GrozaLaunch(HeroController& hero, int, int) {
  int32_t* grenades = SecondAmmo(kWeaponGroza);
  scene::GAME_OBJECT* model = hero.ViewModel(0);
  // The launch starts at the model; without it nothing flies and nothing is spent.
  if (!grenades || *grenades == 0 || !model) return;
  hero.PlayWeaponSound(kWeaponGroza, kSoundAltAttack, false);
  if (scene::GAME_OBJECT* grenade = CloneEffect("groza_grenade", scene::kListDynamic)) {
    if (auto* controller = ControllerCast<GrenadeController>(grenade->GetController())) {
      controller->fuse = GrenadeController::kFuseContact;
      controller->damage = DamageVar(core::cvar::w_grenade);
    }
    (void)grenade->SetBonePosition(0, ModelPoint(*model, core::vec3_t(10.0f, 0.0f, 0.0f)));
    RefreshBones(*grenade);
    // The 0.03 is along the eye's own y axis, unlike the lift in ThrowModel, so it turns with the
    // view; it tilts the path by a little under 2 degrees.
    core::vec3_t direction = EyeVector(hero, core::vec3_t(0.0f, 0.03f, -1.0f));
    direction.normalize();
    // A spread of 0 gives every point the same strength of 4, so the launch has no random part.
    PushOff(*grenade, direction, 4, 0, true);
  }
  *grenades -= 1;
}

void GrozaAfterLaunch(HeroController& hero, int, int) {
  const int32_t* grenades = SecondAmmo(kWeaponGroza);
  if (grenades && *grenades != 0) {
    hero.SetHandsState(27);
  } else {
    hero.busy = 0;
    hero.SetHandsState(28);
  }
}

// --- katana

void KatanaHit(HeroController& hero, int, int) { hero.HeroAttack(350.0f, 0.01f); }

// Serves both cuts: while the key is held, state 32 leads to 33 and 33 back to 32, so the swings
// alternate. On release state 35 follows and busy is cleared.
void KatanaNextCut(HeroController& hero, int state, int) {
  if (Held(core::Action::Attack)) {
    hero.SetHandsState(state == 32 ? 33 : 32);
    if (state == 32) hero.SetFace(kFaceAttacking);
  } else {
    hero.SetHandsState(35);
    hero.SetFace(kFaceIdle);
    hero.busy = 0;
  }
}

void KatanaSpecial(HeroController& hero, int, int) {
  CloneOnModel(hero, "katana_effect", 0, scene::kListDynamic);
  // The second effect isn't hung on the katana: it is placed at the hero's bone 0 in the world and
  // stays there when the hero moves on.
  if (scene::GAME_OBJECT* blast = CloneEffect("katana_effect_2", scene::kListDynamic)) {
    core::vec3_t position;
    if (hero.owner) (void)hero.owner->GetBonePosition(0, position);
    (void)blast->SetBonePosition(0, position);
    if (auto* explosion = ControllerCast<ExplosionController>(blast->GetController())) explosion->power = 300.0f;
  }
}

// --- axe, brick, molotov, horn

void AxeHit(HeroController& hero, int, int) { hero.HeroAttack(300.0f, 0.05f); }
void BrickHit(HeroController& hero, int, int) { hero.HeroAttack(210.0f, 0.05f); }

void BrickThrow(HeroController& hero, int, int) {
  scene::GAME_OBJECT* thrown = nullptr;
  if (!ThrowModel(hero, 0.2f, 5, 7, thrown)) return;
  if (thrown) SetThrownGrenade(*thrown, GrenadeController::kFusePickup, DamageVar(core::cvar::w_throw), 5000);
  // A brick is spent whenever the model left the hand, even if it could not fly and was deleted.
  // Only a throw that found no model costs nothing.
  ReserveOf(kWeaponBrick) -= 1;
}

// After a throw: a fresh one in the hand while some are left, else the slot empties.
void NextInHand(HeroController& hero, int weaponId) {
  // The caller must have spent the thrown piece already, since the reserve read below decides
  // between a new one and an empty slot: a last brick leaves 0 and takes the second branch.
  hero.busy = 0;
  if (Reserve(weaponId) > 0) {
    hero.ShowWeapon(kWeaponFreeHands);
    hero.ShowWeapon(weaponId);
  } else {
    EmptySlot(hero, weaponId);
  }
}

void BrickAfterThrow(HeroController& hero, int, int) { NextInHand(hero, kWeaponBrick); }

void MolotovThrow(HeroController& hero, int, int) {
  scene::GAME_OBJECT* thrown = nullptr;
  (void)ThrowModel(hero, 0.3f, 5, 3, thrown);
}

void MolotovAfterThrow(HeroController& hero, int, int) {
  // The bottle is paid for here and not in MolotovThrow, and before NextInHand reads the reserve;
  // the other way round the last bottle would be shown again.
  ReserveOf(kWeaponMolotov) -= 1;
  NextInHand(hero, kWeaponMolotov);
}

// Spends the bottle and heals at event 10, while the slot is only emptied at event 11, so the
// bottle stays in hand until the drinking ends.
void MolotovDrink(HeroController& hero, int, int) {
  ReserveOf(kWeaponMolotov) -= 1;
  hero.ChangeHealth(10);
}

void MolotovAfterDrink(HeroController& hero, int, int) {
  hero.busy = 0;
  if (Reserve(kWeaponMolotov) <= 0) {
    EmptySlot(hero, kWeaponMolotov);
  } else {
    hero.SetHandsState(53);
  }
}

void HornNotes(HeroController& hero, int, int) { CloneOnModel(hero, "horn_notes", 0); }
void HornSound(HeroController& hero, int state, int) {
  hero.PlayWeaponSound(kWeaponHorn, state == 57 ? kSoundAttack : kSoundAltAttack, true);
}
void HornHit(HeroController& hero, int, int) { hero.HeroAttack(300.0f, 0.03f); }

// --- wand

void WandSpell(HeroController& hero, int state, int) {
  hero.castEvents += 1;
  scene::Scene* scene = TheScene();
  scene::GAME_OBJECT* target = ObjectOf(hero.lockTarget);
  // The handle may outlive its object, so the target is looked up and checked at the moment of the
  // cast. Without a valid one the hands go to state 66 and no charge is spent.
  if (!scene || !target || !scene->IsValidDynamicObject(target)) {
    hero.SetHandsState(66);
    return;
  }
  // Only the event that brings the counter to 1 casts; a later one sets the same state again, so
  // one cast cannot remove a second target or spend a second charge.
  if (hero.castEvents != 1) {
    hero.SetHandsState(state);
    return;
  }
  // The victim's place is read before it goes: the deletion is only posted, but its
  // handle must not be used once it is asked for.
  core::vec3_t place;
  (void)target->GetBonePosition(0, place);
  scene->DeleteObject(target);
  // State 65 leaves one object and state 64 the other, each together with wand_effect, all at the
  // victim's old place.
  for (const char* name : {state == 65 ? "wand_unitaz" : "wand_cannabis", "wand_effect"}) {
    if (scene::GAME_OBJECT* made = CloneEffect(name, scene::kListDynamic)) (void)made->SetBonePosition(0, place);
  }
  PlaySoundAt("respawn", place, sound::SND_GRP_MONSTERS, 0, 1.0f);
  // TurnView follows this same handle, so clearing it also gives the heading back to the mouse.
  hero.lockTarget = 0;
  ReserveOf(kWeaponWand) -= 1;
  if (Reserve(kWeaponWand) > 0) {
    hero.SetHandsState(66);
  } else {
    EmptySlot(hero, kWeaponWand);
  }
}

// --- f1

void F1Spend(HeroController&, int, int) { ReserveOf(kWeaponF1) -= 1; }

// Comes at event 11, after F1Spend has taken the grenade from the reserve at event 10, and before
// F1Next reads that reserve at event 15.
void F1Throw(HeroController& hero, int state, int) {
  scene::GAME_OBJECT* thrown = nullptr;
  if (!ThrowModel(hero, 0.3f, 5, 2, thrown) || !thrown) return;
  // State 71 throws the grenade away as something to pick up, with throw damage and a 5000 ms
  // timer. State 70 throws it live, with fuse and timer both 1700.
  if (state == 71) {
    SetThrownGrenade(*thrown, GrenadeController::kFusePickup, DamageVar(core::cvar::w_throw), 5000);
  } else {
    SetThrownGrenade(*thrown, 1700, DamageVar(core::cvar::w_grenade), 1700);
  }
}

void F1Next(HeroController& hero, int, int) {
  if (Reserve(kWeaponF1) <= 0) {
    EmptySlot(hero, kWeaponF1);
  } else {
    hero.ShowWeapon(kWeaponF1);
  }
}

// --- ak

void AkShot(HeroController& hero, int state, int) {
  if (state == 77) hero.SetFace(kFaceAttacking);
  if (!IsClipEmpty(kWeaponAk)) {
    core::vec3_t offset;
    // In state 77 the model's own z axis, turned into world space, is added to the aim, so the
    // shots swing with the weapon. In state 76 the offset stays at its default.
    if (state == 77) {
      if (scene::GAME_OBJECT* model = hero.ViewModel(0)) {
        if (const scene::Bone* bone = model->FindBone(0)) bone->world.RotateVector(offset, core::vec3_t(0, 0, 1));
      }
    }
    FirearmShot(hero, kWeaponAk, 0.03f, offset);
    hero.burstShots += 1;
  }
  // A clip emptied in state 77 by exactly the 30th shot of the burst is left for AkMore at event
  // 10 to deal with. If the burst began with fewer rounds, say 12, the count is 12 at the empty
  // clip and the reload starts right here.
  if (!IsClipEmpty(kWeaponAk) || (state == 77 && hero.burstShots == 30)) return;
  if (Reserve(kWeaponAk) > 0) {
    hero.SetHandsState(78);
    hero.busy = 1;
  } else {
    hero.SetHandsState(79);
  }
  hero.SetFace(kFaceIdle);
}

// Runs at event 8 and fires a shot as well; AkShot has its own row at event 9, so one pass of
// state 76 or 77 fires twice. The previous flash is deleted first, so that the single stored
// handle never loses track of one.
void AkFlash(HeroController& hero, int state, int event) {
  scene::Scene* scene = TheScene();
  if (scene::GAME_OBJECT* old = ObjectOf(hero.muzzleFlash); old && scene) scene->DeleteObjectNow(old);
  hero.muzzleFlash = HandleOf(CloneOnModel(hero, "ak_shoot", 0));
  AkShot(hero, state, event);
}

void AkLoad(HeroController&, int, int) { LoadClip(kWeaponAk, 30); }

// Reloading goes before the keys, so an empty clip never starts another pass. With both keys held
// the plain attack wins and state 76 follows.
void AkMore(HeroController& hero, int, int) {
  if (IsClipEmpty(kWeaponAk)) {
    if (Reserve(kWeaponAk) > 0) {
      hero.SetHandsState(78);
      hero.busy = 1;
    } else {
      hero.SetHandsState(79);
    }
    hero.SetFace(kFaceIdle);
    return;
  }
  const bool isAttack = Held(core::Action::Attack);
  if (isAttack || Held(core::Action::AltAttack)) {
    hero.busy = 1;
    hero.SetHandsState(isAttack ? 76 : 77);
    hero.SetFace(kFaceAttacking);
  } else {
    hero.SetHandsState(79);
    hero.SetFace(kFaceIdle);
  }
}

// --- igla and mini

void IglaPutAway(HeroController& hero, int, int) {
  // The pointer is fetched before the hero forgets the model, since ViewModel(0) could not give it
  // afterwards.
  scene::GAME_OBJECT* model = hero.ViewModel(0);
  if (model && TheScene()) TheScene()->DeleteObjectNow(model);
  hero.ForgetViewModel(0);
}

// A rocket of the pool from model[0]; nothing launched nor spent without the model.
void LaunchRocket(HeroController& hero, const char* name, const core::vec3_t& offset, int32_t fuel, int mode,
                  float power, int weaponId) {
  scene::GAME_OBJECT* model = hero.ViewModel(0);
  if (!model || !hero.owner) return;
  if (scene::GAME_OBJECT* rocket = CloneEffect(name, scene::kListDynamic)) {
    PlaceProjectile(hero, *rocket, *model, offset);
    if (auto* controller = ControllerCast<RocketController>(rocket->GetController())) {
      controller->SetShooter(hero.owner);
      controller->fuel = fuel;
      controller->homing = 0;
      controller->flying = 1;
      controller->launchState = 4;
      // Mode 1 leaves the controller's own explosion power as it is, so the 0 that MiniFire passes
      // isn't a rocket without force.
      if (mode == 0) controller->explosionPower = power;
      controller->mode = mode;
    }
  }
  // The reserve pays even when the pool gives no rocket; only a missing model or owner returns
  // before this.
  ReserveOf(weaponId) -= 1;
}

void IglaFire(HeroController& hero, int, int) {
  // LaunchRocket makes the same test, but here it also keeps a repeated event from playing the
  // launch sound without a launch.
  if (!hero.ViewModel(0)) return;
  hero.PlayWeaponSound(kWeaponIgla, kSoundAttack, true);
  LaunchRocket(hero, "hero_rocket", core::vec3_t(10.0f, 50.0f, 0.0f), 1, 0, 200.0f, kWeaponIgla);
}

void IglaReloaded(HeroController& hero, int, int) { hero.SetHandsState(80); }

void MiniFire(HeroController& hero, int, int) {
  scene::Scene* scene = TheScene();
  // The fuel is the length of the current frame, cut to whole milliseconds, so it varies with the
  // frame rate.
  const int32_t fuel = scene ? static_cast<int32_t>(scene->FrameTime()) : 0;
  LaunchRocket(hero, "mini_hren", core::vec3_t(), fuel, 1, 0.0f, kWeaponMini);
}

// --- fists

void FistHit(HeroController& hero, int, int) { hero.HeroAttack(200.0f, 0.05f); }

// Alternates states 95 and 98 while the key is held, and goes to 97 when it is released.
void FistNext(HeroController& hero, int state, int) {
  if (Held(core::Action::Attack)) {
    hero.SetFace(kFaceAttacking);
    hero.SetHandsState(state == 95 ? 98 : 95);
  } else {
    hero.SetHandsState(97);
    hero.SetFace(kFaceIdle);
  }
}

// --- saw

void SawStart(HeroController& hero, int, int) { hero.SetModelState(0, 1); }

void StopSawCut(HeroController& hero) {
  if (sound::SoundManager* manager = hero::Sound(); manager && Weapon(kWeaponSaw).sounds[kSoundAltAttack] != 0) {
    manager->DeleteSource(Weapon(kWeaponSaw).sounds[kSoundAltAttack]);
  }
  // Zero means no source: SawCut creates a new one only when it finds 0 here, so a stale handle
  // would leave the next cut silent.
  Weapon(kWeaponSaw).sounds[kSoundAltAttack] = 0;
  if (scene::GAME_OBJECT* particles = ObjectOf(hero.sawParticles); particles && TheScene()) {
    TheScene()->DeleteObjectNow(particles);
  }
  hero.sawParticles = 0;
}

// Runs at event 9 of states 103 and 105. Only 103 stops when the key is released; 105 goes on
// without looking at it.
void SawCut(HeroController& hero, int state, int) {
  if (state == 103 && !Held(core::Action::Attack)) {
    hero.SetHandsState(104);
    hero.SetFace(kFaceIdle);
    if (ObjectOf(hero.sawParticles)) StopSawCut(hero);
    return;
  }
  hero.SetFace(kFaceAttacking);
  const float range = state == 105 ? 390.0f : 300.0f;
  // With nothing in reach the cutting sound and particles go, but the arm state stays, so the saw
  // keeps running and the next event can start them again.
  if (!hero.CanHit(range)) {
    StopSawCut(hero);
    return;
  }
  // Held by reference so that the new handle lands in the weapon table. The source loops, so it is
  // made once when contact begins and not at every event while contact lasts.
  int32_t& hitSound = Weapon(kWeaponSaw).sounds[kSoundAltAttack];
  if (hitSound == 0 && hero.owner) {
    if (sound::SoundManager* manager = hero::Sound()) {
      hitSound = manager->CreateSource(hero.owner, "saw_hit_meat", sound::SND_GRP_PLAYER,
                                       sound::SND_LOOPING | sound::SND_RELATIVE, 0, {}, 1.0f);
    }
  }
  if (!ObjectOf(hero.sawParticles)) {
    scene::GAME_OBJECT* particles = CloneOnModel(hero, "saw_particles", 0, scene::kListDynamic);
    if (particles && state == 105) (void)particles->SetBonePosition(0, core::vec3_t(100.0f, 25.0f, 0.0f));
    hero.sawParticles = HandleOf(particles);
  }
  hero.HeroAttack(range, 0.01f);
}

void SawAltDone(HeroController& hero, int, int) {
  if (scene::GAME_OBJECT* particles = ObjectOf(hero.sawParticles); particles && TheScene()) {
    TheScene()->DeleteObjectNow(particles);
  }
  hero.sawParticles = 0;
}

// --- minigun

void MinigunPutAway(HeroController& hero, int, int) {
  // The minigun has two view models, and both are deleted and forgotten whether or not each
  // exists.
  for (int index = 0; index < 2; ++index) {
    scene::GAME_OBJECT* model = hero.ViewModel(index);
    if (model && TheScene()) TheScene()->DeleteObjectNow(model);
    hero.ForgetViewModel(index);
  }
}

void MinigunSpinDown(HeroController& hero) {
  hero.StopWeaponSound(kWeaponMinigun, kSoundSpinUp);
  hero.PlayWeaponSound(kWeaponMinigun, kSoundSpinDown, true);
}

// Lets the player break off the spin-up at any of events 11 to 18. The earlier the release, the
// further into the spin-down it starts: event 18 gives frame 0, event 14 frame 18, and event 11
// gives 31.5, cut to 31.
void MinigunSpinning(HeroController& hero, int, int event) {
  if (Held(core::Action::Attack)) return;
  // The spin-down starts where the spin-up was: 8 events over the spin-up's frames.
  const int frame = static_cast<int>(std::trunc((18 - event) * 4.5));
  // Both models and the hands are forced to the same frame, so they stay in step. A model without
  // an animation is passed over.
  for (int index = 0; index < 2; ++index) {
    if (hero.ViewModel(index) && hero.ViewModelAnim(index)) {
      (void)hero.ViewModelAnim(index)->ForceTransition(0, 3, frame, 3);
    }
  }
  if (hero.Hands()) (void)hero.Hands()->ForceTransition(0, 112, frame, 3);
  MinigunSpinDown(hero);
}

void MinigunSpunUp(HeroController& hero, int, int) {
  if (Held(core::Action::Attack)) {
    hero.SetFace(kFaceAttacking);
    return;
  }
  hero.SetHandsState(112);
  MinigunSpinDown(hero);
}

// Fires up to two rounds per event, one from each view model. With 3 loaded the first event leaves
// 1, and the next fires the first model only and leaves 0.
void MinigunFire(HeroController& hero, int, int) {
  if (!IsClipEmpty(kWeaponMinigun)) {
    FirearmShot(hero, kWeaponMinigun, 0.04f);
    CloneOnModel(hero, "minigun_shoot", 0);
    if (!IsClipEmpty(kWeaponMinigun)) {
      // The second round is written out here instead of going through FirearmShot, so one attack
      // sound covers both.
      Weapon(kWeaponMinigun).loaded -= 1;
      hero.HeroAttack(30000.0f, 0.04f);
      CloneOnModel(hero, "minigun_shoot_2", 1);
    }
  }
  // Read after both shots, because either may have emptied the clip. A full reserve matters only
  // then; a key released with rounds left goes straight to state 112.
  const bool isEmpty = IsClipEmpty(kWeaponMinigun);
  if (!isEmpty && Held(core::Action::Attack)) return;
  if (isEmpty && Reserve(kWeaponMinigun) > 0) {
    hero.SetHandsState(114);
    hero.SetModelState(0, 3);
    hero.SetModelState(1, 3);
    hero.busy = 1;
  } else {
    hero.SetHandsState(112);
    hero.PlayWeaponSound(kWeaponMinigun, kSoundSpinDown, true);
  }
  hero.SetFace(kFaceIdle);
}

void MinigunStopped(HeroController& hero, int, int) { hero.SetHandsState(115); }

// Events 10 and 11 both strike, so one swing hits twice, but the sound belongs to the first.
void MinigunStrike(HeroController& hero, int, int event) {
  hero.HeroAttack(350.0f, 0.01f);
  if (event == 10) hero.PlayWeaponSound(kWeaponMinigun, kSoundAltAttack, true);
}

void MinigunLoad(HeroController&, int, int) { LoadClip(kWeaponMinigun, 200); }

}  // namespace

// A row's action runs when weapon, arm state and event all match. The search stops at the first
// match, so a second row with the same three values would never run.
const WeaponEventRow kWeaponEvents[] = {
    {kWeaponMakarov, 4, 10, MakarovShot},
    {kWeaponMakarov, 7, 10, MakarovShot},
    {kWeaponMakarov, 4, 11, MakarovAfterShot},
    {kWeaponMakarov, 7, 12, MakarovRapidOn},
    {kWeaponMakarov, 7, 11, MakarovRapidCheck},
    {kWeaponMakarov, 5, 9, MakarovLoad},
    {kWeaponMakarov, 5, 10, MakarovReloadSound},
    {kWeaponMakarov, 6, 10, MakarovRapidOn},
    {kWeaponMakarov, 9, 10, MakarovToReload},
    {kWeaponMakarov, 5, kEventEntered, MakarovReloadEntered},

    {kWeaponKnife, 15, 11, KnifeStabSound},
    {kWeaponKnife, 18, 11, KnifeSlashSound},
    {kWeaponKnife, 15, 9, KnifeHit},
    {kWeaponKnife, 18, 7, KnifeSweep},
    {kWeaponKnife, 18, 8, KnifeSweep},
    {kWeaponKnife, 18, 9, KnifeSweep},
    {kWeaponKnife, 15, 10, KnifeStabMore},
    {kWeaponKnife, 18, 10, KnifeSlashMore},

    {kWeaponGroza, 24, 8, GrozaFlash},
    {kWeaponGroza, 24, 9, GrozaShot},
    {kWeaponGroza, 26, 10, GrozaLoad},
    {kWeaponGroza, 24, 10, GrozaSecondShot},
    {kWeaponGroza, 25, 15, GrozaLaunch},
    {kWeaponGroza, 25, 16, GrozaAfterLaunch},

    {kWeaponKatana, 32, 10, KatanaHit},
    {kWeaponKatana, 33, 10, KatanaHit},
    {kWeaponKatana, 32, 11, KatanaNextCut},
    {kWeaponKatana, 33, 11, KatanaNextCut},
    {kWeaponKatana, 34, 10, KatanaSpecial},

    {kWeaponAxe, 39, 10, AxeHit},
    {kWeaponAxe, 40, 10, AxeHit},

    {kWeaponBrick, 45, 10, BrickHit},
    {kWeaponBrick, 46, 10, BrickThrow},
    {kWeaponBrick, 46, 11, BrickAfterThrow},

    {kWeaponMolotov, 51, 10, MolotovThrow},
    {kWeaponMolotov, 51, 11, MolotovAfterThrow},
    {kWeaponMolotov, 52, 10, MolotovDrink},
    {kWeaponMolotov, 52, 11, MolotovAfterDrink},

    {kWeaponHorn, 57, 9, HornNotes},
    {kWeaponHorn, 58, 9, HornNotes},
    {kWeaponHorn, 57, 10, HornSound},
    {kWeaponHorn, 58, 10, HornSound},
    {kWeaponHorn, 57, 11, HornHit},
    {kWeaponHorn, 58, 11, HornHit},

    {kWeaponWand, 64, 10, WandSpell},
    {kWeaponWand, 65, 10, WandSpell},

    {kWeaponF1, 70, 10, F1Spend},
    {kWeaponF1, 71, 10, F1Spend},
    {kWeaponF1, 70, 11, F1Throw},
    {kWeaponF1, 71, 11, F1Throw},
    {kWeaponF1, 70, 15, F1Next},
    {kWeaponF1, 71, 15, F1Next},

    {kWeaponAk, 76, 8, AkFlash},
    {kWeaponAk, 77, 8, AkFlash},
    {kWeaponAk, 76, 9, AkShot},
    {kWeaponAk, 77, 9, AkShot},
    {kWeaponAk, 78, 10, AkLoad},
    {kWeaponAk, 76, 10, AkMore},
    {kWeaponAk, 77, 10, AkMore},

    {kWeaponIgla, 82, 10, IglaPutAway},
    {kWeaponIgla, 83, 10, IglaFire},
    {kWeaponIgla, 85, 10, IglaReloaded},

    {kWeaponMini, 89, 10, MiniFire},
    {kWeaponMini, 90, 10, MiniFire},

    {kWeaponFists, 95, 10, FistHit},
    {kWeaponFists, 98, 10, FistHit},
    {kWeaponFists, 95, 12, FistNext},
    {kWeaponFists, 98, 12, FistNext},

    {kWeaponSaw, 99, 10, SawStart},
    {kWeaponSaw, 103, 9, SawCut},
    {kWeaponSaw, 105, 9, SawCut},
    {kWeaponSaw, 105, 11, SawAltDone},

    {kWeaponMinigun, 109, 10, MinigunPutAway},
    {kWeaponMinigun, 110, 11, MinigunSpinning},
    {kWeaponMinigun, 110, 12, MinigunSpinning},
    {kWeaponMinigun, 110, 13, MinigunSpinning},
    {kWeaponMinigun, 110, 14, MinigunSpinning},
    {kWeaponMinigun, 110, 15, MinigunSpinning},
    {kWeaponMinigun, 110, 16, MinigunSpinning},
    {kWeaponMinigun, 110, 17, MinigunSpinning},
    {kWeaponMinigun, 110, 18, MinigunSpinning},
    {kWeaponMinigun, 110, 10, MinigunSpunUp},
    {kWeaponMinigun, 111, 9, MinigunFire},
    {kWeaponMinigun, 112, 10, MinigunStopped},
    {kWeaponMinigun, 113, 10, MinigunStrike},
    {kWeaponMinigun, 113, 11, MinigunStrike},
    {kWeaponMinigun, 114, 10, MinigunLoad},
};
// Taken from the array itself, so adding a row needs no other change.
const int kWeaponEventCount = static_cast<int>(std::size(kWeaponEvents));

void HeroController::OnWeaponAnimEvent(int event, int state) {
  // On a ladder HeroUpdate has already put the weapon away, so late events of its clips must not
  // shoot, reload or bring up a weapon.
  if (onLadder) return;
  if (event == kEventWrapped && state == 0 && pendingWeapon != -1) {
    sound::SoundManager* manager = hero::Sound();
    int32_t* sawSounds = WeaponTable[kWeaponSaw].sounds;
    // The saw's idle loop begins as the saw comes up, and only if none is playing. Any other
    // weapon ends both the loop and the cutting sound and zeroes the handles, so they can be made
    // afresh next time.
    if (pendingWeapon == kWeaponSaw) {
      if (sawSounds[kSoundAttack] == 0 && manager && owner) {
        sawSounds[kSoundAttack] = manager->CreateSource(owner, "saw_loop", sound::SND_GRP_PLAYER,
                                                        sound::SND_LOOPING | sound::SND_RELATIVE, 0, {}, 1.0f);
      }
    } else {
      for (int which : {kSoundAttack, kSoundAltAttack}) {
        if (sawSounds[which] != 0 && manager) manager->DeleteSource(sawSounds[which]);
        sawSounds[which] = 0;
      }
    }
    // The slot may have changed while the arms were going down, so its present weapon goes before
    // the pending one; the pending weapon counts only if the slot is empty or out of range.
    const int slotWeapon = currentSlot >= 0 && currentSlot < kSlotCount ? SlotWeaponMap[currentSlot] : -1;
    ShowWeapon(slotWeapon >= 0 ? slotWeapon : pendingWeapon);
    // Cleared once the weapon is shown, or the next wrap of state 0 would show it again.
    pendingWeapon = -1;
  } else if (event == kEventEntered && state != 0 && pendingWeapon != -1 && pendingWeapon != 0) {
    // Empty hands (state 0) have taken the put-away: asking for it again there would take
    // the arms back out of state 0 before its wrap shows the next weapon, for ever.
    const int slotWeapon = currentSlot >= 0 && currentSlot < kSlotCount ? SlotWeaponMap[currentSlot] : -1;
    if (slotWeapon >= 0) SelectWeapon(slotWeapon);
  }

  // Read only after the change above, so that the arms data and the table search below use the
  // weapon that is now in the hands.
  const int weaponId = CurrentWeapon;
  if (weaponId == kWeaponIgla) WriteLogParams("state = %d event = %d", state, event);
  const WeaponArms& arms = ArmsOf(weaponId);
  // The mini gets its model state on each entry to rest, even when busy was not set, which is why
  // it is tested apart from the general case.
  if (event == kEventEntered && weaponId == kWeaponMini && state == arms.rest) {
    SetModelState(0, 1);
    busy = 0;
  } else if (event == kEventEntered && busy && (state == arms.rest || (arms.walkClearsBusy && state == arms.walk))) {
    // With busy cleared, HeroUpdate may again choose between walking and idle hands.
    busy = 0;
    if (weaponId == kWeaponKatana && state == arms.rest) SetFace(kFaceIdle);
  }
  for (const WeaponEventRow& row : kWeaponEvents) {
    if (row.weapon == weaponId && row.state == state && row.event == event) {
      // The action may change the weapon or the arm state, so the loop ends at once and doesn't go
      // on searching with the old values. An event without a row does nothing.
      row.action(*this, state, event);
      return;
    }
  }
}

}  // namespace game
