// What scripts see of the engine: the header text "korvel" that level and menu scripts
// include, and the host functions behind its declarations. Registered once, before any
// script is compiled; the script library must be initialised with the engine's handle
// table first, since every engine object reaches a script as its handle.
//
// The header grows with the bindings: a name is declared only once the function behind
// it exists, so a script that uses what the engine does not have fails to load with
// the name it is missing, never at the call.
#pragma once

#include <string>

namespace game {

void RegisterScriptApi();

// The text of the "korvel" header as RegisterScriptApi registers it; its message ids
// are generated from the list of scene/Message.h.
std::string KorvelHeaderText();

}  // namespace game
