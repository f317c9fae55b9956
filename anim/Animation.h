// The face of the animation links: what they need from outside (the clip table and the
// frame's clock, which main installs and tests replace) and the registration of their
// XML tags with the position-node reader.
//
// The kinds themselves: SimpleAnimation (anim/SimpleAnimation.h), FreeWalkAnimation
// (anim/FreeWalk.h); the clips they play
// come from anim/EzaAnimation.h.
#pragma once

#include <cstdint>
#include <functional>

namespace scene {
class NodeServices;
struct message;
}

namespace anim {

class EzaAnimationTable;

struct AnimationContext {
  EzaAnimationTable* clips = nullptr;  // null: no clip loads, links hold none
  // FrameClock: the real millisecond clock read at the start of the scene frame (the game
  // speed does not apply); empty reads 0, so nothing advances.
  std::function<uint32_t()> frameClockMs;
  // FrameTime: this frame's step of game time in ms (the game speed applied); empty
  // reads 0, so game-time links stand.
  std::function<uint32_t()> frameTimeMs;
  // Posts a message through the scene's queue (SCENE.PostMessage); empty drops it.
  std::function<void(scene::message& m)> postMessage;
};

// The context every link uses from now on; null goes back to an empty one. The caller
// keeps it alive while installed. main uninstalls it before the clip table goes, so the
// links deleted with the scene later give nothing back to a table that is gone.
void InstallAnimationContext(AnimationContext* context);
AnimationContext& Animations();

// Registers the animation kinds built so far ("simple_ani", "FreeWalkAnimation") with
// the node services: their elements under a position's animations become links of those
// kinds (an element a kind refuses is kept as text). Once at start.
void RegisterAnimationKinds(scene::NodeServices& services);

}  // namespace anim
