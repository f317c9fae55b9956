// Whole numbers from text of data files (material lines, element attributes), read as
// atoi would but without its undefined results: the leading decimal number in the C
// locale, cut toward zero and held inside the range of int ("1e99" gives INT_MAX).
#pragma once

#include <climits>
#include <cmath>

#include "core/CLocale.h"

namespace render {

inline int ParseIntC(const char* text) {
  const double value = core::ParseDoubleC(text);
  if (std::isnan(value)) return 0;
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  return int(value);
}

}  // namespace render
