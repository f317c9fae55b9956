// The one pseudo-random generator of the engine, the same sequence as the MSVC runtime's
// rand(): stored levels, scripts and tuning tables were balanced against it.
#pragma once

#include <cstdint>

namespace core {

constexpr int kRandMax = 0x7fff;

// srand(): seed 1 is the state at program start.
void SeedRandom(uint32_t seed);

// rand(): 0..32767. state = state * 214013 + 2531011; result = (state >> 16) & 0x7fff.
int Random();

}  // namespace core
