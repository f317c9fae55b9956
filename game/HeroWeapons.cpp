// The hero's weapons: keys to arm states, switching (put away, then show), the view
// models hung below the eye, SetHandsState (the one place that couples an arm state with
// its model states, sounds and busy), and the hit ray of every firearm and melee weapon.
//
// The arm states are level data with fixed numbers (a block per weapon: draw, walk, put
// away, actions, rest); the actions on their animation events are HeroWeaponEvents.cpp.
#include <cmath>

#include "core/CLocale.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/KeyBindings.h"
#include "core/Log.h"
#include "core/Cp1251.h"
#include "core/Random.h"
#include "game/Arsenal.h"
#include "game/EffectKit.h"
#include "game/HeroController.h"
#include "game/HeroLocal.h"
#include "game/HeroWeaponTables.h"
#include "physics/PhysicsAnimation.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game {

using hero::BoneWorldPosition;
using hero::Reserve;
using hero::TheScene;

namespace {

// While the scene is out of player view or m_gamespeed is 0, HandleWeaponInput keeps stamping the
// current time, and keys count again this long after the last stamp. With a last stamp of 5000, a
// key at 5199 is ignored and one at 5200 is taken.
constexpr uint32_t kInputHoldoffMs = 200;
constexpr int kViewModelBone = 26;
// Replaces kViewModelBone for the minigun's second model, which hangs from another bone of the
// owner.
constexpr int kSecondBarrelBone = 6;
constexpr float kWandRange = 1000.0f;
// A request rather than a table row: SelectWeapon catches it before its range check and also
// passes the number on as an arm state.
constexpr int kHandsGone = 60;

bool Pressed(core::Action action) { return core::KeyPressed(action); }

// Excludes kWeaponFreeHands itself, so a slot mapped to it cannot be selected and ShowWeapon
// clones no models for it.
bool IsReachableWeapon(int weaponId) { return weaponId > kWeaponFreeHands && weaponId < kWeaponCount; }

// The monsters the wand cannot turn into props.
bool IsWandProof(int objectClass) {
  // CastWand checks for superclass 2 first, so these class numbers are compared within that
  // superclass only.
  static constexpr int kProof[] = {4, 5, 6, 13, 20, 21, 25};
  for (int proof : kProof) {
    if (objectClass == proof) return true;
  }
  return false;
}

// The view direction: bone 1's matrix applied to (0, 0, -1).
core::vec3_t ViewDirection(const scene::GAME_OBJECT& object) {
  // Without bone 1 the preset value stands and the view runs along world -z. The result has unit
  // length, which HeroAttack relies on when it adds its offset to it.
  core::vec3_t direction(0.0f, 0.0f, -1.0f);
  if (const scene::Bone* eye = object.FindBone(1)) eye->world.RotateVector(direction, core::vec3_t(0.0f, 0.0f, -1.0f));
  direction.normalize();
  return direction;
}

// "Попал в объект %s, дистанция %.2f м, атака на %.2f м" with the name as the object
// carries it (the log is cp1251, so is the name) and the distances in metres.
void LogHit(const char* name, float distance, float range) {
  // The four pieces are converted on the first call and kept, so later hits only join them.
  static const std::string kHit = core::Utf8ToCp1251("Попал в объект ");
  static const std::string kDistance = core::Utf8ToCp1251(", дистанция ");
  static const std::string kRange = core::Utf8ToCp1251(" м, атака на ");
  static const std::string kMetres = core::Utf8ToCp1251(" м");
  std::string line = kHit + (name ? name : "");
  // World units are hundredths of a metre: a range of 350 is printed as 3.50.
  core::AppendFormatC(line, "%s%.2f%s%.2f%s", kDistance.c_str(), distance * 0.01, kRange.c_str(), range * 0.01,
                      kMetres.c_str());
  WriteLog(line.c_str());
}

// A variable that is not registered counts as 0, so its weapon still posts a hit, with no damage.
float DamageVar(const core::ConsoleEntry* entry) { return entry ? entry->floatValue : 0.0f; }

}  // namespace

const WeaponArms& ArmsOf(int weaponId) {
  // Static because a reference to it is returned. SelectWeapon passes CurrentWeapon in without a
  // check, so an id outside the table must still give a row.
  static constexpr WeaponArms kNone = {0, -1, 0, -1, false};
  return weaponId >= 0 && weaponId < kWeaponCount ? kWeaponArms[weaponId] : kNone;
}

// Without an arm animation the answer is yes, so callers still go on to their sounds and model
// states. With one, only the answer 1 counts as accepted.
bool HeroController::RequestHands(int state) { return !handsAnim || handsAnim->RequestState(state) == 1; }

// The array keeps handles, not pointers, so the node is looked up and its type checked on each
// call. Callers must expect null for an empty slot, a bad index or a handle that no longer leads
// to a game object.
scene::GAME_OBJECT* HeroController::ViewModel(int index) const {
  if (index < 0 || index >= 16 || viewModels[index] == 0) return nullptr;
  scene::LINK* node = scene::Services().NodeFromHandle(viewModels[index]);
  return node && node->GetType() == scene::kLinkTypeGameNode ? static_cast<scene::GAME_OBJECT*>(node) : nullptr;
}

HeroAnim* HeroController::ViewModelAnim(int index) const {
  return index >= 0 && index < 16 ? viewModelAnims[index].get() : nullptr;
}

// ViewModel comes first for two reasons: it rejects an index outside 0 .. 15 before the animation
// array is read, and it keeps the animation untouched once its object is gone.
void HeroController::SetModelState(int index, int state) {
  if (ViewModel(index) && viewModelAnims[index]) (void)viewModelAnims[index]->RequestState(state);
}

// Drops only the handle and the animation link; the object itself stays. DeleteViewModels
// therefore calls this after deleting, since it needs the handle to find the object.
void HeroController::ForgetViewModel(int index) {
  if (index < 0 || index >= 16) return;
  viewModels[index] = 0;
  viewModelAnims[index].reset();
}

// Goes through all 16 slots although ShowWeapon fills at most three. A second call does nothing,
// as the handles are 0 by then. Without a scene the model is told to delete itself.
void HeroController::DeleteViewModels() {
  scene::Scene* scene = TheScene();
  for (int index = 0; index < 16; ++index) {
    scene::GAME_OBJECT* model = ViewModel(index);
    if (model && scene) {
      scene->DeleteObjectNow(model);
    } else if (model) {
      model->Delete();
    }
    ForgetViewModel(index);
  }
}

// A handle of 0 marks a weapon that lacks this sound. The spy hears of a request even when there
// is no sound manager, so it reports what was asked for, not what was audible.
void HeroController::PlayWeaponSound(int weaponId, int sound, bool fromStart) {
  if (weaponId < 0 || weaponId >= kWeaponCount || sound < 0 || sound >= kWeaponSoundCount) return;
  const int handle = WeaponTable[weaponId].sounds[sound];
  if (handle == 0) return;
  if (weaponSoundSpy) weaponSoundSpy((fromStart ? "restart " : "play ") + std::to_string(handle));
  if (sound::SoundManager* manager = hero::Sound()) manager->PlaySource(handle, fromStart);
}

void HeroController::StopWeaponSound(int weaponId, int sound) {
  if (weaponId < 0 || weaponId >= kWeaponCount || sound < 0 || sound >= kWeaponSoundCount) return;
  const int handle = WeaponTable[weaponId].sounds[sound];
  if (handle == 0) return;
  if (weaponSoundSpy) weaponSoundSpy("stop " + std::to_string(handle));
  if (sound::SoundManager* manager = hero::Sound()) manager->StopSource(handle);
}

// The arms are asked first: if they refuse, the models, sound, busy and burst count stay as they
// were, so they cannot run ahead of the arms. A state without a row changes the arms alone.
void HeroController::SetHandsState(int state) {
  if (handsAnim && handsAnim->RequestState(state) != 1) return;
  const HandsStateRow* row = FindHandsStateRow(state);
  if (!row) return;
  for (int index = 0; index < 3; ++index) {
    // A negative entry leaves that model in its present state.
    if (row->models[index] >= 0) SetModelState(index, row->models[index]);
  }
  if (row->soundWeapon != kWeaponFreeHands) {
    PlayWeaponSound(row->soundWeapon, row->sound, row->soundPlay == SoundPlay::Restart);
  }
  // A negative value keeps busy as it is; 0 and above overwrite it.
  if (row->busy >= 0) busy = static_cast<uint8_t>(row->busy);
  if (row->resetsBurst) burstShots = 0;
}

// A slot whose weapon is not owned leaves currentSlot alone, so the next and previous keys
// continue from the last slot that was really chosen.
void HeroController::SelectSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  const int weaponId = SlotWeaponMap[slot];
  if (!IsReachableWeapon(weaponId) || !WeaponTable[weaponId].owned) return;
  SelectWeapon(weaponId);
  currentSlot = slot;
}

// Only starts a switch: CurrentWeapon stays the old weapon until ShowWeapon runs, and the new one
// waits in pendingWeapon. Asking for the weapon already in hand does nothing.
void HeroController::SelectWeapon(int weaponId) {
  if (weaponId == CurrentWeapon) return;
  if (weaponId == kHandsGone) {
    // This way out skips the put-away: the arms are forced into the state, the models go at once
    // and the switch ends here, with nothing newly pending.
    if (handsAnim) (void)handsAnim->ForceTransition(0, kHandsGone, 0, 16);
    DeleteViewModels();
    switching = 0;
    CurrentWeapon = kWeaponFreeHands;
    return;
  }
  if (weaponId < 0 || weaponId >= kWeaponCount || !WeaponTable[weaponId].owned) return;
  switching = 255;
  // Taken from the weapon still in hand, so it must be read while CurrentWeapon is unchanged. A
  // value of 0 or below means there is no put-away state to request.
  const int putAway = ArmsOf(CurrentWeapon).putAway;
  if (putAway > 0) SetHandsState(putAway);
  pendingWeapon = weaponId;
}

// The second half of a switch: removes the old models, hangs up the new ones, asks for the draw
// state and only then changes CurrentWeapon. Free hands get no models and no draw state, but the
// switch still completes.
void HeroController::ShowWeapon(int weaponId) {
  DeleteViewModels();
  switching = 0;
  scene::Scene* scene = TheScene();
  if (IsReachableWeapon(weaponId) && scene && owner) {
    const ViewModelRow& models = kViewModels[weaponId];
    // A null name ends the list. A model missing from the pool is skipped with its index left
    // empty, so the others keep the index that SetModelState and the state rows address them by.
    for (int index = 0; index < 3 && models.names[index]; ++index) {
      scene::GAME_OBJECT* model = scene->CloneObject(models.names[index], 0);
      if (!model) {
        WriteLogParams("Hero: no view model \"%s\" in the pool.", models.names[index]);
        continue;
      }
      // Walks the model's whole chain of animation links and makes each rigid body inert, so that
      // physics does not move a model meant to hang still.
      if (models.isHeldStill) {
        for (scene::ANILINK* link = model->GetAniLink(); link; link = link->GetChild()) {
          if (link->GetAnimationClass() == scene::kAnimationClassRigidBody) {
            static_cast<physics::PhysicsAnimation*>(link)->SetState(physics::kBodyStateInert);
          }
        }
      }
      viewModels[index] = model->Handle();
      // When the hook viewModelAnimOf is set it supplies the animation in place of FreeWalkLinkOf.
      viewModelAnims[index] = viewModelAnimOf ? viewModelAnimOf(model, index) : FreeWalkLinkOf(model);
      model->ownerBoneId = kViewModelBone;
      owner->Attach(model);
      // Only the first model's clips report events; the others would repeat them.
      if (index > 0 && viewModelAnims[index]) viewModelAnims[index]->SetNotifyObj(nullptr);
    }
    // Has to follow the loop, which hangs every model on the same bone; index 1 is then moved to
    // its own bone and given a fixed pose.
    if (weaponId == kWeaponMinigun) {
      if (scene::GAME_OBJECT* barrel = ViewModel(1)) {
        barrel->ownerBoneId = kSecondBarrelBone;
        (void)barrel->SetBonePosition(0, core::vec3_t(8.316f, 3.518f, 12.901f));
        (void)barrel->SetBoneRotation(0, core::vec3_t(-87.56f, 0.734f, 0.312f));
      }
    }
    (void)RequestHands(ArmsOf(weaponId).draw);
  }
  CurrentWeapon = weaponId >= 0 && weaponId < kWeaponCount ? weaponId : kWeaponFreeHands;
}

// Drops everything at once and leaves CurrentWeapon at free hands, with the replacement only
// pending. If no slot qualifies, currentSlot and pendingWeapon keep their old values.
void HeroController::FallBackToUsableWeapon() {
  DeleteViewModels();
  switching = 0;
  CurrentWeapon = kWeaponFreeHands;
  if (handsAnim) (void)handsAnim->ForceTransition(0, 0, 0, 0);
  // Order of preference by slot: if the weapon of slot 2 needs ammunition and its reserve is 0,
  // slot 1 is tried next, and slot 0 comes last.
  static constexpr int kOrder[] = {2, 1, 3, 4, 5, 0};
  for (int slot : kOrder) {
    const int weaponId = SlotWeaponMap[slot];
    if (weaponId < 0 || weaponId >= kWeaponCount) continue;
    // A negative ammo value means the weapon uses none, so it passes without a look at the
    // reserve.
    if (WeaponTable[weaponId].ammo >= 0 && Reserve(weaponId) == 0) continue;
    currentSlot = slot;
    pendingWeapon = weaponId;
    return;
  }
}

// Acts on at most one key per call, in a fixed order: slots, next or previous, attack, alternative
// attack, reload. A held attack key thus hides the last two, even while busy blocks the attack
// itself.
void HeroController::HandleWeaponInput() {
  scene::Scene* scene = TheScene();
  if (!scene || !owner) return;
  const uint32_t now = scene->GetTime();
  // The pause flag is consumed here, and the attack is locked so that a key held across the pause
  // does not strike at once.
  if (scene->isPaused) {
    attackNeedsPress = 1;
    scene->isPaused = false;
  }
  if (!scene->isPlayerView || hero::GetFloat(core::cvar::m_gamespeed, 1.0f) == 0.0f) {
    weaponInputHoldoff = now;
    return;
  }
  const core::Console* console = core::Console::Current();
  if (now < weaponInputHoldoff + kInputHoldoffMs || (console && console->IsOpen()) || onLadder) return;

  for (int slot = 0; slot < kSlotCount; ++slot) {
    // Relies on the actions from Weapon1 on being consecutive, one per slot. The lowest pressed
    // slot wins.
    if (core::KeyPressed(static_cast<int>(core::Action::Weapon1) + slot)) {
      SelectSlot(slot);
      return;
    }
  }
  const bool isNext = Pressed(core::Action::NextWeapon);
  if (isNext || Pressed(core::Action::PrevWeapon)) {
    // Going back is written as a step of count minus one, which keeps the sum positive: with six
    // slots, 3 + 5 = 8 gives slot 2, and 0 + 5 gives slot 5.
    const int step = isNext ? 1 : kSlotCount - 1;
    int slot = currentSlot;
    // Slot 0 holds an owned weapon (the save check makes sure), so six steps find one.
    for (int tries = 0; tries < kSlotCount; ++tries) {
      // The inner steps bring any currentSlot into range before moving, even a negative one: -1
      // becomes 5, and a step forward then gives 0.
      slot = ((slot % kSlotCount + kSlotCount) % kSlotCount + step) % kSlotCount;
      const int weaponId = SlotWeaponMap[slot];
      if (weaponId >= 0 && weaponId < kWeaponCount && WeaponTable[weaponId].owned) {
        SelectWeapon(weaponId);
        currentSlot = slot;
        break;
      }
    }
    return;
  }
  // While attackNeedsPress is set, the second query must also answer no; the first attack that
  // gets through clears the lock.
  if (Pressed(core::Action::Attack) && (!attackNeedsPress || !core::KeyPressed(core::Action::Attack, true))) {
    attackNeedsPress = 0;
    if (!busy) StartAttack();
  } else if (Pressed(core::Action::AltAttack)) {
    if (!busy) StartAltAttack();
  } else if (Pressed(core::Action::Reload)) {
    if (!busy) StartReload();
  }
}

// Chooses the arm state for the weapon in hand. The clip weapons follow one pattern: loaded rounds
// fire, an empty clip with a reserve reloads instead, and with neither the method returns before
// busy is set. For kWeaponAk that is state 76, state 78 or nothing.
void HeroController::StartAttack() {
  const int weaponId = CurrentWeapon;
  // An id outside the table borrows row 0 just to have something to refer to; the switch then ends
  // in its default.
  const WeaponEntry& weapon = WeaponTable[weaponId >= 0 && weaponId < kWeaponCount ? weaponId : 0];
  const bool hasClip = weapon.loaded > 0;
  const bool hasReserve = Reserve(weaponId) > 0;
  switch (weaponId) {
    case kWeaponFists: (void)RequestHands(95); break;
    case kWeaponKnife: (void)RequestHands(14); break;
    case kWeaponAxe:
      if (RequestHands(39)) PlayWeaponSound(kWeaponAxe, kSoundAttack, true);
      break;
    case kWeaponKatana:
      if (RequestHands(32)) PlayWeaponSound(kWeaponKatana, kSoundAttack, true);
      break;
    case kWeaponMakarov:
      if (hasClip) {
        SetHandsState(4);
      } else if (!hasReserve) {
        return;
      } else if (RequestHands(5)) {
        SetModelState(0, 2);
        SetModelState(1, 2);
        SetModelState(2, 1);
      }
      break;
    case kWeaponAk:
      if (hasClip) {
        if (RequestHands(76)) SetModelState(0, 3);
      } else if (!hasReserve) {
        return;
      } else if (RequestHands(78)) {
        PlayWeaponSound(kWeaponAk, kSoundReload, false);
        SetModelState(0, 1);
      }
      break;
    case kWeaponGroza:
      if (hasClip) {
        (void)RequestHands(24);
      } else if (!hasReserve) {
        return;
      } else if (RequestHands(26)) {
        PlayWeaponSound(kWeaponGroza, kSoundReload, false);
        SetModelState(0, 1);
      }
      break;
    case kWeaponIgla:
      // This weapon is gated by the reserve alone; its loaded count is not consulted.
      if (!hasReserve) return;
      if (RequestHands(83) && ViewModelAnim(0)) SetModelState(0, 3);
      break;
    case kWeaponMolotov:
      if (RequestHands(51)) PlayWeaponSound(kWeaponMolotov, kSoundAttack, true);
      break;
    case kWeaponBrick:
      if (RequestHands(45)) PlayWeaponSound(kWeaponBrick, kSoundAttack, true);
      break;
    case kWeaponF1:
      if (RequestHands(70)) SetModelState(0, 1);
      break;
    case kWeaponHorn:
      if (RequestHands(57)) SetModelState(0, 1);
      break;
    case kWeaponSaw: (void)RequestHands(102); break;
    case kWeaponMini:
      if (!hasReserve) return;
      if (RequestHands(89)) {
        PlayWeaponSound(kWeaponMini, kSoundAttack, false);
        SetModelState(0, 2);
      }
      break;
    case kWeaponWand:
      // Without a valid target there is no cast and busy stays clear, so the player can try again
      // at once.
      if (!CastWand(64)) return;
      break;
    case kWeaponMinigun:
      if (hasClip) {
        if (RequestHands(110)) {
          PlayWeaponSound(kWeaponMinigun, kSoundSpinUp, true);
          SetModelState(0, 1);
          SetModelState(1, 1);
        }
      } else if (!hasReserve) {
        return;
      } else if (RequestHands(114)) {
        PlayWeaponSound(kWeaponMinigun, kSoundReload, false);
      }
      break;
    default: return;
  }
  busy = 1;
}

// Cases that break set busy themselves. Those that return leave it to the row SetHandsState
// applies, apart from the wand, which sets it after a successful cast.
void HeroController::StartAltAttack() {
  const int weaponId = CurrentWeapon;
  const WeaponEntry& weapon = WeaponTable[weaponId >= 0 && weaponId < kWeaponCount ? weaponId : 0];
  const bool hasClip = weapon.loaded > 0;
  const bool hasReserve = Reserve(weaponId) > 0;
  switch (weaponId) {
    case kWeaponFists: SetHandsState(96); break;
    case kWeaponKnife: SetHandsState(17); break;
    case kWeaponAxe: SetHandsState(40); break;
    case kWeaponHorn: SetHandsState(58); break;
    case kWeaponSaw: SetHandsState(105); break;
    case kWeaponMinigun: SetHandsState(113); break;
    case kWeaponF1: SetHandsState(71); break;
    case kWeaponKatana:
      if (drugged) {
        SetHandsState(34);
        SetFace(kFaceAttacking);
      }
      return;
    case kWeaponMakarov:
      if (hasClip) {
        // While the arms are in state 7 the request for state 6 is held back.
        if (!handsAnim || handsAnim->ActiveState() != 7) SetHandsState(6);
      } else if (hasReserve) {
        SetHandsState(5);
      }
      return;
    case kWeaponAk:
      if (hasClip || hasReserve) SetHandsState(hasClip ? 77 : 78);
      return;
    case kWeaponGroza: {
      // The alternative attack draws on a second ammunition kind, so neither the clip nor the
      // ordinary reserve matters; the kind is checked before it indexes AmmoTable.
      const int kind = weapon.secondAmmo;
      if (kind >= 0 && kind < kAmmoKindCount && AmmoTable[kind].count != 0) SetHandsState(25);
      return;
    }
    case kWeaponIgla:
      if (hasReserve) SetHandsState(83);
      return;
    case kWeaponMini:
      if (hasReserve) SetHandsState(90);
      return;
    case kWeaponBrick:
      if (hasReserve) SetHandsState(46);
      return;
    case kWeaponMolotov:
      // Refused at full health.
      if (PlayerHealth() < kMaxHealth) SetHandsState(52);
      return;
    case kWeaponWand:
      if (CastWand(65)) busy = 1;
      return;
    default: return;
  }
  busy = 1;
}

void HeroController::StartReload() {
  const int weaponId = CurrentWeapon;
  if (weaponId != kWeaponMakarov && weaponId != kWeaponAk && weaponId != kWeaponGroza && weaponId != kWeaponMinigun) {
    return;
  }
  const WeaponEntry& weapon = WeaponTable[weaponId];
  // A full clip or an empty reserve makes the key do nothing. The reload state comes from the
  // weapon's table row.
  if (Reserve(weaponId) > 0 && weapon.loaded < weapon.clipSize) SetHandsState(weapon.reloadState);
}

// Returns true only once a target is locked; until then nothing is changed. The ray starts at bone
// 1, ignores the hero and needs at least one unit of reserve.
bool HeroController::CastWand(int state) {
  if (!owner || Reserve(kWeaponWand) < 1) return false;
  scene::Scene* scene = TheScene();
  if (!scene) return false;
  core::vec3_t point;
  int bone = -1;
  int triangle = -1;
  scene::GAME_OBJECT* hit = scene->GetRayCollision(BoneWorldPosition(*owner, 1), ViewDirection(*owner), point, bone,
                                                   triangle, owner, kWandRange);
  if (!hit || hit->superclass != 2 || IsWandProof(hit->objectClass)) return false;
  // Stored as a handle, since the target may be gone by the time the cast's animation events
  // arrive.
  lockTarget = hit->Handle();
  (void)RequestHands(state);
  castEvents = 0;
  PlayHeroVoice("wand_spell");
  return true;
}

void HeroController::HeroAttack(float range, float spread, core::vec3_t originOffset, core::vec3_t directionOffset) {
  scene::Scene* scene = TheScene();
  if (!scene || !owner) return;
  core::vec3_t origin = BoneWorldPosition(*owner, 1);
  origin.AddAssign(originOffset);
  core::vec3_t direction = ViewDirection(*owner);
  // Added to a unit vector, so the offset works as a slope: 0.1 across the view tilts the ray by
  // about 5.7 degrees.
  direction.AddAssign(directionOffset);
  direction.normalize();
  const float scatter = drugged ? spread * 4.0f : spread;
  // Each axis gets its own roll: 0 gives -scatter and 32767 gives +scatter. A spread of 0.02 stays
  // within 0.02 either way, or 0.08 when drugged.
  direction.x += (static_cast<float>(core::Random()) / 32767.0f - 0.5f) * 2.0f * scatter;
  direction.y += (static_cast<float>(core::Random()) / 32767.0f - 0.5f) * 2.0f * scatter;
  direction.z += (static_cast<float>(core::Random()) / 32767.0f - 0.5f) * 2.0f * scatter;
  direction.normalize();
  core::vec3_t point;
  int bone = -1;
  int triangle = -1;
  scene::GAME_OBJECT* hit = scene->GetRayCollision(origin, direction, point, bone, triangle, owner, range);
  if (!hit) return;
  core::vec3_t between = point;
  between.SubAssign(origin);
  const float distance = between.Len();
  LogHit(hit->GetObjectName(), distance, range);
  // Comes after the log line, so a hit at or beyond the range is logged yet does no damage.
  if (!(distance < range)) return;
  // The weapon id doubles as the damage kind unless a case below replaces it.
  int kind = CurrentWeapon;
  float damage = 0.0f;
  const bool isMonster = hit->superclass == 2;
  switch (CurrentWeapon) {
    case kWeaponFists: damage = DamageVar(core::cvar::w_fists); break;
    case kWeaponKnife: damage = DamageVar(core::cvar::w_knife); break;
    case kWeaponAxe:
      // Fourfold against class 9, but only within superclass 2, as other superclasses number their
      // classes separately.
      damage = DamageVar(core::cvar::w_axe) * (isMonster && hit->objectClass == 9 ? 4.0f : 1.0f);
      break;
    case kWeaponKatana: damage = DamageVar(core::cvar::w_katana); break;
    case kWeaponMakarov: damage = DamageVar(core::cvar::w_makarov); break;
    case kWeaponAk: damage = DamageVar(core::cvar::w_ak); break;
    case kWeaponGroza: damage = DamageVar(core::cvar::w_groza); break;
    case kWeaponBrick: damage = DamageVar(core::cvar::w_brick); break;
    case kWeaponHorn:
      damage = DamageVar(core::cvar::w_horn) * (isMonster && hit->objectClass == 26 ? 5.0f : 1.0f);
      break;
    case kWeaponSaw: damage = DamageVar(core::cvar::w_saw); break;
    case kWeaponMinigun:
      // The butt strike is the only minigun attack of range 350.
      if (range == 350.0f) {
        // The strike is reported as a brick hit while its strength comes from w_axe.
        kind = kDamageBrick;
        damage = DamageVar(core::cvar::w_axe);
      } else {
        damage = DamageVar(core::cvar::w_minigun);
      }
      break;
    default: break;
  }
  // Multiplies on top of the class bonuses: the axe against class 9 reaches 4 * 10 = 40 times
  // w_axe.
  if (drugged) damage *= 10.0f;
  scene::message m = DamageMessage(owner, kind, damage);
  // Floats 0 to 2 carry the ray's start and 3 to 5 the point hit.
  SetFloats(m, 0, origin);
  SetFloats(m, 3, point);
  // Slot 6 holds the triangle, or the bone if no triangle was hit. Slot 8 repeats the raw
  // triangle, so -1 there tells the receiver that slot 6 is a bone.
  m.i[6] = triangle != -1 ? triangle : bone;
  m.i[8] = triangle;
  PostTo(hit, m);
}

// Casts the same ray as HeroAttack with the same strict range test, but without offsets or scatter
// and without posting anything. A yes is therefore no promise that the scattered shot will land.
bool HeroController::CanHit(float range) const {
  scene::Scene* scene = TheScene();
  if (!scene || !owner) return false;
  const core::vec3_t origin = BoneWorldPosition(*owner, 1);
  core::vec3_t point;
  int bone = -1;
  int triangle = -1;
  scene::GAME_OBJECT* hit = scene->GetRayCollision(origin, ViewDirection(*owner), point, bone, triangle, owner, range);
  if (!hit) return false;
  core::vec3_t between = point;
  between.SubAssign(origin);
  return between.Len() < range;
}

}  // namespace game
