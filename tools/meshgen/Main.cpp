// meshgen: writes the .meat3 meshes listed in a description into the game folder.
//   meshgen DESCRIPTION GAMEFOLDER
// One line per mesh; `out` is the file's path below the game folder without ".meat3":
//   box      out=meshes/crate size=X,Y,Z material=NAME [uv=UNITS] [centred=1]
//            [hinged=1]   (standing on z = 0; centred=1 puts its middle at the origin,
//            hinged=1 its -x face on the z axis)
//   ramp     out=... size=X,Y,Z material=NAME [uv=UNITS]
//   cylinder out=... radius=R height=H sides=N material=NAME
//   panel    out=... width=W height=H material=NAME [twosided=1]
//   face     out=... width=W height=H material=NAME [uvspan=S] [twosided=1] [upright=1]
//            (in the x-y plane, facing +z; its picture spans u and v 0 .. S, 1 by default;
//            upright=1: in the x-z plane facing -y, as an interface mesh faces the screen)
//   crossed  out=... width=W height=H material=NAME   (two upright quads crossing)
//   rock     out=... radius=R height=H sides=N rings=N material=NAME
//   sphere   out=... radius=R rings=N sides=N material=NAME   (centred on the origin)
//   skydome  out=... radius=R rings=N sides=N material=NAME
//   clouds   out=... size=S z=Z cells=N repeat=R material=NAME
//   bar      out=... length=L width=W bones=N segments=N material=NAME
//   figure   out=... figures=FILE name=FIGURE material=NAME   (FILE beside the description;
//            bones with an empty box or shown=0 show nothing)
//            [bones=A-B,C,...] [inflate=UNITS]   (some bones' boxes only, grown on every side)
// Files whose bytes would not change are left alone (content/Generator.h).
#include <cstdio>

#include "tools/content/Generator.h"
#include "tools/meshgen/MeshShapes.h"

namespace {

using meshgen::Mesh;

core::vec3_t ToVec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// "bones=4" or "bones=1-3,5,7": the figure's bones a part is made of, each below count.
bool ReadBoneList(const content::Entry& entry, int count, std::vector<int>& bones) {
  for (const std::string& item : entry.List("bones")) {
    const size_t dash = item.find('-', 1);
    content::Entry range = entry;
    range.values = {{"first", item.substr(0, dash)}, {"last", dash == std::string::npos ? item : item.substr(dash + 1)}};
    const int first = range.Int("first", -1);
    const int last = range.Int("last", -1);
    if (range.isBroken || first < 0 || last < first || last >= count) {
      std::fprintf(stderr, "line %d: bones=%s: bones are numbers or ranges A-B of the figure's %d\n", entry.line,
                   item.c_str(), count);
      return false;
    }
    for (int bone = first; bone <= last; ++bone) bones.push_back(bone);
  }
  return true;
}

bool BuildMesh(const content::Entry& entry, Mesh& mesh) {
  const std::string material = entry.Text("material");
  if (material.empty() || !entry.Has("out")) {
    std::fprintf(stderr, "line %d: a mesh needs out= and material=\n", entry.line);
    return false;
  }
  const float uvUnits = entry.Float("uv", 128);
  if (entry.kind == "box") {
    meshgen::BuildBox(mesh, ToVec(entry.Vec3("size", {64, 64, 64})), material, uvUnits,
                      entry.Int("centred", 0) != 0, entry.Int("hinged", 0) != 0);
  } else if (entry.kind == "ramp") {
    meshgen::BuildRamp(mesh, ToVec(entry.Vec3("size", {128, 64, 32})), material, uvUnits);
  } else if (entry.kind == "cylinder") {
    meshgen::BuildCylinder(mesh, entry.Float("radius", 16), entry.Float("height", 64), entry.Int("sides", 12),
                           material);
  } else if (entry.kind == "panel") {
    meshgen::BuildPanel(mesh, entry.Float("width", 64), entry.Float("height", 64), entry.Int("twosided", 0) != 0,
                        material);
  } else if (entry.kind == "face") {
    meshgen::BuildFacePanel(mesh, entry.Float("width", 64), entry.Float("height", 64), material,
                            entry.Float("uvspan", 1), entry.Int("twosided", 0) != 0, entry.Int("upright", 0) != 0);
  } else if (entry.kind == "crossed") {
    meshgen::BuildCrossedQuads(mesh, entry.Float("width", 4), entry.Float("height", 4), material);
  } else if (entry.kind == "rock") {
    const int sides = entry.Int("sides", 8);
    const int rings = entry.Int("rings", 3);
    if (sides < 3 || rings < 1) {
      std::fprintf(stderr, "line %d: a rock needs three sides and a ring\n", entry.line);
      return false;
    }
    meshgen::BuildRock(mesh, entry.Float("radius", 4), entry.Float("height", 2), sides, rings, material);
  } else if (entry.kind == "sphere") {
    const int sides = entry.Int("sides", 16);
    const int rings = entry.Int("rings", 8);
    // (rings + 1) x (sides + 1) vertices must stay within the format's 65536.
    if (sides < 3 || rings < 2 || sides > 255 || rings > 255) {
      std::fprintf(stderr, "line %d: a sphere needs 3 to 255 sides and 2 to 255 rings\n", entry.line);
      return false;
    }
    meshgen::BuildSphere(mesh, entry.Float("radius", 32), rings, sides, material);
  } else if (entry.kind == "skydome") {
    meshgen::BuildSkyDome(mesh, entry.Float("radius", 4000), entry.Int("rings", 8), entry.Int("sides", 16), material);
  } else if (entry.kind == "clouds") {
    meshgen::BuildCloudPlane(mesh, entry.Float("size", 8000), entry.Float("z", 1500), entry.Int("cells", 4),
                             entry.Float("repeat", 4), material);
  } else if (entry.kind == "bar") {
    const int bones = entry.Int("bones", 2);
    const int segments = entry.Int("segments", 8);
    if (bones < 1 || segments < 1) {
      std::fprintf(stderr, "line %d: a bar needs a bone and a segment\n", entry.line);
      return false;
    }
    meshgen::BuildSkinnedBar(mesh, entry.Float("length", 128), entry.Float("width", 16), bones, segments, material);
  } else if (entry.kind == "figure") {
    content::Figure figure;
    if (!content::ReadFigure(entry.Path("figures"), entry.Text("name"), figure)) return false;
    std::vector<int> bones;
    if (!ReadBoneList(entry, static_cast<int>(figure.bones.size()), bones)) return false;
    meshgen::BuildFigure(mesh, figure, material, bones, entry.Float("inflate", 0.0f));
  } else {
    std::fprintf(stderr, "line %d: unknown mesh kind %s\n", entry.line, entry.kind.c_str());
    return false;
  }
  return !entry.isBroken;
}

}  // namespace

int main(int argc, char** argv) {
  return content::RunGenerator(argc, argv, "meshgen", [](const content::Entry& entry, std::filesystem::path& path,
                                                          std::vector<uint8_t>& bytes) {
    Mesh mesh;
    path = entry.Text("out") + ".meat3";
    return BuildMesh(entry, mesh) && meshgen::WriteMeat(mesh, bytes);
  });
}
