// The installed object geometry: one pointer, set by main or a test.
#include "scene/ObjectGeometry.h"

namespace scene {

namespace {
const ObjectGeometry* installedGeometry = nullptr;
}  // namespace

void InstallObjectGeometry(const ObjectGeometry* geometry) { installedGeometry = geometry; }

const ObjectGeometry* InstalledObjectGeometry() { return installedGeometry; }

}  // namespace scene
