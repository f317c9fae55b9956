// What the render device starts and stops of the scene objects' side: the vegetation
// manager and the wallmark pools. Both belong to the scene-object kinds, which are not
// built yet; until then these keep the device's calls in their places and do nothing.
// When the kinds land, these become their faces, and the device's calls stay as they are.
#pragma once

#include <cstdint>

namespace render {

// Vegetation: cells of plant meshes around the camera. The device makes the one
// instance after the post-process effects and destroys it at shutdown.
class GrowManager {
 public:
  // Prepares the cells and loads the plant meshes; once, right after construction.
  void LoadMeshes() {}
  // 0 marks every cell for rebuild (a fresh load, a full clear); the game clock shifts
  // the cells with the camera and rebuilds at most one.
  void Update(uint32_t clockMs) { (void)clockMs; }
  // Draws the cells inside the current target's frustum.
  void Draw() {}
};

// The wallmark pools: buffers and textures made once per run.
namespace WallMarks {
// Resets the pools and makes their buffers and textures; last step of the device start
// and of a full scene clear.
inline void Init() {}
// Frees the pools' buffers and textures; first step of the device shutdown.
inline void Release() {}
}  // namespace WallMarks

}  // namespace render
