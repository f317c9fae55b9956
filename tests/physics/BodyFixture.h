// Rigid bodies in a test scene: bones made by hand, flat level triangles written into a
// body's own cache, and objects that carry a rigid-body link read from its element.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "physics/PhysicsAnimation.h"
#include "PhysicsFixture.h"
#include "physics/RigidBody.h"
#include "platform/Xml.h"
#include "scene/Bone.h"

namespace test {

// Bone 0 of half size half and bounding radius, its world matrix a plain translation.
inline std::vector<scene::Bone> BodyBones(core::vec3_t half, float radius, core::vec3_t at = {}) {
  std::vector<scene::Bone> bones(1);
  bones[0].halfSize = half;
  bones[0].radius = radius;
  bones[0].world.m[12] = at.x;
  bones[0].world.m[13] = at.y;
  bones[0].world.m[14] = at.z;
  return bones;
}

// Appends a triangle to the cache with its normal (pointing into the solid).
inline void AddCachedTriangle(physics::CollisionCache& cache, core::vec3_t a, core::vec3_t b, core::vec3_t c,
                              core::vec3_t normal, int source = 0) {
  if (cache.triangleCount < 0) cache.triangleCount = 0;
  const int t = cache.triangleCount++;
  cache.triangles[t][0] = a;
  cache.triangles[t][1] = b;
  cache.triangles[t][2] = c;
  cache.normals[t] = normal;
  cache.sourceIndex[t] = source;
  cache.triangleId[t] = 0;
}

// A floor at height z, solid below, 2000 wide each way.
inline void AddCachedFloor(physics::CollisionCache& cache, float z, int source = 0) {
  const float w = 2000.0f;
  AddCachedTriangle(cache, {-w, -w, z}, {w, -w, z}, {w, w, z}, {0, 0, -1}, source);
  AddCachedTriangle(cache, {-w, -w, z}, {w, w, z}, {-w, w, z}, {0, 0, -1}, source);
}

class BodyTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    links.world = world.get();
    links.scene = &Scene();
    physics::InstallPhysicsLinkContext(&links);
  }
  void TearDown() override {
    physics::InstallPhysicsLinkContext(nullptr);
    PhysicsTest::TearDown();
  }

  // A dynamic object with bone 0 at position (box of half size half) carrying a rigid-
  // body link read from <physics_animation>inner</physics_animation>.
  scene::GAME_OBJECT* AddBodyObject(const char* name, core::vec3_t position, core::vec3_t half,
                                    const std::string& inner, int list = scene::kListDynamic) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(1);
    (void)object->SetBonePosition(0, position);
    (void)object->SetBoneBBox(0, half.Len(), half);
    object->UpdateBones(1);
    Scene().Add(object, list);
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse("<physics_animation>" + inner + "</physics_animation>")) << document.ErrorText();
    auto* link = new physics::PhysicsAnimation(object);
    object->AppendAniLink(link);
    link->LoadXML(*document.Root());
    return object;
  }
  static physics::PhysicsAnimation& LinkOf(scene::GAME_OBJECT& object) {
    return static_cast<physics::PhysicsAnimation&>(*object.GetAniLink());
  }
  static std::string RigidElement(const char* file, const char* mass, const char* extra = "") {
    return std::string("<rigid_body model_file=\"") + file + "\" model_mass=\"" + mass + "\"" + extra + "/>";
  }

  physics::PhysicsLinkContext links;
};

}  // namespace test
