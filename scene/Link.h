// The scene-node base LINK and the animation-link base ANILINK: what every node kind
// and every animation kind of the engine derives from, and the walks over them.
//
// The nodes of one object form a tree by their parent pointers, and the whole tree is
// also one singly linked chain that starts at the root: every descendant comes after
// its ancestor, not necessarily next to it (attaching appends at the chain's end). The
// chain is the order of update, drawing, cloning and deletion; deleting a node deletes
// everything after it in its chain. Each node carries its own chain of animation
// links, which run before the node in the update walk.
//
// Every node and link takes a 32-bit handle when it is made and gives it back when it
// goes (scene/NodeServices.h), so scripts and messages can hold them safely.
//
// Deleting while a walk runs: a node or link deleted inside UpdateTree or RenderTree
// (a script timer deleting the next link, a node deleting its own subtree) is unlinked
// and loses its handles at once, but its memory is freed only when the outermost walk
// returns, so no walk ever steps on freed memory.
//
// The kinds live above: meshes in render/, the animation kinds in anim/, the node
// kinds in objects/. Their XML readers are registered by tag (scene/NodeServices.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Vector.h"

namespace platform {
class XmlNode;
}

namespace scene {

class ANILINK;

// LINK type ids, as GetType returns them and scripts read them (GetObjectClass).
constexpr int kLinkTypeBare = -1;      // the base itself, and kept elements of unknown kinds
constexpr int kLinkTypeGameNode = 0;   // position nodes and GAME_OBJECT

// The node kinds an object element may hold: the one list of their type ids and tags,
// X(constant, type id, tag). The folder that owns a kind registers it under its tag
// (NodeServices::RegisterNodeKind refuses a tag not listed here); a child with a listed
// tag whose kind has not registered is kept as it came. Ids and tags are unique
// (checked where the list is read, scene/NodeServices.cpp).
#define SCENE_NODE_KINDS(X)                                                          \
  X(kLinkTypeParticleEmitter, 2, "particle_emitter")                                 \
  X(kLinkTypeSoundEmitter, 3, "sound_emitter")                                       \
  X(kLinkTypeOccluder, 4, "occluder")                                                \
  X(kLinkTypeLight, 5, "light_source")                                               \
  X(kLinkTypeTextWindow, 6, "text_window")                                           \
  X(kLinkTypeInterfacePlane, 7, "interface_plane")                                   \
  X(kLinkTypeAviPlane, 8, "avi_plane")                                               \
  X(kLinkTypeInterfaceMesh, 10, "interface_lod")                                     \
  X(kLinkTypeMesh, 11, "lod3") /* ZLod3 */                                           \
  X(kLinkTypeGrowPlace, 12, "grow_place")                                            \
  X(kLinkTypeEnvPoint, 13, "env_point")                                              \
  X(kLinkTypeRtBox, 14, "rt_box")                                                    \
  X(kLinkTypeFlare, 15, "flare")                                                     \
  X(kLinkTypeFotorobot, 16, "fotorobot")

#define SCENE_NODE_KIND_CONSTANT(constant, typeId, tag) constexpr int constant = typeId;
SCENE_NODE_KINDS(SCENE_NODE_KIND_CONSTANT)
#undef SCENE_NODE_KIND_CONSTANT

// Animation classes, as ANILINK::GetType returns them and scripts read them
// (GetAnimationClass).
constexpr int kAnimationClassPlain = 0;      // every kind not listed below
constexpr int kAnimationClassFreeWalk = 2;
constexpr int kAnimationClassRigidBody = 3;
constexpr int kAnimationClassBodyParts = 4;  // gibs and ragdolls

class LINK {
 public:
  explicit LINK(LINK* parentNode = nullptr);
  // Deletes this node's animation links, first to last, and the rest of its chain,
  // node after node without recursion (a chain of any length is safe).
  virtual ~LINK();
  LINK(const LINK&) = delete;
  LINK& operator=(const LINK&) = delete;

  // Virtual operations, in the order every kind implements them.
  virtual int GetType() const { return kLinkTypeBare; }
  // The node's element in a scene file; the base writes nothing.
  virtual std::string SaveXML() const { return {}; }
  // A copy without parent, chain or animation links; the base gives a bare LINK.
  virtual LINK* Clone() const;
  virtual void Render(uint32_t /*timeMs*/) {}
  virtual void Update(uint32_t /*timeMs*/) {}

  // Script methods.
  // Appends link, with the chain that follows it, at the end of this node's chain; the
  // parent of link is left as it is. Refused with a log line when it would close a
  // loop (link is this node, one of its ancestors, or a node whose chain holds this
  // one); a node that still sits in another chain is taken out of it first.
  void Attach(LINK* link);
  // Takes this node and its descendants out of its parent's chain; they form this
  // node's chain, in their former order. A root is left alone.
  void Detach();
  LINK* GetChild() const { return next; }  // the next node of the chain, not necessarily a child
  ANILINK* GetAniLink() const { return firstAniLink; }
  // Detach, then delete the node with its descendants and animation links.
  void Delete();
  int GetObjectClass() const { return GetType(); }
  void SetVisible(int isVisible) { visible = isVisible; }

  // Update walk: for each node of the chain from node on, each animation link whose
  // last update time is below timeMs, then the node itself the same way; each gets the
  // time before its Update runs. So nothing runs twice for one time value, however many
  // walks reach it in a frame, and nothing ever runs for time 0. O(nodes + links).
  static void UpdateTree(LINK* node, uint32_t timeMs);
  // Render walk: every link's Render, then the node's, over the chain; no time test.
  static void RenderTree(LINK* node, uint32_t timeMs);
  // A flat copy of the chain from node to its end: every clone hangs directly on the
  // first one, whatever its depth, and carries clones of its links in order. Null for
  // a null node.
  static LINK* CloneTree(const LINK* node);

  // This node's handle, 0 when the table was full when it was made (then scripts
  // cannot reach it) or once it is deleted.
  uint32_t Handle() const { return handle; }
  bool IsDeleted() const { return isDeleted; }
  bool IsChainHead() const { return chainPrev == nullptr; }
  // Checks the chain from head on and every animation chain on it: back pointers,
  // no loop, parents before their children, links owned by their node, nothing
  // deleted. O(nodes * depth + links); for tests and debugging, never per frame.
  static bool ValidateChain(const LINK* head);
  // Makes link the last of this node's animation chain and its owner this node. A link
  // that sits in another node's chain is taken out of it first.
  void AppendAniLink(ANILINK* link);

  LINK* parent;           // the node this one hangs on; null for a root
  int ownerBoneId;        // the parent's bone that carries this node; 0 at creation
  uint32_t lastUpdateMs;  // game time of the last Update; 0 at creation
  uint32_t uid;           // NewUID at creation; a scene file may overwrite it
  int visible;            // 1 at creation; kinds that honour it test it

 protected:
  // Attach's work: true when link joined this node's chain.
  bool AppendChain(LINK* link);

 private:
  friend class ANILINK;
  friend struct ChainAccess;
  ANILINK* firstAniLink;  // head of this node's animation chain, owned
  LINK* next;       // next node of the chain, owned; null at its end
  LINK* chainPrev;  // the node whose next is this one; null for the head of a chain
  uint32_t handle;
  bool isDeleted;   // deleted during a walk, waiting for the walk to end
};

// The animation-link base. A link belongs to one chain, whose owner node deletes it
// with itself.
class ANILINK {
 public:
  ANILINK();
  ANILINK(const ANILINK&) = delete;
  ANILINK& operator=(const ANILINK&) = delete;

  // Virtual operations, in the order every kind implements them.
  // The link's element inside its owner's animations element; the base writes nothing.
  virtual std::string SaveXML() const { return {}; }
  // A link of the same kind and settings, owner and next left for the caller; the base
  // gives a bare link. A kind may give null (nothing to copy).
  virtual ANILINK* Clone() const { return new ANILINK; }
  virtual void Render(uint32_t /*timeMs*/) {}
  virtual void Update(uint32_t /*timeMs*/) {}
  // Releases what this link holds, never the links after it.
  virtual ~ANILINK();
  // The animation class (kAnimationClass...).
  virtual int GetType() const { return kAnimationClassPlain; }

  // Script methods.
  // Appends link (and whatever follows it when it heads no node's chain) after the
  // last link of this chain; they take this chain's owner. A link that sits in a chain
  // is taken out of it first; one whose chain holds this link is refused (a loop).
  void Attach(ANILINK* link);
  // Takes this link out of the chain it sits in; it keeps its owner. A link in no
  // chain is left alone.
  void Detach();
  void Delete();  // Detach, then delete
  int GetAnimationClass() const { return GetType(); }
  ANILINK* GetChild() const { return next; }

  uint32_t Handle() const { return handle; }
  bool IsDeleted() const { return isDeleted; }
  // Some node or link holds this link in its chain (a free link belongs to nobody, so
  // whoever made it deletes it).
  bool IsInChain() const { return prevLink || isHead; }

  LINK* owner;            // the node this link moves, not owned
  uint32_t lastUpdateMs;  // time of the last Update the walk made; 0 at construction

 private:
  friend class LINK;
  friend struct ChainAccess;
  ANILINK* next;          // the following link of the chain
  ANILINK* prevLink;      // the link whose next is this one; null for a head
  bool isHead;            // this link is its owner's first link
  uint32_t handle;
  bool isDeleted;
};

// The first node of the chain from `from` on (from itself included) whose GetType is
// type; null when there is none or from is null.
const LINK* FirstNodeOfType(const LINK* from, int type);
inline LINK* FirstNodeOfType(LINK* from, int type) {
  return const_cast<LINK*>(FirstNodeOfType(static_cast<const LINK*>(from), type));
}

// The unique id of a new node: the first of a run packs the UTC clock, every later one
// is the previous plus one (scene/NodeServices.h keeps the counter).
uint32_t NewUID();

// "<name x="1.0000" y="2.0000" z="3.0000" />" and "\n\r": each value "%.4f" in the C
// locale, each attribute followed by one blank.
std::string WriteXmlVector(const char* name, const core::vec3_t& vector);
// x, y, z from the attributes "x", "y", "z"; where "ix", "iy", "iz" are present they
// win, as their value times 1/1024. A missing attribute leaves 0.
core::vec3_t ReadXmlVector(const platform::XmlNode& element);
// The attribute as a decimal integer (clamped to int) or number; false, value left
// alone, when the attribute is missing. Text that is no number reads as 0. The readers
// of every node and link kind use these.
bool ReadIntAttribute(const platform::XmlNode& element, const char* name, int& value);
bool ReadFloatAttribute(const platform::XmlNode& element, const char* name, float& value);
// The names of the "object" entries of every "objects" child of element, in document
// order, appended to names (entries without a name skipped) while it holds fewer than
// maxCount; true when entries past that were left out. Lights and mirrors list objects so.
bool ReadObjectNames(const platform::XmlNode& element, int maxCount, std::vector<std::string>& names);

}  // namespace scene
