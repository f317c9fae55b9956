// growsurface: writes the triangle surfaces of grow places ("MEAT" version 49).
//   growsurface DESCRIPTION GAMEFOLDER
// Entries:
//   surface out=FILE                  one file, then its body lines in order:
//     vertex pos=X,Y,Z                  a vertex in the frame of the owner's bone 0
//     triangle corners=A,B,C            three vertex numbers (from 0), counter-clockwise
//                                       seen from above, so the surface faces +z
// The file: "MEAT", version, vertex count, index count (u32 each), the vertices (three
// floats each), the indices (u16 each), all little-endian.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/content/Generator.h"

namespace {

constexpr uint32_t kSurfaceVersion = 49;

void AppendU32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
}

void AppendFloat(std::vector<uint8_t>& bytes, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  AppendU32(bytes, bits);
}

bool Refuse(const content::Entry& entry, const content::Entry& line, const char* what) {
  std::fprintf(stderr, "growsurface: %s, line %d: %s\n", entry.file.string().c_str(), line.line, what);
  return false;
}

bool MakeSurface(const content::Entry& entry, std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  if (entry.kind != "surface" || !entry.Has("out")) return false;
  std::vector<content::Entry> lines;
  if (!content::ParseBody(entry, lines)) return false;
  std::vector<std::array<float, 3>> vertices;
  std::vector<uint16_t> indices;
  for (const content::Entry& line : lines) {
    if (line.kind.empty()) continue;
    if (line.kind == "vertex" && line.Has("pos")) {
      vertices.push_back(line.Vec3("pos", {0, 0, 0}));
    } else if (line.kind == "triangle" && line.Has("corners")) {
      const std::array<float, 3> corners = line.Vec3("corners", {-1, -1, -1});
      for (const float corner : corners) {
        if (corner < 0 || corner >= 65536 || std::floor(corner) != corner) return Refuse(entry, line, "no vertex number");
        indices.push_back(uint16_t(corner));
      }
    } else {
      return Refuse(entry, line, "neither a vertex nor a triangle");
    }
    if (line.isBroken) return Refuse(entry, line, "unreadable");
  }
  for (const uint16_t index : indices) {
    if (index >= vertices.size()) return Refuse(entry, entry, "a triangle names a vertex past the last");
  }
  bytes = {'M', 'E', 'A', 'T'};
  AppendU32(bytes, kSurfaceVersion);
  AppendU32(bytes, uint32_t(vertices.size()));
  AppendU32(bytes, uint32_t(indices.size()));
  for (const std::array<float, 3>& vertex : vertices) {
    for (const float value : vertex) AppendFloat(bytes, value);
  }
  for (const uint16_t index : indices) {
    bytes.push_back(uint8_t(index & 255));
    bytes.push_back(uint8_t(index >> 8));
  }
  path = entry.Text("out");
  return true;
}

}  // namespace

int main(int argc, char** argv) { return content::RunGenerator(argc, argv, "growsurface", MakeSurface); }
