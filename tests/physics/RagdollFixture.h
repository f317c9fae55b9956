// Ragdolls in a test scene: a figure whose bones form a chain, its ragdoll read from an
// element, and level triangles written straight into a ragdoll's cache.
#pragma once

#include <string>

#include "BodyFixture.h"
#include "physics/RagdollAnimation.h"
#include "physics/RagdollBody.h"

namespace test {

// Bone i > 0 hangs on bone i - 1, 20 further along x; every bone's sphere has this radius.
constexpr float kFigureBoneRadius = 8.0f;
constexpr float kFigureBoneStep = 20.0f;

// Segments 0-1, 1-2, 2-3 of capsule radius 3 (bone 0 has no parent: its line adds
// nothing), a support stick 0-2 and an angle range 1-3.
inline std::string ChainElement(const std::string& extra = "") {
  return "<ragdoll_animation vertex_count=\"4\" constraint_count=\"5\">"
         "<bone_constraint bone_id=\"0\" radius=\"3\"/>"
         "<bone_constraint bone_id=\"1\" radius=\"3\"/>"
         "<bone_constraint bone_id=\"2\" radius=\"3\"/>"
         "<bone_constraint bone_id=\"3\" radius=\"3\"/>"
         "<support_constraint bone_id1=\"0\" bone_id2=\"2\"/>"
         "<angle_constraint bone_id1=\"1\" bone_id2=\"3\" min=\"30\" max=\"45\"/>" +
         extra + "</ragdoll_animation>";
}

// A wall whose plane is x = at, solid beyond it (normal (1, 0, 0)), 2000 wide.
inline void AddCachedWallX(physics::CollisionCache& cache, float at) {
  const float w = 2000.0f;
  AddCachedTriangle(cache, {at, -w, -w}, {at, w, w}, {at, w, -w}, {1, 0, 0});
  AddCachedTriangle(cache, {at, -w, -w}, {at, -w, w}, {at, w, w}, {1, 0, 0});
}

class RagdollTest : public BodyTest {
 protected:
  // A dynamic object of boneCount bones in a chain from root along x.
  scene::GAME_OBJECT* AddFigure(const char* name, core::vec3_t root, int boneCount = 4) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(boneCount);
    for (int i = 0; i < boneCount; ++i) {
      scene::Bone& bone = object->bones[static_cast<size_t>(i)];
      bone.id = i;
      bone.parentIndex = i - 1;
      bone.radius = kFigureBoneRadius;
      bone.halfSize = {4, 4, 4};
      bone.position = i == 0 ? root : core::vec3_t(kFigureBoneStep, 0, 0);
    }
    object->UpdateBones(1);
    Scene().Add(object, scene::kListDynamic);
    return object;
  }
  // The figure's ragdoll link read from element (registered with the world).
  physics::RAGDOLL_ANI& AddRagdoll(scene::GAME_OBJECT& object, const std::string& element) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(element)) << document.ErrorText();
    auto* link = new physics::RAGDOLL_ANI(&object);
    object.AppendAniLink(link);
    link->LoadXML(*document.Root());
    return *link;
  }
  // A figure at root with the chain's ragdoll; its body must exist.
  physics::RagdollBody& ChainRagdoll(core::vec3_t root = {0, 0, 100}, const std::string& extra = "") {
    figure = AddFigure("figure", root);
    ragdollLink = &AddRagdoll(*figure, ChainElement(extra));
    EXPECT_NE(ragdollLink->Body(), nullptr);
    return *ragdollLink->Body();
  }

  scene::GAME_OBJECT* figure = nullptr;
  physics::RAGDOLL_ANI* ragdollLink = nullptr;
};

}  // namespace test
