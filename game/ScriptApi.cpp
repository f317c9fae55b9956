#include "game/ScriptApi.h"

#include <string>

#include "DadU/Src/Host.h"
#include "DadU/Src/Native.h"
#include "core/Log.h"
#include "scene/Message.h"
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
// fields. The message ids come between the records and the objects, generated from
// the list of scene/Message.h. "self" is exported so that every script including the
// header owns it and the engine can store the script's object there.
constexpr const char* kHeaderRecords =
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
    "};\n";

constexpr const char* kHeaderObjects =
    "struct GAME_OBJECT {\n"
    "  import int CreateTimer(int interv, int repeatcount = 1);\n"
    "};\n"
    "export self;\n"
    "GAME_OBJECT* self;\n"
    "import void WriteLog(char* text);\n";

}  // namespace

std::string KorvelHeaderText() {
  using scene::kScriptAiSound;
  std::string text = kHeaderRecords;
#define KORVEL_HEADER_DEFINE(name, engineId, scriptId) \
  if ((scriptId) != 0) text += "#define " #name " " + std::to_string(scriptId) + "\n";
  SCENE_MESSAGE_IDS(KORVEL_HEADER_DEFINE)
#undef KORVEL_HEADER_DEFINE
  text += kHeaderObjects;
  return text;
}

void RegisterScriptApi() {
  scInit();
  scRegister_Header("korvel", KorvelHeaderText().c_str());
  scRegister_Function<CreateTimer>("GAME_OBJECT.CreateTimer");
  scRegister_Function<ScriptWriteLog>("WriteLog");
}

}  // namespace game
