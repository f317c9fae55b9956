#include "game/ScriptTimer.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace game {

namespace {

// Live timers by id: the ids handed out and who holds them.
std::unordered_map<int32_t, const ScriptTimer*>& LiveTimers() {
  static std::unordered_map<int32_t, const ScriptTimer*> timers;
  return timers;
}

std::function<void(scene::message&)>& TimerPost() {
  static std::function<void(scene::message&)> post;
  return post;
}

// The next id after the last one handed out that is neither 0 nor -1 nor held by a
// live timer. Ids wrap after 2^32 timers; a timer that lived through all of them keeps
// its own id, the new one passes it by.
int32_t NewTimerId(const ScriptTimer* timer) {
  static uint32_t lastId = 0;
  auto& live = LiveTimers();
  for (;;) {
    const int32_t id = static_cast<int32_t>(++lastId);
    if (id == 0 || id == -1 || live.contains(id)) continue;
    live.emplace(id, timer);
    return id;
  }
}

// now + interval as 64-bit numbers, clamped into the game clock's 32 bits: a time
// before the clock's start is 0, so it is due at once.
uint32_t DueAfter(uint32_t nowMs, int32_t intervalMs) {
  const int64_t due = static_cast<int64_t>(nowMs) + intervalMs;
  return static_cast<uint32_t>(std::clamp<int64_t>(due, 0, UINT32_MAX));
}

}  // namespace

ScriptTimer::ScriptTimer(uint32_t nowMs, int32_t intervalMs, int32_t count)
    : dueTime(DueAfter(nowMs, intervalMs)), interval(intervalMs), repeatCount(count), timerId(NewTimerId(this)) {}

ScriptTimer::~ScriptTimer() { LiveTimers().erase(timerId); }

const ScriptTimer* ScriptTimer::FromLink(const scene::ANILINK* link) {
  if (!link) return nullptr;
  for (const auto& [id, timer] : LiveTimers()) {
    if (timer == link) return timer;
  }
  return nullptr;
}

void ScriptTimer::Update(uint32_t timeMs) {
  // Game time wraps after 49 days: times compare by their signed difference.
  if (static_cast<int32_t>(timeMs - dueTime) < 0) return;
  if (repeatCount == 0) {
    Delete();
    return;
  }
  if (repeatCount > 0) --repeatCount;
  dueTime = DueAfter(timeMs, interval);
  // The walk passes the link by until the game time goes past this; never back before
  // this frame, so a period of 0 or less fires once a frame too.
  lastUpdateMs = interval > 0 ? dueTime : timeMs;
  if (!owner || !TimerPost()) return;
  scene::message m = scene::MakeMessage(scene::EM_TIME, owner->Handle());
  m.rparam = timerId;
  TimerPost()(m);
}

void SetTimerPost(std::function<void(scene::message&)> post) { TimerPost() = std::move(post); }

}  // namespace game
