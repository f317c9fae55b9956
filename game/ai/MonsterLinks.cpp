// The walker and ragdoll of the game's own links, held by handle.
#include "game/ai/MonsterLinks.h"

#include "anim/FreeWalk.h"
#include "physics/RagdollAnimation.h"
#include "scene/NodeServices.h"

namespace game::ai {

namespace {

// The handle was taken from a link of class Link; its generation keeps it from
// resolving to anything made in the slot since.
template <class Link>
Link* ResolveLink(uint32_t handle) {
  return static_cast<Link*>(scene::Services().AniLinkFromHandle(handle));
}

class FreeWalkWalker final : public MonsterWalker {
 public:
  explicit FreeWalkWalker(uint32_t linkHandle) : handle(linkHandle) {}
  bool IsThere() const override { return Link() != nullptr; }
  int LayerCount() const override {
    const anim::FreeWalkAnimation* link = Link();
    return link ? link->LayerCount() : 0;
  }
  int ForceTransition(int layer, int state, int startFrame, int frames) override {
    anim::FreeWalkAnimation* link = Link();
    return link ? link->ForceTransition(layer, state, startFrame, frames) : 0;
  }
  void SetLayerWeight(int layer, float weight) override {
    if (anim::FreeWalkAnimation* link = Link()) link->SetLayerWeight(layer, weight);
  }
  void SetGroundHeight(float z, const scene::LINK* receiver) override {
    if (anim::FreeWalkAnimation* link = Link()) (void)link->SetGroundHeight(z, receiver);
  }
  void SetTargetForward(core::vec3_t direction) override {
    if (anim::FreeWalkAnimation* link = Link()) link->SetTargetForward(direction);
  }
  void Delete() override {
    if (anim::FreeWalkAnimation* link = Link()) link->Delete();
  }

 private:
  anim::FreeWalkAnimation* Link() const {
    return ResolveLink<anim::FreeWalkAnimation>(handle);
  }
  uint32_t handle;
};

class RagdollLinkRagdoll final : public MonsterRagdoll {
 public:
  explicit RagdollLinkRagdoll(uint32_t linkHandle) : handle(linkHandle) {}
  bool IsThere() const override { return Link() != nullptr; }
  void Hit(core::vec3_t direction, int point, float strength) override {
    if (physics::RAGDOLL_ANI* link = Link()) link->Hit(direction, point, strength);
  }
  void SwitchOn() override {
    if (physics::RAGDOLL_ANI* link = Link()) link->SetPhysicsState(physics::kRagdollStateSimulated);
  }

 private:
  physics::RAGDOLL_ANI* Link() const { return ResolveLink<physics::RAGDOLL_ANI>(handle); }
  uint32_t handle;
};

}  // namespace

std::unique_ptr<MonsterWalker> WalkerOfLink(anim::FreeWalkAnimation* link) {
  if (!link) return nullptr;
  return std::make_unique<FreeWalkWalker>(link->Handle());
}

std::unique_ptr<MonsterRagdoll> RagdollOfLink(physics::RAGDOLL_ANI* link) {
  if (!link) return nullptr;
  return std::make_unique<RagdollLinkRagdoll>(link->Handle());
}

}  // namespace game::ai
