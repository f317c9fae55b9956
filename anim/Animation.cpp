// The animation links' context and the registration of their tags (see Animation.h).
#include "anim/Animation.h"

#include "anim/FreeWalk.h"
#include "anim/KeyWalkAnimation.h"
#include "anim/SimpleAnimation.h"
#include "anim/SplineAnimation.h"
#include "anim/UVAnimation.h"
#include "scene/NodeServices.h"

namespace anim {

namespace {

// Ties XML tags to animation links: a registered kind pairs a function that constructs the link
// for its owner with, where the tag has attributes, one that fills it from the element. It also
// holds the context pointer behind Animations(), with an empty context standing in while none is
// installed, so callers get a valid reference either way.
AnimationContext emptyContext;
AnimationContext* installedContext = nullptr;

scene::ANILINK* ConstructSimpleAnimation(scene::LINK& owner) { return new SimpleAnimation(&owner); }

// The static_cast checks nothing: it holds because this reader is registered together with
// ConstructSimpleAnimation. LoadXML reports no outcome here, so the element counts as accepted.
bool ReadSimpleAnimation(scene::ANILINK& link, const platform::XmlNode& element) {
  static_cast<SimpleAnimation&>(link).LoadXML(element);
  return true;
}

scene::ANILINK* ConstructFreeWalk(scene::LINK& owner) { return new FreeWalkAnimation(&owner); }

// Passes on LoadXML's own verdict, so unlike the other readers this one can refuse its element.
bool ReadFreeWalk(scene::ANILINK& link, const platform::XmlNode& element) {
  return static_cast<FreeWalkAnimation&>(link).LoadXML(element);
}

scene::ANILINK* ConstructSplineAnimation(scene::LINK& owner) { return new SplineAnimation(&owner); }

bool ReadSplineAnimation(scene::ANILINK& link, const platform::XmlNode& element) {
  static_cast<SplineAnimation&>(link).LoadXML(element);
  return true;
}

scene::ANILINK* ConstructKeyWalk(scene::LINK& owner) { return new KeyWalkAnimation(&owner); }

scene::ANILINK* ConstructUVAnimation(scene::LINK& owner) { return new UVAnimation(&owner); }

bool ReadUVAnimation(scene::ANILINK& link, const platform::XmlNode& element) {
  static_cast<UVAnimation&>(link).LoadXML(element);
  return true;
}

}  // namespace

void InstallAnimationContext(AnimationContext* context) { installedContext = context; }

// Picks the context on each call; a reference kept across InstallAnimationContext still points at
// the earlier one.
AnimationContext& Animations() { return installedContext ? *installedContext : emptyContext; }

void RegisterAnimationKinds(scene::NodeServices& services) {
  services.RegisterAniLinkKind("simple_ani", scene::AniLinkKind{ConstructSimpleAnimation, ReadSimpleAnimation});
  services.RegisterAniLinkKind("FreeWalkAnimation", scene::AniLinkKind{ConstructFreeWalk, ReadFreeWalk});
  services.RegisterAniLinkKind("splineanimation", scene::AniLinkKind{ConstructSplineAnimation, ReadSplineAnimation});
  // "manual_control" carries no attributes: the tag alone makes the link.
  services.RegisterAniLinkKind("manual_control", scene::AniLinkKind{ConstructKeyWalk, nullptr});
  services.RegisterAniLinkKind("uv_animation", scene::AniLinkKind{ConstructUVAnimation, ReadUVAnimation});
}

}  // namespace anim
