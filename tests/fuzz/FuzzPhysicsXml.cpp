// The physics links' elements, ragdoll_animation and physics_animation, read onto an
// object whose bones come from the input: the first byte gives the bone count (1 to
// 16), the next ones each bone's parent and its radius, then a byte of switches, and
// the rest is the element. The link is updated in its state, switched, stepped 60
// times over a floor, hit, saved (the text must parse), cloned and destroyed with its
// object; every handle must come back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzNodeServices.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "physics/RagdollAnimation.h"
#include "physics/RagdollBody.h"
#include "physics/RigidBody.h"
#include "scene/Scene.h"

namespace {

constexpr int kMaxFuzzBones = 16;

// A floor at z = 0 under everything, solid below.
void AddFloor(physics::CollisionCache& cache) {
  const float w = 4000.0f;
  const core::vec3_t corners[2][3] = {{{-w, -w, 0}, {w, -w, 0}, {w, w, 0}}, {{-w, -w, 0}, {w, w, 0}, {-w, w, 0}}};
  cache.triangleCount = 2;
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < 3; ++k) cache.triangles[t][k] = corners[t][k];
    cache.normals[t] = core::vec3_t(0, 0, -1);
    cache.sourceIndex[t] = 0;
    cache.triangleId[t] = t;
  }
}

void Check(const std::string& saved) {
  platform::XmlDocument again;
  if (!saved.empty() && !again.Parse(saved)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int boneCount = data[0] % kMaxFuzzBones + 1;
  size_t at = 1;
  if (size < at + 2 * static_cast<size_t>(boneCount) + 1) return 0;
  FuzzNodeServices services;  // every node and body must give its handle back
  {
    scene::Scene scene;
    physics::PhysicsWorld world(&scene);
    physics::PhysicsLinkContext links{.world = &world, .scene = &scene};
    physics::InstallPhysicsLinkContext(&links);

    auto* object = new scene::GAME_OBJECT;
    object->SetName("fuzz");
    (void)object->MakeBones(boneCount);
    for (int b = 0; b < boneCount; ++b) {
      scene::Bone& bone = object->bones[static_cast<size_t>(b)];
      bone.id = b;
      bone.parentIndex = static_cast<int8_t>(data[at++]) % (b + 1) - 1;  // -1 .. b - 1
      bone.radius = static_cast<float>(data[at++] % 64);
      bone.halfSize = core::vec3_t(bone.radius, bone.radius, bone.radius);
      bone.position = b == 0 ? core::vec3_t(0, 0, 120) : core::vec3_t(12, 3, -4);
    }
    object->UpdateBones(1);
    scene.Add(object, scene::kListDynamic);
    const uint8_t switches = data[at++];
    const std::string text(reinterpret_cast<const char*>(data + at), size - at);

    platform::XmlDocument document;
    if (document.Parse(text) && document.Root()) {
      const platform::XmlNode& element = *document.Root();
      scene::ANILINK* link = nullptr;
      if (element.Name() == "ragdoll_animation") {
        auto* ragdoll = new physics::RAGDOLL_ANI(object);
        object->AppendAniLink(ragdoll);
        ragdoll->LoadXML(element);
        if (ragdoll->Body()) AddFloor(*ragdoll->Body()->cache);
        link = ragdoll;
      } else if (element.Name() == "physics_animation") {
        auto* rigid = new physics::PhysicsAnimation(object);
        object->AppendAniLink(rigid);
        rigid->LoadXML(element);
        link = rigid;
      }
      if (link) {
        link->Update(1);
        if (auto* ragdoll = dynamic_cast<physics::RAGDOLL_ANI*>(link)) ragdoll->SetPhysicsState(switches & 3);
        for (int step = 0; step < 60; ++step) {
          (void)world.ProcessPhysics(step == 0);
          link->Update(static_cast<uint32_t>(step + 2));
          if (step == 20) {
            const core::vec3_t direction(static_cast<float>(switches & 7) - 3.0f, 1.0f,
                                         static_cast<float>(switches >> 5) - 3.0f);
            const int point = (switches >> 3) % 20 - 2;
            if (auto* ragdoll = dynamic_cast<physics::RAGDOLL_ANI*>(link)) {
              ragdoll->Hit(direction, point, 40.0f);
              ragdoll->Hit(direction, point, 40.0f);
            } else {
              static_cast<physics::PhysicsAnimation*>(link)->Hit(direction, point, 40.0f, (switches & 1) != 0);
            }
          }
        }
        Check(link->SaveXML());
        std::unique_ptr<scene::ANILINK> copy(link->Clone());
        if (copy) Check(copy->SaveXML());
      }
    }
    scene.DeleteObjectNow(object);
    physics::InstallPhysicsLinkContext(nullptr);
  }
  return 0;
}
