#include "game/ai/InstallMonsterAI.h"

#include "core/CLocale.h"
#include "game/SceneConsole.h"
#include "game/ai/MonsterAI.h"
#include "scene/Scene.h"

namespace game::ai {

void InstallMonsterAI(scene::SceneHooks& hooks, scene::Scene& scene) {
  hooks.pushApartMonsters = [&scene] { PushApartMonsters(scene); };
  hooks.liveMonsterCount = [] { return ActiveMonsterCount(); };
  SetStateLineWriter(
      [](std::string& text) { core::AppendFormatC(text, "ActiveMonsterCount=%d\n", ActiveMonsterCount()); });
}

}  // namespace game::ai
