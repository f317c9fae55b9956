// Whether numbers read from a file are finite. Loaders refuse positions, matrices, keys
// and values that hold an infinity or a NaN: one such number spreads through every
// product it reaches, into a whole skinned mesh, a pose or a physics step.
#pragma once

#include <cmath>
#include <cstddef>

namespace core {

// The index of the first number that is not finite, or count when all are.
inline size_t FirstNonFinite(const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return i;
  }
  return count;
}

inline bool AreFinite(const float* values, size_t count) { return FirstNonFinite(values, count) == count; }

}  // namespace core
