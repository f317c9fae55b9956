// Angle units and the trigonometry every transform shares. Angles from files and scripts
// are degrees; they become radians through one 32-bit factor, so every caller turns a
// given angle into the same float.
#pragma once

#include <algorithm>
#include <cmath>

namespace core {

// pi / 180 rounded to a float, the factor stored levels and scripts were tuned with.
constexpr float kDegToRad = 0.017453292f;
// 180 / pi rounded to a float (57.2957763671875), the way back: scene files, cameras and
// occluders turn radians into degrees with it.
constexpr float kRadToDeg = 57.2957763671875f;

// Sine and cosine of a float angle in radians, evaluated and returned at double precision;
// callers round once when they store the result.
inline double SinF(float angleRad) { return std::sin(static_cast<double>(angleRad)); }
inline double CosF(float angleRad) { return std::cos(static_cast<double>(angleRad)); }

// asin and acos of a value that rounding may have pushed a few ulps past +-1 (a dot product
// of unit vectors, an element of a rotation matrix): the argument is clamped so the result
// is +-pi/2 or 0/pi instead of NaN. NaN stays NaN.
inline float AsinClamped(float value) { return std::asin(std::clamp(value, -1.0f, 1.0f)); }
inline float AcosClamped(float value) { return std::acos(std::clamp(value, -1.0f, 1.0f)); }

}  // namespace core

using core::CosF;
using core::SinF;
