// The hero's head-up display: health and ammunition texts in the console's proportional
// font, the hint line, and the level's HUD objects placed each frame ("ammo", "grenade",
// "key" by bone 0, in the 1024 x 768 space of the interface layer) with the slot bar,
// the six interface planes that follow the object "weapons" in its chain.
//
// The scene's drawHud hook calls HeroController::DrawHud once a frame in the 2D pass,
// for the camera object when its class is the player's. What this leaves to others: the
// icons' pictures (one shared texture laid out to HudIconTable) and the planes' drawing,
// which stay the interface layer's.
#pragma once

#include "core/Vector.h"
#include "game/Arsenal.h"

namespace scene {
struct SceneHooks;
}

namespace game {

// The uvorigin of each weapon's slot icon in the shared icon texture, by WeaponId; the
// highlighted icon of the weapon in the hands lies HighlightShift further in u. The
// sample game's atlas is drawn from this table (tools/texgen).
inline constexpr core::vec3_t HudIconTable[kWeaponCount] = {
    {0.166015625f, 0.724609375f, 0.0f},   // free hands: the fists' icon
    {0.166015625f, 0.724609375f, 0.0f},   // fists
    {0.166015625f, 0.6328125f, 0.0f},     // knife
    {0.33203125f, 0.724609375f, 0.0f},    // axe
    {0.0f, 0.9091796875f, 0.0f},          // katana
    {0.0f, 0.724609375f, 0.0f},           // makarov
    {0.166015625f, 1.0f, 0.0f},           // ak
    {0.0f, 1.0f, 0.0f},                   // groza
    {0.33203125f, 1.0f, 0.0f},            // igla
    {0.33203125f, 0.6328125f, 0.0f},      // molotov
    {0.33203125f, 0.9091796875f, 0.0f},   // f1
    {0.0f, 0.6328125f, 0.0f},             // brick
    {0.33203125f, 0.818359375f, 0.0f},    // mini
    {0.0f, 0.818359375f, 0.0f},           // horn
    {0.166015625f, 0.9091796875f, 0.0f},  // saw
    {0.166015625f, 0.818359375f, 0.0f},   // wand
    {0.6640625f, 0.541015625f, 0.0f},     // minigun
};

// 0.5, or 0.16699219 for the minigun, whose icon sits in the texture's right half.
constexpr float HighlightShift(int weaponId) { return weaponId == kWeaponMinigun ? 0.16699219f : 0.5f; }

// Where an icon goes to be out of sight.
inline constexpr core::vec3_t kHudIconHidden{-400.0f, 0.0f, 0.0f};

// Points the scene's drawHud hook at the player object's HeroController (an object run
// by any other controller draws nothing).
void FillHudHook(scene::SceneHooks& hooks);

}  // namespace game
