// The pictures of the sample videos, frame by frame, so the tests can say what each
// pixel of a decoded frame must be. A frame (rows top-down) holds:
//   - a solid background whose colour encodes the frame number;
//   - a white marker in the top-left corner (an eighth of each side);
//   - a white vertical bar (a sixteenth wide, the middle half high) that moves right
//     one step a frame;
//   - a band of pure blue along the bottom (the lowest eighth), for keying.
// Nothing here is blue enough to be keyed but the band: the background's blue is below
// its red plus green.
#pragma once

#include <cstdint>
#include <vector>

namespace video {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

enum class FramePart { Background, Marker, Bar, Band };

// The background colour of frame n.
Rgb BackgroundOf(int frameIndex);
// What covers pixel (x, y) of frame n of a width x height video of frameCount frames.
FramePart PartAt(int x, int y, int width, int height, int frameIndex, int frameCount);
Rgb PixelAt(int x, int y, int width, int height, int frameIndex, int frameCount);
// The whole frame, rows top-down, RGB.
std::vector<uint8_t> FramePicture(int width, int height, int frameIndex, int frameCount);

}  // namespace video
