// Mesh nodes' materials for the animation links (see MeshMaterialAccess.h).
#include "render/MeshMaterialAccess.h"

#include <cstring>

#include "render/Material.h"
#include "render/TextureManager.h"
#include "render/ZLod3.h"

namespace render {

namespace {

// Frame materials are made on a level's first show of a sequence and purged with it.
constexpr int kFrameKeepLevel = 0;

void CopyName(char* field, size_t size, const std::string& name) {
  std::strncpy(field, name.c_str(), size - 1);
  field[size - 1] = '\0';
}

}  // namespace

int MeshMaterialAccess::GetMatID(const scene::LINK& meshNode, int subMesh) const {
  if (meshNode.GetType() != scene::kLinkTypeMesh) return 0;
  return static_cast<const ZLod3&>(meshNode).GetMatID(subMesh);
}

void MeshMaterialAccess::SetMatID(scene::LINK& meshNode, int subMesh, int materialId) {
  if (meshNode.GetType() == scene::kLinkTypeMesh) static_cast<ZLod3&>(meshNode).SetMatID(subMesh, materialId);
}

bool MeshMaterialAccess::GetUV(int materialId, scene::MaterialUV& uv) {
  MATERIAL* material = materialId > 0 ? materials.GetMaterial(materialId) : nullptr;
  if (!material) return false;
  uv.shift = &material->uvShift;
  uv.rotation = &material->uvAnimationState;
  uv.rotationPoint = &material->uvRotationPoint;
  return true;
}

void MeshMaterialAccess::LoadTextures(int materialId) {
  if (MATERIAL* material = materialId > 0 ? materials.GetMaterial(materialId) : nullptr) {
    materials.LoadTextures(*material);
  }
}

std::string MeshMaterialAccess::FirstTextureName(int materialId) const {
  const MATERIAL* material = materialId > 0 ? materials.GetMaterial(materialId) : nullptr;
  if (!material || material->diffuseTexture == 0) return {};
  return textures.FindByHandle(material->diffuseTexture).name;
}

int MeshMaterialAccess::TakeFrameMaterial(const std::string& name, int baseMaterialId) {
  const MATERIAL* base = materials.GetMaterial(baseMaterialId);
  int id = materials.CreateMaterial(name.c_str(), kFrameKeepLevel);
  if (id < 0) {
    // Another object built the same sequence (or the base is frame 0): share it.
    const int existing = materials.LoadMaterial(name.c_str(), kFrameKeepLevel, false);
    return existing > 0 ? existing : 0;
  }
  MATERIAL* frame = materials.GetMaterial(id);
  if (!frame || !base) {
    (void)materials.Release(id);
    return 0;
  }
  CopyName(frame->shaderName, sizeof frame->shaderName, base->shaderName);
  std::memcpy(frame->specularColor, base->specularColor, sizeof frame->specularColor);
  // The frames wrap as their base does, or a scrolled sequence would clamp at the edge.
  frame->textureFlags = base->textureFlags;
  CopyName(frame->diffuseMap, sizeof frame->diffuseMap, name);
  materials.LoadTextures(*frame);
  return id;
}

void MeshMaterialAccess::Release(int materialId) { (void)materials.Release(materialId); }

}  // namespace render
