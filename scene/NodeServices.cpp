// The services of scene nodes: handles, unique ids and the tables of registered kinds.
#include "scene/NodeServices.h"

#include <ctime>
#include <iterator>

#include "core/Log.h"
#include "scene/GameObject.h"

namespace scene {
namespace {

NodeServices* installed = nullptr;

struct ListedNodeKind {
  int typeId;
  std::string_view tag;
};

#define SCENE_NODE_KIND_ROW(constant, typeId, tag) ListedNodeKind{typeId, tag},
constexpr ListedNodeKind kListedNodeKinds[] = {SCENE_NODE_KINDS(SCENE_NODE_KIND_ROW)};
#undef SCENE_NODE_KIND_ROW

// Two kinds under one id would read back as each other from a script's GetObjectClass;
// two under one tag would leave the second never made.
constexpr bool AreListedKindsUnique() {
  for (size_t i = 0; i < std::size(kListedNodeKinds); ++i) {
    for (size_t j = i + 1; j < std::size(kListedNodeKinds); ++j) {
      if (kListedNodeKinds[i].typeId == kListedNodeKinds[j].typeId) return false;
      if (kListedNodeKinds[i].tag == kListedNodeKinds[j].tag) return false;
    }
  }
  return true;
}
static_assert(AreListedKindsUnique(), "every node kind of SCENE_NODE_KINDS has its own id and tag");

UtcTime SystemUtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return UtcTime{parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace

NodeServices::NodeServices(HandleTable* handleTable, NodeHooks nodeHooks)
    : hooks(std::move(nodeHooks)), handles(handleTable) {}

NodeServices::~NodeServices() {
  if (installed == this) installed = nullptr;
}

void NodeServices::RegisterAniLinkKind(std::string_view tag, AniLinkKind kind) {
  aniLinkKinds.insert_or_assign(std::string(tag), kind);
}

int ListedNodeType(std::string_view tag) {
  for (const ListedNodeKind& kind : kListedNodeKinds) {
    if (kind.tag == tag) return kind.typeId;
  }
  return kLinkTypeBare;
}

void NodeServices::RegisterNodeKind(std::string_view tag, NodeKind kind) {
  if (ListedNodeType(tag) == kLinkTypeBare) {
    core::WriteLogParams("Node kind \"%.*s\" is not in the list of node kinds; not registered",
                         static_cast<int>(tag.size()), tag.data());
    return;
  }
  nodeKinds.insert_or_assign(std::string(tag), kind);
}

void NodeServices::RegisterWindowKind(std::string_view tag, WindowKind kind) {
  windowKinds.insert_or_assign(std::string(tag), kind);
}

WindowKind NodeServices::FindWindowKind(std::string_view tag) const {
  const auto found = windowKinds.find(tag);
  return found == windowKinds.end() ? nullptr : found->second;
}

const AniLinkKind* NodeServices::FindAniLinkKind(std::string_view tag) const {
  const auto found = aniLinkKinds.find(tag);
  return found == aniLinkKinds.end() ? nullptr : &found->second;
}

const NodeKind* NodeServices::FindNodeKind(std::string_view tag) const {
  const auto found = nodeKinds.find(tag);
  return found == nodeKinds.end() ? nullptr : &found->second;
}

// The first id of a run packs the clock as seconds, minutes, hours and day in 6, 6, 5
// and 5 bits above five zero bits, so ids of runs started at other times rarely meet;
// later ids count up from it. Ids read from files are not compared with these.
uint32_t NodeServices::NewUID() {
  if (uidCounter == 0xFFFFFFFFu) {
    const UtcTime now = hooks.utcNow ? hooks.utcNow() : SystemUtcNow();
    const uint32_t second = static_cast<uint32_t>(now.second) & 63;
    const uint32_t minute = static_cast<uint32_t>(now.minute) & 63;
    const uint32_t hour = static_cast<uint32_t>(now.hour) & 31;
    const uint32_t day = static_cast<uint32_t>(now.day) & 31;
    uidCounter = ((((second << 6 | minute) << 6 | hour) << 5 | day) << 5);
    return uidCounter;
  }
  return ++uidCounter;
}

uint32_t NodeServices::AddHandle(void* object, uint8_t kind) {
  if (!handles) return 0;
  const uint32_t handle = handles->Add(object, kind);
  if (handle == 0 && !hasLoggedFullTable) {
    hasLoggedFullTable = true;
    WriteLogParams("Handle table full (%u objects): new scene nodes cannot be reached by scripts.",
                   handles->LiveCount());
  }
  return handle;
}

void NodeServices::RemoveHandle(uint32_t handle) {
  if (handles && handle != 0) handles->Remove(handle);
}

LINK* NodeServices::NodeFromHandle(uint32_t handle) const {
  return handles ? handles->Get<LINK>(handle, kHandleKindNode) : nullptr;
}

GAME_OBJECT* NodeServices::GameObjectFromHandle(uint32_t handle) const {
  LINK* node = NodeFromHandle(handle);
  // Only position nodes and GAME_OBJECT answer 0, and position nodes are never made on
  // their own, so the cast holds.
  if (!node || node->GetType() != kLinkTypeGameNode) return nullptr;
  return static_cast<GAME_OBJECT*>(node);
}

ANILINK* NodeServices::AniLinkFromHandle(uint32_t handle) const {
  return handles ? handles->Get<ANILINK>(handle, kHandleKindAniLink) : nullptr;
}

void InstallNodeServices(NodeServices* services) { installed = services; }

NodeServices& Services() {
  if (installed) return *installed;
  static NodeServices builtIn(nullptr);
  return builtIn;
}

uint32_t NewUID() { return Services().NewUID(); }

}  // namespace scene
