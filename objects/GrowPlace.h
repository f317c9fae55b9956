// The grow place (LINK type 12, element "grow_place"): a patch of level surface to be
// covered with small scattered plants (grass tufts, leaves, stones, bolts, caps). The
// level author gives a triangle mesh of the patch (a "MEAT" surface file), a density, a
// size, a colour and a run of rows of the plant table; the node scatters instances over
// the triangles once, in a repeatable pseudo-random pattern hashed from float bit
// patterns and the noise table, and keeps them. It draws nothing: the vegetation cells
// (objects/GrowManager.h) collect the instances near the camera and draw them.
//
// What this leaves to others: the plant table and the noise table (the vegetation
// manager's), the drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Vector.h"
#include "scene/Link.h"

namespace platform {
class XmlNode;
}

namespace scene {
class NodeServices;
}

namespace objects {

struct NoiseTable;

using scene::kLinkTypeGrowPlace;
constexpr int kMeatNameSize = 64;           // with the terminator: names of 64 or more are refused
constexpr uint32_t kSurfaceVersion = 49;
// A dense place on a big surface would visit billions of grid points at load; past this
// many (a few seconds of loading) the node stops scattering, with a log line.
constexpr int64_t kMaxGridPoints = 16 * 1024 * 1024;

struct GrowInstance {
  int32_t plant;          // row of the plant table; rows outside it are never drawn
  core::vec3_t position;  // world
  float angleDeg;         // about the vertical
  float scale;
  float swayGroup;        // 0 .. 15
};

// A surface as its file gives it: vertices in the frame of the owner's bone 0, three
// indices per triangle, each below the vertex count.
struct GrowSurface {
  std::vector<core::vec3_t> vertices;
  std::vector<uint16_t> indices;
};

// Parses a surface file's bytes: "MEAT", version 49, vertex and index counts, the
// vertices, the indices (little-endian). False for other characters or versions, counts
// that do not fit the file, an index count that is no multiple of 3 or an index past
// the vertices; surface is left empty then.
[[nodiscard]] bool ParseGrowSurface(std::string_view bytes, GrowSurface& surface);

class GrowPlace : public scene::LINK {
 public:
  explicit GrowPlace(scene::LINK* parentNode = nullptr);

  int GetType() const override { return kLinkTypeGrowPlace; }
  // The first call with a loaded surface scatters the instances (with the installed
  // noise table); later calls do nothing. Runs from the tree update and the cell build.
  void Update(uint32_t timeMs) override;
  std::string SaveXML() const override;
  // Same name, density, size, colour and rows; the surface is loaded again and the
  // instances are scattered anew at its first Update.
  scene::LINK* Clone() const override;

  // Reads the element: colour, grow_density, grow_size, start_meat, meat_count and
  // meatname, then loads the surface. False (with a log line) without a name, with a
  // name of 64 or more characters or when the surface does not load.
  bool LoadXml(const platform::XmlNode& element);
  // Reads the surface named by meatName through the search list; true on success.
  bool LoadSurface();
  // The scatter itself, with the given noise table; the node's Update calls it once.
  // Costs one visit per grid point of every triangle's box (at most kMaxGridPoints).
  void GenerateInstances(const NoiseTable& noise);

  bool HasSurface() const { return hasSurface; }
  bool HasInstances() const { return hasInstances; }

  char meatName[kMeatNameSize];
  GrowSurface surface;
  std::vector<GrowInstance> instances;  // empty until generated
  float growDensity;  // >= 0.0001
  float growSize;     // >= 0.0001
  float colour[3];    // r, g, b of every vertex of the node's plants
  int startMeat;
  int meatCount;      // below 1 scatters nothing (logged)
  int64_t gridPointLimit = kMaxGridPoints;  // tests lower it to reach the cap quickly

 private:
  bool hasSurface;
  bool hasInstances;
};

// Registers "grow_place" with the scene's node kinds. Once at start.
void RegisterGrowPlaceKind(scene::NodeServices& services);

}  // namespace objects
