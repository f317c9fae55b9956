// Engine objects as the script API's bindings take and give them. A script never holds
// an engine pointer: a node or link is its handle, an interface plane the script address
// of its record (whose first word is the node's handle), a material, a face player and
// the save stream handles of their own kinds, and the scene, the camera and the sound
// manager the blocks of their object variables.
//
// Each kind below is a parameter type of a binding: the thunk resolves it before the
// call. 0 is "none" and passes as null, for the binding to answer 0. A word that names
// nothing (a stale handle, a handle of another kind, a node of another type, an address
// that holds no plane record) is a runtime error of the script, logged by the
// controller, and the call does not happen.
#pragma once

#include <cstdint>

#include "DadU/Src/Native.h"
#include "scene/GameObject.h"
#include "scene/Link.h"
#include "scene/NodeServices.h"

namespace game {

// Handle kinds of what scripts hold besides nodes, links, instances and the save stream.
constexpr uint8_t kHandleKindScene = 8;
constexpr uint8_t kHandleKindCamera = 9;
constexpr uint8_t kHandleKindSound = 10;
constexpr uint8_t kHandleKindMaterial = 11;
constexpr uint8_t kHandleKindFacePlayer = 12;

// Any node type.
constexpr int kAnyType = -1;

// A node parameter: the node, of link type Type (kAnyType: any), or null for 0.
template <typename T, int Type>
struct ScriptNode {
  T* node;
};
// A link parameter: the link, of animation class Class (kAnyType: any), or null for 0.
template <typename T, int Class>
struct ScriptAniLink {
  T* link;
};
// An engine object behind a handle of Kind or behind an object variable's block.
template <typename T, uint8_t Kind>
struct ScriptEngineObject {
  T* object;
};

using ScriptGameObject = ScriptNode<scene::GAME_OBJECT, scene::kLinkTypeGameNode>;
using ScriptLink = ScriptNode<scene::LINK, kAnyType>;

// The node a word stands for: a node handle, or the record address of a plane; null
// when it stands for none.
scene::LINK* NodeOfWord(uint32_t word);
// What a script gets for a node: a plane's record address (its handle when the plane
// has no record in the space), another node's handle; 0 for null.
uint32_t WordOfNode(const scene::LINK* node);
uint32_t WordOfAniLink(const scene::ANILINK* link);

// Refuses a call whose object word names nothing of the kind; what is the name of the
// kind for the error text.
void RefuseObjectWord(uint32_t word, const char* what);

}  // namespace game

namespace game {

// Reads an object word: 0 passes as null; any other goes through find, which answers
// null when the word names nothing of the kind, and the call is refused then.
template <typename T, typename Find>
bool ReadObjectWord(const uint8_t* at, T** object, Find find, const char* what) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  *object = nullptr;
  if (word == 0) return true;
  *object = find(word);
  if (*object) return true;
  RefuseObjectWord(word, what);
  return false;
}

}  // namespace game

namespace scnative {

template <typename T, int Type>
struct Arg<game::ScriptNode<T, Type>> {
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, game::ScriptNode<T, Type>* value) {
    return game::ReadObjectWord(at, &value->node, [](uint32_t word) -> T* {
      scene::LINK* const node = game::NodeOfWord(word);
      return node && (Type == game::kAnyType || node->GetType() == Type) ? static_cast<T*>(node) : nullptr;
    }, Type == game::kAnyType ? "node" : "node of this type");
  }
};

template <typename T, int Class>
struct Arg<game::ScriptAniLink<T, Class>> {
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, game::ScriptAniLink<T, Class>* value) {
    return game::ReadObjectWord(at, &value->link, [](uint32_t word) -> T* {
      scene::ANILINK* const link = scGet_HandleTable().Get<scene::ANILINK>(word, scene::kHandleKindAniLink);
      return link && (Class == game::kAnyType || link->GetType() == Class) ? static_cast<T*>(link) : nullptr;
    }, Class == game::kAnyType ? "animation link" : "animation link of this class");
  }
};

template <typename T, uint8_t Kind>
struct Arg<game::ScriptEngineObject<T, Kind>> {
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, game::ScriptEngineObject<T, Kind>* value) {
    return game::ReadObjectWord(at, &value->object, [](uint32_t word) {
      return scGet_HandleTable().Get<T>(ObjectHandle(word), Kind);
    }, "engine object of this kind");
  }
};

}  // namespace scnative
