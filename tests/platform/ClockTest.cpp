#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <time.h>

namespace {

uint32_t SystemMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// The window's start seeds the random generator with a reading: counted from the
// program's start it would be near 0 and the same every run.
TEST(ClockTest, CountsFromTheSystemStartNotFromTheProgramStart) {
  const uint32_t system = SystemMilliseconds();
  const uint32_t reading = platform::Milliseconds();
  EXPECT_LT(reading - system, 1000u) << "reading " << reading << ", system " << system;
}

TEST(ClockTest, FixedStepAdvancesEveryReadByTheStep) {
  platform::SetFixedStep(16);
  const uint32_t first = platform::Milliseconds();
  EXPECT_EQ(platform::Milliseconds() - first, 16u);
  EXPECT_EQ(platform::Milliseconds() - first, 32u);
  platform::SetFixedStep(0);
  EXPECT_LT(platform::Milliseconds() - SystemMilliseconds() + 1000u, 2000u) << "back to the real clock";
}

// The picture runs' clock: however many reads a frame makes, from however many
// threads, the frame lasts one step.
TEST(ClockTest, SteppedClockMovesOnlyWhenAdvanced) {
  platform::StartSteppedClock(33, 1000);
  EXPECT_EQ(platform::Milliseconds(), 1000u);
  EXPECT_EQ(platform::Milliseconds(), 1000u);
  platform::AdvanceSteppedClock();
  EXPECT_EQ(platform::Milliseconds(), 1033u);
  platform::AdvanceSteppedClock();
  platform::AdvanceSteppedClock();
  EXPECT_EQ(platform::Milliseconds(), 1099u);
  platform::SetFixedStep(0);
  platform::AdvanceSteppedClock();  // off the frame clock: nothing to advance
  EXPECT_LT(platform::Milliseconds() - SystemMilliseconds() + 1000u, 2000u) << "back to the real clock";
}

}  // namespace
