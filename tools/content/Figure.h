// The skeletons of the sample game's animated things, read from a description shared by
// the mesh generator (a skinned mesh: one box per bone), the level generator (the
// object's bones) and the clip tests (one track per bone). A description holds figures:
//   figure name=NAME
//     bone parent=P pos=X,Y,Z box=LX,LY,LZ,HX,HY,HZ [radius=R] [shown=0]
// Bones are numbered in order from 0 and each parent comes before its children (the
// root's parent is -1). pos is the rest offset from the parent bone; bones rest unturned.
// box gives two corners in the bone's frame; the radius defaults to half its diagonal.
// A box of no volume (a flat or zero one), or a bone marked shown=0, shows nothing in the
// skinned mesh: a bone that only carries something, or whose box only bounds the object.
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
  bool isShown = true;    // the skinned mesh has its box

  core::vec3_t Centre() const { return {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2}; }
  core::vec3_t HalfSize() const { return {(high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2}; }
  bool IsEmpty() const { return !(high.x > low.x && high.y > low.y && high.z > low.z); }
  bool HasMeshBox() const { return isShown && !IsEmpty(); }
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
