// The one time source of game logic: an animation link on an object that posts
// EM_TIME (rparam its id) to the object every interval of game time, repeatCount times
// (a negative count for ever), and takes itself away after the last one. It moves
// only when the tree update reaches its object; periods are measured from the frame it
// fired in, so they stretch to whole frames and fire at most once a frame.
//
// Ids are never 0 (monsters read 0 as no timer) or -1 and unique among live timers.
// Timers write nothing to scene files and clone to nothing: controllers make theirs
// again at EM_CREATE.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "scene/Link.h"
#include "scene/Message.h"

namespace game {

class ScriptTimer : public scene::ANILINK {
 public:
  // Due at nowMs + intervalMs, worked out in 64 bits and clamped at 0: a negative
  // interval fires at the first update.
  ScriptTimer(uint32_t nowMs, int32_t intervalMs, int32_t repeatCount);
  ~ScriptTimer() override;  // gives the id back

  ANILINK* Clone() const override { return new ANILINK; }
  void Update(uint32_t timeMs) override;

  int32_t Id() const { return timerId; }
  uint32_t DueTime() const { return dueTime; }
  int32_t Interval() const { return interval; }
  int32_t RepeatCount() const { return repeatCount; }

  // The live timer among an object's links, or null for any other kind of link.
  static const ScriptTimer* FromLink(const scene::ANILINK* link);

 private:
  uint32_t dueTime;     // game time in ms; compared by signed difference
  int32_t interval;     // ms
  int32_t repeatCount;  // messages still to post; negative: for ever
  int32_t timerId;
};

// Where timers post their messages; main points it at the scene, tests at a journal.
// Empty: timers post nothing.
void SetTimerPost(std::function<void(scene::message&)> post);

}  // namespace game
