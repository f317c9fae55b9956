// What the hero asks of the FreeWalk links of its arms and of the HUD face, as one small
// interface: the game's links answer through the link's handle (resolved at each use, so
// a link deleted by anything else simply stops answering); tests answer with stubs that
// record each request.
//
// What this leaves to others: the animation itself (anim/FreeWalk.h) and which states
// and events the data gives the clips.
#pragma once

#include <cstdint>
#include <memory>

namespace scene {
class LINK;
class ANILINK;
}  // namespace scene

namespace game {

class HeroAnim {
 public:
  virtual ~HeroAnim() = default;
  // The link's handle, as EN_ANIMATION carries it in i[2]; 0 once the link is gone.
  virtual uint32_t Handle() const = 0;
  // Layer 0's target state: 1 accepted, 0 refused, -1 no such layer (or no link).
  virtual int RequestState(int state) = 0;
  virtual int ForceTransition(int layer, int state, int startFrame, int frames) = 0;
  // Layer 0's active state; -1 when unknown (no link, or a stand-in that keeps none).
  virtual int ActiveState() const { return -1; }
  virtual void SetLayerSpeed(int layer, float factor) = 0;
  // Every layer's events go to object.
  virtual void SetNotifyObj(const scene::LINK* object) = 0;
};

// The object's first animation link when it is a FreeWalk (animation class 2); null
// otherwise: a first link of another class is no arms nor face.
std::unique_ptr<HeroAnim> FirstFreeWalkOf(const scene::LINK* object);
// The first FreeWalk anywhere in the object's animation chain (a view model may carry a
// rigid body before it); null when it has none.
std::unique_ptr<HeroAnim> FreeWalkLinkOf(const scene::LINK* object);

}  // namespace game
