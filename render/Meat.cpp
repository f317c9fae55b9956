// The .meat3 reader, the GPU preparation of a mesh and the mesh cache.
//
// The file: "MEAT", version 0x30, then bone count B, sub-mesh count S, vertex count V,
// vector count N, texture set count T and index count I (u32 each); S sub-mesh records
// (32-byte material name, u32 index count); V vertices of 3 (N + 1) + 2 T floats; I u16
// indices; when B > 0, V skin records and B bind matrices. Every count is checked
// against the file in 64 bits before anything is allocated from it, the sub-mesh runs
// must add up to I, every index must name a vertex and every bone index a bone: the
// drawing code and the CPU skin index arrays with them unchecked.
#include "render/Meat.h"

#include <cmath>
#include <cstring>

#include "core/Cp1251.h"
#include "core/Finite.h"
#include "core/Log.h"
#include "render/Material.h"
#include "render/ResourceBytes.h"

namespace render {

namespace {

// "Более 64K точек на объекте %s"
constexpr const char* kTooManyVertices =
    "\xc1\xee\xeb\xe5\xe5 64K \xf2\xee\xf7\xe5\xea \xed\xe0 \xee\xe1\xfa\xe5\xea\xf2\xe5 %s";
// "Материал не найден: %s"
constexpr const char* kMaterialNotFound = "\xcc\xe0\xf2\xe5\xf0\xe8\xe0\xeb \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed: %s";
// "Неверно назначен декол на объекте %s, материал %s"
constexpr const char* kMisplacedDecal =
    "\xcd\xe5\xe2\xe5\xf0\xed\xee \xed\xe0\xe7\xed\xe0\xf7\xe5\xed \xe4\xe5\xea\xee\xeb \xed\xe0 "
    "\xee\xe1\xfa\xe5\xea\xf2\xe5 %s, \xec\xe0\xf2\xe5\xf0\xe8\xe0\xeb %s";

// Little-endian reads at a position already checked against the size.
uint32_t ReadU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void ReadFloats(const uint8_t* at, float* out, size_t count) { std::memcpy(out, at, count * sizeof(float)); }

bool IsBoneIndex(float value, int32_t boneCount) {
  // Truncated to an integer by the skin; a NaN or a value past the bones is refused.
  return value >= 0.0f && value < float(boneCount);
}

}  // namespace

Meat::~Meat() {
  if (resources && resources->materials) {
    for (const SubMesh& subMesh : subMeshes) (void)resources->materials->Release(subMesh.materialId);
  }
  if (resources && resources->device) {
    resources->device->DeleteBuffer(vertexBuffer);
    resources->device->DeleteBuffer(indexBuffer);
  }
}

bool Meat::Parse(std::string_view bytes, const char* name,
                 const std::function<int(const std::string& path)>& loadMaterial) {
  bufferMode = kMeatNotPrepared;
  requestedMode = -1;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint64_t size = bytes.size();
  if (size < 8 || std::memcmp(data, "MEAT", 4) != 0 || ReadU32(data + 4) != kMeatVersion) return false;
  if (size < uint64_t(kMeatHeaderSize)) {
    WriteLogParams("%s: the file ends inside its header", name);
    return false;
  }
  const uint64_t bones = ReadU32(data + 8);
  const uint64_t subMeshCount = ReadU32(data + 12);
  const uint64_t vertexTotal = ReadU32(data + 16);
  const uint64_t vectors = ReadU32(data + 20);
  const uint64_t sets = ReadU32(data + 24);
  const uint64_t indexTotal = ReadU32(data + 28);
  if (vertexTotal > uint64_t(kMeatMaxVertices)) {
    WriteLogParams(kTooManyVertices, name);
    return false;
  }
  if (vectors != 0 && vectors != 1 && vectors != 3) {
    WriteLogParams("%s: %llu vectors per vertex, only 0, 1 or 3 are known", name, (unsigned long long)vectors);
    return false;
  }
  if (sets > uint64_t(kMeatMaxTextureSets)) {
    WriteLogParams("%s: %llu texture coordinate sets, at most %d", name, (unsigned long long)sets, kMeatMaxTextureSets);
    return false;
  }
  if (bones > uint64_t(kMeatMaxBones)) {
    WriteLogParams("%s: %llu bones, at most %d", name, (unsigned long long)bones, kMeatMaxBones);
    return false;
  }
  const uint64_t floatsPerVertex = 3 * (vectors + 1) + 2 * sets;
  // Every count is bounded above, so these sums cannot wrap in 64 bits.
  const uint64_t subMeshOffset = kMeatHeaderSize;
  const uint64_t vertexOffset = subMeshOffset + kMeatSubMeshRecordSize * subMeshCount;
  const uint64_t indexOffset = vertexOffset + 4 * vertexTotal * floatsPerVertex;
  const uint64_t skinOffset = indexOffset + 2 * indexTotal;
  const uint64_t matrixOffset = skinOffset + (bones > 0 ? 32 * vertexTotal : 0);
  const uint64_t end = matrixOffset + (bones > 0 ? 64 * bones : 0);
  if (end > size) {
    WriteLogParams("%s: the counts need %llu bytes, the file has %llu", name, (unsigned long long)end,
                   (unsigned long long)size);
    return false;
  }
  // Now every count fits the file, so each is below 2^31.
  std::vector<SubMesh> runs(subMeshCount);
  uint64_t runTotal = 0;
  for (uint64_t i = 0; i < subMeshCount; ++i) {
    const uint8_t* record = data + subMeshOffset + kMeatSubMeshRecordSize * i;
    // A name without its terminator ends at byte 31.
    std::memcpy(runs[i].materialName, record, kMeatMaterialNameSize - 1);
    runs[i].indexCount = int32_t(ReadU32(record + 32));
    runTotal += ReadU32(record + 32);
  }
  if (runTotal != indexTotal) {
    WriteLogParams("%s: the sub-meshes hold %llu indices, the file %llu", name, (unsigned long long)runTotal,
                   (unsigned long long)indexTotal);
    return false;
  }
  std::vector<uint16_t> readIndices(indexTotal);
  if (indexTotal > 0) std::memcpy(readIndices.data(), data + indexOffset, 2 * indexTotal);
  for (uint64_t i = 0; i < indexTotal; ++i) {
    if (readIndices[i] >= vertexTotal) {
      WriteLogParams("%s: index %llu names vertex %u of %llu", name, (unsigned long long)i, readIndices[i],
                     (unsigned long long)vertexTotal);
      return false;
    }
  }
  std::vector<SkinRecord> readSkin(vertexTotal);
  if (bones > 0) {
    if (vertexTotal > 0) std::memcpy(readSkin.data(), data + skinOffset, 32 * vertexTotal);
    for (uint64_t v = 0; v < vertexTotal; ++v) {
      for (const float boneIndex : readSkin[v].boneIndices) {
        if (!IsBoneIndex(boneIndex, int32_t(bones))) {
          WriteLogParams("%s: vertex %llu names bone %g of %llu", name, (unsigned long long)v, double(boneIndex),
                         (unsigned long long)bones);
          return false;
        }
      }
    }
  }

  std::vector<float> readVertices(vertexTotal * floatsPerVertex);
  if (!readVertices.empty()) ReadFloats(data + vertexOffset, readVertices.data(), readVertices.size());
  std::vector<core::Matrix4x4> readMatrices(bones);
  for (uint64_t b = 0; b < bones; ++b) ReadFloats(data + matrixOffset + 64 * b, readMatrices[b].m, 16);
  if (const size_t at = core::FirstNonFinite(readVertices.data(), readVertices.size()); at < readVertices.size()) {
    WriteLogParams("%s: vertex %llu holds a number that is not finite", name,
                   (unsigned long long)(at / floatsPerVertex));
    return false;
  }
  for (uint64_t b = 0; b < bones; ++b) {
    if (!core::AreFinite(readMatrices[b].m, 16)) {
      WriteLogParams("%s: the bind matrix of bone %llu holds a number that is not finite", name, (unsigned long long)b);
      return false;
    }
  }
  for (uint64_t v = 0; v < vertexTotal && bones > 0; ++v) {
    if (!core::AreFinite(readSkin[v].weights, 4)) {
      WriteLogParams("%s: the bone weights of vertex %llu hold a number that is not finite", name,
                     (unsigned long long)v);
      return false;
    }
  }

  // The file is sound: take it over.
  vertexCount = int32_t(vertexTotal);
  vectorCount = int32_t(vectors);
  textureSets = int32_t(sets);
  stride = int32_t(floatsPerVertex);
  vertices = std::move(readVertices);
  indices = std::move(readIndices);
  subMeshes = std::move(runs);
  skin = std::move(readSkin);
  size_t first = 0;
  for (SubMesh& subMesh : subMeshes) {
    for (size_t i = first; i < first + size_t(subMesh.indexCount); ++i) {
      if (indices[i] < subMesh.lowestVertex) subMesh.lowestVertex = indices[i];
      if (indices[i] > subMesh.highestVertex) subMesh.highestVertex = indices[i];
    }
    first += size_t(subMesh.indexCount);
  }
  if (bones > 0) {
    boneCount = int32_t(bones);
    boneMatrices = std::move(readMatrices);
  } else {
    boneCount = 1;
    boneMatrices.assign(1, core::Matrix4x4());
    for (SkinRecord& record : skin) record = SkinRecord{{0, 0, 0, 0}, {1, 0, 0, 0}};
  }

  // The materials, named with the mesh file's folder.
  const std::string path = name;
  const size_t slash = path.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  for (SubMesh& subMesh : subMeshes) {
    subMesh.materialId = loadMaterial ? loadMaterial(folder + subMesh.materialName) : 0;
    if (subMesh.materialId == 0) WriteLogParams(kMaterialNotFound, subMesh.materialName);
  }
  CheckDecalOrder(name);
  return true;
}

// A "_decal" sub-mesh must be drawn after the surface it lies on: never first, and
// never followed by a sub-mesh of another shader. Warnings only.
void Meat::CheckDecalOrder(const char* meshName) const {
  MaterialManager* materials = resources ? resources->materials : nullptr;
  if (!materials) return;
  auto materialOf = [&](const SubMesh& subMesh) -> const MATERIAL* {
    const MATERIAL* material = subMesh.materialId > 0 ? materials->GetMaterial(subMesh.materialId) : nullptr;
    return material;
  };
  for (size_t i = 0; i < subMeshes.size(); ++i) {
    const MATERIAL* material = materialOf(subMeshes[i]);
    if (!material || std::strcmp(material->shaderName, "_decal") != 0) continue;
    bool isMisplaced = i == 0;
    if (i + 1 < subMeshes.size()) {
      const MATERIAL* next = materialOf(subMeshes[i + 1]);
      if (next && std::strcmp(next->shaderName, "_decal") != 0) isMisplaced = true;
    }
    if (isMisplaced) WriteLogParams(kMisplacedDecal, meshName, subMeshes[i].materialName);
  }
}

bool Meat::Load(const std::string& path) {
  std::string bytes;
  if (!ReadResourceBytes(path, bytes)) return false;
  const std::string lowerPath = core::LowerCp1251(path);
  MaterialManager* materials = resources ? resources->materials : nullptr;
  auto loadMaterial = [materials](const std::string& materialPath) {
    return materials ? materials->LoadMaterial(materialPath.c_str(), 255, false) : 0;
  };
  if (!Parse(bytes, lowerPath.c_str(), loadMaterial)) return false;
  if (resources && resources->device && !indices.empty()) {
    indexBuffer = VertexBuffer{0, 0, 0, int32_t(indices.size() * 2)};
    resources->device->CreateBuffer(indexBuffer);
    resources->device->UploadBuffer(indexBuffer, indices.data());
    resources->device->UnbindBuffer(0);
  }
  return true;
}

void Meat::PrepareBuffers() {
  RenderDevice* device = resources ? resources->device : nullptr;
  if (bufferMode == kMeatStatic) {
    vertexBuffer = VertexBuffer{0, 1, 0, int32_t(size_t(vertexCount) * size_t(stride) * 4)};
    if (device) device->CreateBuffer(vertexBuffer);
  } else if (bufferMode == kMeatHardwareSkin) {
    const int32_t skinnedStride = stride + 8;
    std::vector<float> interleaved(size_t(vertexCount) * size_t(skinnedStride));
    for (int32_t v = 0; v < vertexCount; ++v) {
      float* out = &interleaved[size_t(v) * size_t(skinnedStride)];
      std::memcpy(out, &vertices[size_t(v) * size_t(stride)], size_t(stride) * sizeof(float));
      std::memcpy(out + stride, &skin[size_t(v)], sizeof(SkinRecord));
    }
    vertices = std::move(interleaved);
    stride = skinnedStride;
    vertexBuffer = VertexBuffer{0, 1, 0, int32_t(size_t(vertexCount) * size_t(stride) * 4)};
    if (device) {
      device->CreateBuffer(vertexBuffer);
      device->UploadBuffer(vertexBuffer, vertices.data());
    }
  }
  if (bufferMode == kMeatPoolTemplate) {
    bufferMode = kMeatNotPrepared;
    return;
  }
  if (requestedMode == kMeatPoolTemplate) return;
  MaterialManager* materials = resources ? resources->materials : nullptr;
  if (!materials) return;
  for (const SubMesh& subMesh : subMeshes) {
    if (subMesh.materialId <= 0) continue;
    if (MATERIAL* material = materials->GetMaterial(subMesh.materialId)) materials->LoadTextures(*material);
  }
}

int MeatCache::LoadMeat(const char* path, int32_t keepLevel) {
  if (!path) return -1;
  const std::string lowerPath = core::LowerCp1251(path);
  if (failedPaths.contains(lowerPath)) return -1;
  const int slot = table.GetOrLoad(path, keepLevel, [this](Meat& meat, const std::string& lower) {
    meat.Attach(&resources);
    return meat.Load(lower);
  });
  if (slot < 0) failedPaths.insert(lowerPath);
  return slot;
}

}  // namespace render
