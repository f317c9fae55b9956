// levelgen: writes a level and the shells of its rooms into the game folder.
//   levelgen DESCRIPTION GAMEFOLDER
// Entries (Level.txt shows them all):
//   scene out=Start.XML [screen=T]  followed by indented XML lines for the scene's own elements;
//                                    T names the loading screen's texture
//   room id=N min=X,Y,Z max=X,Y,Z [snd_env=E] mesh=meshes/roomN floor=M wall=M [ceiling=M] [decal=M]
//                                    followed by indented XML lines of its ai_area
//                                    (FullLevel.txt shows them)
//   portal rooms=A,B [width=W] [height=H]
//   object name=N list=... pos=X,Y,Z ...   followed by indented XML lines of its nodes
//                                          (an <animations> block goes into its position);
//                                          figures=FILE figure=NAME takes a figure's bones,
//                                          kit=K the lines of "kit name=K", arsenal=A
//                                          the hero's saved state of "arsenal name=A"
//   kit name=K [probe_part=P probe_amount=A probe_kind=D]   followed by the kind's XML lines
//   probe name=N script=FOLDER/FILE.scv   the probe pool object and its script
//   arsenal name=A current=W slots=...    the hero's weapons, ammunition and health as
//                                          his save keeps them (RangeLevel.txt shows it)
//   include file=DESCRIPTION              that description's entries, here
// Files whose bytes would not change are left alone. Exit status 1 on any failure.
#include <cstdio>

#include "tools/content/ContentFile.h"
#include "tools/levelgen/LevelWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: levelgen DESCRIPTION GAMEFOLDER\n", stderr);
    return 1;
  }
  const std::filesystem::path folder = argv[2];
  std::vector<content::Entry> entries;
  std::vector<levelgen::Room> rooms;
  std::string xml;
  std::vector<levelgen::LevelFile> files;
  if (!content::ReadDescription(argv[1], entries) || !levelgen::ExpandIncludes(entries) ||
      !levelgen::WriteLevel(entries, rooms, xml, files)) {
    return 1;
  }
  std::string levelName;
  for (const content::Entry& entry : entries) {
    if (entry.kind == "scene") levelName = entry.Text("out");
  }
  if (levelName.empty() || !content::WriteIfChanged(folder / levelName, xml)) {
    std::fprintf(stderr, "levelgen: %s: no scene out= or the level cannot be written\n", argv[1]);
    return 1;
  }
  for (const levelgen::LevelFile& file : files) {
    if (!content::WriteIfChanged(folder / file.path, file.text)) return 1;
  }
  for (const content::Entry& entry : entries) {
    if (entry.kind != "room") continue;
    const levelgen::Room& room = rooms[static_cast<size_t>(entry.Int("id", 1) - 1)];
    const meshgen::RoomMaterials materials{entry.Text("floor"), entry.Text("wall"), entry.Text("ceiling"),
                                           entry.Text("decal")};
    meshgen::Mesh mesh;
    meshgen::BuildRoomShell(mesh, room.low, room.high, room.openings, materials, entry.Float("uv", 128));
    std::vector<uint8_t> bytes;
    if (!entry.Has("mesh") || materials.floor.empty() || materials.wall.empty() || !meshgen::WriteMeat(mesh, bytes) ||
        !content::WriteIfChanged(folder / (entry.Text("mesh") + ".meat3"), bytes)) {
      std::fprintf(stderr, "levelgen: %s, line %d: room shell not written\n", argv[1], entry.line);
      return 1;
    }
  }
  return 0;
}
