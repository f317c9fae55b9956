// The installed scene-object services, or none.
#include "render/SceneObjectServices.h"

namespace render {

namespace {
// Borrowed, not owned; the functions below read it afresh on each call, so a call made while it is
// null does nothing.
const SceneObjectServices* installedServices = nullptr;
}  // namespace

// Swaps the pointer only: nothing is released or destroyed through the set being replaced.
void InstallSceneObjectServices(const SceneObjectServices* services) { installedServices = services; }

namespace WallMarks {

void Init() {
  // The second test is needed because calling an empty std::function throws
  // std::bad_function_call.
  if (installedServices && installedServices->initWallMarks) installedServices->initWallMarks();
}

void Release() {
  if (installedServices && installedServices->releaseWallMarks) installedServices->releaseWallMarks();
}

}  // namespace WallMarks

namespace Vegetation {

void Create() {
  if (installedServices && installedServices->createVegetation) installedServices->createVegetation();
}

void Destroy() {
  if (installedServices && installedServices->destroyVegetation) installedServices->destroyVegetation();
}

void Update(uint32_t timeMs) {
  // With no hook set, this time step is dropped, not saved for later.
  if (installedServices && installedServices->updateVegetation) installedServices->updateVegetation(timeMs);
}

}  // namespace Vegetation

}  // namespace render
