// The animation links' context and the registration of their tags (see Animation.h).
#include "anim/Animation.h"

#include "anim/FreeWalk.h"
#include "anim/SimpleAnimation.h"
#include "scene/NodeServices.h"

namespace anim {

namespace {

AnimationContext emptyContext;
AnimationContext* installedContext = nullptr;

scene::ANILINK* ConstructSimpleAnimation(scene::LINK& owner) { return new SimpleAnimation(&owner); }

bool ReadSimpleAnimation(scene::ANILINK& link, const platform::XmlNode& element) {
  static_cast<SimpleAnimation&>(link).LoadXML(element);
  return true;
}

scene::ANILINK* ConstructFreeWalk(scene::LINK& owner) { return new FreeWalkAnimation(&owner); }

bool ReadFreeWalk(scene::ANILINK& link, const platform::XmlNode& element) {
  return static_cast<FreeWalkAnimation&>(link).LoadXML(element);
}

}  // namespace

void InstallAnimationContext(AnimationContext* context) { installedContext = context; }

AnimationContext& Animations() { return installedContext ? *installedContext : emptyContext; }

void RegisterAnimationKinds(scene::NodeServices& services) {
  services.RegisterAniLinkKind("simple_ani", scene::AniLinkKind{ConstructSimpleAnimation, ReadSimpleAnimation});
  services.RegisterAniLinkKind("FreeWalkAnimation", scene::AniLinkKind{ConstructFreeWalk, ReadFreeWalk});
}

}  // namespace anim
