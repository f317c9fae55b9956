// The one millisecond clock of the engine. Monotonic; for deterministic tests it can
// be switched to a fixed step, where every read advances it by exactly that step.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the system started, as timeGetTime gave them (wraps at 2^32, so
// compare readings only by their unsigned difference).
uint32_t Milliseconds();

// stepMs > 0: every Milliseconds() call returns the previous value plus stepMs.
// stepMs == 0: back to the real clock. Meant for tests and the fixed-frame setting.
void SetFixedStep(uint32_t stepMs);

// The frame clock (stepMs > 0): every read returns startMs until AdvanceSteppedClock
// moves it on by stepMs, so whatever seeds from the clock is the same every run and a
// frame lasts the step however often it reads the clock (other threads' reads included).
void StartSteppedClock(uint32_t stepMs, uint32_t startMs);
// One step of the frame clock; nothing on the real clock or the per-read step.
void AdvanceSteppedClock();

// Sleeps the calling thread.
void SleepMilliseconds(uint32_t delayMs);

}  // namespace platform
