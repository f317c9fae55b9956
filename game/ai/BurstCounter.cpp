// The burst counter (see BurstCounter.h).
#include "game/ai/BurstCounter.h"

#include "core/Random.h"

namespace game::ai {

namespace {

// base + random % spread; no number drawn for a spread of 0 or less.
int32_t Spread(int32_t base, int32_t spread) { return spread > 0 ? base + core::Random() % spread : base; }

}  // namespace

BurstStep CountBurst(int32_t& count, int32_t& pauseUntilMs, uint32_t nowMs, const BurstRule& rule) {
  if (count <= 0) return BurstStep::Idle;
  if (--count > 0) return BurstStep::Counted;
  pauseUntilMs = static_cast<int32_t>(nowMs + static_cast<uint32_t>(Spread(rule.pauseMs, rule.pauseSpreadMs)));
  count = Spread(rule.count, rule.countSpread);
  return BurstStep::Ended;
}

}  // namespace game::ai
