// The burst counter: each counted event takes one, the last one ends the series with a
// pause and a new count drawn in the kinds' order (pause first), a spread of 0 draws
// nothing, an empty count is left alone, and a series waits until the game time is
// past its pause.
#include <gtest/gtest.h>

#include "core/Random.h"
#include "game/ai/BurstCounter.h"

namespace {

using game::ai::BurstRule;
using game::ai::BurstStep;
using game::ai::CountBurst;
using game::ai::IsBurstPaused;

TEST(BurstCounterTest, EachEventTakesOneAndTheLastEndsTheSeriesWithAPauseAndANewCount) {
  // Seeded with 77 the generator gives 290, 16146, 20523, ...
  constexpr int kDraws[] = {290, 16146, 20523};
  constexpr uint32_t kNow = 40000;
  struct Row {
    int32_t count;
    BurstRule rule;
    BurstStep step;
    int32_t countAfter;
    int32_t pauseAfter;
    int draws;  // random numbers the step takes
    const char* reason;
  };
  const Row rows[] = {
      {3, {1000, 2500, 2, 3}, BurstStep::Counted, 2, 7, 0, "three left: one taken, the series goes on"},
      {1, {1000, 2500, 2, 3}, BurstStep::Ended, 2 + 16146 % 3, 40000 + 1000 + 290 % 2500, 2,
       "the last one: the pause drawn first, then the count"},
      {1, {1000, 2500, 10, 0}, BurstStep::Ended, 10, 40000 + 1000 + 290 % 2500, 1,
       "a fixed count draws only the pause"},
      {1, {500, 0, 1, 0}, BurstStep::Ended, 1, 40500, 0, "a fixed pause and count draw nothing"},
      {0, {1000, 2500, 2, 3}, BurstStep::Idle, 0, 7, 0, "an empty count is left alone"},
      {-1, {1000, 2500, 2, 3}, BurstStep::Idle, -1, 7, 0, "so is a negative one (bad saved data)"},
  };
  for (const Row& row : rows) {
    core::SeedRandom(77);
    int32_t count = row.count;
    int32_t pause = 7;
    EXPECT_EQ(CountBurst(count, pause, kNow, row.rule), row.step) << row.reason;
    EXPECT_EQ(count, row.countAfter) << row.reason;
    EXPECT_EQ(pause, row.pauseAfter) << row.reason;
    EXPECT_EQ(core::Random(), kDraws[row.draws]) << row.reason << ": the step took " << row.draws << " numbers";
  }
}

TEST(BurstCounterTest, ASeriesOfCountNEndsAtItsNthEventAndTheNextCountStaysInItsRange) {
  core::SeedRandom(135);
  const BurstRule rule = {2500, 2500, 3, 3};  // the robot woman's bolts
  int32_t count = 4;
  int32_t pause = 0;
  for (int series = 0; series < 50; ++series) {
    const int32_t length = count;
    for (int event = 1; event < length; ++event) ASSERT_EQ(CountBurst(count, pause, 1000, rule), BurstStep::Counted);
    ASSERT_EQ(CountBurst(count, pause, 1000, rule), BurstStep::Ended);
    EXPECT_GE(count, 3);
    EXPECT_LE(count, 5);
    EXPECT_GE(pause, 1000 + 2500);
    EXPECT_LE(pause, 1000 + 4999);
  }
}

TEST(BurstCounterTest, ANewSeriesWaitsUntilTheGameTimeIsPastThePause) {
  struct Row {
    int32_t pauseUntil;
    uint32_t now;
    bool isPaused;
    const char* reason;
  };
  const Row rows[] = {
      {5000, 4999, true, "before the pause ends"},
      {5000, 5000, true, "at its end: not yet later"},
      {5000, 5001, false, "a millisecond later"},
      {0, 1, false, "no pause set, the clock running"},
      {-10, 4294967280u, true, "a pause past the clock's wrap, the clock before it"},
      {-10, 4294967290u, false, "the clock past it, near the wrap"},
  };
  for (const Row& row : rows) EXPECT_EQ(IsBurstPaused(row.pauseUntil, row.now), row.isPaused) << row.reason;
}

}  // namespace
