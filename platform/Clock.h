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

// The fixed step from a given reading on (stepMs > 0): the first call returns
// startMs + stepMs, so whatever seeds from the clock is the same every run.
void StartSteppedClock(uint32_t stepMs, uint32_t startMs);

// Sleeps the calling thread.
void SleepMilliseconds(uint32_t delayMs);

}  // namespace platform
