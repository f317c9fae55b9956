// The burst counter of the monsters that fire in series (shots, bolts, attack runs):
// each counted event takes one from the count; the event that takes the last one ends
// the series, which starts a pause and draws the next series' count. The kinds differ
// only in their numbers (BurstRule) and in what the ending event does (some fire with
// it, some fire nothing), so they keep their own count and time fields and step them
// here.
//
// What this leaves to the kinds: which event counts, whether the ending event fires,
// and when a new series may begin (IsPaused against the game time).
#pragma once

#include <cstdint>

namespace game::ai {

// The numbers of a kind's series: the pause after one ends lasts pauseMs + random %
// pauseSpreadMs, the next count is count + random % countSpread. A spread of 0 draws no
// random number. The pause is drawn first, then the count, which keeps the kinds'
// sequences of random numbers.
struct BurstRule {
  int32_t pauseMs = 0;
  int32_t pauseSpreadMs = 0;  // >= 0
  int32_t count = 1;          // >= 1
  int32_t countSpread = 0;    // >= 0
};

enum class BurstStep {
  Idle,     // the count was already 0: nothing changed
  Counted,  // one taken, the series goes on
  Ended,    // the last one taken: the pause and the next count are set
};

// Counts one event of the series at game time nowMs. A count of 0 or less is left
// alone (Idle); otherwise it falls by one, and on reaching 0 *pauseUntilMs := nowMs +
// the pause and *count := the next count (Ended).
BurstStep CountBurst(int32_t& count, int32_t& pauseUntilMs, uint32_t nowMs, const BurstRule& rule);

// Whether a new series must still wait at game time nowMs: it may start only once the
// time is later than pauseUntilMs (the kinds' "game time later than").
inline bool IsBurstPaused(int32_t pauseUntilMs, uint32_t nowMs) {
  return static_cast<int32_t>(nowMs - static_cast<uint32_t>(pauseUntilMs)) <= 0;
}

}  // namespace game::ai
