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
#include <utility>

#include "tools/content/ContentFile.h"
#include "tools/content/Generator.h"

namespace {

constexpr uint32_t kSurfaceVersion = 49;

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
  content::ByteWriter out;
  out.Bytes("MEAT", 4);
  out.U32(kSurfaceVersion);
  out.U32(uint32_t(vertices.size()));
  out.U32(uint32_t(indices.size()));
  for (const std::array<float, 3>& vertex : vertices) {
    for (const float value : vertex) out.F32(value);
  }
  for (const uint16_t index : indices) out.U16(index);
  bytes = std::move(out.bytes);
  path = entry.Text("out");
  return true;
}

}  // namespace

int main(int argc, char** argv) { return content::RunGenerator(argc, argv, "growsurface", MakeSurface); }
