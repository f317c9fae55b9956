#include "game/ai/MonsterAim.h"

#include <cmath>

namespace game::ai {

core::Quaternion AimRotation(core::vec3_t v) {
  const core::Quaternion identity(0.0f, 0.0f, 0.0f, 1.0f);
  const double x = v.x, y = v.y, z = v.z;
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0.0) || !std::isfinite(length)) return identity;
  // The axis is (-1, 0, 0) x v, which has no x part; its length is the sine of the turn.
  const double axisY = z / length, axisZ = -y / length;
  const double sine = std::sqrt(axisY * axisY + axisZ * axisZ);
  const double cosine = -x / length;
  // atan2 keeps the angle exact where arccos of a rounded cosine would leave its range
  // or lose half the digits (near +-x).
  const double angleDeg = std::atan2(sine, cosine) * (180.0 / 3.14159265358979323846);
  core::Quaternion turn;
  if (sine < 1e-12) {
    if (cosine > 0.0) return identity;
    turn.FromAxisAngle(180.0f, 0.0f, 0.0f, 1.0f);
    return turn;
  }
  turn.FromAxisAngle(static_cast<float>(angleDeg), 0.0f, static_cast<float>(axisY / sine),
                     static_cast<float>(axisZ / sine));
  turn.Normalize();
  return turn;
}

}  // namespace game::ai
