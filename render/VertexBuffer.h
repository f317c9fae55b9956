// One GL buffer object as its owners embed it; the render device creates, fills, binds
// and deletes it (GlResources.cpp).
#pragma once

#include <cstdint>

namespace render {

// Owned by whoever embeds it (meshes, particles, wallmarks).
struct VertexBuffer {
  uint32_t name = 0;      // 0 when none
  int32_t isVertex = 1;   // positive: GL_ARRAY_BUFFER; 0: GL_ELEMENT_ARRAY_BUFFER
  int32_t isDynamic = 0;  // non-zero: stream draw; 0: static draw
  int32_t size = 0;       // bytes
};

}  // namespace render
