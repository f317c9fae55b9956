// The hero's pickups: what each item class gives, the lines he says about it, and the
// rules for ammunition, for weapons that share a slot and for weapons that carry their
// own ammunition.
//
// An item reaches the hero as EM_COLLISION with its class code, from a pickable item
// (game/PickableWeapon.h) or from a script; a script may send no item object at all, so
// every use of the pickup allows none. A refused item stays where it lies and offers
// itself again after its cooldown.
//
// The lines are written here in UTF-8 and shown in Windows-1251, as the console font
// draws them.
#include <algorithm>
#include <cstdarg>
#include <utility>

#include "core/CLocale.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Cp1251.h"
#include "core/KeyBindings.h"
#include "core/Log.h"
#include "game/Arsenal.h"
#include "game/EffectKit.h"
#include "game/HeroController.h"
#include "game/HeroLocal.h"
#include "game/PickableWeapon.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game {

using hero::SetFloat;
using hero::TheScene;

namespace {

constexpr int kHealthPickup = 25;
constexpr int kGrenadeKind = 5;        // the groza's grenades
constexpr int kLoadGrenadeState = 27;  // the arms load a grenade into the groza
constexpr int kDrugRoomSound = 23;     // the sound environment while drugged
constexpr float kSayFlash = 0.25f;
constexpr int kSayTextSize = 1024;  // 1023 characters and the terminator
constexpr int kPickupSoundItem = 0;
constexpr int kPickupSoundHealth = 3;

// What an item class gives.
enum class Gift {
  Health,
  Ammo,        // AddAmmo (ammoKind), the line with shown
  Grenade,     // one groza grenade
  Key,
  AmmoWeapon,  // TakeAmmoWeapon (weapon, the item's amount)
  SlotWeapon,  // TakeSlotWeapon (weapon, its slot)
  Drug,
  Kill,
};

struct PickupRow {
  int itemClass;
  Gift gift;
  int value;  // Ammo: the ammunition kind; AmmoWeapon, SlotWeapon: the WeaponId
  int extra;  // Ammo: the count the line names; SlotWeapon: the slot
  const char* line;  // UTF-8; null: no line
};

constexpr PickupRow kPickups[] = {
    {40, Gift::Health, 0, 0, "Брын поправил здоровье!"},
    {41, Gift::Ammo, 0, 8, "Брын взял %d пуль для ПМ"},
    {42, Gift::Ammo, 1, 30, "Брын взял %d пуль для автомата"},
    {43, Gift::Grenade, 0, 0, "Брын взял гранату для грозы"},
    {44, Gift::Ammo, 2, 200, "Брын взял %d пуль для минигана"},
    {46, Gift::Ammo, 3, 4, "Брын взял %d ракеты для иглы"},
    {48, Gift::Ammo, 7, 2, "Брын взял %d заряда для уменьшителя"},
    {49, Gift::Key, 0, 0, "Брын нашел ключик."},
    {50, Gift::AmmoWeapon, kWeaponMakarov, 0, "Брын взял ПМ!"},
    {52, Gift::AmmoWeapon, kWeaponAk, 0, "Брын взял АК!"},
    {53, Gift::AmmoWeapon, kWeaponGroza, 0, "Брын взял Грозу!"},
    {54, Gift::AmmoWeapon, kWeaponMinigun, 0, "Без комментариев!"},
    {56, Gift::AmmoWeapon, kWeaponIgla, 0, "Брын взял иглу!"},
    {58, Gift::AmmoWeapon, kWeaponMini, 0, "Брын взял уменьшитель!"},
    {60, Gift::AmmoWeapon, kWeaponMolotov, 0, "Брын взял коктейль молотова!"},
    {61, Gift::AmmoWeapon, kWeaponF1, 0, "Брын взял лимонку!"},
    {62, Gift::AmmoWeapon, kWeaponBrick, 0, "Кирпич - оружие пролетариата!"},
    {65, Gift::SlotWeapon, kWeaponKnife, 0, "Всэх зарежю!"},
    {69, Gift::SlotWeapon, kWeaponAxe, 0, "Тварь я дрожащая иль право имею?"},
    {70, Gift::SlotWeapon, kWeaponKatana, 0, "Банзай!"},
    {72, Gift::SlotWeapon, kWeaponHorn, 5, "Всю ночь гудеть будем!"},
    {73, Gift::SlotWeapon, kWeaponSaw, 5, "Брын - танцор диска!"},
    {74, Gift::AmmoWeapon, kWeaponWand, 0, "Брын взял волшебную палочку!"},
    {75, Gift::Drug, 0, 0, "Брын выжрал банку глиммо!"},
    {200, Gift::Kill, 0, 0, nullptr},
};

// The pool object a weapon is dropped as, by WeaponId; null for the hands and fists.
constexpr const char* kWeaponItems[kWeaponCount] = {
    nullptr,          nullptr,           "item_knife",      "item_axe",          "item_katana",
    "item_makarov",   "item_ak",         "item_thunderstorm", "item_igla",       "item_molotov_coctail",
    "item_grenade_f1", "item_brick",     "item_miniatur",   "item_horn",         "item_circular_saw",
    "item_magic_wand", "item_minigun",
};

const PickupRow* FindPickup(int itemClass) {
  for (const PickupRow& row : kPickups) {
    if (row.itemClass == itemClass) return &row;
  }
  return nullptr;
}

uint32_t Now() {
  const scene::Scene* scene = TheScene();
  return scene ? scene->GetTime() : 0;
}

void Remove(scene::GAME_OBJECT* pickup) {
  if (pickup) DeleteLater(pickup);
}

bool IsAmmoKind(int kind) { return kind >= 0 && kind < kAmmoKindCount; }

// count + amount held at the kind's maximum (and at 0: a reserve never goes negative).
void AddToReserve(AmmoEntry& entry, int64_t amount) {
  entry.count = static_cast<int32_t>(std::clamp<int64_t>(int64_t{entry.count} + amount, 0, entry.maximum));
}

// The keys bound to USE as the swap hint names them.
std::string UseKeysText() {
  int first = -1, second = -1;
  core::FindKeysByAction(static_cast<int>(core::Action::Use), first, second);
  auto name = [](int code) {
    const char* text = core::GetKeyName(code);
    return text ? std::string(text) : std::to_string(code);
  };
  if (first < 0 && second < 0) return core::Utf8ToCp1251("не назначена!");
  if (first < 0 || second < 0) return name(first < 0 ? second : first);
  return name(first) + core::Utf8ToCp1251(" или ") + name(second);
}

}  // namespace

void HeroController::OnPickup(int itemClass, int item, int amount) {
  const PickupRow* row = FindPickup(itemClass);
  if (!row) return;
  scene::GAME_OBJECT* pickup = ObjectOf(static_cast<uint32_t>(item));
  bool isTaken = false;
  switch (row->gift) {
    case Gift::Health:
      if (PlayerHealth() >= kMaxHealth) return;
      ChangeHealth(kHealthPickup);
      PlayPickupSound(kPickupSoundHealth);
      Remove(pickup);
      isTaken = true;
      break;
    case Gift::Ammo:
      isTaken = AddAmmo(row->value, pickup);
      break;
    case Gift::Grenade: {
      AmmoEntry& grenades = AmmoTable[kGrenadeKind];
      if (grenades.count >= grenades.maximum) return;
      if (CurrentWeapon == kWeaponGroza && grenades.count == 0) SetHandsState(kLoadGrenadeState);
      PlayPickupSound(kPickupSoundItem);
      AddToReserve(grenades, 1);
      Remove(pickup);
      isTaken = true;
      break;
    }
    case Gift::Key:
      if (hasKey) return;
      hasKey = 1;
      PlayPickupSound(kPickupSoundItem);
      Remove(pickup);
      isTaken = true;
      break;
    case Gift::AmmoWeapon:
      isTaken = TakeAmmoWeapon(row->value, amount, pickup);
      if (isTaken && row->value == kWeaponMinigun) PlayHeroVoice("kto_ne_spratalsia");
      break;
    case Gift::SlotWeapon:
      isTaken = TakeSlotWeapon(row->value, row->extra, pickup);
      break;
    case Gift::Drug:
      TakeDrug();
      Say("%s", core::Utf8ToCp1251(row->line).c_str());
      Remove(pickup);
      if (sound::SoundManager* manager = hero::Sound()) manager->SetEnvironment(kDrugRoomSound);
      return;
    case Gift::Kill:
      PlayerHealth() = 0;
      ChangeHealth(0);
      return;
  }
  if (!isTaken || !row->line) return;
  const std::string line = core::Utf8ToCp1251(row->line);
  if (row->gift == Gift::Ammo) {
    Say(line.c_str(), row->extra);  // every ammunition line takes one %d
  } else {
    Say("%s", line.c_str());
  }
}

void HeroController::TakeDrug() {
  const uint32_t now = Now();
  // A second can restarts the effect's 20 s.
  drugged = 1;
  drugStart = now;
  SetHeroEffect("_triple");
  SetFloat(core::cvar::e_effect_used, 1.0f);
  SetFloat(core::cvar::e_effect_param_0, static_cast<float>(now) * 0.0021816615f);
  SetFloat(core::cvar::e_effect_param_1, static_cast<float>(now) * 0.0034906587f);
  PlayHeroVoice("raz_poshli_na_delo");
}

bool HeroController::AddAmmo(int ammoKind, scene::GAME_OBJECT* pickup) {
  if (!IsAmmoKind(ammoKind)) return false;
  AmmoEntry& reserve = AmmoTable[ammoKind];
  if (reserve.count >= reserve.maximum) return false;
  // The first two weapons of the kind (the ak and the groza share theirs); one pickup
  // is a clip of the first.
  int found[2];
  int foundCount = 0;
  for (int id = 1; id < kWeaponEntryCount && foundCount < 2; ++id) {
    if (WeaponTable[id].ammo == ammoKind) found[foundCount++] = id;
  }
  int amount = foundCount > 0 ? WeaponTable[found[0]].clipSize : 0;
  // A weapon of the kind that is owned and empty with nothing in reserve is loaded at
  // once: in the hands by its reload animation (which takes from the reserve later).
  for (int index = 0; index < foundCount; ++index) {
    WeaponEntry& weapon = WeaponTable[found[index]];
    if (!weapon.owned || !reserve.viaClip || reserve.count != 0 || weapon.loaded != 0) continue;
    if (found[index] == CurrentWeapon) {
      SetHandsState(weapon.reloadState);
    } else {
      weapon.loaded = std::min(weapon.clipSize, amount);
    }
    amount -= weapon.loaded;
  }
  AddToReserve(reserve, amount);
  Remove(pickup);
  PlayPickupSound(kPickupSoundItem);
  return true;
}

bool HeroController::TakeSlotWeapon(int weaponId, int slot, scene::GAME_OBJECT* pickup) {
  if (weaponId <= kWeaponFists || weaponId >= kWeaponCount || slot < 0 || slot >= kSlotCount) return false;
  const int held = SlotWeaponMap[slot];
  if (held == weaponId) {
    if (WeaponTable[weaponId].ammo < 0) return false;
    Remove(pickup);
    PlayPickupSound(kPickupSoundItem);
    return true;
  }
  const bool isForced = PlayerForceGun() != 0;
  if (held >= 0 && held < kWeaponCount) {
    const bool isFistsSlot = slot == 0 && held == kWeaponFists;
    if (!isForced && !isFistsSlot && !core::KeyPressed(core::Action::Use)) {
      const std::string format = core::Utf8ToCp1251("Дави на кнопку \"использовать\" (%s), чтобы взять новую волыну");
      char text[kHintTextSize];
      core::FormatC(text, sizeof text, format.c_str(), UseKeysText().c_str());
      SetHintText(text);
      return false;
    }
    WeaponTable[held].owned = 0;
    if (held > kWeaponFists) DropWeapon(held, pickup);
  }
  WeaponTable[weaponId].owned = 1;
  SlotWeaponMap[slot] = weaponId;
  SelectWeapon(weaponId);
  currentSlot = slot;
  Remove(pickup);
  if (!isForced) PlayPickupSound(kPickupSoundItem);
  PlayerForceGun() = 0;
  return true;
}

void HeroController::DropWeapon(int weaponId, const scene::GAME_OBJECT* pickup) {
  // A script may offer a weapon without an item object: the old one then lies where
  // the hero stands.
  const scene::GAME_OBJECT* place = pickup ? pickup : owner;
  const char* itemName = kWeaponItems[weaponId];
  scene::GAME_OBJECT* item = itemName ? CloneEffect(itemName, scene::kListDynamic) : nullptr;
  if (!item) {
    WriteLogParams("Hero: no item \"%s\" in the pool to drop.", itemName ? itemName : "");
    return;
  }
  core::vec3_t position, rotation;
  if (place && place->GetBonePosition(0, position) && place->GetBoneRotation(0, rotation)) {
    (void)item->SetBonePosition(0, position);
    (void)item->SetBoneRotation(0, rotation);
    RefreshBones(*item);
  }
  PickableWeaponController* controller = ControllerCast<PickableWeaponController>(item->GetController());
  if (!controller) return;
  controller->cooldown = kDropCooldownTicks;
  WeaponEntry& weapon = WeaponTable[weaponId];
  if (!IsAmmoKind(weapon.ammo)) return;
  // The item takes the weapon's ammunition along: the clip, or the whole reserve of a
  // kind used one by one. Its scriptname carries the amount into a saved level.
  AmmoEntry& reserve = AmmoTable[weapon.ammo];
  controller->amount = reserve.viaClip ? std::exchange(weapon.loaded, 0) : std::exchange(reserve.count, 0);
  char name[scene::ObjectController::kNameSize];
  core::FormatC(name, sizeof name, "_picableweapon_%d", controller->amount);
  controller->SetName(name);
}

bool HeroController::TakeAmmoWeapon(int weaponId, int amount, scene::GAME_OBJECT* pickup) {
  if (weaponId <= kWeaponFists || weaponId >= kWeaponCount) return false;
  WeaponEntry& weapon = WeaponTable[weaponId];
  const bool hasKind = IsAmmoKind(weapon.ammo);
  bool isFresh = false;
  if (weapon.slot >= 0 && weapon.slot < kSlotCount && SlotWeaponMap[weapon.slot] == weaponId) {
    if (!hasKind || AmmoTable[weapon.ammo].count >= AmmoTable[weapon.ammo].maximum) return false;
    Remove(pickup);
    PlayPickupSound(kPickupSoundItem);
  } else {
    if (!TakeSlotWeapon(weaponId, weapon.slot, pickup)) return false;
    isFresh = true;
  }
  if (!hasKind) return true;
  if (amount == -1) amount = weapon.clipSize != 0 ? weapon.clipSize : 1;
  if (amount < 0) {
    // Only -1 means a clip; any other negative count from a scriptname or a script
    // would empty the reserve.
    WriteLogParams("Hero: weapon %d picked up with %d rounds, none taken.", weaponId, amount);
    amount = 0;
  }
  AmmoEntry& reserve = AmmoTable[weapon.ammo];
  if (reserve.viaClip && weapon.loaded == 0) {
    if (isFresh || CurrentWeapon != weaponId) {
      weapon.loaded = std::min(weapon.clipSize, amount);
    } else {
      SetHandsState(weapon.reloadState);
    }
    amount -= weapon.loaded;
  }
  AddToReserve(reserve, amount);
  return true;
}

void HeroController::Say(const char* format, ...) {
  if (format) {
    char text[kSayTextSize];
    va_list arguments;
    va_start(arguments, format);
    core::VFormatC(text, sizeof text, format, arguments);
    va_end(arguments);
    if (core::Console* console = core::Console::Current()) console->Notify(0, "%s", text);
  }
  idleFaceCount = 0;
  if (faceAnim && faceKind != kFacePickup) SetFaceState(kFacePickup);
  const scene::Scene* scene = TheScene();
  if (scene && scene->isPlayerView) SetFloat(core::cvar::e_glow_add, kSayFlash);
}

void HeroController::SetHintText(const char* text) {
  hintText.assign(text ? text : "");
  if (hintText.size() >= static_cast<size_t>(kHintTextSize)) hintText.resize(kHintTextSize - 1);
  hintTime = Now();
}

}  // namespace game
