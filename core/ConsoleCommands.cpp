// The console's own commands. Commands that steer other subsystems reach them through
// the hooks the program installs (Console::SetHooks); without a hook they say so.
#include <string>

#include "core/Console.h"
#include "core/ConsoleLocal.h"
#include "core/KeyBindings.h"

namespace core {
namespace {

// Handlers for typed console commands, which RegisterConsoleCommands attaches to their names.
// Argv(0) is the command's name and Argc() counts only the parameters after it, so the first
// parameter is Argv(1). Handlers that check their parameters do so before touching any state, and
// print a reason when they refuse. The key commands share one lookup and end in the binding table,
// while god and noclip share one switch over a console variable.
void UpperCaseInPlace(char* text) {
  for (; *text; ++text) {
    // Only ASCII a to z change, whatever the locale: 'b' is 98 - 97 + 65 = 66, 'B'. Digits,
    // underscores and bytes above 127 stay as they are.
    if (*text >= 'a' && *text <= 'z') *text = char(*text - 'a' + 'A');
  }
}

// Returns false so that a handler can print the notice and fail in one return statement.
bool NotAvailableYet(Console& console, const char* command) {
  console.Printf("%s: not available yet", command);
  return false;
}

// The key named by the token, or -1 after printing why there is none. CONTROLLER6 has
// a name but no binding slot, and is refused like an unknown name rather than written
// past the end of the table.
int BindableKey(Console& console, char* keyName) {
  // This rewrites the console's own argument text, so the caller's Argv string is upper case
  // afterwards.
  UpperCaseInPlace(keyName);
  const int row = FindKeyName(keyName);
  // The row test must come first, since -1 would index before the table. The row is a position in
  // the name table, not the key code that bindings use.
  if (row < 0 || !HasBindingSlot(kKeyNameTable[row].code)) {
    console.Printf("bind: invalid key");
    return -1;
  }
  return kKeyNameTable[row].code;
}

bool Quit(Console& console) {
  if (console.Argc() != 0) {
    console.Printf("quit: no params expected");
    return false;
  }
  console.Printf("Exiting...");
  if (!console.Hooks().closeApp) return NotAvailableYet(console, "quit");
  console.Hooks().closeApp();
  return true;
}

bool Bind(Console& console) {
  if (console.Argc() != 2) {
    console.Printf("bind: 2 params expected");
    return false;
  }
  // The key is checked before the action, so a line with both wrong reports only the key.
  const int key = BindableKey(console, console.Argv(1));
  if (key < 0) return false;
  UpperCaseInPlace(console.Argv(2));
  const int row = FindActionName(console.Argv(2));
  if (row < 0) {
    console.Printf("bind: invalid action");
    return false;
  }
  return SetKeyBinding(key, kActionNameTable[row].action);
}

bool Unbind(Console& console) {
  if (console.Argc() != 1) {
    console.Printf("unbind: 1 param expected");
    return false;
  }
  const int key = BindableKey(console, console.Argv(1));
  if (key < 0) return false;
  // Unbinding stores kNoAction through the same call that bind uses.
  return SetKeyBinding(key, kNoAction);
}

bool BindList(Console& console) {
  ForEachKeyBinding([&console](const char* keyName, const char* actionName) {
    // Same form as the bind lines in config.cfg, so a printed line can be typed back in.
    console.Printf("bind %s %s", keyName, actionName);
  });
  return true;
}

bool Help(Console& console) {
  if (console.Argc() > 0) {
    console.Printf("help: no params expected");
    return false;
  }
  const auto list = [&console](bool isCommand) {
    for (const ConsoleEntry* entry = console.FirstEntry(); entry; entry = entry->next) {
      // One walk per heading over the same list; an entry of any type but Command counts as a
      // variable.
      if ((entry->type == EntryType::Command) != isCommand) continue;
      console.Printf(" %s: %s", entry->name.c_str(),
                     entry->description ? entry->description : "no description");
    }
  };
  console.Printf("Commands list:");
  list(true);
  console.Printf("Variables list:");
  list(false);
  return true;
}

// god and noclip ignore their parameters.
bool Toggle(Console& console, ConsoleEntry* variable, const char* format) {
  if (!variable) return NotAvailableYet(console, console.Argv(0));
  // Any nonzero value counts as on: 0.5 becomes 0 and prints OFF.
  variable->floatValue = variable->floatValue == 0.0f ? 1.0f : 0.0f;
  console.Printf(format, variable->floatValue != 0.0f ? "ON" : "OFF");
  return true;
}

bool God(Console& console) { return Toggle(console, cvar::b_god, "God mode %s"); }

bool NoClip(Console& console) { return Toggle(console, cvar::b_noclip, "NoClip mode %s"); }

bool Screenshot(Console& console) {
  // Only raises a request flag, the same one Console::Draw sets for the screenshot key.
  console.isScreenshotRequested = true;
  return true;
}

bool Map(Console& console) {
  if (console.Argc() != 1) {
    console.Printf("map: name expected");
    return false;
  }
  if (!console.Hooks().loadMap) return NotAvailableYet(console, "map");
  // "map 2" asks for start_level_2.xml. The name keeps its case, and the pointer handed to the
  // hook lasts only until this function returns.
  const std::string levelFile = std::string("start_level_") + console.Argv(1) + ".xml";
  console.Hooks().loadMap(levelFile.c_str());
  return true;
}

bool Spawn(Console& console) {
  if (console.Argc() != 1) {
    console.Printf("spawn: item name expected");
    return false;
  }
  if (!console.Hooks().spawnItem) return NotAvailableYet(console, "spawn");
  const std::string poolName = std::string("item_") + console.Argv(1);
  // The hook's result decides success: "spawn medkit" looks for item_medkit, and a false result is
  // reported as not found.
  if (!console.Hooks().spawnItem(poolName.c_str())) {
    console.Printf("spawn: item not found");
    return false;
  }
  return true;
}

}  // namespace

// The last argument is the description, which help prints beside the name.
void RegisterConsoleCommands(Console& console) {
  console.RegisterCommand("quit", Quit, "quit program");
  console.RegisterCommand("bind", Bind, "bind [KEY] [COMMAND]: bind command to a key");
  console.RegisterCommand("unbind", Unbind, "unbind [KEY]: unbind command from key");
  console.RegisterCommand("bindlist", BindList, "see binding list");
  console.RegisterCommand("help", Help, "see this listing");
  console.RegisterCommand("god", God, "toggle god mode");
  console.RegisterCommand("noclip", NoClip, "toggle noclip mode");
  console.RegisterCommand("screenshot", Screenshot, "get screenshot");
  console.RegisterCommand("map", Map, "load a map");
  console.RegisterCommand("spawn", Spawn, "spawn item");
}

}  // namespace core
