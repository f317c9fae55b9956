// Writes face-track files (see FaceTrackWriter.h).
#include "tools/facetrack/FaceTrackWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/content/ContentFile.h"

namespace facetrack {

float ChannelValue(const SineChannel& channel, float rate, uint32_t frame) {
  const double t = static_cast<double>(frame) / rate;
  return static_cast<float>(channel.offset + channel.amplitude * std::sin(2.0 * M_PI * channel.frequencyHz * t));
}

std::vector<uint8_t> WriteFaceTrack(const TrackShape& shape) {
  content::ByteWriter out;
  out.Bytes("FACE1", 5);  // the reader takes any tag
  out.F32(shape.rate);
  out.U32(shape.frameCount);
  out.U32(static_cast<uint32_t>(shape.channels.size()));
  for (const SineChannel& channel : shape.channels) {
    // A name may fill all 32 bytes, without a terminating zero.
    char name[32] = {};
    std::memcpy(name, channel.name.data(), std::min(channel.name.size(), sizeof name));
    out.Bytes(name, sizeof name);
    for (uint32_t frame = 0; frame < shape.frameCount; ++frame) out.F32(ChannelValue(channel, shape.rate, frame));
  }
  return out.bytes;
}

}  // namespace facetrack
