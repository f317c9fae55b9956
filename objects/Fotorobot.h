// The face composer (LINK type 16, element "fotorobot"): a picture stacked from up to
// nine layers, each showing one of up to ten images chosen by the layer's face code,
// an identikit face. Each layer with a usable choice is one textured rectangle in the
// space of a bone of the parent, drawn like an interface plane, later layers over
// earlier ones.
//
// Drawing and textures go through the interface context (objects/InterfacePlane.h).
// The script struct FRPlane stays unbound: no engine function answers its
// SetFaceCode, so scripts never reach this node's fields.
#pragma once

#include <cstdint>
#include <string>

#include "core/Vector.h"
#include "scene/Link.h"

namespace scene {
class NodeServices;
}

namespace objects {

using scene::kLinkTypeFotorobot;
constexpr int kFaceLayerCount = 9;
constexpr int kFaceImageCount = 10;
constexpr uint32_t kNoFaceTexture = 0xFFFFFFFFu;  // all bits set: no image there
constexpr int32_t kFaceCodeNone = -1;
constexpr int32_t kFaceCodeHidden = 255;  // hides its layer as -1 does

class Fotorobot : public scene::LINK {
 public:
  explicit Fotorobot(scene::LINK* parentNode = nullptr);
  ~Fotorobot() override;  // gives back one reference on every texture of the table

  int GetType() const override { return kLinkTypeFotorobot; }
  std::string SaveXML() const override;
  // A node without parent with the same rectangle, colour, face codes and table (one
  // more reference on each texture); the owner bone id is not copied.
  scene::LINK* Clone() const override;
  void Render(uint32_t timeMs) override;

  // parent_bone_id, the rectangle, every complete "element" (layer, id, texturename)
  // within the table, and the face codes a "facecode" child names. Never refuses.
  bool LoadXml(const platform::XmlNode& element);

  // Takes one reference on the texture of name for image id of layer (the one held
  // there before is given back); false, nothing done, outside the table.
  bool SetImage(int layer, int id, const char* name);

  core::vec3_t size;      // width (x) and height (y)
  core::vec3_t origin;    // corner; z is the depth
  core::vec3_t uvorigin;  // texture coordinates at the origin corner
  core::vec3_t uvsize;
  float colour[3] = {1.0f, 1.0f, 1.0f};  // not read from the file
  float transparency = 1.0f;
  uint32_t textures[kFaceLayerCount][kFaceImageCount];  // kNoFaceTexture: none
  int32_t faceCode[kFaceLayerCount];                    // -1 or 255: layer not drawn

 private:
  bool hasLoggedBadOwner = false;
};

// Registers "fotorobot" as a node kind. Once at start.
void RegisterFotorobotKind(scene::NodeServices& services);

}  // namespace objects
