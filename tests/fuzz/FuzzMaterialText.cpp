// Feeds arbitrary bytes to the .MAT.TXT reader: every field must stay terminated
// within its size, whatever the lines hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "render/Material.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  render::MATERIAL material{};
  render::ClearMaterialFields(material);
  render::ParseMaterialText(material, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.MAT.TXT");
  if (std::strlen(material.diffuseMap) >= sizeof material.diffuseMap) std::abort();
  if (std::strlen(material.shaderName) >= sizeof material.shaderName) std::abort();
  for (const auto& name : material.terrainMaps) {
    if (std::strlen(name) >= sizeof name) std::abort();
  }
  if (material.textureFlags & ~0x37u) std::abort();
  return 0;
}
