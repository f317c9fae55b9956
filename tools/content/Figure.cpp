// Reading the figure descriptions (see Figure.h).
#include "tools/content/Figure.h"

#include <cstdio>

#include "tools/content/Description.h"

namespace content {

// Builds a figure's bone list from a description and sums rest offsets along it. ReadFigure takes
// the first entry with the wanted name and accepts a bone only if its parent came earlier.
// RestPosition relies on that order: each step up lowers the index, so its loop must end.
core::vec3_t Figure::RestPosition(int boneIndex) const {
  core::vec3_t at;
  // Parents come first, so the walk up ends at the root; the root's own offset is the
  // object's placement, not part of the figure.
  for (int i = boneIndex; i > 0; i = bones[static_cast<size_t>(i)].parent) {
    const core::vec3_t& step = bones[static_cast<size_t>(i)].position;
    at = {at.x + step.x, at.y + step.y, at.z + step.z};
  }
  return at;
}

// The figure is reset once the entry's body is split, so a failure at a later bone leaves it
// partly filled.
bool ReadFigure(const std::filesystem::path& path, const std::string& name, Figure& figure) {
  std::vector<Entry> entries;
  if (!ReadDescription(path, entries)) return false;
  for (const Entry& entry : entries) {
    if (entry.kind != "figure" || entry.Text("name") != name) continue;
    std::vector<Entry> lines;
    if (!ParseBody(entry, lines)) return false;
    figure = Figure();
    figure.name = name;
    for (const Entry& line : lines) {
      FigureBone bone;
      bone.parent = line.Int("parent", -1);
      const std::array<float, 3> position = line.Vec3("pos", {0, 0, 0});
      bone.position = {position[0], position[1], position[2]};
      const std::vector<float> box = line.Floats("box");
      const int index = static_cast<int>(figure.bones.size());
      // The size test comes before the corners are read, as a missing or bad box gives an empty
      // list. Equal corners pass, so flat boxes are allowed. Bone 3 may name parent 0, 1 or 2.
      if (line.kind != "bone" || line.isBroken || box.size() != 6 || box[0] > box[3] || box[1] > box[4] ||
          box[2] > box[5] || (index == 0 ? bone.parent != -1 : bone.parent < 0 || bone.parent >= index)) {
        std::fprintf(stderr, "%s:%d: a bone needs box=LOW,HIGH and a parent before it (-1 for the first)\n",
                     path.c_str(), line.line);
        return false;
      }
      bone.low = {box[0], box[1], box[2]};
      bone.high = {box[3], box[4], box[5]};
      // Needs low and high set first: corners -3,-4,0 and 3,4,0 give a half size of 3,4,0 and a
      // radius of 5.
      bone.radius = line.Float("radius", bone.HalfSize().Len());
      bone.isShown = line.Int("shown", 1) != 0;
      figure.bones.push_back(bone);
    }
    if (figure.bones.empty()) {
      std::fprintf(stderr, "%s:%d: figure %s has no bones\n", path.c_str(), entry.line, name.c_str());
      return false;
    }
    return true;
  }
  std::fprintf(stderr, "%s: no figure named %s\n", path.c_str(), name.c_str());
  return false;
}

}  // namespace content
