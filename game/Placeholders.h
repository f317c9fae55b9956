// Stand-ins for engine-wide objects whose subsystem is not built yet. Each logs what
// it was asked and does nothing else. When a subsystem lands, main builds the real
// object in the stand-in's place and the stand-in goes from this file.
#pragma once

#include "sound/Sound.h"

namespace game {

// An object that only needs to exist in its place of the start and stop order.
class PlaceholderObject {
 public:
  PlaceholderObject() = default;
};

// The scene: loading a level is logged and nothing is loaded; its frame does nothing.
class ScenePlaceholder {
 public:
  void LoadLevel(const char* fileName);
  void Frame() {}
  bool IsSwapSkipped() const { return false; }
  void DeleteAllObjects() {}
};

// What the sound manager asks of the scene: owners stand at the origin and the end of a
// sound has nobody to tell yet.
class SoundHostPlaceholder final : public sound::SoundHost {
 public:
  core::vec3_t OwnerPosition(sound::SoundOwner) override { return core::vec3_t(0.0f, 0.0f, 0.0f); }
  void PostSoundEnd(sound::SoundOwner, core::vec3_t, int) override {}
};

}  // namespace game
