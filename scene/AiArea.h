// The records of a room's AI navigation data: the AI planes and the AI zones with their
// navigation points. Rooms own the arrays; the room and zone XML reads and writes them,
// and only that XML and the monsters' navigation read them.
#pragma once

#include <vector>

#include "core/Vector.h"

namespace scene {

// An AI navigation plane of a room; nothing but the room XML reads it.
struct AIPlane {
  int id = 0;
  int type = 0;
  int linkTo = 0;
  core::vec3_t position;  // zero after construction
  core::vec3_t rotation;  // zero after construction
  float sizeX = 0.0f;
  float sizeY = 0.0f;
};

// A link of a navigation point to another point of its zone.
struct AIPointLink {
  int to = 0;              // the id of the target point
  int how = 0;             // the kind of passage
  float distance = -1.0f;  // between the two points, -1 until computed
};

struct AIPoint {
  static constexpr int kMaxLinks = 4;

  int id = -1;
  int type = -1;
  core::vec3_t position;
  core::vec3_t direction;  // unit vector towards the level's origin
  AIPointLink links[kMaxLinks];
  int linkCount = 0;  // 0 .. kMaxLinks
};

// A circular area of a room with its small graph of navigation points.
struct AIZone {
  core::vec3_t position;  // the zone's centre
  float radius = 0.0f;
  int type = 0;
  int linkedRoom = -1;  // the room index of a neighbouring zone; -1 none
  std::vector<AIPoint> points;
};

}  // namespace scene
