// Materials for the texture-coordinate links without a renderer (scene/MeshMaterials.h):
// records by id with their names, first textures and reference counts; every mesh node
// shares one list of sub-mesh ids, as the instances of a mesh do, unless it has a list
// of its own (meshes of different kinds). The UV tests and the links' fuzz target use it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene/MeshMaterials.h"

namespace test {

class FakeMeshMaterials : public scene::MeshMaterials {
 public:
  struct Material {
    std::string name;
    std::string texture;
    core::vec3_t shift, rotation, rotationPoint;
    int references = 0;
    int loads = 0;
  };
  int Add(const std::string& name, const std::string& texture, int references) {
    const int id = nextId++;
    materials[id] = {name, texture, {}, {}, {}, references, 0};
    return id;
  }
  int GetMatID(const scene::LINK& node, int subMesh) const override {
    const auto own = nodeSubMeshes.find(&node);
    const std::vector<int>& ids = own != nodeSubMeshes.end() ? own->second : subMeshes;
    return subMesh >= 0 && subMesh < int(ids.size()) ? ids[size_t(subMesh)] : 0;
  }
  void SetMatID(scene::LINK&, int subMesh, int materialId) override {
    if (subMesh >= 0 && subMesh < int(subMeshes.size())) subMeshes[size_t(subMesh)] = materialId;
  }
  bool GetUV(int materialId, scene::MaterialUV& uv) override {
    const auto found = materials.find(materialId);
    if (found == materials.end()) return false;
    uv = {&found->second.shift, &found->second.rotation, &found->second.rotationPoint};
    return true;
  }
  void LoadTextures(int materialId) override { ++materials[materialId].loads; }
  std::string FirstTextureName(int materialId) const override { return materials.at(materialId).texture; }
  int TakeFrameMaterial(const std::string& name, int) override {
    for (auto& [id, material] : materials) {
      if (material.name == name) {
        ++material.references;
        return id;
      }
    }
    return Add(name, name, 1);
  }
  void Release(int materialId) override { --materials[materialId].references; }

  std::map<int, Material> materials;
  std::vector<int> subMeshes;
  std::map<const scene::LINK*, std::vector<int>> nodeSubMeshes;  // nodes with a list of their own
  int nextId = 10;
};

}  // namespace test
