// The monster controllers' part of the script API. A monster controller lives in
// game/ai, which links this library and not the other way round, so the script API
// reaches it through the operations game/ai installs at start. A script holds a
// monster as a handle of kHandleKindMonster (from GAME_OBJECT.GetAI); the handle
// stands for a ScriptMonster, which only the installed operations look into.
#pragma once

#include <cstdint>

#include "core/Vector.h"

namespace scene {
class ObjectController;
}

namespace game {

// Handle kind of a monster controller in the one handle table.
constexpr uint8_t kHandleKindMonster = 4;

// What a monster handle stands for; opaque outside game/ai.
struct ScriptMonster;

struct MonsterScriptOps {
  // The handle of a monster controller (one of kind 1); 0 for any other.
  uint32_t (*handleOf)(const scene::ObjectController* controller);
  void (*setPosition)(ScriptMonster* monster, const core::vec3_t& position);  // home and goal
  void (*setSightAngle)(ScriptMonster* monster, float angle);
  void (*setWalkRadius)(ScriptMonster* monster, float radius);
  void (*switchAI)(ScriptMonster* monster, int32_t isOn);
  void (*setState)(ScriptMonster* monster, int32_t state);
  int32_t (*getState)(const ScriptMonster* monster);
};

// Installs the operations (null: none; GetAI then hands out 0). The caller keeps them.
void InstallMonsterScriptOps(const MonsterScriptOps* ops);
const MonsterScriptOps* MonsterScript();

}  // namespace game
