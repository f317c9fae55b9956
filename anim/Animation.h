// The face of the animation links: what they need from outside (the clip table and the
// frame's clock, which main installs and tests replace) and the registration of their
// XML tags with the position-node reader.
//
// The kinds themselves: SimpleAnimation (anim/SimpleAnimation.h), FreeWalkAnimation
// (anim/FreeWalk.h), SplineAnimation (anim/SplineAnimation.h), KeyWalkAnimation
// (anim/KeyWalkAnimation.h), UVAnimation (anim/UVAnimation.h); the clips they play come
// from anim/EzaAnimation.h, the paths from anim/Spline.h.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace core {
struct InputState;
}

namespace scene {
class GAME_OBJECT;
class MeshMaterials;
class NodeServices;
struct message;
}

namespace anim {

class EzaAnimationTable;
class SplineTable;

struct AnimationContext {
  EzaAnimationTable* clips = nullptr;  // null: no clip loads, links hold none
  SplineTable* splines = nullptr;      // null: no spline loads, spline links stand
  // The input state of the frame (keys, mouse): main gives core::Input(); null: no key
  // is held and the mouse stands.
  const core::InputState* input = nullptr;
  // The scene's dynamic objects, whose occluders the keyboard walk slides along; null:
  // none.
  const std::vector<scene::GAME_OBJECT*>* dynamicObjects = nullptr;
  // Sub-mesh materials for the texture-coordinate animation (render/ gives them); null:
  // those links stand.
  scene::MeshMaterials* materials = nullptr;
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

// Registers the animation kinds ("simple_ani", "FreeWalkAnimation", "splineanimation",
// "manual_control", "uv_animation") with
// the node services: their elements under a position's animations become links of those
// kinds (an element a kind refuses is kept as text). Once at start.
void RegisterAnimationKinds(scene::NodeServices& services);

}  // namespace anim
