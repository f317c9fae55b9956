// The interface mesh (LINK type 10, element "interface_lod"): a mesh node drawn on the
// interface layer instead of in the 3D scene, a 3D model in a menu or on the HUD. It
// stands at bone 0 of its parent interface object in the 1024 x 768 layer, turned a
// quarter turn about x, and shows its mesh's first material group only. Everything but
// reading, writing and drawing is the mesh node's; a clone is a plain mesh node of
// type 11, drawn in the 3D scene.
#pragma once

#include <string>

#include "render/ZLod3.h"

namespace render {

using scene::kLinkTypeInterfaceMesh;

class InterfaceLod : public ZLod3 {
 public:
  explicit InterfaceLod(scene::LINK* parentNode = nullptr);

  int GetType() const override { return kLinkTypeInterfaceMesh; }
  std::string SaveXML() const override;
  void Render(uint32_t timeMs) override;

  // parent_bone_id (absent: 0) and every "lod3" child through the mesh node's reader;
  // false when no child gave a usable mesh, so the scene reader deletes the node.
  [[nodiscard]] bool LoadXml(const platform::XmlNode& element);
};

// Registers "interface_lod" with the scene's reader. Once at start.
void RegisterInterfaceMeshKind(scene::NodeServices& services);

}  // namespace render
