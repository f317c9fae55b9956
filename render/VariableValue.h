// A console variable's value as the renderer reads it: through the kept entry at every
// use, with a fallback for runs without a console (tests that drive the renderer alone).
#pragma once

#include "core/Console.h"

namespace render {

inline float VariableOr(const core::ConsoleEntry* entry, float fallback) {
  return entry ? entry->Float() : fallback;
}

}  // namespace render
