// A game-logic test: a scene loaded from an XML text on the test's clock (no window),
// the real controller factory, script cache and timers, the real script API on the
// test's scene (no camera, no sound manager), and beside it the header "journal",
// included after "korvel", whose functions write into one journal:
//   Note(text), NoteInt(text, int), NoteDouble(text, double): a journal line;
//   TransferInt(stream, int*): one int through the save stream;
//   CreateTimer(object, interval, count): GAME_OBJECT.CreateTimer.
// Each frame updates every dynamic object, as the render pass does in the game. Clones
// and made objects are journalled by name (createdNames), deleted chains by the sounds
// they release (releasedOwners); log lines are read back with LogText().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DadU/Src/Host.h"
#include "DadU/Src/Native.h"
#include "core/CLocale.h"
#include "game/GameLogic.h"
#include "game/ScriptApi.h"
#include "game/ScriptCache.h"
#include "game/ScriptController.h"
#include "scene/SceneFileFixture.h"
#include "scene/SerialStream.h"

namespace test {

inline std::vector<std::string> scriptJournal;

inline void Note(scText text) { scriptJournal.push_back(text.text ? text.text : "(null)"); }
inline void NoteInt(scText text, int32_t value) {
  scriptJournal.push_back(std::string(text.text ? text.text : "(null)") + " " + std::to_string(value));
}
inline void NoteDouble(scText text, double value) {
  char number[64];
  core::FormatC(number, sizeof number, "%g", value);
  scriptJournal.push_back(std::string(text.text ? text.text : "(null)") + " " + number);
}
inline void TransferInt(scObject<scene::SerialStream, game::kHandleKindSerialStream> stream,
                        scPointer<int32_t> value) {
  if (!stream.object || value.IsNull()) return;
  int32_t field = value.Load();
  stream.object->Transfer4(&field);
  value.Store(field);
}
inline int32_t CreateTimer(scObject<scene::LINK, scene::kHandleKindNode> node, int32_t intervalMs, int32_t count) {
  if (!node.object || node.object->GetType() != scene::kLinkTypeGameNode) return 0;
  return static_cast<scene::GAME_OBJECT*>(node.object)->CreateTimer(intervalMs, count);
}

constexpr const char* kJournalHeader =
    "import void Note(char* text);\n"
    "import void NoteInt(char* text, int value);\n"
    "import void NoteDouble(char* text, double value);\n"
    "import void TransferInt(int stream, int* value);\n"
    "import int CreateTimer(GAME_OBJECT* object, int interval, int count);\n";

class GameTest : public SceneFileTest {
 protected:
  void SetUp() override {
    SceneFileTest::SetUp();
    // The render pass updates every dynamic object once a frame; here the frame does.
    hooks.renderFrame = [this] {
      const std::vector<scene::GAME_OBJECT*> objects = Scene().DynamicObjects();
      for (scene::GAME_OBJECT* object : objects) scene::LINK::UpdateTree(object, Scene().GetTime());
    };
    MakeScene();
    scriptJournal.clear();
    scInit();
    scSetHandleTable(&handles);
    game::RegisterScriptApi({.scene = &Scene()});
    scRegister_Header("journal", kJournalHeader);
    scRegister_Function<Note>("Note");
    scRegister_Function<NoteInt>("NoteInt");
    scRegister_Function<NoteDouble>("NoteDouble");
    scRegister_Function<TransferInt>("TransferInt");
    scRegister_Function<CreateTimer>("CreateTimer");
    logic = std::make_unique<game::GameLogic>(Scene(), services, cache);
    // A journal of the objects made by CreateGameObject and by cloning (the loader posts
    // its EM_CREATE itself), by name.
    auto postCreate = services.hooks.postCreate;
    services.hooks.postCreate = [this, postCreate](scene::GAME_OBJECT& object) {
      createdNames.push_back(object.name);
      postCreate(object);
    };
  }
  void TearDown() override {
    theScene.reset();  // the objects and their instances go first
    logic.reset();
    scUnregisterAll();
    scSetHandleTable(nullptr);
    SceneFileTest::TearDown();
  }

  // Writes the level as "Start.XML" and loads it; the load's EM_CREATE messages wait
  // for the first frame.
  void LoadLevelText(const std::string& objectsXml) {
    WriteGameFile("Start.XML", "<scene><dynamic_objects>" + objectsXml + "</dynamic_objects></scene>");
    Scene().LoadLevel("Start.XML");
  }
  // A dynamic object of one bone named name, run by scriptname.
  static std::string Scripted(const std::string& name, const std::string& scriptName, float x = 0.0f) {
    return ObjectXml("name=\"" + name + "\" scriptname=\"" + scriptName + "\"", x);
  }
  game::ScriptController* ScriptOf(const char* name) {
    scene::GAME_OBJECT* object = Find(name);
    return object ? game::ControllerCast<game::ScriptController>(object->GetController()) : nullptr;
  }
  // The journal since the last call, lines joined by "|".
  static std::string TakeJournal() {
    std::string text;
    for (const std::string& line : scriptJournal) text += (text.empty() ? "" : "|") + line;
    scriptJournal.clear();
    return text;
  }

  game::ScriptCache cache;
  std::unique_ptr<game::GameLogic> logic;
  std::vector<std::string> createdNames;
};

}  // namespace test
