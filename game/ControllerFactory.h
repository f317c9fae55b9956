// The one entry every new object passes through for its controller: the object's
// scriptname chooses it. Empty: the default controller; not beginning with "_": a
// script file run by a ScriptController; beginning with "_": a built-in controller
// from the token table, with parameters read from the rest of the name by the row's
// suffix grammar.
//
// ChooseController reads a name into a ControllerChoice without building anything
// (tests and the fuzz target call it); CreateController builds the choice. A row whose
// class is not built yet builds nothing and says so once per class.
#pragma once

#include <cstdint>
#include <string>

#include "game/Controller.h"

namespace platform {
class XmlNode;
}

namespace game {

constexpr int kMaxScriptNameLength = 63;  // a controller keeps this much of a longer name, logged
constexpr int kMaxTemplateNameLength = 63;
constexpr int kMaxActivatorAreas = 5;     // a spawn point's further areas are ignored, logged

struct ActivatorArea {
  float x, y, z, radius;
};

// What a scriptname asks for. Which fields mean something depends on type:
// - Bomj, GrandMom: flag (asleep, seated);
// - Fire, Explosion: flag (persistent, katana);
// - Door, AutoDoor: flag (the door needs the key, starts locked);
// - LaserEmitter: number, the period in ms (default 2000);
// - PickableWeapon: number, the ammunition the item carries (default -1);
// - Lifetime: number, the lifetime in ms;
// - Steam: steamFloats and steamInts (defaults 25, 5, 0, -1);
// - Respawn: templateName, spawnCount (default 1), areas and areaCount;
// - None: a "_" name that matches no row; Script: scriptName names the file.
struct ControllerChoice {
  ControllerType type = ControllerType::None;
  int objectClass = -1;  // the class code the factory writes first; -1 leaves the class
  bool flag = false;
  int number = 0;
  float steamFloats[2] = {25.0f, 5.0f};
  int steamInts[2] = {0, -1};
  std::string templateName;
  int spawnCount = 1;
  ActivatorArea areas[kMaxActivatorAreas] = {};
  int areaCount = 0;
  std::string scriptName;  // the whole name; the controller keeps kMaxScriptNameLength of it
};

// Reads a scriptname (null reads as empty). Logs a cut name, a cut template and
// ignored activator areas, one line each.
ControllerChoice ChooseController(const char* scriptName);

// Builds the controller of one class for object (the class's folder fills the table
// at start: the monsters are game/ai's); the factory then gives it object as owner and
// the scriptname as name. Null builds nothing.
using ControllerConstructor = scene::ObjectController* (*)(scene::GAME_OBJECT& object, const ControllerChoice& choice,
                                                          const platform::XmlNode* element);
// Sets (null: clears) the row of type; a row without one logs "%s: controller not
// built yet".
void SetControllerConstructor(ControllerType type, ControllerConstructor constructor);

// The controller for a new object, or null for none. A script that cannot be had logs
// "Скрипт не найден: %s" (in Windows-1251) and gives null; so does a "_" name that
// matches nothing (silently) and a class not built yet ("%s: controller not built
// yet", once per class). Writes the object's class where the choice says so. A
// script controller gets the object's handle in its "self"; others get the object as
// their owner.
scene::ObjectController* CreateController(scene::GAME_OBJECT& object, const char* scriptName,
                                          const platform::XmlNode* element);

}  // namespace game
