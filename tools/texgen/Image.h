// A picture in memory as the texture files store it: 8-bit red, green, blue, alpha per
// pixel, rows in the order they go to GL (row 0 is texture coordinate t = 0, which an
// image viewer shows as the bottom row of a TGA file).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace texgen {

using Rgba = std::array<uint8_t, 4>;

struct Image {
  Image() = default;
  Image(int width, int height) : width(width), height(height), rgba(static_cast<size_t>(width) * height * 4, 0) {}

  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  void Set(int x, int y, const Rgba& c);

  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
};

// The next mip level: each size halved as (n + 1) / 2, the way the game steps its DDS
// levels, each pixel the mean of the up to four pixels it covers.
Image HalfSize(const Image& image);
// The image and its smaller levels down to 1 x 1.
std::vector<Image> MipChain(const Image& image);

}  // namespace texgen
