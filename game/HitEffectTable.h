// What a prop shows and plays when the hero's weapons hit it: one cell per weapon kind
// (the damage kind, 0 .. 19) and surface kind (0 .. 19; a mesh's materials define 0 ..
// 16). Each cell names the effect object the pool clones at the hit, the wallmark it
// leaves there and the impact sound.
//
// What this leaves to others: the default controller that reads it, the pool objects
// and sounds the names stand for (the level's).
#pragma once

namespace game {

constexpr int kHitEffectDamageKinds = 20;
constexpr int kHitEffectSurfaceKinds = 20;

struct HitEffect {
  const char* effect;  // pool object name, null: no effect
  int wallmarkKind;    // -1: none
  const char* sound;   // null: no sound
};

// The cell for a damage kind and surface kind; null outside the table (damage kinds
// from 20 up are the monsters' and the world's, below 0 nobody's: neither shows
// anything on a prop). Cells with nothing have a null effect and sound.
const HitEffect* FindHitEffect(int damageKind, int surfaceKind);

}  // namespace game
