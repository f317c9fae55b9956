// What the texture fuzz targets check of every image a reader gives: it lies inside the
// file or the reader's zero face, and holds at least its texels (the upload reads them).
#pragma once

#include <cstdint>
#include <span>

#include "render/TextureFiles.h"

inline bool Inside(const void* pointer, int64_t size, const uint8_t* begin, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(pointer);
  return bytes >= begin && size >= 0 && bytes + size <= begin + length;
}

inline void CheckImages(std::span<const uint8_t> file, const render::TextureFileImages& images) {
  for (const render::TextureImage& image : images.images) {
    if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096) __builtin_trap();
    if (!Inside(image.pixels, image.dataSize, file.data(), file.size()) &&
        !Inside(image.pixels, image.dataSize, images.zeroFace.data(), images.zeroFace.size())) {
      __builtin_trap();
    }
    int64_t texelBytes = 0;
    switch (image.pixelFormat) {
      case render::PixelFormat::Bgr: texelBytes = 3; break;
      case render::PixelFormat::Bgra: texelBytes = 4; break;
      case render::PixelFormat::Alpha:
      case render::PixelFormat::HeightMap:
      case render::PixelFormat::Palette8: texelBytes = 1; break;
      default: break;  // compressed: the block count was checked against the file
    }
    if (static_cast<int64_t>(image.width) * image.height * texelBytes > image.dataSize) __builtin_trap();
    if (image.pixelFormat == render::PixelFormat::Palette8 && !Inside(image.palette, 1024, file.data(), file.size())) {
      __builtin_trap();
    }
  }
}
