// GAME_OBJECT: its bone methods, cloning, attaching, the controller it owns,
// CreateGameObject and the reading of an object's child nodes by tag.
#include "scene/GameObject.h"

#include <cstring>
#include <string>

#include "core/Log.h"
#include "platform/Xml.h"
#include "scene/NodeServices.h"
#include "scene/SceneLocal.h"

namespace scene {
namespace {

// The node kinds an object element may hold are those of SCENE_NODE_KINDS. A child with
// one of their tags whose kind has not registered yet is kept as it is; any other child
// is no node.
bool IsNodeTag(const std::string& tag) { return ListedNodeType(tag) != kLinkTypeBare; }

// The name of an object made by a script: its script name without any ".scv".
void NameFromScript(GAME_OBJECT& object, const char* scriptName) {
  std::string text = scriptName ? scriptName : "";
  for (size_t at = text.find(".scv"); at != std::string::npos; at = text.find(".scv", at)) {
    text.erase(at, 4);
  }
  object.SetName(text.c_str());
}

}  // namespace

ObjectController::ObjectController() : owner(nullptr), kind(kKindPlain), name{} {}

void ObjectController::SetName(const char* text) {
  std::strncpy(name, text ? text : "", kNameSize - 1);
  name[kNameSize - 1] = '\0';
}

GAME_OBJECT::GAME_OBJECT(LINK* parentNode)
    : POSITION_NODE(parentNode),
      objectClass(0),
      superclass(0),
      flags(0),
      room(-1),
      isCollected(0),
      selectable(0),
      controller(nullptr) {}

GAME_OBJECT::~GAME_OBJECT() { delete controller; }

LINK* GAME_OBJECT::Clone() const {
  auto* copy = new GAME_OBJECT;
  std::memcpy(copy->name, name, sizeof name);
  copy->bones = bones;
  copy->viewDistance = viewDistance;
  copy->objectClass = objectClass;
  copy->superclass = superclass;
  copy->flags = flags;
  copy->room = room;
  copy->selectable = selectable;
  copy->ownerBoneId = ownerBoneId;
  if (!controller) return copy;
  ObjectController* controllerCopy = controller->Clone();
  if (!controllerCopy) return copy;  // no controller, and no EM_CREATE either
  NodeHooks& hooks = Services().hooks;
  controllerCopy->kind = controller->kind;
  copy->controller = controllerCopy;
  if (controller->kind == ObjectController::kKindScript) {
    // The script's own "self", when it exports one, is what points at its object.
    if (hooks.setScriptSelf) (void)hooks.setScriptSelf(*controllerCopy, *copy);
  } else {
    controllerCopy->SetOwner(copy);
  }
  std::memcpy(controllerCopy->name, controller->name, sizeof controller->name);
  if (hooks.postCreate) hooks.postCreate(*copy);
  return copy;
}

bool GAME_OBJECT::SetBonePosition(int boneId, core::vec3_t position) {
  Bone* bone = FindBone(boneId);
  if (bone) bone->position = position;
  return bone != nullptr;
}

bool GAME_OBJECT::GetBonePosition(int boneId, core::vec3_t& position) const {
  const Bone* bone = FindBone(boneId);
  if (bone) position = bone->position;
  return bone != nullptr;
}

bool GAME_OBJECT::SetBoneRotation(int boneId, core::vec3_t eulerDeg) {
  Bone* bone = FindBone(boneId);
  if (bone) bone->SetRotationEuler(eulerDeg.x, eulerDeg.y, eulerDeg.z);
  return bone != nullptr;
}

bool GAME_OBJECT::GetBoneRotation(int boneId, core::vec3_t& eulerDeg) const {
  const Bone* bone = FindBone(boneId);
  if (bone) eulerDeg = bone->GetRotationEuler();
  return bone != nullptr;
}

bool GAME_OBJECT::SetBoneScale(int boneId, core::vec3_t scale) {
  Bone* bone = FindBone(boneId);
  if (bone) bone->scale = scale;
  return bone != nullptr;
}

bool GAME_OBJECT::GetBoneScale(int boneId, core::vec3_t& scale) const {
  const Bone* bone = FindBone(boneId);
  if (bone) scale = bone->scale;
  return bone != nullptr;
}

bool GAME_OBJECT::SetBoneCenter(int boneId, core::vec3_t centre) {
  Bone* bone = FindBone(boneId);
  if (bone) bone->centre = centre;
  return bone != nullptr;
}

// Scripts pass the radius as a double; the bone keeps a float, as it always has.
bool GAME_OBJECT::GetBoneBBox(int boneId, double& radius, core::vec3_t& halfSize) const {
  const Bone* bone = FindBone(boneId);
  if (!bone) return false;
  radius = bone->radius;
  halfSize = bone->halfSize;
  return true;
}

bool GAME_OBJECT::SetBoneBBox(int boneId, double radius, core::vec3_t halfSize) {
  Bone* bone = FindBone(boneId);
  if (!bone) return false;
  bone->radius = static_cast<float>(radius);
  bone->halfSize = halfSize;
  return true;
}

void GAME_OBJECT::MoveBoneLocal(int boneId, core::vec3_t delta) {
  Bone* bone = FindBone(boneId);
  if (!bone) return;
  const float length = delta.Len();
  core::vec3_t step;
  bone->world.RotateVector(step, delta);
  step.normalize();  // a zero step stays zero
  step.ScaleAssign(length);
  bone->position.AddAssign(step);
}

void GAME_OBJECT::GetBoneVector(int boneId, int param, core::vec3_t& result) const {
  const Bone* bone = FindBone(boneId);
  if (!bone) return;
  const float* m = bone->world.m;
  switch (param) {
    case 1: result = core::vec3_t(m[0], m[4], m[8]); break;
    case 2: result = core::vec3_t(m[1], m[5], m[9]); break;
    case 0: result = core::vec3_t(m[2], m[6], m[10]); break;
    default: break;
  }
}

void GAME_OBJECT::Align(const GAME_OBJECT* other) {
  if (!other || other->bones.empty() || bones.empty()) return;
  bones[0].position = other->bones[0].position;
  bones[0].rotation = other->bones[0].rotation;
}

void GAME_OBJECT::Attach(LINK* link) {
  // Hung on this object only when it joined the chain (a refused attach leaves it).
  if (link && AppendChain(link)) link->parent = this;
}

void GAME_OBJECT::AttachAnimation(ANILINK* link) { AppendAniLink(link); }

int GAME_OBJECT::CreateTimer(int intervalMs, int repeatCount) {
  NodeHooks& hooks = Services().hooks;
  int timerId = 0;
  ANILINK* timer = hooks.makeScriptTimer ? hooks.makeScriptTimer(intervalMs, repeatCount, timerId) : nullptr;
  if (!timer) return 0;
  AttachAnimation(timer);
  return timerId;
}

ObjectController* GAME_OBJECT::GetAI() const {
  return controller && controller->kind == ObjectController::kKindMonster ? controller : nullptr;
}

void GAME_OBJECT::SetController(ObjectController* newController) {
  if (newController == controller) return;
  delete controller;
  controller = newController;
}

void GAME_OBJECT::CreateController(const char* controllerName, const platform::XmlNode* element) {
  SetController(nullptr);
  NodeHooks& hooks = Services().hooks;
  if (hooks.createController) SetController(hooks.createController(*this, controllerName ? controllerName : "", element));
}

GAME_OBJECT* CreateGameObject(int boneCount, const char* scriptName, core::vec3_t pos, core::vec3_t size) {
  auto* object = new GAME_OBJECT;
  if (boneCount > 0 && object->MakeBones(boneCount)) {
    Bone& root = object->bones[0];
    root.position = pos;
    size.Scaled(root.halfSize, 0.5f);
    root.centre = root.halfSize;  // the box spans from the bone's origin to size
    for (size_t i = 1; i < object->bones.size(); ++i) object->bones[i].parentIndex = 0;
  }
  object->CreateController(scriptName, nullptr);  // before the name, as scripts expect
  NameFromScript(*object, scriptName);
  NodeHooks& hooks = Services().hooks;
  if (hooks.postCreate) hooks.postCreate(*object);
  object->selectable = 1;
  object->objectClass = 0;
  object->superclass = 0;
  return object;
}

void ReadChildNodes(GAME_OBJECT& object, const platform::XmlNode& objectElement, int listKind) {
  const NodeServices& services = Services();
  for (const platform::XmlNode* child = objectElement.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    const std::string& tag = child->Name();
    if (const NodeKind* kind = services.FindNodeKind(tag)) {
      LINK* node = kind->construct(object);
      if (!node) continue;
      object.Attach(node);
      if (kind->read && !kind->read(*node, *child, listKind)) {
        node->Delete();
        continue;
      }
      if (tag == "occluder") object.flags |= kObjectHasOccluders;
    } else if (IsNodeTag(tag)) {
      object.Attach(MakeKeptNode(*child));
    }
  }
}

}  // namespace scene
