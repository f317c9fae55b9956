// The hero's weapon tables as data, so the code that reads them and the tests that walk
// them share one copy: the arm states of each weapon's block, the view models it hangs
// below the eye, the model states and sounds that go with an arm state (SetHandsState),
// and the actions on the arms' animation events (OnWeaponAnimEvent).
//
// The arm state numbers are a contract with the level's FreeWalk data of the hero
// object; the event ids 7 .. 18 sit on frames of its clips.
#pragma once

#include <cstdint>

#include "game/Arsenal.h"

namespace game {

class HeroController;

// The states of a weapon's block. walkClearsBusy: the walk state ends an action too
// (not every weapon's does).
struct WeaponArms {
  int draw;
  int walk;
  int putAway;  // 0: nothing to put away (free hands)
  int rest;
  bool walkClearsBusy;
};

inline constexpr WeaponArms kWeaponArms[kWeaponCount] = {
    {0, -1, 0, -1, false},        // free hands
    {92, 93, 94, 97, true},       // fists
    {11, 12, 13, 20, true},       // knife
    {36, 37, 38, 41, true},       // axe
    {29, 30, 31, 35, true},       // katana
    {1, 2, 3, 10, true},          // makarov
    {73, 74, 75, 79, true},       // ak
    {21, 22, 23, 28, true},       // groza
    {80, 81, 82, 84, true},       // igla
    {48, 49, 50, 53, false},      // molotov
    {67, 68, 69, 72, false},      // f1
    {42, 43, 44, 47, false},      // brick
    {86, 87, 88, 91, false},      // mini
    {54, 55, 56, 59, false},      // horn
    {99, 100, 101, 106, true},    // saw
    {61, 62, 63, 66, false},      // wand
    {107, 108, 109, 115, true},   // minigun
};
const WeaponArms& ArmsOf(int weaponId);

// The pool objects cloned as a weapon's view models, [0] .. [2] (null: none).
// isHeldStill: the model's rigid bodies do not simulate while it is in the hand (the
// thrown ones, which become free objects on their bodies).
struct ViewModelRow {
  const char* names[3];
  bool isHeldStill;
};

inline constexpr ViewModelRow kViewModels[kWeaponCount] = {
    {{nullptr, nullptr, nullptr}, false},
    {{nullptr, nullptr, nullptr}, false},
    {{"knife_for_hero", nullptr, nullptr}, false},
    {{"axe_for_hero", nullptr, nullptr}, false},
    {{"katana_for_hero", nullptr, nullptr}, false},
    {{"makarov_for_hero", "makarov_for_hero_gilza", "makarov_for_hero_obojma"}, false},
    {{"ak_for_hero", nullptr, nullptr}, false},
    {{"groza_for_hero", nullptr, nullptr}, false},
    {{"igla_for_hero", nullptr, nullptr}, false},
    {{"molotov_for_hero", nullptr, nullptr}, true},
    {{"f1_for_hero", nullptr, nullptr}, true},
    {{"brick_for_hero", nullptr, nullptr}, true},
    {{"mini_for_hero", nullptr, nullptr}, false},
    {{"horn_for_hero", nullptr, nullptr}, false},
    {{"saw_for_hero", nullptr, nullptr}, false},
    {{"wand_for_hero", nullptr, nullptr}, false},
    {{"minigun_for_hero", "minigun_for_hero", nullptr}, false},
};

enum class SoundPlay : uint8_t { None, Play, Restart };

// What an accepted arm state does beside the arms. models[i] -1: model i unchanged;
// busy -1 unchanged, else the new value.
struct HandsStateRow {
  int state;
  int8_t models[3];
  int8_t soundWeapon;  // WeaponId whose sound plays; 0 none
  int8_t sound;        // WeaponSound
  SoundPlay soundPlay;
  int8_t busy;
  bool resetsBurst;
};

inline constexpr HandsStateRow kHandsStates[] = {
    {2, {0, -1, -1}, 0, 0, SoundPlay::None, -1, false},
    {10, {0, -1, -1}, 0, 0, SoundPlay::None, -1, false},
    {101, {0, -1, -1}, 0, 0, SoundPlay::None, -1, false},
    {4, {1, 1, -1}, 0, 0, SoundPlay::None, 1, false},
    {7, {1, 1, -1}, 0, 0, SoundPlay::None, 1, false},
    {5, {2, 2, 1}, 0, 0, SoundPlay::None, 1, false},
    {9, {3, -1, -1}, 0, 0, SoundPlay::None, -1, false},
    {17, {4, -1, -1}, 0, 0, SoundPlay::None, 1, false},
    {25, {2, -1, -1}, 0, 0, SoundPlay::None, 1, false},
    {58, {2, -1, -1}, 0, 0, SoundPlay::None, 1, false},
    {71, {2, -1, -1}, 0, 0, SoundPlay::None, 1, false},
    {26, {1, -1, -1}, kWeaponGroza, kSoundReload, SoundPlay::Play, 1, false},
    {27, {3, -1, -1}, kWeaponGroza, kSoundChange, SoundPlay::Restart, 1, false},
    {28, {0, -1, -1}, 0, 0, SoundPlay::None, 0, false},
    {79, {0, -1, -1}, 0, 0, SoundPlay::None, 0, false},
    {32, {-1, -1, -1}, kWeaponKatana, kSoundAttack, SoundPlay::Restart, 1, false},
    {33, {-1, -1, -1}, kWeaponKatana, kSoundAttack, SoundPlay::Restart, 1, false},
    {39, {-1, -1, -1}, kWeaponAxe, kSoundAttack, SoundPlay::Restart, 1, false},
    {40, {-1, -1, -1}, kWeaponAxe, kSoundAltAttack, SoundPlay::Restart, 1, false},
    {45, {-1, -1, -1}, kWeaponBrick, kSoundAttack, SoundPlay::Restart, 1, false},
    {46, {-1, -1, -1}, kWeaponBrick, kSoundAttack, SoundPlay::Restart, 1, false},
    {51, {-1, -1, -1}, kWeaponMolotov, kSoundAttack, SoundPlay::Restart, 1, false},
    {52, {-1, -1, -1}, kWeaponMolotov, kSoundAltAttack, SoundPlay::Restart, 1, false},
    {57, {1, -1, -1}, 0, 0, SoundPlay::None, 1, false},
    {70, {1, -1, -1}, 0, 0, SoundPlay::None, 1, false},
    {76, {3, -1, -1}, 0, 0, SoundPlay::None, 1, false},
    {77, {2, -1, -1}, 0, 0, SoundPlay::None, 1, true},
    {78, {1, -1, -1}, kWeaponAk, kSoundReload, SoundPlay::Play, 1, false},
    {81, {4, -1, -1}, 0, 0, SoundPlay::None, -1, false},
    {82, {2, -1, -1}, 0, 0, SoundPlay::None, -1, false},
    {85, {2, -1, -1}, 0, 0, SoundPlay::None, -1, false},
    {83, {3, -1, -1}, 0, 0, SoundPlay::None, -1, false},
    {84, {1, -1, -1}, 0, 0, SoundPlay::None, -1, false},
    {89, {2, -1, -1}, kWeaponMini, kSoundAttack, SoundPlay::Play, 1, false},
    {90, {3, -1, -1}, kWeaponMini, kSoundAltAttack, SoundPlay::Play, 1, false},
    {102, {-1, -1, -1}, 0, 0, SoundPlay::None, 1, false},
    {105, {-1, -1, -1}, 0, 0, SoundPlay::None, 1, false},
    {108, {0, 0, -1}, 0, 0, SoundPlay::None, 0, false},
    {115, {0, 0, -1}, 0, 0, SoundPlay::None, 0, false},
    {110, {1, 1, -1}, kWeaponMinigun, kSoundSpinUp, SoundPlay::Restart, 1, false},
    {111, {2, 2, -1}, 0, 0, SoundPlay::None, 1, false},
    {112, {3, 3, -1}, 0, 0, SoundPlay::None, 1, false},
    {114, {-1, -1, -1}, kWeaponMinigun, kSoundReload, SoundPlay::Play, 1, false},
};

// The row of an arm state; null for a state that changes nothing but the arms.
inline const HandsStateRow* FindHandsStateRow(int state) {
  for (const HandsStateRow& row : kHandsStates) {
    if (row.state == state) return &row;
  }
  return nullptr;
}

// One weapon action: what the hero does when the arms in state report event with that
// weapon in the hands.
using WeaponAction = void (*)(HeroController& hero, int state, int event);
struct WeaponEventRow {
  int8_t weapon;
  int state;
  int event;
  WeaponAction action;
};

// The table, in HeroWeaponEvents.cpp; the rows of one weapon, state and event are
// unique (checked by its tests).
extern const WeaponEventRow kWeaponEvents[];
extern const int kWeaponEventCount;

}  // namespace game
