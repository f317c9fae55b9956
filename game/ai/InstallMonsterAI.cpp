/*
 * Plugs the monster kinds into the game: their constructors go into the controller table, and the
 * scene's hooks for separating and counting monsters are filled in. Scripts reach a monster's
 * fields through a table of small functions that turn the script's handle back into the monster
 * behind it. A writer is also registered that adds the live count and the wall marks to a state
 * text. Installing just stores these functions; they do their work when called later.
 */
#include "game/ai/InstallMonsterAI.h"

#include "core/CLocale.h"
#include "game/SceneConsole.h"
#include "game/ControllerFactory.h"
#include "game/ai/MonsterAI.h"
#include "game/ai/PoliceAI.h"
#include "game/ai/PoliceAI2.h"
#include "game/ai/SwatAI.h"
#include "game/ai/ZombieAI.h"
#include "objects/ObjectContext.h"
#include "objects/WallMarks.h"
#include "scene/Scene.h"

namespace game::ai {
namespace {

// A monster handle stands for the MonsterAI it was made for (MonsterAI's constructor).
MonsterAI* Of(ScriptMonster* monster) { return static_cast<MonsterAI*>(static_cast<void*>(monster)); }
const MonsterAI* Of(const ScriptMonster* monster) {
  // The cast goes through void, which adjusts no address, so the pointer must be that of the
  // MonsterAI itself.
  return static_cast<const MonsterAI*>(static_cast<const void*>(monster));
}

// The script members of AI act on the base's fields.
const MonsterScriptOps kScriptOps = {
    .handleOf =
        [](const scene::ObjectController* controller) {
          // Both the controller's kind and its type are checked before the downcast; a null or any
          // other controller gives handle 0.
          const auto* monster = controller && controller->kind == scene::ObjectController::kKindMonster &&
                                        TypeOf(controller) != ControllerType::None
                                    ? static_cast<const MonsterAI*>(controller)
                                    : nullptr;
          return monster ? monster->Handle() : 0u;
        },
    .setPosition =
        [](ScriptMonster* monster, const core::vec3_t& position) {
          // Home and goal move together, so the monster is not left heading for its former goal.
          Of(monster)->homePosition = position;
          Of(monster)->goalPosition = position;
        },
    .setSightAngle = [](ScriptMonster* monster, float angle) { Of(monster)->frustrum_angle = angle; },
    .setWalkRadius = [](ScriptMonster* monster, float radius) { Of(monster)->walkRadius = radius; },
    .switchAI = [](ScriptMonster* monster, int32_t isOn) { Of(monster)->aiActive = isOn; },
    .setState = [](ScriptMonster* monster, int32_t state) { Of(monster)->state = state; },
    .getState = [](const ScriptMonster* monster) { return Of(monster)->state; },
};

}  // namespace

void InstallMonsterAI(scene::SceneHooks& hooks, scene::Scene& scene) {
  SetControllerConstructor(ControllerType::Police, MakePoliceAI);
  SetControllerConstructor(ControllerType::Police2, MakePoliceAI2);
  SetControllerConstructor(ControllerType::Zombie, MakeZombieAI);
  SetControllerConstructor(ControllerType::Swat, MakeSwatAI);
  hooks.pushApartMonsters = [&scene] { PushApartMonsters(scene); };
  hooks.liveMonsterCount = [] { return ActiveMonsterCount(); };
  // The table is handed over by address, which works because it has static storage.
  InstallMonsterScriptOps(&kScriptOps);
  SetStateLineWriter([](std::string& text) {
    core::AppendFormatC(text, "ActiveMonsterCount=%d\n", ActiveMonsterCount());
    // The marks in the world, "kind:quads" for each kind that has any: a corpse's blood
    // mark shows here (it is no object).
    text += "WallMarks=";
    if (const objects::WallMarks* marks = objects::Objects().wallMarks) {
      // The separator stays empty until a kind has been written, and empty kinds are skipped
      // before that: 3 quads of kind 0 and 1 of kind 2 give "0:3,2:1".
      const char* separator = "";
      for (int kind = 0; kind < objects::kWallMarkKinds; ++kind) {
        const int quads = marks->Pool(kind).liveQuads;
        if (quads == 0) continue;
        core::AppendFormatC(text, "%s%d:%d", separator, kind, quads);
        separator = ",";
      }
    }
    // Written even without wall marks, so the line is always ended.
    text += "\n";
  });
}

}  // namespace game::ai
