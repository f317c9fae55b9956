// The script-visible engine variables, placed in the script space.
#include "game/ScriptVariables.h"

#include <algorithm>
#include <cstring>

#include "DadU/Src/ScriptSpace.h"
#include "core/Log.h"
#include "scene/Scene.h"

namespace game {
namespace {

// Null until PlaceScriptVariables succeeds and never reset afterwards; the functions below test it
// and answer 0, false or nothing until then.
ScriptVariables* block = nullptr;

}  // namespace

bool PlaceScriptVariables() {
  if (block) return true;
  if (!scSpace_Init()) return false;
  const uint32_t address = scSpace_Alloc(sizeof(ScriptVariables));
  // A failure leaves block null, so a later call tries again.
  if (address == 0) {
    core::WriteLog("The script space has no room for the engine's script variables.");
    return false;
  }
  block = reinterpret_cast<ScriptVariables*>(scSpace_Host(address));
  block->playerHealth = 100;  // the hero's health starts full with the program
  core::PlaceInputState(&block->input);
  return true;
}

ScriptVariables* Variables() { return block; }

uint32_t VariableAddress(const void* field) { return block ? scSpace_AddressOf(field) : 0; }

uint32_t CopyToResultText(ResultText which, const char* text) {
  if (!block || !text) return 0;
  char* const buffer = block->resultTexts[static_cast<int>(which)];
  // A text of 70 bytes gives min(70, 63) = 63 copied bytes, and the terminator lands at index 63,
  // the last of the buffer.
  const size_t length = std::min<size_t>(std::strlen(text), kResultTextSize - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return scSpace_AddressOf(buffer);
}

// The hooks look at block when called, not when installed, so they may be filled in before
// placement; until then both switches read as off and a difficulty set is dropped.
void FillScriptVariableHooks(scene::SceneHooks& hooks) {
  hooks.isSaveEnabled = [] { return block && block->saveEnabled != 0; };
  hooks.isMenuEnabled = [] { return block && block->menuEnabled != 0; };
  hooks.gameDifficulty = [] { return block ? block->gameDifficulty : 0u; };
  hooks.setGameDifficulty = [](uint32_t difficulty) {
    if (block) block->gameDifficulty = difficulty;
  };
}

}  // namespace game
