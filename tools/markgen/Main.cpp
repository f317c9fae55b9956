// markgen: writes scene files that hold only wallmarks.
//   markgen DESCRIPTION GAMEFOLDER
// Entries (Marks.txt shows them):
//   marks out=FILE [seed=S]           the generator seeded with S (1 by default), then
//     mark kind=K pos=X,Y,Z [size=S] [speed=V]   one PlaceWallMark each, in order, on the
//                                     floor plane z = pos z
// The marks go through the engine's own pools without GL, and the file is "<scene>" with
// the one "wallmarks" element the scene writer would write for them.
#include <array>
#include <cstdio>

#include "core/Random.h"
#include "objects/WallMarks.h"
#include "scene/SerialStream.h"
#include "tools/content/Generator.h"

namespace {

bool MakeMarks(const content::Entry& entry, std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  if (entry.kind != "marks" || !entry.Has("out")) return false;
  std::vector<content::Entry> lines;
  if (!content::ParseBody(entry, lines)) return false;
  core::SeedRandom(static_cast<uint32_t>(entry.Int("seed", 1)));
  objects::WallMarks marks;
  marks.uploadBuffer = [](const render::VertexBuffer&, const void*) {};
  marks.Init();
  for (const content::Entry& line : lines) {
    if (line.kind.empty()) continue;
    if (line.kind != "mark") return false;
    const std::array<float, 3> p = line.Vec3("pos", {0, 0, 0});
    const core::vec3_t point(p[0], p[1], p[2]);
    // A floor triangle through the point's height, its normal straight up.
    const core::vec3_t floor[3] = {{0, 0, p[2]}, {512, 0, p[2]}, {0, 512, p[2]}};
    const int kind = line.Int("kind", -1);
    const int before = kind >= 0 && kind < objects::kWallMarkKinds ? marks.Pool(kind).liveQuads : -1;
    marks.PlaceWallMark(kind, point, floor, line.Float("size", -1), line.Float("speed", -1));
    if (line.isBroken || before < 0 || marks.Pool(kind).liveQuads == before) {
      std::fprintf(stderr, "markgen: %s, line %d: mark not placed\n", entry.file.string().c_str(), line.line);
      return false;
    }
  }
  scene::SerialStream stream;  // writing
  marks.Serialize(stream);
  const std::string text = "<scene>\n<wallmarks >" + stream.ToHex() + "</wallmarks>\n</scene>\n";
  path = entry.Text("out");
  bytes.assign(text.begin(), text.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) { return content::RunGenerator(argc, argv, "markgen", MakeMarks); }
