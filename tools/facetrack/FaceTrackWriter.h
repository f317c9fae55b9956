// Face-track files of named sine channels: what the sample game's faces and the tests'
// fixtures are made of. The layout is the reader's (objects/FaceTrack.h): a 5-byte tag,
// the rate (float32), the frame count and the channel count (uint32), then per channel
// its name in 32 zero-padded bytes and one float32 a frame; all little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace facetrack {

struct SineChannel {
  std::string name;  // at most 32 bytes are written
  float frequencyHz = 1.0f;
  float amplitude = 1.0f;
  float offset = 0.0f;  // value = offset + amplitude * sin(2 pi f t)
};

struct TrackShape {
  float rate = 25.0f;  // frames per second
  uint32_t frameCount = 50;
  std::vector<SineChannel> channels;
};

// The file's bytes.
std::vector<uint8_t> WriteFaceTrack(const TrackShape& shape);

// The value of a channel at frame, as written (the tests compare with it).
float ChannelValue(const SineChannel& channel, float rate, uint32_t frame);

}  // namespace facetrack
