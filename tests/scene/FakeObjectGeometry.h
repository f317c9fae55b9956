// Mesh and occluder nodes whose triangles and boxes come from a fake of the object
// geometry seam (scene/ObjectGeometry.h), as render/ and objects/ would give them: the
// tests of ray casts and of the physics' collision caches place them on objects.
#pragma once

#include <map>
#include <vector>

#include "scene/Link.h"
#include "scene/ObjectGeometry.h"

namespace test {

class FakeMeshNode : public scene::LINK {
 public:
  int GetType() const override { return scene::kLinkTypeMesh; }
};

class FakeOccluderNode : public scene::LINK {
 public:
  int GetType() const override { return scene::kLinkTypeOccluder; }
};

// Triangles and boxes by node.
class FakeGeometry : public scene::ObjectGeometry {
 public:
  struct Mesh {
    std::vector<float> positions;  // three floats a vertex, world space
    std::vector<uint16_t> indices;
  };
  bool GetTriangles(const scene::LINK& node, scene::TriangleMesh& mesh) const override {
    const auto found = meshes.find(&node);
    if (found == meshes.end()) return false;
    mesh.positions = found->second.positions.data();
    mesh.strideFloats = 3;
    mesh.vertexCount = static_cast<int>(found->second.positions.size() / 3);
    mesh.indices = found->second.indices.data();
    mesh.indexCount = static_cast<int>(found->second.indices.size());
    return true;
  }
  const scene::OccluderBox* GetOccluderBoxes(const scene::LINK& node, int& boxCount) const override {
    const auto found = boxes.find(&node);
    boxCount = found == boxes.end() ? 0 : static_cast<int>(found->second.size());
    return boxCount ? found->second.data() : nullptr;
  }
  std::map<const scene::LINK*, Mesh> meshes;
  std::map<const scene::LINK*, std::vector<scene::OccluderBox>> boxes;
};

}  // namespace test
