// Reading face tracks (see FaceTrack.h): the file is read whole, its header field by
// field, and its size held against the counts in 64 bits before any channel is made.
#include "objects/FaceTrack.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/Finite.h"
#include "core/Log.h"
#include "core/ResourceFile.h"

namespace objects {

namespace {

constexpr uint64_t kTagSize = 5;
constexpr uint64_t kHeaderSize = kTagSize + 4 + 4 + 4;  // tag, rate, frame count, channel count
constexpr uint64_t kNameSize = 32;

uint32_t U32At(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

float F32At(const uint8_t* at) { return std::bit_cast<float>(U32At(at)); }

// The track of file into player; false, with a line naming the file, when it is not one.
bool ReadTrackInto(const char* name, const std::vector<uint8_t>& file, FACE_ANI& player) {
  if (file.size() < kHeaderSize) {
    WriteLogParams("Face track %s: %u bytes, shorter than its header", name, static_cast<unsigned>(file.size()));
    return false;
  }
  const float rate = F32At(&file[kTagSize]);
  const uint32_t frameCount = U32At(&file[kTagSize + 4]);
  const uint32_t channelCount = U32At(&file[kTagSize + 8]);
  if (!(rate > 0.0f) || !std::isfinite(rate)) {
    WriteLogParams("Face track %s: rate %g is not a positive number", name, static_cast<double>(rate));
    return false;
  }
  // At most 2^32 channels of 32 + 4 * (2^32 - 1) bytes: below 2^67 would overflow, so
  // the product is taken only when it fits.
  const uint64_t channelSize = kNameSize + 4ull * frameCount;
  const uint64_t bodySize = file.size() - kHeaderSize;
  if (channelCount > bodySize / channelSize || bodySize != channelCount * channelSize) {
    WriteLogParams("Face track %s: %u bytes, but %u channels of %u frames need %llu", name,
                   static_cast<unsigned>(file.size()), channelCount, frameCount,
                   static_cast<unsigned long long>(kHeaderSize + static_cast<uint64_t>(channelCount) * channelSize));
    return false;
  }
  const uint32_t keptCount = std::min<uint32_t>(channelCount, kMaxFaceChannels);
  player.channels.resize(keptCount);
  const uint8_t* at = &file[kHeaderSize];
  for (FaceChannel& channel : player.channels) {
    std::memcpy(channel.name, at, kNameSize);
    channel.name[kNameSize] = '\0';
    at += kNameSize;
    channel.values.resize(frameCount);
    for (float& value : channel.values) {
      value = F32At(at);
      at += 4;
    }
    if (const size_t frame = core::FirstNonFinite(channel.values.data(), frameCount); frame < frameCount) {
      WriteLogParams("Face track %s: channel %s, frame %zu is not finite", name, channel.name, frame);
      return false;
    }
  }
  player.rate = rate;
  player.frameCount = frameCount;
  player.lengthSec = static_cast<float>(frameCount) / rate;
  return true;
}

}  // namespace

int FACE_ANI::SetTrack(const char* name) {
  loaded = false;
  channels.clear();
  frameCount = 0;
  rate = lengthSec = 0.0f;
  if (!name) return 0;
  core::ResourceFile file;
  file.Open(name);
  if (file.GetSize() == 0) {
    WriteLogParams("Face track %s: not found", name);
    return 0;
  }
  std::vector<uint8_t> bytes(file.GetSize());
  if (file.Read(bytes.data(), bytes.size()) != bytes.size()) {
    WriteLogParams("Face track %s: could not be read", name);
    return 0;
  }
  return ReadTrack(name, bytes) ? 1 : 0;
}

bool FACE_ANI::ReadTrack(const char* name, const std::vector<uint8_t>& file) {
  loaded = ReadTrackInto(name, file, *this);
  if (!loaded) channels.clear();
  return loaded;
}

void FACE_ANI::Play(float timer) {
  currentTimeSec = timer;
  if (timer > lengthSec) currentTimeSec = -1.0f;
}

}  // namespace objects
