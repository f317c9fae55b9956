// What the render device starts and stops of the scene objects' side: the vegetation
// manager and the wallmark pools. The scene objects sit above the renderer, so the
// device reaches the pools through a seam main fills (the pools' drawing and growth
// come through the target context); the vegetation is not built yet, and its stand-in
// keeps the device's calls in their places.
#pragma once

#include <cstdint>
#include <functional>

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

// The wallmark pools' start and stop, as main fills them; an empty one does nothing.
struct SceneObjectServices {
  std::function<void()> initWallMarks;
  std::function<void()> releaseWallMarks;
};

// The services the device calls from now on; null goes back to none. The caller keeps
// them alive while installed.
void InstallSceneObjectServices(const SceneObjectServices* services);

// The wallmark pools: buffers and textures made once per run.
namespace WallMarks {
// Resets the pools and makes their buffers and textures; last step of the device start
// and of a full scene clear.
void Init();
// Frees the pools' buffers and textures; first step of the device shutdown.
void Release();
}  // namespace WallMarks

}  // namespace render
