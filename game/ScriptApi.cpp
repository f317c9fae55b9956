#include "game/ScriptApi.h"

#include "DadU/Src/Host.h"
#include "DadU/Src/Native.h"
#include "core/Log.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace game {

namespace {

// GAME_OBJECT.CreateTimer: a timer on the object; 0 when the handle names no object.
int32_t CreateTimer(scObject<scene::LINK, scene::kHandleKindNode> node, int32_t intervalMs, int32_t repeatCount) {
  if (!node.object || node.object->GetType() != scene::kLinkTypeGameNode) return 0;
  return static_cast<scene::GAME_OBJECT*>(node.object)->CreateTimer(intervalMs, repeatCount);
}

void ScriptWriteLog(scText text) {
  if (text.text) core::WriteLog(text.text);
}

// Declarations in the order every name is declared before it is used. Scripts hold
// pointers to engine objects and call their members; only vec3_t and message have
// fields. "self" is exported so that every script including the header owns it and
// the engine can store the script's object there.
constexpr const char* kKorvelHeader =
    "struct vec3_t { float x; float y; float z; };\n"
    "struct ANILINK { };\n"
    "struct LINK { };\n"
    "struct message {\n"
    "  char targetname[32];\n"
    "  LINK* p_target;\n"
    "  int message_id;\n"
    "  int lparam;\n"
    "  int rparam;\n"
    "  int i[14];\n"
    "};\n"
    "#define EM_COLLISION 1\n"
    "#define EM_MOUSEOVER 2\n"
    "#define EM_CREATE 3\n"
    "#define EM_DESTROY 4\n"
    "#define EM_TIME 5\n"
    "#define EM_LMOUSEDOWN 6\n"
    "#define EM_RESUME 7\n"
    "#define EM_LBUTTONDOWN 8\n"
    "#define EM_LBUTTONUP 9\n"
    "#define EM_SETFOCUS 10\n"
    "#define EM_KILLFOCUS 11\n"
    "#define EM_NOTIFY 12\n"
    "#define EM_SOUND 13\n"
    "#define EM_DAMAGE 14\n"
    "#define EN_ANIMATION 15\n"
    "#define EM_AISOUND 13\n"
    "struct GAME_OBJECT {\n"
    "  import int CreateTimer(int interv, int repeatcount = 1);\n"
    "};\n"
    "export self;\n"
    "GAME_OBJECT* self;\n"
    "import void WriteLog(char* text);\n";

}  // namespace

void RegisterScriptApi() {
  scInit();
  scRegister_Header("korvel", kKorvelHeader);
  scRegister_Function<CreateTimer>("GAME_OBJECT.CreateTimer");
  scRegister_Function<ScriptWriteLog>("WriteLog");
}

}  // namespace game
