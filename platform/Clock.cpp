// steady_clock under the engine's millisecond clock.
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

std::atomic<uint32_t> fixedStepMs{0};
std::atomic<uint32_t> steppedNowMs{0};
std::atomic<uint32_t> frameStepMs{0};  // the frame clock's step; 0: not on it

// Counted from the system's start (steady_clock is CLOCK_MONOTONIC here), as timeGetTime
// counted: the window's start seeds the random generator with a reading, and one taken
// from the program's own start would be near 0, the same seed every run.
uint32_t RealMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

uint32_t Milliseconds() {
  if (frameStepMs.load(std::memory_order_relaxed) != 0) return steppedNowMs.load(std::memory_order_relaxed);
  const uint32_t step = fixedStepMs.load(std::memory_order_relaxed);
  if (step != 0) return steppedNowMs.fetch_add(step, std::memory_order_relaxed) + step;
  return RealMilliseconds();
}

void SetFixedStep(uint32_t stepMs) {
  frameStepMs.store(0);
  if (stepMs != 0 && fixedStepMs.load() == 0) steppedNowMs.store(RealMilliseconds());
  fixedStepMs.store(stepMs);
}

void StartSteppedClock(uint32_t stepMs, uint32_t startMs) {
  steppedNowMs.store(startMs);
  fixedStepMs.store(0);
  frameStepMs.store(stepMs);
}

void AdvanceSteppedClock() {
  const uint32_t step = frameStepMs.load(std::memory_order_relaxed);
  if (step != 0) steppedNowMs.fetch_add(step, std::memory_order_relaxed);
}

void SleepMilliseconds(uint32_t delayMs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
}

}  // namespace platform
