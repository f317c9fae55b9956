// The sample level: box rooms joined by portals, and objects placed in them, written as a
// scene document.
//
// Rooms are axis-aligned boxes; their six bounding planes face inwards (a point is inside
// where every plane value is positive). Two rooms that share a wall may be joined by a
// portal: an opening centred in the shared wall, from the floor up. Each room lists the
// portal in its own `portals` element, its corners wound so that the portal's normal,
// (P1 - P0) x (P2 - P1), points into that room: the game follows a portal only when the eye
// lies on that side. Room numbers count from 1, as in the file.
//
// What the level generator leaves to the description: everything inside an object beside
// its position (meshes, lights, flares, emitters, mirrors) and the scene's own elements
// (resources, lighting, fog, camera) are XML lines copied as written.
//
// A kit ("kit name=K", its body XML lines) is what every object of a kind carries (a
// monster's walker, occluder boxes and mesh); an object line with kit=K takes the kit's
// lines before its own. A kit that says how a probe kills its kind (probe_part,
// probe_amount, probe_kind) makes its objects the targets of the level's probe: "probe
// name=N script=PATH" writes a pool object N run by a script that posts each of them, by
// name and in level order, one EM_DAMAGE of that part, amount (as float bits in i[7])
// and damage kind, with no attacker.
//
// An arsenal ("arsenal name=A", its weapon and ammo lines) is the hero's saved state, the
// bytes his controller keeps in a saved game; an object line with arsenal=A carries it
// as its "variables" element, so the loader hands it to the hero as a saved game does.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "tools/content/Description.h"
#include "tools/meshgen/MeshShapes.h"

namespace levelgen {

struct Plane {
  float a, b, c, d;
};

struct Room {
  int id = 0;  // 1-based
  core::vec3_t low, high;
  int soundEnvironment = 0;
  std::vector<std::string> aiArea;         // the XML lines inside its ai_area, as written
  std::vector<meshgen::Opening> openings;  // filled by JoinRooms
};

struct Portal {
  int fromRoom = 0, toRoom = 0;         // 1-based; the portal sits in fromRoom's list
  std::array<core::vec3_t, 4> corners;  // normal into fromRoom
};

// The six planes of a room in the order: -x side, +x side, -y side, +y side, ceiling, floor.
std::array<Plane, 6> RoomPlanes(const Room& room);

// The two portals (one in each room's list) of an opening `width` x `height` in the wall
// that rooms a and b share, and the matching wall openings for their shells. False with
// a line on stderr when the rooms share no wall or their walls do not line up.
[[nodiscard]] bool JoinRooms(Room& a, Room& b, float width, float height, std::vector<Portal>& portals);

// The FreeWalk element of the state table `name` in a table description (Walks.txt
// shows its lines). False with a line on stderr when a state, its clip or an event does
// not fit.
[[nodiscard]] bool FreeWalkElement(const std::filesystem::path& tables, const std::string& name, std::string& xml);

// A text file a level brings with it (the probe's script), its path below the game
// folder.
struct LevelFile {
  std::string path;
  std::string text;
};

// Replaces each "include file=NAME" entry by the entries of that description (beside the
// one including it), includes of includes too. False with a line on stderr when one
// cannot be read or they nest past eight.
[[nodiscard]] bool ExpandIncludes(std::vector<content::Entry>& entries);

// The whole scene document from a level description (see Level.txt for its entries, and
// PoliceLevel.txt for kits and the probe), and the files it brings. False with a line on
// stderr on a bad entry.
[[nodiscard]] bool WriteLevel(const std::vector<content::Entry>& entries, std::vector<Room>& rooms,
                              std::string& xml, std::vector<LevelFile>& files);
[[nodiscard]] bool WriteLevel(const std::vector<content::Entry>& entries, std::vector<Room>& rooms,
                              std::string& xml);

}  // namespace levelgen
