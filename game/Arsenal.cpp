// The start values of the arsenal and the hero's damage lines.
#include "game/Arsenal.h"

#include "game/ScriptVariables.h"

namespace game {

// Before SetUpWeapons runs, the zeros here read as ammunition kind 0 and weapon 0, not as the -1
// that marks none.
WeaponEntry WeaponTable[kWeaponEntryCount] = {};
AmmoEntry AmmoTable[kAmmoEntryCount] = {};
int32_t SlotWeaponMap[kSlotCount] = {};
int32_t CurrentWeapon = 0;
uint8_t hasKey = 0;

namespace {

struct WeaponRow {
  const char* name;
  int32_t slot;
  int32_t ammo;
  int32_t secondAmmo;
  int32_t clipSize;
  int32_t reloadState;
};

// The position of a row is its WeaponId, so the order must follow the enum. Row 7, the groza, sits
// in slot 2, shares kind 1 with the ak, has kind 5 as its second and a clip of 30.
constexpr WeaponRow kWeaponRows[kWeaponCount] = {
    {"free_hands", 0, -1, -1, 0, 0},   {"fists", 0, -1, -1, 0, 0},     {"knife", 0, -1, -1, 0, 0},
    {"axe", 0, -1, -1, 0, 0},          {"katana", 0, -1, -1, 0, 0},    {"makarov", 1, 0, -1, 8, 5},
    {"ak", 2, 1, -1, 30, 78},          {"groza", 2, 1, 5, 30, 26},     {"igla", 3, 3, -1, 4, 85},
    {"molotov", 4, 4, -1, 0, 0},       {"f1", 4, 6, -1, 0, 0},         {"brick", 4, 8, -1, 0, 0},
    {"mini", 5, 7, -1, 2, 0},          {"horn", 5, -1, -1, 0, 0},      {"saw", 5, -1, -1, 0, 0},
    {"wand", 5, 9, -1, 0, 0},          {"minigun", 3, 2, -1, 200, 114},
};

// Indexed by ammunition kind, not by weapon: the ak and the groza both draw on kind 1 and share
// its maximum of 300.
constexpr int32_t kAmmoMaxima[kAmmoKindCount] = {160, 300, 600, 8, 10, 8, 15, 10, 3, 10};

struct DamageLine {
  int32_t kind;
  const char* line;  // UTF-8 here; the log takes Windows-1251
};

// The kinds have gaps, so rows are found by their kind field and not by position; a kind without a
// row, such as 11, has no line.
constexpr DamageLine kDamageLines[] = {
    {5, "Попадание из макарова"},
    {7, "Попадание из автомата"},
    {16, "Попадание из минигана"},
    {101, "Попадание цыпль плюнул"},
    {102, "Попадание цыпль клюнул"},
    {103, "Попадание бабка ударила сумкой"},
    {104, "Попадание бабка ударила палкой"},
    {105, "Попадание крыса прыгнула"},
    {106, "Попадание крыса ударила лапой"},
    {107, "Попадание укус комара"},
    {108, "Попадание мент ударил дубинкой"},
    {109, "Попадание червяк ударил"},
    {110, "Попадание скат укусил"},
    {111, "Попадание скакун ударил"},
    {121, "Попадание робот ударил"},
    {122, "Попадание роботесса ударила"},
    {124, "Попадание из лазера"},
    {131, "Попадание взрыв"},
    {132, "Ожог огонь"},
    {133, "Ожог пар"},
    {134, "Попадание скримера"},
    {135, "Попадание альен выстрелил"},
    {136, "Попадание зомбик покоцал"},
};

// The stand-ins while the script space holds no variables block.
int32_t hostHealth = kMaxHealth;
int32_t hostForceGun = 0;
int32_t hostSaveEnabled = 0;
int32_t hostMenuEnabled = 0;

}  // namespace

void SetUpWeapons(bool free_hand) {
  for (AmmoEntry& entry : AmmoTable) entry = {};
  for (WeaponEntry& entry : WeaponTable) {
    // Cleared field by field because assigning {} would also zero the sound handles, which have to
    // survive a reset.
    entry.owned = 0;
    entry.slot = entry.loaded = entry.ammo = entry.secondAmmo = entry.clipSize = entry.reloadState = 0;
  }
  // Only ids 0 to 16 have rows; the entries after them keep the zeros from the loop above. loaded
  // also stays 0, so every clip starts empty.
  for (int id = 0; id < kWeaponCount; ++id) {
    const WeaponRow& row = kWeaponRows[id];
    WeaponEntry& entry = WeaponTable[id];
    entry.slot = row.slot;
    entry.ammo = row.ammo;
    entry.secondAmmo = row.secondAmmo;
    entry.clipSize = row.clipSize;
    entry.reloadState = row.reloadState;
  }
  WeaponTable[kWeaponFreeHands].owned = 1;
  WeaponTable[kWeaponFists].owned = 1;
  for (int kind = 0; kind < kAmmoKindCount; ++kind) {
    AmmoTable[kind].maximum = kAmmoMaxima[kind];
    // Kinds 0 to 2 feed the makarov, the ak and groza, and the minigun. The igla's kind 3 is used
    // straight from the reserve, although its clipSize is 4.
    AmmoTable[kind].viaClip = kind <= 2 ? 1 : 0;
  }
  SlotWeaponMap[0] = kWeaponFists;
  // Empty has to be -1, since 0 would name the free hands.
  for (int slot = 1; slot < kSlotCount; ++slot) SlotWeaponMap[slot] = -1;
  hasKey = 0;
  PlayerForceGun() = 0;
  // Slot 0 stays mapped to the fists even when the free hands are the current weapon.
  CurrentWeapon = free_hand ? kWeaponFreeHands : kWeaponFists;
}

// The storage is chosen anew at each call, so a reference obtained earlier keeps naming whichever
// storage was current then.
int32_t& PlayerHealth() { return Variables() ? Variables()->playerHealth : hostHealth; }
int32_t& PlayerForceGun() { return Variables() ? Variables()->playerForceGun : hostForceGun; }
int32_t& SaveEnabled() { return Variables() ? Variables()->saveEnabled : hostSaveEnabled; }
int32_t& MenuEnabled() { return Variables() ? Variables()->menuEnabled : hostMenuEnabled; }

int StartAmmoKind(int weaponId, bool second) {
  // An id out of range gives 0, which is also a real kind, while -1 means the weapon has none: (7,
  // true) gives 5, (6, true) gives -1.
  if (weaponId < 0 || weaponId >= kWeaponCount) return 0;
  return second ? kWeaponRows[weaponId].secondAmmo : kWeaponRows[weaponId].ammo;
}

const char* WeaponName(int weaponId) {
  return weaponId >= 0 && weaponId < kWeaponCount ? kWeaponRows[weaponId].name : nullptr;
}

const char* HeroDamageLine(int damageKind) {
  for (const DamageLine& row : kDamageLines) {
    // The pointer is to static UTF-8 text, so the caller frees nothing but has to convert it for
    // the log.
    if (row.kind == damageKind) return row.line;
  }
  return nullptr;
}

}  // namespace game
