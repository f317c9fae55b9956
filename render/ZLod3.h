// ZLod3, the scene node that shows a mesh on a GAME_OBJECT (LINK type 11, element
// "lod3", script type LOD): one instance of a shared Meat, deformed by the owner's bones
// and drawn only within a band of camera distances. A node is skinned by the GPU when
// its first skinned shader allows it and the mesh fits the path's bone limit; otherwise
// by the CPU into a vertex copy of its own (SkinVertices).
//
// Nodes reach the mesh cache, the materials and the device through the MeshContext
// main installs (tests install their own); the drawing itself is the current render
// target's, handed over through the context's drawLod.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "render/Meat.h"
#include "scene/Link.h"

namespace scene {
class NodeServices;
class ObjectGeometry;
}

namespace render {

struct MATERIAL;
class MaterialManager;
class ZLod3;

struct MeshContext {
  MeatCache* meshes = nullptr;
  MaterialManager* materials = nullptr;
  RenderDevice* device = nullptr;             // null: no GL (tests, or after the device went)
  std::function<int()> maxHardwareBones;      // the path's limit; empty: 0, never the GPU
  std::function<void(ZLod3& node)> drawLod;   // the current render target's; empty: nothing drawn
};

// The context every node uses from now on; null goes back to an empty one. The caller
// keeps it alive while installed.
void InstallMeshContext(MeshContext* context);
MeshContext& Meshes();

class ZLod3 : public scene::LINK {
 public:
  explicit ZLod3(LINK* parentNode = nullptr);
  ~ZLod3() override;

  int GetType() const override { return scene::kLinkTypeMesh; }
  std::string SaveXML() const override;
  LINK* Clone() const override;
  void Render(uint32_t timeMs) override;
  void Update(uint32_t timeMs) override;

  // Reads the element's attributes, loads the mesh (keep level -1) and binds it; false
  // (logged) without a mesh. skinType must be set before.
  [[nodiscard]] bool LoadXML(const platform::XmlNode& element);
  // Prepares the node, and the first time the mesh, for drawing.
  void BindMesh();
  // The CPU skin of the vertex copy, uploaded to the node's buffer (or the mesh's).
  void SkinVertices(bool isPositionsOnly);

  // Triangle queries. An index outside the mesh gives null, a zero normal or kind 0.
  const float* GetIndexedVertex(int indexEntry) const;
  void GetTriangleNormal(core::vec3_t& out, int triangle) const;
  int GetSurfaceKind(int triangle) const;

  // Script methods of LOD. A sub-mesh index outside the mesh means none.
  int GetMaterialsCount() const;
  MATERIAL* GetMaterial(int subMesh) const;
  int GetMatID(int subMesh) const;
  void SetMatID(int subMesh, int id);  // changes the shared mesh: every instance
  int CreateMaterial(const char* name);
  void FreeMaterial(int id);

  Meat* Mesh() const;
  const float* Vertices() const;  // the skinned copy, else the mesh's; null without a mesh
  const std::vector<core::Matrix4x4>& SkinMatrices() const { return skinMatrices; }

  float nearDistance = 0.0f;
  float farDistance = 10000.0f;
  int meshSlot = -1;                       // in the MeatCache
  std::string meatPath;                    // the meatname read, written back as it was
  std::vector<float> vertexCopy;           // CPU-skinned vertices; empty when the GPU skins
  VertexBuffer ownBuffer;                  // name 0: none
  std::vector<core::Matrix4x4> skinMatrices;  // one per mesh bone
  int32_t skinType = 0;                    // 0 static, 1 dynamic, 2 interface, 3 GPU skin, 5 pool
  uint8_t castShadow = 0;
  uint8_t needsReskin = 0;
  char rtBoxName[32] = {};
  uint32_t rtBoxHandle = 0;                // node handle of the box the drawing found; 0 none yet
  uint8_t isRigidSkin = 0;                 // the shader's skin_type is 2
  uint8_t precache = 0;
  int32_t receiverState = -1;

 private:
  // Deletes the node's own buffer and gives mesh slot back to the cache.
  void ReleaseMesh(int32_t slot);

  bool hasLoggedBoneCount = false;
};

// Registers the "lod3" element with the scene's reader.
void RegisterMeshNodeKind(scene::NodeServices& services);

// Skins once every precached mesh node of the static objects' chains (after a load).
void SkinPrecachedMeshes(const std::vector<scene::LINK*>& roots);

// The triangles of mesh nodes for the scene's ray casts; no occluder boxes.
const scene::ObjectGeometry& MeshGeometry();

}  // namespace render
