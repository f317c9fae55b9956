// The renderer's side of scene/MeshMaterials.h: sub-mesh material ids of mesh nodes
// (ZLod3), the material records of the material manager and the names the texture
// manager keeps. main makes one after both managers and hands it to the animation links.
#pragma once

#include "scene/MeshMaterials.h"

namespace render {

class MaterialManager;
class TextureManager;

class MeshMaterialAccess : public scene::MeshMaterials {
 public:
  MeshMaterialAccess(MaterialManager& materialManager, const TextureManager& textureManager)
      : materials(materialManager), textures(textureManager) {}

  int GetMatID(const scene::LINK& meshNode, int subMesh) const override;
  void SetMatID(scene::LINK& meshNode, int subMesh, int materialId) override;
  bool GetUV(int materialId, scene::MaterialUV& uv) override;
  void LoadTextures(int materialId) override;
  std::string FirstTextureName(int materialId) const override;
  int TakeFrameMaterial(const std::string& name, int baseMaterialId) override;
  void Release(int materialId) override;

 private:
  MaterialManager& materials;
  const TextureManager& textures;
};

}  // namespace render
