// The token table, the suffix grammars and the building of the chosen controller.
#include "game/ControllerFactory.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include "core/CLocale.h"
#include "core/Log.h"
#include "game/ScriptController.h"

namespace game {

namespace {

// "Скрипт не найден: %s" in Windows-1251.
constexpr const char* kScriptNotFound = "\xd1\xea\xf0\xe8\xef\xf2 \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed: %s";

// How the rest of the name behind a row's token is read.
enum class Suffix {
  None,
  Word,      // "_" and the word set the flag
  Number,    // "_" and a number up to the next "_" replace the default
  FlagWord,  // any one character and the word set the flag
  Steam,
  Lifetime,
  Respawn,
};

struct TokenRow {
  const char* token;
  bool isExact;  // the whole name equals the token; else its first characters do
  ControllerType type;
  Suffix suffix;
  const char* word;   // Word and FlagWord rows
  int numberDefault;  // Number rows
  int objectClass;    // written before the controller is built; -1 leaves the class
  bool flag;          // the door rows' own flag: needs the key, starts locked
};

// In table order: when several rows match, the last one decides ("_police2..." is a
// PoliceAI2, "_laser_emitter..." a LaserEmitterController).
constexpr TokenRow kTokenTable[] = {
    {"_watch_camera", false, ControllerType::WatchCamera, Suffix::None, nullptr, 0, -1, false},
    {"_cam_", false, ControllerType::CameraZone, Suffix::None, nullptr, 0, -1, false},
    {"_tps_player", false, ControllerType::TpsPlayer, Suffix::None, nullptr, 0, -1, false},
    {"_player", false, ControllerType::Hero, Suffix::None, nullptr, 0, -1, false},
    {"_bomj", false, ControllerType::Bomj, Suffix::Word, "sleep", 0, -1, false},
    {"_chicken", true, ControllerType::Chicken, Suffix::None, nullptr, 0, -1, false},
    {"_cyborg", false, ControllerType::Cyborg, Suffix::None, nullptr, 0, -1, false},
    {"_dragon", false, ControllerType::Dragon, Suffix::None, nullptr, 0, -1, false},
    {"_flameman", false, ControllerType::Flameman, Suffix::None, nullptr, 0, -1, false},
    {"_flyskate", false, ControllerType::FlySkate, Suffix::None, nullptr, 0, -1, false},
    {"_glowworm", false, ControllerType::GlowWorm, Suffix::None, nullptr, 0, -1, false},
    {"_grandmom", false, ControllerType::GrandMom, Suffix::Word, "sit", 0, -1, false},
    {"_jumper", false, ControllerType::Jumper, Suffix::None, nullptr, 0, -1, false},
    {"_mosquito", false, ControllerType::Mosquito, Suffix::None, nullptr, 0, -1, false},
    {"_neddy", false, ControllerType::Neddy, Suffix::None, nullptr, 0, -1, false},
    {"_police", false, ControllerType::Police, Suffix::None, nullptr, 0, -1, false},
    {"_police2", false, ControllerType::Police2, Suffix::None, nullptr, 0, -1, false},
    {"_robot", false, ControllerType::Robot, Suffix::None, nullptr, 0, -1, false},
    {"_robogun", false, ControllerType::RoboGun, Suffix::None, nullptr, 0, -1, false},
    {"_robotes", false, ControllerType::Robotes, Suffix::None, nullptr, 0, -1, false},
    {"_screamer", false, ControllerType::Screamer, Suffix::None, nullptr, 0, -1, false},
    {"_spider", false, ControllerType::Spider, Suffix::None, nullptr, 0, -1, false},
    {"_supamole", false, ControllerType::SupaMole, Suffix::None, nullptr, 0, -1, false},
    {"_suparat", false, ControllerType::SupaRat, Suffix::None, nullptr, 0, -1, false},
    {"_swat", false, ControllerType::Swat, Suffix::None, nullptr, 0, -1, false},
    {"_tentacle", false, ControllerType::Tentacle, Suffix::None, nullptr, 0, -1, false},
    {"_alien", false, ControllerType::Alien, Suffix::None, nullptr, 0, -1, false},
    {"_zombie", false, ControllerType::Zombie, Suffix::None, nullptr, 0, -1, false},
    {"_boids", false, ControllerType::Boids, Suffix::None, nullptr, 0, -1, false},
    {"_rocket", false, ControllerType::Rocket, Suffix::None, nullptr, 0, -1, false},
    {"_spit", false, ControllerType::Spit, Suffix::None, nullptr, 0, -1, false},
    {"_laser", false, ControllerType::Laser, Suffix::None, nullptr, 0, -1, false},
    {"_laser_emitter", false, ControllerType::LaserEmitter, Suffix::Number, nullptr, 2000, -1, false},
    {"_steam", false, ControllerType::Steam, Suffix::Steam, nullptr, 0, -1, false},
    {"_fire", false, ControllerType::Fire, Suffix::FlagWord, "persistent", 0, -1, false},
    {"_explosion", false, ControllerType::Explosion, Suffix::FlagWord, "katana", 0, -1, false},
    {"_molotov_coctail", false, ControllerType::Molotov, Suffix::None, nullptr, 0, -1, false},
    {"_grenade", false, ControllerType::Grenade, Suffix::None, nullptr, 0, -1, false},
    {"_picableweapon", false, ControllerType::PickableWeapon, Suffix::Number, nullptr, -1, -1, false},
    {"_door", true, ControllerType::Door, Suffix::None, nullptr, 0, 8, false},
    {"_door_key", true, ControllerType::Door, Suffix::None, nullptr, 0, 8, true},
    {"_door_auto", true, ControllerType::AutoDoor, Suffix::None, nullptr, 0, 9, false},
    {"_door_auto_key", true, ControllerType::AutoDoor, Suffix::None, nullptr, 0, 9, true},
    {"_lifetime_", false, ControllerType::Lifetime, Suffix::Lifetime, nullptr, 0, -1, false},
    {"_respawn_", false, ControllerType::Respawn, Suffix::Respawn, nullptr, 0, 5, false},
};

bool RowMatches(const TokenRow& row, std::string_view name) {
  return row.isExact ? name == row.token : name.starts_with(row.token);
}

// integer = blanks [sign] digits, saturated to int; 0 when the text does not begin so.
int IntValue(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool isNegative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) isNegative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{INT_MAX} + 1);
  }
  if (isNegative) value = -value;
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// number = the leading decimal number in the C locale, as a float: 0 when there is
// none, huge values held at the float's limits.
float FloatValue(std::string_view text) {
  const double value = core::ParseDoubleC(std::string(text).c_str());
  if (std::isnan(value)) return 0.0f;
  return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX));
}

// The text before the first "_" of rest, which is taken off together with the "_";
// when there is none, all of rest (rest becomes empty) and hadSeparator is false.
std::string_view TakeField(std::string_view& rest, char separator, bool* hadSeparator = nullptr) {
  const size_t at = rest.find(separator);
  const std::string_view field = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
  if (hadSeparator) *hadSeparator = at != std::string_view::npos;
  return field;
}

// steam = "_" float ["_" float ["_" int ["_" int]]]; an empty remainder sets the
// first float to 0.
void ReadSteam(std::string_view rest, ControllerChoice& choice) {
  if (!rest.starts_with('_')) return;
  rest.remove_prefix(1);
  for (int field = 0; field < 4; ++field) {
    bool hadSeparator = false;
    const std::string_view text = field < 3 ? TakeField(rest, '_', &hadSeparator) : rest;
    if (field < 2) {
      choice.steamFloats[field] = FloatValue(text);
    } else {
      choice.steamInts[field - 2] = IntValue(text);
    }
    if (field < 3 && !hadSeparator) break;
  }
}

// area = x "_" y "_" z "_" r, read from the left; once no "_" is left the coordinates
// not yet read are 0 and the rest is r.
ActivatorArea ReadArea(std::string_view text) {
  float coordinates[3] = {0.0f, 0.0f, 0.0f};
  for (float& coordinate : coordinates) {
    if (text.find('_') == std::string_view::npos) break;
    coordinate = FloatValue(TakeField(text, '_'));
  }
  return {coordinates[0], coordinates[1], coordinates[2], FloatValue(text)};
}

// respawn = template ["_" count {"#" area}]
void ReadRespawn(std::string_view rest, const std::string& scriptName, ControllerChoice& choice) {
  bool hadSeparator = false;
  std::string_view templateName = TakeField(rest, '_', &hadSeparator);
  if (templateName.size() > static_cast<size_t>(kMaxTemplateNameLength)) {
    WriteLogParams("%s: template name longer than %d characters, cut.", scriptName.c_str(), kMaxTemplateNameLength);
    templateName = templateName.substr(0, kMaxTemplateNameLength);
  }
  choice.templateName = templateName;
  if (!hadSeparator) return;
  choice.spawnCount = IntValue(TakeField(rest, '#', &hadSeparator));
  while (hadSeparator) {
    const std::string_view area = TakeField(rest, '#', &hadSeparator);
    if (choice.areaCount == kMaxActivatorAreas) {
      WriteLogParams("%s: more than %d activator areas, the others ignored.", scriptName.c_str(),
                     kMaxActivatorAreas);
      return;
    }
    choice.areas[choice.areaCount++] = ReadArea(area);
  }
}

void ReadSuffix(const TokenRow& row, std::string_view rest, ControllerChoice& choice) {
  switch (row.suffix) {
    case Suffix::None:
      break;
    case Suffix::Word:
      choice.flag = rest.starts_with('_') && rest.substr(1) == row.word;
      break;
    case Suffix::Number:
      choice.number = row.numberDefault;
      if (rest.starts_with('_')) {
        rest.remove_prefix(1);
        choice.number = IntValue(TakeField(rest, '_'));
      }
      break;
    case Suffix::FlagWord:
      choice.flag = !rest.empty() && rest.substr(1) == row.word;
      break;
    case Suffix::Steam:
      ReadSteam(rest, choice);
      break;
    case Suffix::Lifetime:
      choice.number = IntValue(rest);
      break;
    case Suffix::Respawn:
      ReadRespawn(rest, choice.scriptName, choice);
      break;
  }
}

ControllerConstructor constructors[static_cast<size_t>(ControllerType::Count)] = {};

// Logs once per class that its rows build nothing yet.
void LogNotBuilt(ControllerType type) {
  static std::set<ControllerType> logged;
  if (logged.insert(type).second) WriteLogParams("%s: controller not built yet", ControllerTypeName(type));
}

scene::ObjectController* CreateScriptController(scene::GAME_OBJECT& object, const std::string& scriptName) {
  auto* controller = new ScriptController;
  if (!controller->SetScript(scriptName.c_str())) {
    WriteLogParams(kScriptNotFound, scriptName.c_str());
    delete controller;
    return nullptr;
  }
  (void)controller->SetSelf(object.Handle());
  controller->SetName(scriptName.c_str());
  return controller;
}

}  // namespace

void SetControllerConstructor(ControllerType type, ControllerConstructor constructor) {
  const int index = static_cast<int>(type);
  if (index > 0 && index < static_cast<int>(ControllerType::Count)) constructors[index] = constructor;
}

ControllerChoice ChooseController(const char* scriptName) {
  ControllerChoice choice;
  choice.scriptName = scriptName ? scriptName : "";
  // The name is read whole; the controller keeps its first 63 characters, which a save
  // writes back.
  if (choice.scriptName.size() > static_cast<size_t>(kMaxScriptNameLength)) {
    WriteLogParams("Scriptname %s longer than %d characters, cut.", choice.scriptName.c_str(), kMaxScriptNameLength);
  }
  const std::string_view name = choice.scriptName;
  if (name.empty()) {
    choice.type = ControllerType::Default;
    return choice;
  }
  if (!name.starts_with('_')) {
    choice.type = ControllerType::Script;
    return choice;
  }
  const TokenRow* chosen = nullptr;
  for (const TokenRow& row : kTokenTable) {
    if (RowMatches(row, name)) chosen = &row;
  }
  if (!chosen) return choice;
  choice.type = chosen->type;
  choice.objectClass = chosen->objectClass;
  choice.flag = chosen->flag;
  ReadSuffix(*chosen, name.substr(std::strlen(chosen->token)), choice);
  return choice;
}

scene::ObjectController* CreateController(scene::GAME_OBJECT& object, const char* scriptName,
                                          const platform::XmlNode* element) {
  const ControllerChoice choice = ChooseController(scriptName);
  if (choice.objectClass >= 0) object.objectClass = choice.objectClass;
  switch (choice.type) {
    case ControllerType::None:
      return nullptr;
    case ControllerType::Script:
      return CreateScriptController(object, choice.scriptName);
    default: {
      // The classes of the rows arrive one by one; until then the object has none.
      const ControllerConstructor construct = constructors[static_cast<size_t>(choice.type)];
      if (!construct) {
        LogNotBuilt(choice.type);
        return nullptr;
      }
      scene::ObjectController* controller = construct(object, choice, element);
      if (controller) {
        controller->SetOwner(&object);
        controller->SetName(choice.scriptName.c_str());
      }
      return controller;
    }
  }
}

}  // namespace game
