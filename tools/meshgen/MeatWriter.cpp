// Writing .meat3 files (the layout is in MeatWriter.h).
#include "tools/meshgen/MeatWriter.h"

#include <cstdio>

#include "tools/content/ContentFile.h"

namespace meshgen {

namespace {

// Turns a Mesh into the bytes of a .meat3 file, all in memory; saving them is left to the caller.
// WriteMeat runs CheckMesh before it writes anything, so a mesh that breaks a limit yields one
// line on stderr and no bytes. The blocks then go out in a fixed order, with the counts first
// because they decide how many records and floats follow. The checks stop at the first fault
// found.
bool CheckMesh(const Mesh& mesh) {
  if (mesh.vectorCount != 0 && mesh.vectorCount != 1 && mesh.vectorCount != 3) {
    std::fprintf(stderr, "meat3: vector count %d, only 0, 1 or 3\n", mesh.vectorCount);
    return false;
  }
  if (mesh.coordSetCount < 0 || mesh.coordSetCount > 2) {
    std::fprintf(stderr, "meat3: %d coordinate sets, at most 2\n", mesh.coordSetCount);
    return false;
  }
  if (mesh.vertices.size() > static_cast<size_t>(kMaxVertices)) {
    std::fprintf(stderr, "meat3: %zu vertices, at most %d\n", mesh.vertices.size(), kMaxVertices);
    return false;
  }
  for (const SubMesh& subMesh : mesh.subMeshes) {
    // At most 31 characters pass, which leaves at least one spare byte in the 32-byte name field.
    if (subMesh.material.size() >= kMaterialNameSize) {
      std::fprintf(stderr, "meat3: material name %s is longer than 31 characters\n", subMesh.material.c_str());
      return false;
    }
    if (subMesh.indices.size() % 3 != 0) {
      std::fprintf(stderr, "meat3: sub-mesh %s has %zu indices, not whole triangles\n", subMesh.material.c_str(),
                   subMesh.indices.size());
      return false;
    }
    for (const uint16_t index : subMesh.indices) {
      if (index >= mesh.vertices.size()) {
        std::fprintf(stderr, "meat3: index %u past %zu vertices\n", index, mesh.vertices.size());
        return false;
      }
    }
  }
  const size_t boneCount = mesh.bindMatrices.size();
  for (const Vertex& vertex : mesh.vertices) {
    for (const float bone : vertex.boneIndex) {
      // Indices are floats here because the file stores them so. With two bones 1 passes and 2
      // fails; without bind matrices only negative ones are refused, as no skin block is written.
      if (bone < 0 || (boneCount > 0 && bone >= static_cast<float>(boneCount))) {
        std::fprintf(stderr, "meat3: bone index %g of %zu bones\n", bone, boneCount);
        return false;
      }
    }
  }
  return true;
}

void PutVector(content::ByteWriter& out, const core::vec3_t& v) {
  out.F32(v.x);
  out.F32(v.y);
  out.F32(v.z);
}

}  // namespace

// On failure `bytes` keeps what it held; on success its old content is replaced.
bool WriteMeat(const Mesh& mesh, std::vector<uint8_t>& bytes) {
  if (!CheckMesh(mesh)) return false;
  size_t indexCount = 0;
  for (const SubMesh& subMesh : mesh.subMeshes) indexCount += subMesh.indices.size();

  content::ByteWriter out;
  out.Bytes("MEAT", 4);
  out.U32(kMeatVersion);
  out.U32(static_cast<uint32_t>(mesh.bindMatrices.size()));
  out.U32(static_cast<uint32_t>(mesh.subMeshes.size()));
  out.U32(static_cast<uint32_t>(mesh.vertices.size()));
  out.U32(static_cast<uint32_t>(mesh.vectorCount));
  out.U32(static_cast<uint32_t>(mesh.coordSetCount));
  out.U32(static_cast<uint32_t>(indexCount));
  for (const SubMesh& subMesh : mesh.subMeshes) {
    out.FixedText(subMesh.material, kMaterialNameSize);
    out.U32(static_cast<uint32_t>(subMesh.indices.size()));
  }
  for (const Vertex& vertex : mesh.vertices) {
    PutVector(out, vertex.position);
    if (mesh.vectorCount >= 1) PutVector(out, vertex.normal);
    // With three vectors and one coordinate set a vertex takes 14 floats, 56 bytes.
    if (mesh.vectorCount == 3) {
      PutVector(out, vertex.tangent);
      PutVector(out, vertex.binormal);
    }
    for (int set = 0; set < mesh.coordSetCount; ++set) {
      out.F32(vertex.uv[set][0]);
      out.F32(vertex.uv[set][1]);
    }
  }
  // The records above hold counts but no offsets, so a sub-mesh's first index is the sum of the
  // counts before it; both loops must keep the same order.
  for (const SubMesh& subMesh : mesh.subMeshes) {
    for (const uint16_t index : subMesh.indices) out.U16(index);
  }
  // The skin needs a second pass over the vertices, because its block lies behind the indices.
  if (!mesh.bindMatrices.empty()) {
    for (const Vertex& vertex : mesh.vertices) {
      for (const float bone : vertex.boneIndex) out.F32(bone);
      for (const float weight : vertex.weight) out.F32(weight);
    }
    for (const core::Matrix4x4& matrix : mesh.bindMatrices) {
      for (const float element : matrix.m) out.F32(element);
    }
  }
  bytes = std::move(out.bytes);
  return true;
}

}  // namespace meshgen
