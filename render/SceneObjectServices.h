// What the render device starts and stops of the scene objects' side: the vegetation
// manager and the wallmark pools. The scene objects sit above the renderer, so the
// device reaches both through a seam main fills (the pools' drawing and growth and the
// vegetation's drawing come through the target context).
#pragma once

#include <cstdint>
#include <functional>

namespace render {

// The wallmark pools' start and stop and the vegetation's life, as main fills them; an
// empty one does nothing.
struct SceneObjectServices {
  std::function<void()> initWallMarks;
  std::function<void()> releaseWallMarks;
  // Makes the one vegetation manager and loads its plants (device start, after the
  // post-process effects); destroys it (device shutdown, while GL is there).
  std::function<void()> createVegetation;
  std::function<void()> destroyVegetation;
  // The main view's scene start in draw mode 0, with the game time: the cells follow
  // the camera and at most one is rebuilt.
  std::function<void(uint32_t timeMs)> updateVegetation;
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

// Vegetation: cells of plant meshes around the camera.
namespace Vegetation {
void Create();
void Destroy();
void Update(uint32_t timeMs);
}  // namespace Vegetation

}  // namespace render
