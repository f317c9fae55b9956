// The hero's arsenal: the weapon and ammunition tables, the slot map, the weapon in the
// hands, the key, and the numbering of weapons, ammunition and damage kinds. The tables
// are process-wide rather than the hero's, so they outlive a level change, scripts can
// reset them (SetUpWeapons) and the hero's save restores them.
//
// player_health and player_force_gun live in the script variables block (scripts read
// and write them in place); PlayerHealth() and PlayerForceGun() reach them, or a
// host-side stand-in when the script space could not hold the block.
//
// What this leaves to others: the hero (game/HeroController.h) which creates and
// releases the weapon sounds, saves the tables and reads them every frame.
#pragma once

#include <cstdint>

namespace game {

// WeaponId: the index into WeaponTable.
enum WeaponId : int32_t {
  kWeaponFreeHands = 0,
  kWeaponFists = 1,
  kWeaponKnife = 2,
  kWeaponAxe = 3,
  kWeaponKatana = 4,
  kWeaponMakarov = 5,
  kWeaponAk = 6,
  kWeaponGroza = 7,
  kWeaponIgla = 8,
  kWeaponMolotov = 9,
  kWeaponF1 = 10,
  kWeaponBrick = 11,
  kWeaponMini = 12,
  kWeaponHorn = 13,
  kWeaponSaw = 14,
  kWeaponWand = 15,
  kWeaponMinigun = 16,
};
constexpr int kWeaponCount = 17;       // ids 0 .. 16 name weapons
constexpr int kWeaponEntryCount = 20;  // entries 17 .. 19 exist, cleared, never used
constexpr int kAmmoKindCount = 10;     // kinds 0 .. 9
constexpr int kAmmoEntryCount = 20;
constexpr int kSlotCount = 6;
constexpr int kWeaponSoundCount = 6;
constexpr int kMaxHealth = 100;

// The order of WeaponEntry::sounds.
enum WeaponSound : int {
  kSoundSpinUp = 0,
  kSoundSpinDown = 1,
  kSoundAttack = 2,
  kSoundReload = 3,
  kSoundAltAttack = 4,
  kSoundChange = 5,
};

// DamageKind: rparam of every EM_DAMAGE. 0 .. 16 are the hero's weapons by WeaponId.
enum DamageKind : int32_t {
  kDamageMakarov = 5,
  kDamageAutomat = 7,
  kDamageBrick = 11,
  kDamageShrinkRay = 12,
  kDamageMinigun = 16,
  kDamageChickenSpit = 101,
  kDamagePoliceBaton = 108,
  kDamageLaser = 124,
  kDamageExplosion = 131,
  kDamageFire = 132,
  kDamageSteam = 133,
  kDamageScreamer = 134,
  kDamageZombie = 136,
};

struct WeaponEntry {
  uint8_t owned;
  int32_t slot;        // 0 .. 5
  int32_t loaded;      // shots in the clip (kinds loaded through clips only)
  int32_t ammo;        // AmmoKind, -1 none
  int32_t secondAmmo;  // the groza's grenades, -1 none
  int32_t clipSize;    // also what one ammunition pickup gives
  int32_t sounds[kWeaponSoundCount];  // sound handles in WeaponSound order, 0 none
  int32_t reloadState;  // hands state that reloads, 0 never reloaded
};

struct AmmoEntry {
  int32_t count;    // in reserve, <= maximum
  uint8_t viaClip;  // loaded into a clip; else each use takes one from count
  int32_t maximum;
};

// The process-wide tables (zero until the first SetUpWeapons).
extern WeaponEntry WeaponTable[kWeaponEntryCount];
extern AmmoEntry AmmoTable[kAmmoEntryCount];
extern int32_t SlotWeaponMap[kSlotCount];  // WeaponId per slot, -1 empty
extern int32_t CurrentWeapon;              // WeaponId in the hands
extern uint8_t hasKey;

// The start state: fists in slot 0 and owned with free hands, no ammunition, no key,
// player_force_gun 0; the weapon in the hands free hands (free_hand) or the fists.
// player_health and the sound handles are left as they are. The scene's construction
// runs it once with false; scripts call it for a fresh start.
void SetUpWeapons(bool free_hand);

// The script variables, in place in the script space (or host-side without it).
int32_t& PlayerHealth();
int32_t& PlayerForceGun();
int32_t& SaveEnabled();
int32_t& MenuEnabled();

// The ammunition kind (second: the second kind) SetUpWeapons gives a weapon of 0 .. 16.
int StartAmmoKind(int weaponId, bool second);

// The name base of a weapon ("knife", "ak"): its view model is "<name>_for_hero";
// null outside 0 .. 16.
const char* WeaponName(int weaponId);

// The line the hero logs when a damage kind hits him; null for a kind that does him
// no harm (the unknown-source line then).
const char* HeroDamageLine(int damageKind);

}  // namespace game
