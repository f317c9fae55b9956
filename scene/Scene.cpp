// The scene's life: construction and destruction, the level load's entry, clearing the
// scene, and forgetting nodes that go. The frame, the messages, the lists and the ray
// query have files of their own.
#include "scene/Scene.h"

#include <algorithm>

#include "core/Console.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/Clock.h"
#include "platform/Xml.h"
#include "scene/HookCall.h"

namespace scene {

namespace {

// The entry of list at the address of node, searched from the back (deletions mostly
// take the newest objects); null when absent. Compares addresses only: node may be
// half destroyed.
GAME_OBJECT* EraseFromList(std::vector<GAME_OBJECT*>& list, const void* node) {
  for (size_t i = list.size(); i-- > 0;) {
    if (static_cast<const void*>(list[i]) == node) {
      GAME_OBJECT* const object = list[i];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return object;
    }
  }
  return nullptr;
}

}  // namespace

Scene::Scene(SceneHooks sceneHooks)
    : hooks(std::move(sceneHooks)), mainThread(std::this_thread::get_id()), services(&Services()) {
  // Room for 1000 records before the first growth, as the queue always had.
  queue.reserve(1000);
  areas.currentRoom = -1;  // no room found yet: the first one found sets its environment
  lastClockMs = Clock();
  previousClockMs = lastClockMs;
  fpsWindowStartMs = lastClockMs;
  services->nodeGone = [this](LINK& node) { ForgetNode(node); };
}

Scene::~Scene() {
  // The sound manager, the render device and game logic may be gone already.
  hooks = SceneHooks{};
  if (pool != &ownPool) pool->user = nullptr;
  for (std::vector<GAME_OBJECT*>* list : {&dynamicObjects, &interfaceObjects, &staticObjects, &pool->objects}) {
    while (!list->empty()) {
      GAME_OBJECT* const object = list->back();
      list->pop_back();
      listedNodes.erase(object);
      object->Delete();  // listed nodes in its chain leave their lists as they go
    }
  }
  services->nodeGone = nullptr;
}

void Scene::UsePool(SceneObjectList& list) {
  if (pool != &ownPool) pool->user = nullptr;
  pool = &list;
  list.user = this;
}

SceneObjectList::~SceneObjectList() {
  while (!objects.empty()) {
    GAME_OBJECT* const object = objects.back();
    objects.pop_back();
    if (user) user->listedNodes.erase(object);
    object->Delete();
  }
  if (user) user->pool = &user->ownPool;
}

uint32_t Scene::Clock() const { return hooks.clockMs ? hooks.clockMs() : platform::Milliseconds(); }

void Scene::Notify(const char* text, int kind) const {
  if (hooks.notify) {
    hooks.notify(text, kind);
  } else if (core::Console* console = core::Console::Current()) {
    console->Printf("%s", text);
  }
}

void Scene::LoadLevel(const char* fileName) {
  if (hooks.loadLevel) {
    hooks.loadLevel(fileName);
    return;
  }
  // No loader yet: the level is only found and parsed, so a broken file shows in the
  // log already.
  core::ResourceFile file;
  file.Open(fileName);
  if (file.GetSize() == 0) {
    WriteLogParams("LoadLevel(%s): not found; nothing loaded.", fileName);
    return;
  }
  std::string text(file.GetSize(), '\0');
  text.resize(file.Read(text.data(), text.size()));
  platform::XmlDocument document;
  if (!document.Parse(text)) {
    WriteLogParams("LoadLevel(%s): %s", fileName, document.ErrorText().c_str());
    return;
  }
  WriteLogParams("LoadLevel(%s): read <%s>; there is no scene loader yet, nothing loaded.", fileName,
                 document.Root()->Name().c_str());
}

void Scene::DeleteAll(std::vector<GAME_OBJECT*>& list) {
  while (!list.empty()) {
    GAME_OBJECT* const object = list.back();
    DeleteObjectNow(object);
    // Deleting leaves the list by itself; this only guards the loop's end.
    if (!list.empty() && list.back() == object) list.pop_back();
  }
}

void Scene::FreeScene(int clType) {
  const int mask = clType & 0xFF;
  // Gib balls, the player body, wallmarks, sounds, meshes and the rest are others'.
  CallHook(hooks.freeLevelResources, clType);
  if (mask == kDeletePool) DeleteAll(pool->objects);
  if (mask == kDeleteAll) {
    DeleteAll(dynamicObjects);
    DeleteAll(interfaceObjects);
    DeleteAll(staticObjects);
    // The pool list used to be emptied without deleting its objects, so every level
    // change lost its templates' memory; nothing else refers to them (clones are copies).
    DeleteAll(pool->objects);
    areas.FreeRooms();
    areas.currentRoom = -1;
    RemoveOrdinaryMessages();
    cursorObject = nullptr;
  }
  if (cameraObject && !IsValidObject(cameraObject)) cameraObject = nullptr;
}

void Scene::ForgetNode(LINK& node) {
  const void* const address = &node;
  if (address == static_cast<const void*>(cameraObject)) cameraObject = nullptr;
  if (address == static_cast<const void*>(cursorObject)) cursorObject = nullptr;
  if (address == static_cast<const void*>(hoveredObject)) hoveredObject = nullptr;
  if (isReleasingSounds && hooks.releaseSounds) {
    const LINK* const owner = &node;
    hooks.releaseSounds(&owner, 1);
  }
  if (listedNodes.erase(address) == 0) return;
  EraseFromList(dynamicObjects, address);
  EraseFromList(interfaceObjects, address);
  EraseFromList(pool->objects, address);
  if (GAME_OBJECT* const object = EraseFromList(staticObjects, address)) {
    // The object may be half destroyed: its room index cannot be read, so every room
    // is asked. Only static objects deleted outside DeleteObjectNow come here.
    for (int room = 0; room < areas.RoomCount(); ++room) {
      if (areas.GetRoom(room).RemoveEntry(object)) break;
    }
  }
}

}  // namespace scene
