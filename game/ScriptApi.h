// What scripts see of the engine: the header texts "korvel", "input" and "sound" that
// level and menu scripts include, and the bindings behind their declarations.
//
// Both come from one table (ScriptApiTable.cpp): a row is a piece of a header's text
// and, when it declares a name, that name's binding: a host function (a thunk made
// from the C++ signature, DadU/Src/Native.h), a host variable in the script space, an
// engine object behind an object variable, or nothing at all. Names declared and bound
// to nothing stay unresolved, so a script that calls one fails when its instance is
// made, naming it. The header texts are the rows in table order, which declares every
// name before its use; the bindings register in an order of their own (the row's
// `order`), fixed since scripts of old relied on it.
#pragma once

#include <cstdint>
#include <span>

namespace render {
class RenderDevice;
}
namespace scene {
class Scene;
}
namespace sound {
class SoundManager;
}

namespace game {

enum class ScriptHeader : uint8_t { Korvel, Input, Sound };

// The engine objects scripts reach through the variables scene, camera and sound. Each
// must outlive every script instance.
struct ScriptApiTargets {
  scene::Scene* scene = nullptr;
  render::RenderDevice* camera = nullptr;
  sound::SoundManager* sound = nullptr;
};

// How a row's name reaches the engine.
enum class RowBinding : uint8_t {
  Text,          // no name: struct openings and closings, constants
  KeyCodes,      // the DIK_ constants, one per key of the platform's key table
  MessageIds,    // the EM_ constants, from the engine's list of message ids (scene/Message.h)
  Bound,         // registered by RegisterScriptApi
  DeclaredOnly,  // never bound
  Shell,         // registered by the application shell (RegisterShellScriptFunctions)
};

struct ScriptApiRow {
  ScriptHeader header;
  RowBinding binding;
  const char* declaration;  // the row's text in its header, lines ending in "\n"
  const char* name;         // the registered name ("STRUCT.member" for members); null for text
  int order;                // place among the registrations, 1 upwards; 0 for rows never registered here
  void (*bind)(const char* name, const ScriptApiTargets& targets);  // Bound rows
};

// The rows in header order.
std::span<const ScriptApiRow> ScriptApiRows();

// A header's text, made from the rows once and kept for the process.
const char* ScriptHeaderText(ScriptHeader header);

// Initialises the script library, registers the three headers and every bound row in
// its order. Once the script space, the handle table (scSetHandleTable), the targets
// and the sound manager exist, before any script compiles; again after
// scUnregisterAll (tests).
void RegisterScriptApi(const ScriptApiTargets& targets);

// The shell's two: "CloseApp" and "ShellExecute" (core::ShellHooks::registerScriptFunctions).
void RegisterShellScriptFunctions();

}  // namespace game
