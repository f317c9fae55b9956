// The skeletons of the sample game's animated things, read from a description shared by
// the mesh generator (a skinned mesh: one box per bone), the level generator (the
// object's bones) and the clip tests (one track per bone). A description holds figures:
//   figure name=NAME
//     bone parent=P pos=X,Y,Z box=LX,LY,LZ,HX,HY,HZ [radius=R]
// Bones are numbered in order from 0 and each parent comes before its children (the
// root's parent is -1). pos is the rest offset from the parent bone; bones rest unturned.
// box gives two corners in the bone's frame; the radius defaults to half its diagonal.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/Vector.h"

namespace content {

struct FigureBone {
  int parent = -1;
  core::vec3_t position;  // from the parent bone
  core::vec3_t low, high; // the box, in the bone's frame
  float radius = 0.0f;

  core::vec3_t Centre() const { return {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2}; }
  core::vec3_t HalfSize() const { return {(high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2}; }
};

struct Figure {
  std::string name;
  std::vector<FigureBone> bones;

  // Where bone i rests in the root bone's frame (the root itself at the origin).
  core::vec3_t RestPosition(int boneIndex) const;
};

// The figure called name in the description at path; false with a line on stderr when
// the file or the figure cannot be read, a parent does not come before its bone, or a
// box is not six numbers with its high corner above the low one.
[[nodiscard]] bool ReadFigure(const std::filesystem::path& path, const std::string& name, Figure& figure);

}  // namespace content
