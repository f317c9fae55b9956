// SimpleAnimation (element "simple_ani"): the plainest animation link. It plays one EZA
// clip in a loop on its owner's bones, each track on the bone whose index is the track's
// id, on the frame's real clock: the game speed does not stretch it. Level designers put
// it on props and set pieces that need only a canned motion.
//
// Without a clip (none named, or the file refused) the link does nothing but keep the
// name it was given, so a save writes the element back as it came.
#pragma once

#include <cstdint>
#include <string>

#include "scene/Link.h"

namespace platform {
class XmlNode;
}

namespace anim {

class SimpleAnimation : public scene::ANILINK {
 public:
  explicit SimpleAnimation(scene::LINK* ownerNode = nullptr);
  ~SimpleAnimation() override;  // gives the clip's reference back

  // A loaded clip: exactly <simple_ani animation_name = "NAME.eza"/> with the clip's
  // lower-case base name, no line end. Without a clip, the name as it was read.
  std::string SaveXML() const override;
  // The same clip with its own reference, started afresh; the given name too.
  ANILINK* Clone() const override;
  // One step of real time since the last update (none at the first), then the pose.
  void Update(uint32_t timeMs) override;

  // Attribute animation_name, a clip path used as it stands, loaded through the table
  // with keep level -1; the clip starts afresh.
  void LoadXML(const platform::XmlNode& element);

  int ClipIndex() const { return clip; }
  float TimeSec() const { return timeSec; }

 private:
  static constexpr uint32_t kNeverMs = 0xFFFFFFFFu;

  int clip = -1;                 // index in the clip table; -1 none
  float timeSec = -1.0f;         // clip time; -1 not started
  uint32_t lastClockMs = kNeverMs;
  std::string givenName;         // animation_name as read, for a save without a clip
};

}  // namespace anim
