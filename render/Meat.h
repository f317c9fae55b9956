// Mesh data (.meat3 files) and the mesh cache. A Meat holds one mesh file: an indexed
// triangle list split into sub-meshes with one material each, per-vertex skin records
// and the bind matrices of the bones that deform it. Meshes are shared by base name
// through the MeatCache; the mesh node (ZLod3.h) is the one user that changes a mesh
// after loading (its first binding prepares the GPU copy).
//
// Reading parses the bytes into CPU arrays first and checks every count, index and bone
// index against the file before anything is allocated from them; only then are the
// materials loaded and the index buffer made. So the parser runs without GL (tests,
// fuzzing), and a refused file leaves nothing behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Matrix.h"
#include "core/ResourceTable.h"
#include "render/RenderDevice.h"

namespace render {

class MaterialManager;

constexpr uint32_t kMeatVersion = 0x30;
constexpr int32_t kMeatMaxVertices = 65536;   // u16 indices
constexpr int32_t kMeatMaxTextureSets = 8;    // more never occurs; keeps a vertex small
constexpr int32_t kMeatMaxBones = 1024;       // as many as an object may have
constexpr int32_t kMeatHeaderSize = 32;
constexpr int32_t kMeatSubMeshRecordSize = 36;
constexpr int kMeatMaterialNameSize = 32;

// How a mesh's vertices are prepared for the GPU; the first binding decides.
enum MeatBufferMode : int32_t {
  kMeatNotPrepared = -1,
  kMeatStatic = 0,        // one buffer of posed vertices, filled by its owner
  kMeatDynamic = 1,       // every instance has its own
  kMeatInterface = 2,
  kMeatHardwareSkin = 3,  // vertices followed by their skin records, skinned by the GPU
  kMeatPoolTemplate = 5,
};

struct SubMesh {
  int32_t materialId = 0;            // 0: none
  int32_t indexCount = 0;            // three per triangle
  int32_t lowestVertex = 65535;      // over the sub-mesh's run; an empty run keeps 65535
  int32_t highestVertex = 0;         //   and 0
  char materialName[kMeatMaterialNameSize] = {};  // as stored, always terminated
};

struct SkinRecord {
  float boneIndices[4];  // whole numbers below the bone count, checked on load
  float weights[4];
};
static_assert(sizeof(SkinRecord) == 32);

// What a mesh reaches outside itself: the materials of its sub-meshes and the device
// its buffers live on. A null device means no GPU (tests, fuzzing): no buffers.
struct MeshResources {
  MaterialManager* materials = nullptr;
  RenderDevice* device = nullptr;
};

class Meat : public core::ResourceBase {
 public:
  Meat() = default;
  ~Meat() override;
  Meat(const Meat&) = delete;
  Meat& operator=(const Meat&) = delete;

  // Reads the file through the search list, loads its materials and makes the index
  // buffer. False, with a log line naming the file unless the magic or version is
  // wrong, when the file is missing or refused.
  [[nodiscard]] bool Load(const std::string& path);
  // Parses the bytes of a .meat3 file; the materials are loaded by loadMaterial
  // (folder-qualified name -> id, 0 when missing; may be empty). name is the mesh's
  // name in log lines.
  [[nodiscard]] bool Parse(std::string_view bytes, const char* name,
                           const std::function<int(const std::string& path)>& loadMaterial);
  // Makes the GPU copy for the buffer mode (written by the caller before) and loads the
  // materials' textures; once per mesh.
  void PrepareBuffers();

  // The materials and device this mesh uses; set by the cache before Load.
  void Attach(const MeshResources* value) { resources = value; }

  int VertexCount() const { return vertexCount; }
  bool HasNormal() const { return vectorCount >= 1; }

  int32_t bufferMode = kMeatNotPrepared;
  int32_t requestedMode = -1;         // the skin type the binding node asked for
  VertexBuffer vertexBuffer;          // array buffer
  int32_t vertexCount = 0;            // <= 65536
  std::vector<float> vertices;        // vertexCount * stride
  int32_t textureSets = 0;            // 2-float pairs per vertex, <= kMeatMaxTextureSets
  int32_t vectorCount = 0;            // 0, 1 (normal) or 3 (normal, tangent, binormal)
  int32_t stride = 0;                 // floats per vertex; 8 more once prepared for the GPU skin
  VertexBuffer indexBuffer{0, 0, 0, 0};  // element buffer
  std::vector<uint16_t> indices;      // every one below vertexCount
  std::vector<SubMesh> subMeshes;     // their runs add up to the index count
  int32_t boneCount = 0;              // >= 1 after reading
  std::vector<SkinRecord> skin;       // one per vertex
  std::vector<core::Matrix4x4> boneMatrices;  // boneCount bind matrices

 private:
  void CheckDecalOrder(const char* meshName) const;

  const MeshResources* resources = nullptr;
};

// The mesh cache: meshes shared by base name, in slots that never move.
class MeatCache {
 public:
  explicit MeatCache(MeshResources resources = {}) : resources(resources) {}
  ~MeatCache() { Clear(); }
  MeatCache(const MeatCache&) = delete;
  MeatCache& operator=(const MeatCache&) = delete;

  void SetResources(MeshResources value) { resources = value; }
  const MeshResources& Resources() const { return resources; }

  // The slot of path's mesh (one more reference) or of a fresh load; -1 when it
  // cannot be read. The scene's meshes load with keep level -1. A path that failed is
  // not read again until the next purge.
  int LoadMeat(const char* path, int32_t keepLevel);
  Meat* GetSlot(int index) const { return table.GetSlot(index); }
  void Release(int index) { table.Release(index); }
  // Destroys every unreferenced mesh but slot 0 and the last (scene clearing); the next
  // level tries failed paths again.
  void PurgeUnused() {
    failedPaths.clear();
    table.PurgeUnused();
  }
  void Clear() {
    failedPaths.clear();
    table.Clear();
  }
  int Count() const { return table.Count(); }

 private:
  MeshResources resources;
  core::ResourceTable<Meat> table;
  // Lower-cased paths whose load failed since the last purge: a broken or huge file is
  // read and refused once per level, not once per object that names it.
  std::unordered_set<std::string> failedPaths;
};

}  // namespace render
