// What the hero's two files share: the services they reach through the object context,
// the console variables of the screen effects, and bone positions in the world.
#pragma once

#include "core/Console.h"
#include "game/Arsenal.h"
#include "core/ConsoleVars.h"
#include "objects/ObjectContext.h"
#include "scene/GameObject.h"
#include "scene/Scene.h"

namespace game::hero {

inline scene::Scene* TheScene() { return objects::Objects().scene; }
inline sound::SoundManager* Sound() { return objects::Objects().sound; }

// A console variable's value, or fallback before the console exists.
inline float GetFloat(const core::ConsoleEntry* entry, float fallback) { return entry ? entry->floatValue : fallback; }
inline void SetFloat(core::ConsoleEntry* entry, float value) {
  if (entry) entry->floatValue = value;
}

// The translation of the bone's world matrix (as the last bone update left it).
inline core::vec3_t BoneWorldPosition(const scene::GAME_OBJECT& object, int boneId) {
  const scene::Bone* bone = object.FindBone(boneId);
  if (!bone) return {};
  return core::vec3_t(bone->world.m[12], bone->world.m[13], bone->world.m[14]);
}

// The weapon's ammunition in reserve (its kind's count), 0 for a weapon without one.
inline int32_t& ReserveOf(int weaponId) {
  static int32_t none = 0;
  const int kind = weaponId >= 0 && weaponId < kWeaponCount ? WeaponTable[weaponId].ammo : -1;
  if (kind < 0 || kind >= kAmmoKindCount) return none = 0;
  return AmmoTable[kind].count;
}
inline int32_t Reserve(int weaponId) { return ReserveOf(weaponId); }

}  // namespace game::hero
