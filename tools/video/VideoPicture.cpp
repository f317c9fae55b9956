// The sample videos' pictures (see VideoPicture.h).
#include "tools/video/VideoPicture.h"

#include <cstddef>

namespace video {

// Computes each pixel from its position, the picture size and the frame number alone. FramePicture
// asks PixelAt for every pixel, which colours the part PartAt names and turns to BackgroundOf
// where nothing covers it. Background colours repeat after 64 frames; the last, n = 63, has red
// 209 and green 94, so both fit a byte.
Rgb BackgroundOf(int frameIndex) {
  const int n = frameIndex & 63;
  return Rgb{static_cast<uint8_t>(20 + n * 3), static_cast<uint8_t>(220 - n * 2), 60};
}

FramePart PartAt(int x, int y, int width, int height, int frameIndex, int frameCount) {
  // Earlier tests win where parts overlap.
  if (y >= height - height / 8) return FramePart::Band;
  if (x < width / 8 && y < height / 8) return FramePart::Marker;
  const int barWidth = width / 16;
  const int travel = width - width / 8 - barWidth;
  // Multiplying before dividing spreads the rounding over the whole run. At width 320 with 50
  // frames, travel is 260: the bar starts at 40, then 45, and ends at 300, flush with the right
  // edge. A single frame skips the division by zero.
  const int barX = width / 8 + (frameCount > 1 ? travel * frameIndex / (frameCount - 1) : 0);
  if (x >= barX && x < barX + barWidth && y >= height / 4 && y < height - height / 4) return FramePart::Bar;
  return FramePart::Background;
}

Rgb PixelAt(int x, int y, int width, int height, int frameIndex, int frameCount) {
  switch (PartAt(x, y, width, height, frameIndex, frameCount)) {
    case FramePart::Band:
      return Rgb{0, 0, 255};
    case FramePart::Marker:
    case FramePart::Bar:
      return Rgb{255, 255, 255};
    case FramePart::Background:
      break;
  }
  return BackgroundOf(frameIndex);
}

std::vector<uint8_t> FramePicture(int width, int height, int frameIndex, int frameCount) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb pixel = PixelAt(x, y, width, height, frameIndex, frameCount);
      rgb.insert(rgb.end(), {pixel.r, pixel.g, pixel.b});
    }
  }
  return rgb;
}

}  // namespace video
