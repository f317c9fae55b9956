// Feeds arbitrary bytes to the .meat3 parser (no GL, materials answered by a stand-in).
// A mesh it takes must hold what the drawing and the skin index blindly: whole runs,
// indices below the vertex count, bone indices below the bone count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "render/Meat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  render::Meat mesh;
  int materialCount = 0;
  const bool isTaken = mesh.Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.meat3",
                                   [&](const std::string&) { return ++materialCount % 2; });
  if (!isTaken) return 0;
  if (mesh.vertices.size() != size_t(mesh.vertexCount) * size_t(mesh.stride)) std::abort();
  if (mesh.skin.size() != size_t(mesh.vertexCount)) std::abort();
  if (mesh.boneMatrices.size() != size_t(mesh.boneCount) || mesh.boneCount < 1) std::abort();
  size_t runs = 0;
  for (const render::SubMesh& subMesh : mesh.subMeshes) runs += size_t(subMesh.indexCount);
  if (runs != mesh.indices.size()) std::abort();
  for (const uint16_t index : mesh.indices) {
    if (index >= mesh.vertexCount) std::abort();
  }
  for (const render::SkinRecord& record : mesh.skin) {
    for (const float bone : record.boneIndices) {
      if (!(bone >= 0.0f && int(bone) < mesh.boneCount)) std::abort();
    }
  }
  return 0;
}
