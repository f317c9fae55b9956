// Aiming what a monster throws or fires: projectiles and effects fly along their own
// -x axis, so their bone 0 takes the rotation that turns (-1, 0, 0) into the direction
// of flight.
#pragma once

#include "core/Quaternion.h"
#include "core/Vector.h"

namespace game::ai {

// The unit rotation turning (-1, 0, 0) into the direction of v (any length). Along -x,
// for a zero or non-finite v, it is the identity; along +x a half turn about z, where
// the cross product gives no axis.
core::Quaternion AimRotation(core::vec3_t v);

}  // namespace game::ai
