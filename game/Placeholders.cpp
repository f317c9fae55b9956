/*
 * Logs the name of the requested level and loads nothing.
 */
#include "game/Placeholders.h"

#include "core/Log.h"

namespace game {

void ScenePlaceholder::LoadLevel(const char* fileName) {
  WriteLogParams("LoadLevel(%s): there is no scene loader yet; nothing loaded.", fileName);
}

}  // namespace game
