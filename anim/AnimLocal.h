// What the animation kinds of this folder share behind the face: the clock readings of
// the installed context and the owner's bones.
#pragma once

#include <bit>
#include <cstdint>

#include "anim/Animation.h"
#include "scene/GameObject.h"

namespace anim {

// Little-endian words of the clip and spline files.
inline uint32_t DecodeU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
inline float DecodeF32(const uint8_t* at) { return std::bit_cast<float>(DecodeU32(at)); }

inline uint32_t FrameClockMs() {
  const AnimationContext& context = Animations();
  return context.frameClockMs ? context.frameClockMs() : 0;
}

inline uint32_t FrameTimeMs() {
  const AnimationContext& context = Animations();
  return context.frameTimeMs ? context.frameTimeMs() : 0;
}

// The owner's bones, or null when the owner carries none.
inline scene::POSITION_NODE* BoneOwner(scene::LINK* node) {
  return node && node->GetType() == scene::kLinkTypeGameNode ? static_cast<scene::POSITION_NODE*>(node) : nullptr;
}

inline const char* OwnerName(scene::LINK* node) {
  const scene::POSITION_NODE* bones = BoneOwner(node);
  return bones ? bones->name : "";
}

}  // namespace anim
