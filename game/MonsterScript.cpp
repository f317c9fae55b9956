// The installed monster operations of the script API.
#include "game/MonsterScript.h"

namespace game {
namespace {

const MonsterScriptOps* installed = nullptr;

}  // namespace

void InstallMonsterScriptOps(const MonsterScriptOps* ops) { installed = ops; }
const MonsterScriptOps* MonsterScript() { return installed; }

}  // namespace game
