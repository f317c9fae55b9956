// A scene with one default room and a fake of the object geometry: the tests place box
// objects (an occluder node whose boxes the fake answers) and mesh objects (a mesh node
// whose triangles the fake answers) and step a fresh physics world over them.
#pragma once

#include <memory>
#include <vector>

#include "physics/PhysicsWorld.h"
#include "scene/FakeObjectGeometry.h"
#include "scene/ObjectGeometry.h"
#include "scene/SceneFixture.h"
#include "tools/meshgen/MeatWriter.h"

namespace test {

// The triangles of a mesh from the mesh generator, moved by offset, as a mesh node
// gives them (world space).
inline FakeGeometry::Mesh FakeMeshFrom(const meshgen::Mesh& generated, core::vec3_t offset = {}) {
  FakeGeometry::Mesh mesh;
  for (const meshgen::Vertex& v : generated.vertices) {
    mesh.positions.insert(mesh.positions.end(),
                          {v.position.x + offset.x, v.position.y + offset.y, v.position.z + offset.z});
  }
  for (const meshgen::SubMesh& sub : generated.subMeshes) {
    mesh.indices.insert(mesh.indices.end(), sub.indices.begin(), sub.indices.end());
  }
  return mesh;
}

// An axis-aligned box of half size `half` about its bone's origin.
inline scene::OccluderBox AxisBox(core::vec3_t half, core::vec3_t centre = {}) {
  scene::OccluderBox box;
  box.halfSize = half;
  box.centre = centre;
  box.matrix.Identity();
  box.matrix.m[12] = centre.x;
  box.matrix.m[13] = centre.y;
  box.matrix.m[14] = centre.z;
  box.isEnabled = 1;
  return box;
}

class PhysicsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Scene().areas.CreateDefaultRoom();
    scene::InstallObjectGeometry(&geometry);
    world = std::make_unique<physics::PhysicsWorld>(&Scene());
  }
  void TearDown() override {
    world.reset();
    scene::InstallObjectGeometry(nullptr);
    SceneTest::TearDown();
  }

  // A static object in the room (or, with isDynamic, in the dynamic list and no room)
  // with bone 0 at position and a bone box of half size `bound` about it.
  scene::GAME_OBJECT* PlaceObject(const char* name, core::vec3_t position, core::vec3_t bound, int superclass,
                                  int objectClass, bool isDynamic = false) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(1);
    (void)object->SetBonePosition(0, position);
    (void)object->SetBoneBBox(0, bound.Len(), bound);
    object->UpdateBones(1);
    object->superclass = superclass;
    object->objectClass = objectClass;
    if (isDynamic) {
      Scene().Add(object, scene::kListDynamic);
    } else {
      Scene().Add(object, 0);
      object->room = 0;
      EXPECT_TRUE(Scene().areas.GetRoom(0).AddEntry(object));
    }
    return object;
  }

  // A box object: an occluder node with these boxes (each about bone 0).
  scene::GAME_OBJECT* AddBoxObject(const char* name, core::vec3_t position, core::vec3_t half, int superclass = 1,
                                   int objectClass = 0, bool isDynamic = false) {
    scene::GAME_OBJECT* object = PlaceObject(name, position, half, superclass, objectClass, isDynamic);
    AddOccluder(*object, {AxisBox(half)});
    return object;
  }
  void AddOccluder(scene::GAME_OBJECT& object, std::vector<scene::OccluderBox> boxes) {
    auto* node = new FakeOccluderNode;
    object.Attach(node);
    object.flags |= scene::kObjectHasOccluders;
    geometry.boxes[node] = std::move(boxes);
  }
  // A mesh node of world-space triangles on the object.
  void AddMesh(scene::GAME_OBJECT& object, FakeGeometry::Mesh mesh) {
    auto* node = new FakeMeshNode;
    object.Attach(node);
    geometry.meshes[node] = std::move(mesh);
  }

  // The standard scene of the player tests: a floor whose top is z = 0, the player's
  // body standing on it at the origin.
  scene::GAME_OBJECT* AddFloor(float halfSize = 2000.0f) {
    return AddBoxObject("floor", {0, 0, -50}, {halfSize, halfSize, 50});
  }
  physics::PlayerBody& AddPlayer(core::vec3_t position) {
    playerBones.assign(2, scene::Bone());
    playerBones[0].world.m[12] = position.x;
    playerBones[0].world.m[13] = position.y;
    playerBones[0].world.m[14] = position.z;
    auto body = std::make_unique<physics::PlayerBody>();
    body->Init(playerBones.data(), 100.0f);
    world->SetPlayer(std::move(body));
    return *world->Player();
  }

  FakeGeometry geometry;
  std::vector<scene::Bone> playerBones;
  std::unique_ptr<physics::PhysicsWorld> world;
};

}  // namespace test
