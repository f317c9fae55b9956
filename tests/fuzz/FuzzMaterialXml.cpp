// Feeds arbitrary bytes to the .MAT.XML reader: every field must stay terminated within
// its size and the surface kind in its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "render/Material.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  render::MATERIAL material{};
  render::ClearMaterialFields(material);
  (void)render::ParseMaterialXml(material, std::string_view(reinterpret_cast<const char*>(data), size),
                                 "fuzz.MAT.XML");
  if (std::strlen(material.name) >= sizeof material.name) std::abort();
  if (std::strlen(material.normalMap) >= sizeof material.normalMap) std::abort();
  if (material.surfaceKind < 0 || material.surfaceKind >= render::kSurfaceKindCount) std::abort();
  return 0;
}
