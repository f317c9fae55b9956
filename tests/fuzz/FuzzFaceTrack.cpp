// Face tracks: the input is the file. A track that reads must hold what its counts say,
// and its values must all be there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/FaceTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  objects::FACE_ANI player;
  if (!player.ReadTrack("fuzz", file)) {
    if (player.loaded || !player.channels.empty()) __builtin_trap();
    return 0;
  }
  if (player.channels.size() > objects::kMaxFaceChannels || !(player.rate > 0.0f)) __builtin_trap();
  float sum = 0.0f;
  for (const objects::FaceChannel& channel : player.channels) {
    if (channel.values.size() != player.frameCount || std::strlen(channel.name) > 32) __builtin_trap();
    for (float value : channel.values) sum += value;
  }
  player.Play(sum);
  player.Play(player.lengthSec);
  return 0;
}
