/*
 * Runs the console's map, spawn and state-dump commands against one scene. The commands are plain
 * functions, so they reach the scene through a file-level pointer that the SceneConsole
 * constructor sets and its destructor clears. DumpState gathers all its text with DescribeState
 * before it writes the file, then reports success or failure on the console. Extra lines in the
 * dump come through a replaceable writer function, which is called only when one is set.
 */
#include "game/SceneConsole.h"

#include <filesystem>

#include "core/CLocale.h"
#include "core/FileWrite.h"
#include "game/GameLogic.h"
#include "game/Grenade.h"

namespace game {

namespace {

// The scene the commands act on: a console command is a plain function.
scene::Scene* consoleScene = nullptr;

// "map": everything goes, then the level loads in the same dispatch.
void LoadMap(const char* levelFile) {
  consoleScene->Delete(0xFFFF);
  consoleScene->Load(levelFile);
}

bool SpawnItem(const char* poolObjectName) {
  scene::GAME_OBJECT* const copy = consoleScene->CloneObject(poolObjectName, scene::kListDynamic);
  if (!copy) return false;
  core::vec3_t position = consoleScene->EyePosition();
  position.z -= kSpawnDepth;
  (void)copy->SetBonePosition(0, position);
  return true;
}

void AppendObjects(std::string& text, const char* listName, const std::vector<scene::GAME_OBJECT*>& list) {
  for (const scene::GAME_OBJECT* object : list) {
    core::vec3_t position;
    (void)object->GetBonePosition(0, position);
    // Only the list name and the numbers go through this fixed buffer; the object's name is
    // appended to the string later, so its length doesn't matter here.
    char line[128];
    core::FormatC(line, sizeof line, "object list=%s id=%u x=%.4f y=%.4f z=%.4f name=\"", listName, object->uid,
                  position.x, position.y, position.z);
    text += line;
    text += object->name;
    text += '"';
    AppendObjectState(text, *object);
    text += '\n';
  }
}

bool DumpState(core::Console& console) {
  // The command stays registered after the SceneConsole is gone, as the destructor removes just
  // the two hooks, so a missing scene must be answered here.
  if (!consoleScene) {
    console.Printf("dumpstate: no scene");
    return false;
  }
  const std::string text = DescribeState(*consoleScene);
  const char* const folder = core::cvar::base_dir ? core::cvar::base_dir->String() : ".";
  const std::string path = (std::filesystem::path(folder) / kStateFileName).string();
  if (!core::WriteFileReplacing(path, text.data(), text.size())) {
    console.Printf("dumpstate: cannot write %s", path.c_str());
    return false;
  }
  console.Printf("dumpstate: wrote %s", path.c_str());
  return true;
}

}  // namespace

// A local static exists before its first use, whatever the start-up order of the files.
StateLineWriter& StateLines() {
  static StateLineWriter writer = nullptr;
  return writer;
}

void SetStateLineWriter(StateLineWriter writer) { StateLines() = writer; }

std::string DescribeState(const scene::Scene& scene) {
  std::string text = "time=" + std::to_string(scene.GetTime()) + "\n";
  if (StateLines()) StateLines()(text);
  text += "GrenadeCount=" + std::to_string(GrenadeCount) + "\n";
  AppendObjects(text, "static", scene.StaticObjects());
  AppendObjects(text, "dynamic", scene.DynamicObjects());
  AppendObjects(text, "interface", scene.InterfaceObjects());
  AppendObjects(text, "pool", scene.Pool().objects);
  return text;
}

SceneConsole::SceneConsole(core::Console& gameConsole, scene::Scene& scene) : console(gameConsole) {
  consoleScene = &scene;
  // Edits a copy of the current hooks and puts it back, so hooks set by others survive.
  core::ConsoleHooks hooks = console.Hooks();
  hooks.loadMap = LoadMap;
  hooks.spawnItem = SpawnItem;
  console.SetHooks(std::move(hooks));
  console.RegisterCommand("dumpstate", DumpState, "write the scene's state to state.txt");
}

SceneConsole::~SceneConsole() {
  core::ConsoleHooks hooks = console.Hooks();
  hooks.loadMap = nullptr;
  hooks.spawnItem = nullptr;
  console.SetHooks(std::move(hooks));
  consoleScene = nullptr;
}

}  // namespace game
