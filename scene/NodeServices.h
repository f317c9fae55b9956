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
  // A script timer link starting at the current game time, with the id its EM_TIME
  // messages carry written to timerId (never 0 or -1); null when none can be made.
  std::function<ANILINK*(int intervalMs, int repeatCount, int& timerId)> makeScriptTimer = {};
};

// A kind of animation link, made for a child of a position's animations element.
struct AniLinkKind {
  ANILINK* (*construct)(LINK& owner);
  // Reads the element into the link before it joins its owner's chain; null for kinds
  // read by their tag alone. False refuses the element: the link is deleted and the
  // element kept as text, so a save writes it back as it came.
  bool (*read)(ANILINK& link, const platform::XmlNode& element);
};

// A kind of node, made for a child of an object element.
struct NodeKind {
  LINK* (*construct)(GAME_OBJECT& parent);
  // Reads the element into the attached node; false drops the node again.
  bool (*read)(LINK& node, const platform::XmlNode& element, int listKind);
};

// What SCENE.CreateTextWindow, CreateIFWindow and CreateAviWindow set on the child node
// they make; each kind reads the fields it has.
struct WindowSetup {
  float width = 0.0f;             // all kinds
  float height = 0.0f;
  float charSize = 0.0f;          // text window
  int align = 0;                  // text window
  const char* text = "";          // text window; Windows-1251
  const char* fontName = "";      // text window
  const char* textureName = "";   // interface plane
  const char* aviName = "";       // video plane
  bool isKeyed = false;           // video plane
  float uvX = 0.0f, uvY = 0.0f;   // planes: uv origin
  float uvWidth = 0.0f, uvHeight = 0.0f;  // planes: uv size
};

// A kind of child the scene's window functions make ("text_window", "interface_plane",
// "avi_plane"): made on the object, set up and laid out (or opened) at once.
using WindowKind = LINK* (*)(GAME_OBJECT& parent, const WindowSetup& setup);

// The type id SCENE_NODE_KINDS (scene/Link.h) gives a node tag; kLinkTypeBare for a tag
// not on the list. A walk of the short list: at load and registration, not per frame.
int ListedNodeType(std::string_view tag);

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
  // The tag must be one of SCENE_NODE_KINDS (scene/Link.h); another is refused.
  void RegisterNodeKind(std::string_view tag, NodeKind kind);
  const AniLinkKind* FindAniLinkKind(std::string_view tag) const;
  const NodeKind* FindNodeKind(std::string_view tag) const;
  void RegisterWindowKind(std::string_view tag, WindowKind kind);
  WindowKind FindWindowKind(std::string_view tag) const;  // null until registered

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

  // The scene's: told of every node that goes, once, before its memory does (while a
  // walk runs, when it is unlinked; else from the LINK destructor, when only the
  // pointer is still good). Lists and pointers that hold nodes forget it there.
  std::function<void(LINK& node)> nodeGone = {};
  void NodeGone(LINK& node) {
    if (nodeGone) nodeGone(node);
  }

 private:
  HandleTable* handles;
  uint32_t uidCounter = 0xFFFFFFFFu;  // 0xFFFFFFFF: no id made yet in this run
  bool hasLoggedFullTable = false;
  std::map<std::string, AniLinkKind, std::less<>> aniLinkKinds;
  std::map<std::string, NodeKind, std::less<>> nodeKinds;
  std::map<std::string, WindowKind, std::less<>> windowKinds;
};

// Installs the services every node uses from now on; null goes back to a built-in
// one without handles or seams. The caller keeps services alive while installed.
void InstallNodeServices(NodeServices* services);
NodeServices& Services();

}  // namespace scene
