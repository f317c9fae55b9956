// The mesh the generators build and its .meat3 bytes.
//
// The file: "MEAT", version 0x30, then bone count B, sub-mesh count S, vertex count V,
// vector count N, coordinate-set count T and index count I (u32 each); S records of a
// 32-byte material name and its index count; V vertices of 3 (N + 1) + 2 T floats
// (position, normal, tangent, binormal as N allows, then the coordinate pairs); I u16
// indices in sub-mesh order; and only when B > 0, V skin records (four bone indices and
// four weights as floats) and B bind matrices (mesh space into bone space, column order).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"

namespace meshgen {

constexpr uint32_t kMeatVersion = 0x30;
constexpr int kMaxVertices = 65536;  // the reader refuses more
constexpr size_t kMaterialNameSize = 32;

struct Vertex {
  core::vec3_t position;
  core::vec3_t normal;
  core::vec3_t tangent;   // the direction in which u grows
  core::vec3_t binormal;  // the direction in which v grows
  float uv[2][2] = {};    // two coordinate sets; only the first T are written
  std::array<float, 4> boneIndex = {0, 0, 0, 0};
  std::array<float, 4> weight = {1, 0, 0, 0};
};

struct SubMesh {
  std::string material;  // "floor_stone": the reader finds "<mesh folder>\floor_stone"
  std::vector<uint16_t> indices;
};

struct Mesh {
  int vectorCount = 3;    // 0, 1 or 3
  int coordSetCount = 1;  // 0, 1 or 2
  std::vector<Vertex> vertices;
  std::vector<SubMesh> subMeshes;
  std::vector<core::Matrix4x4> bindMatrices;  // empty: no skin block (the reader binds all to bone 0)

  int FloatsPerVertex() const { return 3 * (vectorCount + 1) + 2 * coordSetCount; }
};

// The file's bytes. False with a line on stderr when the mesh breaks the format (too many
// vertices, a material name of 32 characters or more, an index past the vertices, a
// bone index past the bones, a vector count other than 0, 1 or 3).
[[nodiscard]] bool WriteMeat(const Mesh& mesh, std::vector<uint8_t>& bytes);

}  // namespace meshgen
