// Pictures in memory and their mip levels.
#include "tools/texgen/Image.h"

#include <algorithm>

namespace texgen {

// Writes single pixels and builds mip levels by repeated halving, each level averaged from the one
// before it.
void Image::Set(int x, int y, const Rgba& c) {
  uint8_t* p = At(x, y);
  for (int i = 0; i < 4; ++i) p[i] = c[static_cast<size_t>(i)];
}

Image HalfSize(const Image& image) {
  Image half((image.width + 1) / 2, (image.height + 1) / 2);
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      for (int channel = 0; channel < 4; ++channel) {
        int sum = 0, count = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            // At an odd size the last row or column is counted twice: width 5 gives 3, and x = 2
            // reads column 4 both times.
            const int sx = std::min(2 * x + dx, image.width - 1), sy = std::min(2 * y + dy, image.height - 1);
            sum += image.At(sx, sy)[channel];
            ++count;
          }
        }
        // Adding half the count rounds to nearest: a sum of 10 over 4 gives 3.
        half.At(x, y)[channel] = static_cast<uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return half;
}

std::vector<Image> MipChain(const Image& image) {
  std::vector<Image> levels{image};
  while (levels.back().width > 1 || levels.back().height > 1) levels.push_back(HalfSize(levels.back()));
  return levels;
}

}  // namespace texgen
