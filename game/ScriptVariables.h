// The engine variables scripts read and write in place, and the texts char* results
// hand out: one block of the script space, placed once at start (PlaceScriptVariables)
// and kept for the process. The engine reads these fields where they lie, so what a
// script stores is what the engine sees: the input state (core/Input.h moves itself
// here), the quick-save and menu switches behind the scene's hooks, the difficulty the
// saves keep, and the hero's health and forced-gun flag.
#pragma once

#include <cstdint>

#include "core/Input.h"

namespace scene {
struct SceneHooks;
}

namespace game {

// char* results: each function has its own buffer, valid until its next call.
enum class ResultText : int { ObjectName, KeyName, Count };
constexpr uint32_t kResultTextSize = 64;  // longer texts are cut

struct ScriptVariables {
  core::InputState input;  // keys, prevkeys, mousex, mousey
  int32_t saveEnabled;     // save_enabled: quick save allowed
  int32_t menuEnabled;     // menu_enabled: quick load and the menu allowed
  uint32_t gameDifficulty;  // 1 easy, 2 normal, 3 hard; 0 until a script sets it
  int32_t playerHealth;     // player_health
  int32_t playerForceGun;   // player_force_gun
  char resultTexts[static_cast<int>(ResultText::Count)][kResultTextSize];
};

// Places the block (and the input state in it) on the first call; later calls do
// nothing. False when the script space cannot hold it: the engine then keeps its
// variables on the host side and scripts cannot bind them.
bool PlaceScriptVariables();
// The block; null before it is placed.
ScriptVariables* Variables();
// The script address of a field of the block (0 before it is placed).
uint32_t VariableAddress(const void* field);

// Copies text (cut to kResultTextSize - 1 bytes) into the function's buffer and
// returns its script address; 0 for a null text.
uint32_t CopyToResultText(ResultText which, const char* text);

// Points the scene's hooks for save_enabled, menu_enabled and gameDifficulty at the
// block.
void FillScriptVariableHooks(scene::SceneHooks& hooks);

}  // namespace game
