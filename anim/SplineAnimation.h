// SplineAnimation (element "splineanimation"): carries its owner's bone 0 along a shared
// spline on game time, facing along the path, pitched with its slope and banked into its
// curves. Level designers put it on doors, lifts and set pieces that travel a fixed path.
//
// The path parameter runs backward for a positive speed factor; the owner faces the point
// a tenth of a segment further along the parameter. Without a spline (none named, or the
// file refused) the owner stays where it is and a save writes the name as it was read.
#pragma once

#include <cstdint>
#include <string>

#include "scene/Link.h"

namespace platform {
class XmlNode;
}

namespace anim {

class SplineAnimation : public scene::ANILINK {
 public:
  explicit SplineAnimation(scene::LINK* ownerNode = nullptr);
  ~SplineAnimation() override;  // gives the spline's reference back

  // <splineanimation  speedfactor="F" position="F" splinename="NAME" />, numbers "%.4f",
  // the name as it was read, then "\n\r". Clone stays the bare link of the base.
  std::string SaveXML() const override;
  // One step of game time since the last update (none at the first); time 0 does nothing.
  void Update(uint32_t timeMs) override;

  // Attributes speedfactor, position (decimals) and splinename (a path loaded through
  // the spline table with keep level -1).
  void LoadXML(const platform::XmlNode& element);

  int SplineIndex() const { return spline; }
  float Position() const { return position; }
  float SpeedFactor() const { return speedFactor; }

 private:
  int spline = -1;              // in the spline table; -1 none, so the owner stays
  uint32_t lastTimeMs = 0;      // 0 none yet
  float speedFactor = 0.06f;    // path parameter per ms, times 0.01 in Spline::Advance
  float position = 0.0f;        // the path parameter, in [0, segment count) once moved
  std::string splineName;       // splinename as read
};

}  // namespace anim
