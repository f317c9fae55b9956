// Feeds arbitrary bytes to the grow places' surface reader. A surface it takes must
// hold what the scatter indexes blindly: whole triangles, indices below the vertex
// count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "objects/GrowPlace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  objects::GrowSurface surface;
  if (!objects::ParseGrowSurface(std::string_view(reinterpret_cast<const char*>(data), size), surface)) {
    if (!surface.vertices.empty() || !surface.indices.empty()) std::abort();
    return 0;
  }
  if (surface.indices.size() % 3 != 0) std::abort();
  if (16 + 12 * surface.vertices.size() + 2 * surface.indices.size() > size) std::abort();
  for (const uint16_t index : surface.indices) {
    if (index >= surface.vertices.size()) std::abort();
  }
  return 0;
}
