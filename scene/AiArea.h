// The records of a room's AI navigation data: the AI planes and the AI zones with their
// navigation points. Rooms own the arrays; the room and zone XML reads and writes them,
// and only that XML and the monsters' navigation read them.
#pragma once

#include <string>
#include <vector>

#include "core/Vector.h"

namespace platform {
class XmlNode;
}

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

  // The "ai_point" element: id and type (-1 when missing), the position (the direction
  // follows from it) and the links of "link_to"; links past kMaxLinks are ignored with
  // a log line naming roomNumber. Distances are the zone's to compute.
  void LoadXml(const platform::XmlNode& element, int roomNumber);
  std::string SaveXML() const;
};

// A circular area of a room with its small graph of navigation points.
struct AIZone {
  core::vec3_t position;  // the zone's centre
  float radius = 0.0f;
  int type = 0;
  int linkedRoom = -1;  // the room index of a neighbouring zone; -1 none
  std::vector<AIPoint> points;

  // The "ai_zone" element in place of the zone's points: radius, type, the centre and
  // one point per "ai_point" child (counted first; "points_num" sizes nothing and is
  // only checked, with a log line naming roomNumber when the file has more points),
  // then every link's distance. Load time only: allocates the points.
  void LoadXml(const platform::XmlNode& element, int roomNumber);
  // The element as the game writes it: "%f" numbers, lines ending in "\n\r", the
  // point count as "points_num"; "rotation" is each point's direction.
  std::string SaveXML() const;
  // Each link's distance to the first point of the zone with its target id; -1 when
  // no point has that id.
  void ComputeLinkDistances();
};

}  // namespace scene
