// The object lists: adding, cloning from the pool, deleting, the searches and validity
// tests message delivery relies on, the cursor object and the interface layer.
//
// Searches are linear over the lists and, for names and ids, over every root's chain:
// fine for the few thousand objects of a level, and never asked per object per frame.
#include <strings.h>

#include <cstring>

#include "core/Log.h"
#include "scene/HookCall.h"
#include "scene/Scene.h"

namespace scene {

namespace {

constexpr float kLayerWidth = 1024.0f;
constexpr float kLayerHeight = 768.0f;
constexpr float kOffScreen = -1000000.0f;
constexpr const char* kCursorName = "cursor";

bool IsGameNode(const LINK* node) { return node->GetType() == kLinkTypeGameNode; }

// The game node of the chain from node on named exactly name; null if none.
GAME_OBJECT* FindNamedObjectInChain(LINK* node, const char* name) {
  for (; node; node = node->GetChild()) {
    if (IsGameNode(node) && std::strcmp(static_cast<GAME_OBJECT*>(node)->name, name) == 0) {
      return static_cast<GAME_OBJECT*>(node);
    }
  }
  return nullptr;
}

bool ChainHolds(const LINK* head, const LINK* node) {
  for (const LINK* walk = head; walk; walk = walk->GetChild()) {
    if (walk == node) return true;
  }
  return false;
}

bool IsRootOrChainNode(const std::vector<GAME_OBJECT*>& list, const LINK* node) {
  for (const GAME_OBJECT* root : list) {
    if (ChainHolds(root, node)) return true;
  }
  return false;
}

// The depth of an object in the 2D layer: bone 0's z; an object without bones lies at 0.
float LayerDepth(const GAME_OBJECT& object) {
  const Bone* const bone = object.FindBone(0);
  return bone ? bone->position.z : 0.0f;
}

}  // namespace

bool SceneObjectList::Add(GAME_OBJECT* object) {
  if (!object) return false;
  objects.push_back(object);
  return true;
}

GAME_OBJECT* SceneObjectList::Find(const char* name) const {
  for (GAME_OBJECT* object : objects) {
    if (std::strcmp(object->name, name) == 0) return object;
  }
  return nullptr;
}

GAME_OBJECT* SceneObjectList::Clone(const char* name) const {
  const GAME_OBJECT* const original = Find(name);
  // The root's Clone is GAME_OBJECT::Clone, so the copy is a GAME_OBJECT.
  return original ? static_cast<GAME_OBJECT*>(LINK::CloneTree(original)) : nullptr;
}

void Scene::InsertSorted(std::vector<GAME_OBJECT*>& list, GAME_OBJECT* object) {
  const float depth = LayerDepth(*object);
  size_t index = 0;
  while (index < list.size() && !(LayerDepth(*list[index]) > depth)) ++index;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), object);
  if (std::strcmp(object->name, kCursorName) == 0) cursorObject = object;
}

void Scene::Add(GAME_OBJECT* object, int objectClass) {
  if (!object || object->IsDeleted()) return;
  switch (objectClass) {
    case kListDynamic: dynamicObjects.push_back(object); break;
    case kListInterface: InsertSorted(interfaceObjects, object); break;
    case kListPool: (void)pool->Add(object); break;
    default: staticObjects.push_back(object); break;
  }
  Listed(object);
}

GAME_OBJECT* Scene::CloneObject(const char* name, int addDynamic) {
  GAME_OBJECT* const copy = pool->Clone(name);
  if (!copy) return nullptr;
  if (addDynamic == kListDynamic) {
    Add(copy, kListDynamic);
  } else if (addDynamic == kCloneToInterface) {
    Add(copy, kListInterface);
  }
  return copy;
}

LINK* Scene::CloneMesh(const char* objectName, const char* meshName) const {
  const GAME_OBJECT* const original = pool->Find(objectName);
  if (!original || !hooks.meshName) return nullptr;
  for (const LINK* node = original; node; node = node->GetChild()) {
    if (node->GetType() != kLinkTypeMesh) continue;
    const char* const name = hooks.meshName(*node);
    if (name && strcasecmp(name, meshName) == 0) return node->Clone();
  }
  return nullptr;
}

void Scene::DeleteObjectNow(GAME_OBJECT* object) {
  if (!object || object->IsDeleted()) return;
  object->Detach();
  listedNodes.erase(object);
  for (std::vector<GAME_OBJECT*>* list : {&interfaceObjects, &dynamicObjects, &pool->objects}) {
    for (size_t i = list->size(); i-- > 0;) {
      if ((*list)[i] == object) list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (size_t i = staticObjects.size(); i-- > 0;) {
    if (staticObjects[i] != object) continue;
    staticObjects.erase(staticObjects.begin() + static_cast<std::ptrdiff_t>(i));
    if (areas.IsRoomIndex(object->room)) (void)areas.GetRoom(object->room).RemoveEntry(object);
  }
  // The sounds of the whole chain go before any of it is freed: the sound manager may
  // ask an owner's position until then.
  ownerScratch.clear();
  for (const LINK* node = object; node; node = node->GetChild()) ownerScratch.push_back(node);
  if (hooks.releaseSounds) hooks.releaseSounds(ownerScratch.data(), static_cast<int>(ownerScratch.size()));
  // Every node of the chain reports itself as it goes: the camera, cursor and hovered
  // pointers and listed descendants are forgotten there.
  isReleasingSounds = false;
  object->Delete();
  isReleasingSounds = true;
}

GAME_OBJECT* Scene::FindObjectByName(const char* name) const {
  for (const std::vector<GAME_OBJECT*>* list : {&staticObjects, &dynamicObjects, &interfaceObjects}) {
    for (GAME_OBJECT* root : *list) {
      if (GAME_OBJECT* const found = FindNamedObjectInChain(root, name)) return found;
    }
  }
  return nullptr;
}

void Scene::FindObjectHandles(const std::vector<std::string>& names, uint32_t* handles) const {
  for (size_t i = 0; i < names.size(); ++i) {
    const GAME_OBJECT* const object = FindObjectByName(names[i].c_str());
    handles[i] = object ? object->Handle() : 0;
  }
}

GAME_OBJECT* Scene::FindObjectByUID(uint32_t uid) const {
  for (const std::vector<GAME_OBJECT*>* list : {&staticObjects, &dynamicObjects, &interfaceObjects}) {
    for (GAME_OBJECT* root : *list) {
      for (LINK* node = root; node; node = node->GetChild()) {
        if (IsGameNode(node) && node->uid == uid) return static_cast<GAME_OBJECT*>(node);
      }
    }
  }
  return nullptr;
}

int Scene::LiveMonsterCount() const { return AskHook(hooks.liveMonsterCount, 0); }

bool Scene::IsValidDynamicObject(const GAME_OBJECT* object) const {
  for (const GAME_OBJECT* root : dynamicObjects) {
    if (root == object) return true;
  }
  return false;
}

bool Scene::IsValidObject(const LINK* node) const {
  if (!node || !IsGameNode(node)) return false;
  if (IsRootOrChainNode(dynamicObjects, node) || IsRootOrChainNode(interfaceObjects, node)) return true;
  // Static chains are not searched: their child nodes take no messages.
  for (const GAME_OBJECT* root : staticObjects) {
    if (root == node) return true;
  }
  return false;
}

int Scene::CollectObjectsNear(float x, float y, float z, float radius, GAME_OBJECT** out, int superclass,
                              int objectClass, int count, int maxCount) const {
  const core::vec3_t point(x, y, z);
  for (GAME_OBJECT* object : dynamicObjects) {
    if (count >= maxCount) break;
    if (object->superclass != superclass || object->objectClass != objectClass) continue;
    const Bone* const bone = object->FindBone(0);
    if (!bone) continue;  // nothing to measure from
    core::vec3_t local;
    bone->world.InverseTransformPoint(local, point);
    core::vec3_t offset;
    local.Sub(offset, bone->centre);
    if (offset.Len() < radius + bone->radius) out[count++] = object;
  }
  return count;
}

void Scene::SetCursorType(int type) {
  cursorType = type;
  if (!cursorObject) return;
  if (type == kCursorDisable) {
    if (Bone* const bone = cursorObject->FindBone(0)) {
      bone->position.x = kOffScreen;
      bone->position.y = kOffScreen;
    }
  }
  message notify = MakeMessage(EM_NOTIFY, 0);
  std::strcpy(notify.targetname, kCursorName);
  notify.lparam = type;
  (void)PostMessage(notify);
}

void Scene::SetCursorPosition(const core::vec3_t& position) {
  if (cursorType == kCursorDisable || !cursorObject) return;
  Bone* const bone = cursorObject->FindBone(0);
  if (!bone) return;
  bone->position.x = position.x;
  bone->position.y = position.y;
  cursorObject->lastUpdateMs = 0;  // its tree updates again this frame
}

void Scene::DrawInterfaceLayer() {
  CallHook(hooks.beginInterfaceLayer);
  // From the last to the first, so the lowest depth is drawn last, on top. An update
  // may delete interface objects: the index is checked again at every step.
  for (size_t i = interfaceObjects.size(); i-- > 0;) {
    if (i >= interfaceObjects.size()) continue;
    GAME_OBJECT* const object = interfaceObjects[i];
    const Bone* const bone = object->FindBone(0);
    if (!bone) continue;
    const float left = bone->position.x + bone->centre.x - bone->halfSize.x;
    const float right = bone->position.x + bone->centre.x + bone->halfSize.x;
    const float top = bone->position.y + bone->centre.y - bone->halfSize.y;
    const float bottom = bone->position.y + bone->centre.y + bone->halfSize.y;
    if (right < 0.0f || left > kLayerWidth || bottom < 0.0f || top > kLayerHeight) continue;
    // An object deleted by its own update is freed when the walk returns: only its
    // handle tells whether it is still there.
    const uint32_t handle = object->Handle();
    LINK::UpdateTree(object, gameTimeMs);
    if (handle != 0 && services->NodeFromHandle(handle) == object) LINK::RenderTree(object, gameTimeMs);
  }
  CallHook(hooks.endInterfaceLayer);
}

}  // namespace scene
