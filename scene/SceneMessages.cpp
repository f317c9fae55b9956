// The message queue: posting, the once-per-frame delivery and the two system messages
// that load a level and clear the scene where the delivery reaches them.
//
// Targets are node handles, so a record aimed at an object deleted since resolves to
// null and is skipped: nothing walks the queue to clear it. The queue has no lock;
// posting and delivery are the main thread's (the sound manager posts EM_SOUND from the
// frame's own sound update).
#include <cassert>
#include <cstring>

#include "core/Log.h"
#include "scene/HookCall.h"
#include "scene/Scene.h"

namespace scene {

bool Scene::PostMessage(message& m) {
  assert(std::this_thread::get_id() == mainThread && "messages are posted on the main thread only");
  if (m.p_target == 0) {
    char name[sizeof m.targetname];
    std::memcpy(name, m.targetname, sizeof name);
    name[sizeof name - 1] = '\0';  // a script may leave the text unterminated
    const GAME_OBJECT* const target = FindObjectByName(name);
    if (!target || target->Handle() == 0) return false;
    m.p_target = target->Handle();
  }
  queue.push_back(m);
  return true;
}

void Scene::DispatchMessages() {
  size_t count = queue.size();
  isDispatching = true;
  for (dispatchIndex = 0; dispatchIndex < count; ++dispatchIndex) {
    // A copy: the handlers may post, and the queue may grow and move meanwhile.
    const message record = queue[dispatchIndex];
    if (!IsSystemMessage(record.message_id)) {
      DeliverMessage(record);
    } else if (record.message_id == EM_LOADLEVEL) {
      if (record.lparam == 1) {
        LoadGame(activeSaveSlot);
      } else {
        LoadLevel(levelName.c_str());
      }
    } else if (record.message_id == EM_DELETESCENE) {
      // The clearing keeps the system records and moves dispatchIndex onto this one
      // again. Resuming behind it, not behind the first delete-scene record as the
      // dispatcher once did, ends a pass holding two of them: that used to clear and
      // go back for ever.
      FreeScene(record.lparam);
      count = queue.size();
    }
  }
  isDispatching = false;
  queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
}

void Scene::DeliverMessage(const message& record) {
  GAME_OBJECT* target = services->GameObjectFromHandle(record.p_target);
  if (!target || !IsValidObject(target)) return;
  if (ObjectController* const controller = target->GetController()) {
    message copy = record;
    controller->OnEvent(&copy);
  }
  if (record.message_id != EM_DESTROY) return;
  // The handler may have deleted the object itself.
  target = services->GameObjectFromHandle(record.p_target);
  if (target) DeleteObjectNow(target);
}

void Scene::RemoveOrdinaryMessages() {
  size_t kept = 0;
  size_t keptBeforeCursor = 0;
  for (size_t i = 0; i < queue.size(); ++i) {
    if (!IsSystemMessage(queue[i].message_id)) continue;
    if (i < dispatchIndex) ++keptBeforeCursor;
    queue[kept++] = queue[i];
  }
  queue.resize(kept);
  // The record being handled is a system record and kept: it now sits here.
  if (isDispatching) dispatchIndex = keptBeforeCursor;
}

void Scene::DeleteObject(LINK* node) {
  if (!node || node->Handle() == 0) return;
  message m = MakeMessage(EM_DESTROY, node->Handle());
  (void)PostMessage(m);
}

void Scene::Delete(int clType) {
  isLevelPresent = false;
  if (clType & kDeleteStatic) {
    for (GAME_OBJECT* object : staticObjects) {
      message m = MakeMessage(EM_DESTROY, object->Handle());
      if (m.p_target != 0) (void)PostMessage(m);
    }
  }
  if (clType & kDeleteDynamic) {
    for (GAME_OBJECT* object : dynamicObjects) queue.push_back(MakeMessage(EM_DESTROY, object->Handle()));
  }
  if (clType & kDeleteInterface) {
    for (GAME_OBJECT* object : interfaceObjects) queue.push_back(MakeMessage(EM_DESTROY, object->Handle()));
    cursorObject = nullptr;
  }
  if (clType == kDeleteAll) CallHook(hooks.releaseSkyTextures);
  message clear = MakeMessage(EM_DELETESCENE, kSystemTarget);
  clear.lparam = clType;
  queue.push_back(clear);
}

void Scene::Load(const char* name) {
  WriteLogParams("Loading: %s", name);
  levelName.assign(name, strnlen(name, 255));
  queue.push_back(MakeMessage(EM_LOADLEVEL, kSystemTarget));
}

}  // namespace scene
