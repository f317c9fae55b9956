// What scene nodes need from outside the node code: the handle table, the unique-id
// counter, the seams game logic fills (controller factory, the script's "self", the
// posting of EM_CREATE, the script timer), and the tables of node and animation kinds
// that the folders above register by XML tag at start.
//
// main builds one NodeServices with the scene and installs it; a test installs its own,
// with recording fakes in the seams. An empty seam does nothing (no controller, no
// message). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/HandleTable.h"

namespace platform {
class XmlNode;
}

namespace scene {

class LINK;
class ANILINK;
class GAME_OBJECT;
class ObjectController;

// Handle kinds of the scene in the one table (core/HandleTable.h).
constexpr uint8_t kHandleKindNode = 1;
constexpr uint8_t kHandleKindAniLink = 2;

struct UtcTime {
  int day;     // of the month, 1 .. 31
  int hour;
  int minute;
  int second;
};

struct NodeHooks {
  // The clock of the first unique id of a run; empty: the system's UTC clock.
  std::function<UtcTime()> utcNow = {};
  // The controller chosen by name (the object's "scriptname"; empty: the default one),
  // owned by the object from then on, or null for none.
  std::function<ObjectController*(GAME_OBJECT& object, const char* name,
                                  const platform::XmlNode* element)> createController = {};
  // Points the script variable "self" of a script controller at object; false when the
  // script exports no "self".
  std::function<bool(ObjectController& controller, GAME_OBJECT& object)> setScriptSelf = {};
  // Posts EM_CREATE (all other fields zero) to object.
  std::function<void(GAME_OBJECT& object)> postCreate = {};
  // A script timer link starting at the current game time; null when none can be made.
  std::function<ANILINK*(int intervalMs, int repeatCount)> makeScriptTimer = {};
};

// A kind of animation link, made for a child of a position's animations element.
struct AniLinkKind {
  ANILINK* (*construct)(LINK& owner);
  // Reads the element into the link; null for kinds read by their tag alone.
  void (*read)(ANILINK& link, const platform::XmlNode& element);
};

// A kind of node, made for a child of an object element.
struct NodeKind {
  LINK* (*construct)(GAME_OBJECT& parent);
  // Reads the element into the attached node; false drops the node again.
  bool (*read)(LINK& node, const platform::XmlNode& element, int listKind);
};

class NodeServices {
 public:
  // handles may be null (nothing gets a handle).
  explicit NodeServices(HandleTable* handles, NodeHooks hooks = {});
  ~NodeServices();  // uninstalls itself when installed
  NodeServices(const NodeServices&) = delete;
  NodeServices& operator=(const NodeServices&) = delete;

  // Once at start, by the folder that owns the kind; a later registration of a tag
  // replaces the earlier one.
  void RegisterAniLinkKind(std::string_view tag, AniLinkKind kind);
  void RegisterNodeKind(std::string_view tag, NodeKind kind);
  const AniLinkKind* FindAniLinkKind(std::string_view tag) const;
  const NodeKind* FindNodeKind(std::string_view tag) const;

  uint32_t NewUID();

  // A handle for a new node or link; 0 when there is no table or it is full (logged
  // once: such objects cannot be reached by scripts).
  uint32_t AddHandle(void* object, uint8_t kind);
  void RemoveHandle(uint32_t handle);

  // What a handle from a script or a message stands for, or null when it is 0, stale
  // or of another kind. A GAME_OBJECT parameter takes only a node whose GetType is 0.
  LINK* NodeFromHandle(uint32_t handle) const;
  GAME_OBJECT* GameObjectFromHandle(uint32_t handle) const;
  ANILINK* AniLinkFromHandle(uint32_t handle) const;

  NodeHooks hooks;

 private:
  HandleTable* handles;
  uint32_t uidCounter = 0xFFFFFFFFu;  // 0xFFFFFFFF: no id made yet in this run
  bool hasLoggedFullTable = false;
  std::map<std::string, AniLinkKind, std::less<>> aniLinkKinds;
  std::map<std::string, NodeKind, std::less<>> nodeKinds;
};

// Installs the services every node uses from now on; null goes back to a built-in
// one without handles or seams. The caller keeps services alive while installed.
void InstallNodeServices(NodeServices* services);
NodeServices& Services();

}  // namespace scene
