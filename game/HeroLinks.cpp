// The hero's view of a FreeWalk link, held by handle.
#include "game/HeroLinks.h"

#include "anim/FreeWalk.h"
#include "scene/Link.h"
#include "scene/NodeServices.h"

namespace game {

namespace {

// Keeps a link's handle and looks the link up again on every call, so a wrapper may outlive its
// link; the two finders below check the animation class before wrapping, and give null when
// nothing qualifies.
class FreeWalkHeroAnim final : public HeroAnim {
 public:
  explicit FreeWalkHeroAnim(uint32_t linkHandle) : handle(linkHandle) {}
  // The lookup comes first so that a stale handle is never reported as a live one.
  uint32_t Handle() const override { return Link() ? handle : 0; }
  int RequestState(int state) override {
    anim::FreeWalkAnimation* link = Link();
    return link ? link->SetTargetState(0, state) : -1;
  }
  int ForceTransition(int layer, int state, int startFrame, int frames) override {
    anim::FreeWalkAnimation* link = Link();
    // A missing link gives 0 here, not the -1 of RequestState and ActiveState.
    return link ? link->ForceTransition(layer, state, startFrame, frames) : 0;
  }
  int ActiveState() const override {
    anim::FreeWalkAnimation* link = Link();
    return link ? link->GetActiveState(0) : -1;
  }
  void SetLayerSpeed(int layer, float factor) override {
    if (anim::FreeWalkAnimation* link = Link()) link->SetLayerSpeed(layer, factor);
  }
  void SetNotifyObj(const scene::LINK* object) override {
    if (anim::FreeWalkAnimation* link = Link()) (void)link->SetNotifyObj(object);
  }

 private:
  anim::FreeWalkAnimation* Link() const {
    // The cast checks nothing itself: it relies on the finders having wrapped only FreeWalk
    // handles.
    return static_cast<anim::FreeWalkAnimation*>(scene::Services().AniLinkFromHandle(handle));
  }
  uint32_t handle;
};

}  // namespace

std::unique_ptr<HeroAnim> FirstFreeWalkOf(const scene::LINK* object) {
  scene::ANILINK* link = object ? object->GetAniLink() : nullptr;
  // Only the head of the chain counts: a rigid body followed by a FreeWalk gives null here, while
  // FreeWalkLinkOf finds the second.
  if (!link || link->GetAnimationClass() != scene::kAnimationClassFreeWalk) return nullptr;
  return std::make_unique<FreeWalkHeroAnim>(link->Handle());
}

std::unique_ptr<HeroAnim> FreeWalkLinkOf(const scene::LINK* object) {
  // A null object starts the loop with a null link, so it falls through to the null return.
  for (scene::ANILINK* link = object ? object->GetAniLink() : nullptr; link; link = link->GetChild()) {
    if (link->GetAnimationClass() == scene::kAnimationClassFreeWalk) {
      return std::make_unique<FreeWalkHeroAnim>(link->Handle());
    }
  }
  return nullptr;
}

}  // namespace game
