// The sound emitter (LINK type 3, element "sound_emitter"): a sound of the object it
// hangs on: an ambient loop on a machine, a level's music, a one-shot at the start. It
// makes one persistent source in the sound manager when it is read, with its parent as
// the source's owner (so a sound in the world follows the parent's bone 0), and starts
// it from the beginning at its first update. Saved games write the element and read it
// back into a fresh emitter, which starts its sound again.
//
// What this leaves to others: the source itself (the sound manager plays, loops and
// positions it), and the release of the parent's sounds when the object goes (the
// scene).
#pragma once

#include <cstdint>
#include <string>

#include "scene/Link.h"

namespace scene {
class NodeServices;
}

namespace objects {

using scene::kLinkTypeSoundEmitter;

class SoundEmitter : public scene::LINK {
 public:
  explicit SoundEmitter(scene::LINK* parentNode = nullptr) : LINK(parentNode) {}
  // Deletes its source, unless the slot went to another owner since.
  ~SoundEmitter() override;

  int GetType() const override { return kLinkTypeSoundEmitter; }
  // One line; "sound" only while the emitter has a source.
  std::string SaveXML() const override;
  // A fresh emitter with the defaults and no source: a cloned object's emitter is
  // silent.
  scene::LINK* Clone() const override;
  // Starts the source from its beginning at the first update after it was made.
  void Update(uint32_t timeMs) override;

  // The attributes (absent ones keep their defaults), then the source of "sound" with
  // the parent as owner. A sound that cannot be made (no manager, file missing, no free
  // slot) leaves the emitter silent; never refuses the element.
  bool LoadXml(const platform::XmlNode& element);

  // With a source, pause or resume it; without one nothing.
  void Pause();
  void Resume();

  // The flags the element's settings give its source (sound/Sound.h).
  int SourceFlags() const;

  bool isGlobal = true;       // in the world at the parent; false: at the listener
  bool isStartPending = false;  // a source was made and the first update has not run
  float volume = 1.0f;        // >= 0; also scales the source's distance range
  int loopDelayMs = -1;       // >= 0 loops with this pause; negative plays once
  bool isStreamed = false;
  int group = 0;              // 0 .. 7
  int source = 0;             // sound handle; 0 none

 private:
  const void* sourceOwner = nullptr;  // the owner the source was made with; never read through
};

// Registers "sound_emitter" with the scene's node kinds. Once at start.
void RegisterSoundEmitterKind(scene::NodeServices& services);

}  // namespace objects
