// KeyWalkAnimation (element "manual_control", no attributes): walks its owner's bone 0
// under the arrow keys and the mouse on game time. Left and right turn it about z by
// 125 degrees a second, the mouse with the right button held turns it by a fifth of its
// movement; up and down move it along its local -x and +x axes at 10 units a second,
// sliding along the occluder boxes of the scene's dynamic objects; it falls 25 units a
// second onto them and never below z = -7. Neither saved nor copied by cloning: a test
// and level-design aid, not a game mechanic.
#pragma once

#include <cstdint>

#include "scene/Link.h"

namespace anim {

class KeyWalkAnimation : public scene::ANILINK {
 public:
  // At most this many slides along faces per update: a sphere wedged in a narrow corner
  // would otherwise bounce between two faces for ever.
  static constexpr int kMaxSlides = 8;

  explicit KeyWalkAnimation(scene::LINK* ownerNode = nullptr);
  // Reads the frame time and the input state; the time argument is not used.
  void Update(uint32_t timeMs) override;

 private:
  int32_t unused = 0;  // cleared at every update; nothing reads it
};

}  // namespace anim
