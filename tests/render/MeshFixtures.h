// A game folder for the material and mesh tests: a temporary folder on the search list
// with log.out in it, and .meat3 files made by the sample game's own mesh writer. No GL:
// the mesh code runs without a device.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileText.h"
#include "TestFolder.h"
#include "core/Log.h"
#include "core/ResourceList.h"
#include "tools/meshgen/MeatWriter.h"

class MeshFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::OpenLog(folder.path.c_str());
    listCount = core::GetResourceList().Count();
    core::GetResourceList().SetGameFolder(folder.path.string());
    core::AddPath(folder.path.string());
  }
  void TearDown() override { core::ResetResourceList(listCount); }

  std::string Log() const { return ReadText(folder.path / "log.out"); }
  // What the log got since mark (a size of Log() taken before).
  std::string LogSince(size_t mark) const { return Log().substr(mark); }

  void Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder.path / name;
    std::filesystem::create_directories(path.parent_path());
    WriteText(path, text);
  }

  TestFolder folder{"korvel-mesh"};
  int listCount = 0;
};

// A mesh of quadCount unit quads in a row along x, each two triangles of one sub-mesh
// per material given (the quads are shared out in order), N = 3, one coordinate set.
inline meshgen::Mesh QuadRow(const std::vector<std::string>& materials, int quadCount = 1) {
  meshgen::Mesh mesh;
  for (int q = 0; q < quadCount; ++q) {
    for (int corner = 0; corner < 4; ++corner) {
      meshgen::Vertex vertex;
      vertex.position = core::vec3_t(float(q + (corner & 1)), float(corner >> 1), 0.0f);
      vertex.normal = core::vec3_t(0, 0, 1);
      vertex.tangent = core::vec3_t(1, 0, 0);
      vertex.binormal = core::vec3_t(0, 1, 0);
      mesh.vertices.push_back(vertex);
    }
  }
  const int perMaterial = materials.empty() ? 0 : (quadCount + int(materials.size()) - 1) / int(materials.size());
  for (size_t m = 0; m < materials.size(); ++m) {
    meshgen::SubMesh subMesh;
    subMesh.material = materials[m];
    for (int q = int(m) * perMaterial; q < std::min(quadCount, int(m + 1) * perMaterial); ++q) {
      const uint16_t base = uint16_t(4 * q);
      for (const int corner : {0, 1, 3, 0, 3, 2}) subMesh.indices.push_back(uint16_t(base + corner));
    }
    mesh.subMeshes.push_back(subMesh);
  }
  return mesh;
}

// A floor of cells x cells quads in the x-y plane, centred on the origin, facing +z. The
// shadow setups fade the picture by the distance of each vertex from the caster, so a
// receiver needs vertices near it; a lit floor shows each light's falloff vertex by vertex.
inline meshgen::Mesh GridFloor(float size, int cells, const std::string& material) {
  meshgen::Mesh mesh;
  const float step = size / float(cells);
  for (int row = 0; row <= cells; ++row) {
    for (int column = 0; column <= cells; ++column) {
      meshgen::Vertex vertex;
      vertex.position = core::vec3_t(-size / 2 + step * float(column), -size / 2 + step * float(row), 0.0f);
      vertex.normal = core::vec3_t(0, 0, 1);
      vertex.tangent = core::vec3_t(1, 0, 0);
      vertex.binormal = core::vec3_t(0, 1, 0);
      mesh.vertices.push_back(vertex);
    }
  }
  meshgen::SubMesh subMesh;
  subMesh.material = material;
  for (int row = 0; row < cells; ++row) {
    for (int column = 0; column < cells; ++column) {
      const uint16_t corner = uint16_t(row * (cells + 1) + column);
      const uint16_t above = uint16_t(corner + cells + 1);
      for (const uint16_t index : {corner, uint16_t(corner + 1), uint16_t(above + 1), corner, uint16_t(above + 1), above}) {
        subMesh.indices.push_back(index);
      }
    }
  }
  mesh.subMeshes.push_back(subMesh);
  return mesh;
}

inline std::string MeatBytes(const meshgen::Mesh& mesh) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(meshgen::WriteMeat(mesh, bytes));
  return std::string(bytes.begin(), bytes.end());
}

// Little-endian u32 at offset, for bending a written file.
inline void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = char((value >> (8 * i)) & 0xff);
}
