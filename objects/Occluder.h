// The occluder node (LINK type 4, element "occluder"): simple collision volumes of the
// object it hangs on, oriented boxes and cylinders, each bound to a bone of the owner
// and tagged with an occluder id. It is never drawn and never updated. The scene's ray
// test and the physics' collision caches read its boxes through the object geometry
// seam (scene/ObjectGeometry.h), which ObjectNodeGeometry answers; nothing queries the
// cylinders: they are read, copied and written back.
//
// What this leaves to others: the has-occluders flag of the owner (the scene's object
// reader sets it after reading the element), and switching boxes off (game logic).
#pragma once

#include <string>
#include <vector>

#include "core/Vector.h"
#include "scene/Link.h"
#include "scene/ObjectGeometry.h"

namespace scene {
class NodeServices;
}

namespace objects {

struct OccluderCylinder {
  core::vec3_t point1;
  core::vec3_t point2;
  float radius = 0.0f;
  int boneId = 0;
  int occluderId = -1;
};

class Occluder : public scene::LINK {
 public:
  explicit Occluder(scene::LINK* parentNode = nullptr) : LINK(parentNode) {}
  int GetType() const override { return scene::kLinkTypeOccluder; }
  // The element: one line per element, each ended by "\n\r"; numbers "%f"; the
  // rotation written back from the box's quaternion (so angles come back normalised).
  std::string SaveXML() const override;
  // A fresh node with copies of both arrays; the tree clone sets its parent.
  scene::LINK* Clone() const override;
  // The "box" and "cylinder" children in document order (other children ignored). A
  // missing attribute or child keeps the field's default; never fails.
  bool LoadXml(const platform::XmlNode& element);

  std::vector<scene::OccluderBox> boxes;  // matrix: box frame to bone frame
  std::vector<OccluderCylinder> cylinders;
};

// Registers "occluder" with the scene's node kinds. Once at start.
void RegisterOccluderKind(scene::NodeServices& services);

// The geometry main installs: occluder boxes from the occluder nodes, mesh triangles
// from render/'s mesh nodes.
const scene::ObjectGeometry& ObjectNodeGeometry();

}  // namespace objects
