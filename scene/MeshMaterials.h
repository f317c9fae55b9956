// The seam through which links that animate materials (the texture-coordinate animation
// of anim/) reach a mesh node's sub-mesh materials without knowing the renderer: the
// material ids of a mesh node's sub-meshes, the animated fields of a material, and the
// material and texture managers. render/ implements it and main installs it; tests fake
// it. Material ids are the material manager's; 0 names no material. Main thread only.
#pragma once

#include <string>

#include "core/Vector.h"

namespace scene {

class LINK;

// The texture-coordinate fields of one material; valid while the material lives.
struct MaterialUV {
  core::vec3_t* shift = nullptr;          // applied by drawing
  core::vec3_t* rotation = nullptr;       // the texture-coordinate rotation values
  core::vec3_t* rotationPoint = nullptr;  // the centre they turn about
};

class MeshMaterials {
 public:
  virtual ~MeshMaterials() = default;
  // The material id of a sub-mesh of the mesh node (LINK type 11); 0 when the node has no
  // such sub-mesh or no mesh loaded.
  virtual int GetMatID(const LINK& meshNode, int subMesh) const = 0;
  // Changes the shared mesh, so every object that shows it; nothing for a bad index.
  virtual void SetMatID(LINK& meshNode, int subMesh, int materialId) = 0;
  // The fields of a material; false when the id names none.
  virtual bool GetUV(int materialId, MaterialUV& uv) = 0;
  // Loads the material's textures once and resolves its shader.
  virtual void LoadTextures(int materialId) = 0;
  // The name the texture manager keeps for the material's first texture (its lower-cased
  // base name); empty when it has none.
  virtual std::string FirstTextureName(int materialId) const = 0;
  // The material of this name with one reference for the caller: made anew with the
  // shader, specular colour and texture flags of baseMaterialId and the texture of the
  // same name as its first, its textures loaded; or, when one of that name exists, that
  // one. 0 when neither can be had.
  virtual int TakeFrameMaterial(const std::string& name, int baseMaterialId) = 0;
  // Gives back one reference taken by TakeFrameMaterial.
  virtual void Release(int materialId) = 0;
};

}  // namespace scene
