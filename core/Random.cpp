#include "core/Random.h"

namespace core {
namespace {
// Main thread only, as the runtime's rand() state was per thread there.
uint32_t randomState = 1;
}  // namespace

void SeedRandom(uint32_t seed) { randomState = seed; }

int Random() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7fff);
}

}  // namespace core
