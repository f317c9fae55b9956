#include "game/ai/InstallMonsterAI.h"

#include "game/ai/MonsterAI.h"
#include "scene/Scene.h"

namespace game::ai {

void InstallMonsterAI(scene::SceneHooks& hooks, scene::Scene& scene) {
  hooks.pushApartMonsters = [&scene] { PushApartMonsters(scene); };
  hooks.liveMonsterCount = [] { return ActiveMonsterCount(); };
}

}  // namespace game::ai
