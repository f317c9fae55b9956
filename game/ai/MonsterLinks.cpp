// The walker and ragdoll of the game's own links, held by handle.
#include "game/ai/MonsterLinks.h"

#include <algorithm>

#include "anim/FreeWalk.h"
#include "physics/RagdollAnimation.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace game::ai {

namespace {

// The handle was taken from a link of class Link; its generation keeps it from
// resolving to anything made in the slot since.
template <class Link>
Link* ResolveLink(uint32_t handle) {
  // The cast is unchecked, so a handle must be paired with the class it was taken from.
  // WalkerOfLink and RagdollOfLink ensure this by accepting only the matching pointer type.
  return static_cast<Link*>(scene::Services().AniLinkFromHandle(handle));
}

// Holds nothing but the handle and resolves it in each call, so a link that is gone gives 0, false
// or no action. Destroying this object leaves the link alone; only Delete removes it.
class FreeWalkWalker final : public MonsterWalker {
 public:
  explicit FreeWalkWalker(uint32_t linkHandle) : handle(linkHandle) {}
  bool IsThere() const override { return Link() != nullptr; }
  int LayerCount() const override {
    const anim::FreeWalkAnimation* link = Link();
    return link ? link->LayerCount() : 0;
  }
  int RequestState(int layer, int state) override {
    anim::FreeWalkAnimation* link = Link();
    // Negative results become 0, so a kind that reads non-zero as accepted does not take -1 for a
    // yes.
    return link ? std::max(link->SetTargetState(layer, state), 0) : 0;
  }
  int ActiveState(int layer) const override {
    const anim::FreeWalkAnimation* link = Link();
    return link ? link->GetActiveState(layer) : 0;
  }
  bool HasState(int layer, int state) const override {
    const anim::FreeWalkAnimation* link = Link();
    // The range test must stay before Layer(layer), which is then reached only with an index from
    // 0 to LayerCount() - 1.
    return link && layer >= 0 && layer < link->LayerCount() && link->Layer(layer).IsState(state);
  }
  int ForceTransition(int layer, int state, int startFrame, int frames) override {
    anim::FreeWalkAnimation* link = Link();
    return link ? link->ForceTransition(layer, state, startFrame, frames) : 0;
  }
  void SetLayerWeight(int layer, float weight) override {
    if (anim::FreeWalkAnimation* link = Link()) link->SetLayerWeight(layer, weight);
  }
  void SetLayerSpeed(int layer, float speed) override {
    if (anim::FreeWalkAnimation* link = Link()) link->SetLayerSpeed(layer, speed);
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

// Works by handle like FreeWalkWalker: each request resolves the link first and is dropped when
// there is none.
class RagdollLinkRagdoll final : public MonsterRagdoll {
 public:
  explicit RagdollLinkRagdoll(uint32_t linkHandle) : handle(linkHandle) {}
  bool IsThere() const override { return Link() != nullptr; }
  void Hit(core::vec3_t direction, int point, float strength) override {
    if (physics::RAGDOLL_ANI* link = Link()) link->Hit(direction, point, strength);
  }
  void SwitchOn() override {
    // The counterpart of the state 0 that BindObjectRagdoll sets when it binds the link.
    if (physics::RAGDOLL_ANI* link = Link()) link->SetPhysicsState(physics::kRagdollStateSimulated);
  }
  void Delete() override {
    if (physics::RAGDOLL_ANI* link = Link()) link->Delete();
  }

 private:
  physics::RAGDOLL_ANI* Link() const { return ResolveLink<physics::RAGDOLL_ANI>(handle); }
  uint32_t handle;
};

}  // namespace

// The caller owns the returned wrapper, not the link: just the handle is copied from it.
std::unique_ptr<MonsterWalker> WalkerOfLink(anim::FreeWalkAnimation* link) {
  if (!link) return nullptr;
  return std::make_unique<FreeWalkWalker>(link->Handle());
}

std::unique_ptr<MonsterRagdoll> RagdollOfLink(physics::RAGDOLL_ANI* link) {
  if (!link) return nullptr;
  return std::make_unique<RagdollLinkRagdoll>(link->Handle());
}

namespace {
// Shared by both bind functions. Its members start empty, and each is tested on its own, so a
// binder may replace the walker search and leave the ragdoll search as it is.
MonsterLinkBinder linkBinder;
}  // namespace

// Replaces both members together: a binder with only ragdoll set also drops a walker function
// installed before. Walkers and ragdolls already handed out are unaffected.
void SetMonsterLinkBinder(MonsterLinkBinder binder) { linkBinder = std::move(binder); }

std::unique_ptr<MonsterWalker> BindObjectWalker(scene::GAME_OBJECT& object, float walkerSpeed) {
  // An installed function has the last word: its null is returned as it is, without falling back
  // to the object's links.
  if (linkBinder.walker) return linkBinder.walker(object, walkerSpeed);
  for (scene::ANILINK* link = object.GetAniLink(); link; link = link->GetChild()) {
    // The class test is what makes the static_cast below valid.
    if (link->GetType() != scene::kAnimationClassFreeWalk) continue;
    auto* walk = static_cast<anim::FreeWalkAnimation*>(link);
    (void)walk->SetNotifyObj(&object);
    // Zero is a real speed and is applied: 0 sets layer 0 to 0, 1.5 sets it to 1.5, while -1
    // leaves the speed the link already has.
    if (walkerSpeed >= 0.0f) walk->SetLayerSpeed(0, walkerSpeed);
    // Returns at the first match, so further FreeWalk links keep their own notify object and
    // speed.
    return WalkerOfLink(walk);
  }
  return nullptr;
}

std::unique_ptr<MonsterRagdoll> BindObjectRagdoll(scene::GAME_OBJECT& object) {
  if (linkBinder.ragdoll) return linkBinder.ragdoll(object);
  for (scene::ANILINK* link = object.GetAniLink(); link; link = link->GetChild()) {
    // Gib links share the class with ragdolls.
    auto* body = link->GetType() == scene::kAnimationClassBodyParts ? dynamic_cast<physics::RAGDOLL_ANI*>(link)
                                                                    : nullptr;
    // Null both for links of another class and for gib links, which pass the class test but fail
    // the dynamic_cast.
    if (!body) continue;
    // Set before the wrapper is handed out, so the ragdoll follows the bones until SwitchOn is
    // called.
    body->SetPhysicsState(0);
    return RagdollOfLink(body);
  }
  return nullptr;
}

}  // namespace game::ai
