// The render-target box (LINK type 14, element "rt_box"): turns a flat face of an object
// into a mirror. The face is the xy plane of bone 0 of the box's owner; the box keeps
// that plane, the reflection about it and a render target of its own, into which the
// scene is drawn as the mirror shows it. A mesh node names the object that carries the
// box (its rt_box attribute); drawing that mesh on the main target renders the box's
// picture once per game-clock value and projects it onto the mesh (MeshDraw.cpp). The
// box's target draws what the rooms show through the face, or only the objects the box
// lists.
//
// Listed objects are kept as node handles, resolved by name at the first update and
// looked up through the handle table at every use: an object deleted later is skipped.
// A clone of the owner carries no box (the base's Clone gives a bare LINK).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "scene/Link.h"

namespace platform {
class XmlNode;
}

namespace scene {
class GAME_OBJECT;
class NodeServices;
}  // namespace scene

namespace render {

class RenderTarget;

using scene::kLinkTypeRtBox;
// Names one box lists; further object entries are left out (logged once per element).
constexpr int kMaxBoxObjects = 128;
constexpr int kDefaultBoxSize = 256;

class RtBox : public scene::LINK {
 public:
  explicit RtBox(LINK* parentNode = nullptr);
  ~RtBox() override;

  int GetType() const override { return kLinkTypeRtBox; }
  // "<rt_box size=...>", clip only when set, the object list when there is one; lines
  // end with LF CR.
  std::string SaveXML() const override;
  // Plane and reflection from the owner's bone 0; the first time, the listed names are
  // resolved to objects.
  void Update(uint32_t timeMs) override;

  // Reads size and clip; a size above 0 makes the target (size x size) and computes the
  // plane. False (logged, no target, no names) when the surface cannot be made. Object
  // entries are kept even without a target, which then has no flag to set.
  bool LoadXML(const platform::XmlNode& element);

  // The plane a, b, c, d of the face and the reflection about it, from bone 0 of the
  // owner; an owner without bones leaves both as they are.
  void ComputePlane();

  // The listed objects that still live, at most capacity; 0 for a box without a list.
  int ListedObjects(scene::GAME_OBJECT** out, int capacity) const;
  bool IsListed(const scene::GAME_OBJECT& object) const;
  bool HasObjectList() const { return !objectNames.empty(); }

  int32_t size = kDefaultBoxSize;    // width and height of the box's surface
  uint8_t clip = 0;                  // the target clips at the mirror plane
  float plane[4] = {};               // a, b, c, d; (a, b, c) of unit length once computed
  core::Matrix4x4 reflection;        // about the plane
  std::unique_ptr<RenderTarget> renderTarget;  // null when there is none
  std::vector<std::string> objectNames;        // <= kMaxBoxObjects
  uint32_t objectHandles[kMaxBoxObjects] = {}; // node handles; 0: nothing found (yet)
  bool isResolved = false;           // the names have been looked up
  uint32_t pictureTimeMs = 0;        // game clock of the last picture; 0 none yet
};

// Registers "rt_box" with the scene's node kinds. Once at start.
void RegisterRtBoxKind(scene::NodeServices& services);

}  // namespace render
