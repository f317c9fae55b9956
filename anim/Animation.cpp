// The animation links' context and the registration of their tags (see Animation.h).
#include "anim/Animation.h"

#include "anim/SimpleAnimation.h"
#include "scene/NodeServices.h"

namespace anim {

namespace {

AnimationContext emptyContext;
AnimationContext* installedContext = nullptr;

scene::ANILINK* ConstructSimpleAnimation(scene::LINK& owner) { return new SimpleAnimation(&owner); }

void ReadSimpleAnimation(scene::ANILINK& link, const platform::XmlNode& element) {
  static_cast<SimpleAnimation&>(link).LoadXML(element);
}

}  // namespace

void InstallAnimationContext(AnimationContext* context) { installedContext = context; }

AnimationContext& Animations() { return installedContext ? *installedContext : emptyContext; }

void RegisterAnimationKinds(scene::NodeServices& services) {
  services.RegisterAniLinkKind("simple_ani", scene::AniLinkKind{ConstructSimpleAnimation, ReadSimpleAnimation});
}

}  // namespace anim
