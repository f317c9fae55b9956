// The scene's life: construction and destruction, and forgetting nodes that go. The
// frame, the messages, the lists, the ray query, the loads and saves have files of
// their own.
#include "scene/Scene.h"

#include <algorithm>

#include "core/Console.h"
#include "core/Log.h"
#include "platform/Clock.h"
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
