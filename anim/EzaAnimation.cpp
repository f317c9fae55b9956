// Loading and sampling EZA clips (see EzaAnimation.h).
//
// Nothing of a file is trusted: every size is worked out in 64 bits from the counts and
// held against the file's size before anything is allocated from it, so a lying count
// costs a log line, never memory or a read past the data. Keys are decoded one float at
// a time as little-endian, whatever the machine.
#include "anim/EzaAnimation.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "anim/AnimLocal.h"
#include "core/Finite.h"
#include "core/Log.h"
#include "core/ResourceFile.h"

namespace anim {

namespace {

constexpr size_t kSignatureSize = 9;
constexpr char kSignature[] = "EZA_2.0";
constexpr uint64_t kHeaderSize = kSignatureSize + 4 + 4;  // signature, track count, duration
constexpr uint64_t kTrackHeaderSize = 12;

// Reads one little-endian u32 from the file's position; false at the end.
bool ReadU32(core::ResourceFile& file, uint32_t& value) {
  uint8_t bytes[4];
  if (file.Read(bytes, sizeof bytes) != sizeof bytes) return false;
  value = DecodeU32(bytes);
  return true;
}

uint32_t FloatsPerKey(uint32_t flags) {
  return ((flags & kPosePosition) ? 3u : 0u) + ((flags & kPoseRotation) ? 4u : 0u) + ((flags & kPoseScale) ? 3u : 0u);
}

core::vec3_t Vec3At(const float* values) { return {values[0], values[1], values[2]}; }

core::vec3_t Lerp(const core::vec3_t& from, const core::vec3_t& to, float f) {
  return {f * to.x + (1 - f) * from.x, f * to.y + (1 - f) * from.y, f * to.z + (1 - f) * from.z};
}

// Where a wrapped time falls between the keys of a track: the earlier key and the share
// of the way to the next. The quotient can round up to n - 1 just below the end, so the
// earlier key stops at n - 2 (and the share reaches 1, the last key).
struct KeySpan {
  uint32_t index;
  float fraction;
};

KeySpan FindKeySpan(uint32_t keyCount, float wrappedSec, float durationSec) {
  if (keyCount < 2) return {0, 0.0f};
  const float u = wrappedSec / durationSec * static_cast<float>(keyCount - 1);
  int64_t i = static_cast<int64_t>(u);  // u lies in [0, n - 1], n < 2^32
  if (i > int64_t(keyCount) - 2) i = int64_t(keyCount) - 2;
  return {static_cast<uint32_t>(i), u - static_cast<float>(i)};
}

}  // namespace

float WrapClipTime(double timeSec, float durationSec) {
  // In double a float time and duration give the remainder exactly for any quotient
  // below 2^29, and within a rounding above it; the loop of subtractions it replaces
  // cost time / duration steps and never ended for a negative time's way up.
  const double time = timeSec, duration = durationSec;
  double wrapped = time - std::floor(time / duration) * duration;
  if (wrapped < 0) wrapped += duration;
  if (wrapped >= duration) wrapped -= duration;
  const auto result = static_cast<float>(wrapped);
  // Not finite, or rounded up to the duration itself in float: the start.
  return result >= 0.0f && result < durationSec ? result : 0.0f;
}

bool EzaAnimation::Load(const std::string& path) {
  const char* const name = path.c_str();
  core::ResourceFile file;
  if (!file.Locate(path)) {
    WriteLogParams("ERROR: Failed to find animation file %s!", name);
    return false;
  }
  file.Open(path);
  char signature[kSignatureSize] = {};
  // The text and its zero (8 bytes) must match; the ninth byte is free. A compare of the
  // text as a string could run past the 9 bytes when they hold no zero.
  if (file.Read(signature, kSignatureSize) != kSignatureSize ||
      std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
    WriteLog("ERROR: Signature EZA2.0 not found!");
    return false;
  }
  const uint64_t fileSize = file.GetSize();
  uint32_t trackCount = 0, durationBits = 0;
  if (!ReadU32(file, trackCount) || !ReadU32(file, durationBits) ||
      kHeaderSize + kTrackHeaderSize * uint64_t(trackCount) > fileSize) {
    WriteLogParams("%s: the file ends inside its track table (%llu bytes)", name, (unsigned long long)fileSize);
    return false;
  }
  const float duration = std::bit_cast<float>(durationBits);
  if (!(duration > 0.0f) || !std::isfinite(duration)) {
    WriteLogParams("%s: duration %g is not a positive time", name, double(duration));
    return false;
  }

  std::vector<uint8_t> headers(kTrackHeaderSize * trackCount);
  if (file.Read(headers.data(), headers.size()) != headers.size()) {
    WriteLogParams("%s: the track table cannot be read", name);
    return false;
  }
  std::vector<EzaTrack> readTracks(trackCount);
  uint64_t floatTotal = 0;  // at most 2^32 tracks of 2^32 keys of 10 floats: no wrap in 64 bits
  for (uint32_t t = 0; t < trackCount; ++t) {
    const uint8_t* header = headers.data() + kTrackHeaderSize * t;
    EzaTrack& track = readTracks[t];
    track.id = DecodeU32(header);
    track.keyCount = DecodeU32(header + 4);
    track.flags = DecodeU32(header + 8);
    track.floatsPerKey = FloatsPerKey(track.flags);
    track.keys = nullptr;
    if (track.floatsPerKey > 0 && track.keyCount == 0) {
      WriteLogParams("%s: track %u has flags %u but no keys", name, t, track.flags);
      return false;
    }
    floatTotal += uint64_t(track.keyCount) * track.floatsPerKey;
  }
  const uint64_t needed = kHeaderSize + kTrackHeaderSize * trackCount + 4 * floatTotal;
  if (needed > fileSize) {
    WriteLogParams("%s: the counts need %llu bytes, the file has %llu", name, (unsigned long long)needed,
                   (unsigned long long)fileSize);
    return false;
  }

  std::vector<uint8_t> keyBytes(4 * floatTotal);
  if (file.Read(keyBytes.data(), keyBytes.size()) != keyBytes.size()) {
    WriteLogParams("%s: the keys cannot be read", name);
    return false;
  }
  std::vector<float> readKeys(floatTotal);
  for (uint64_t i = 0; i < floatTotal; ++i) readKeys[i] = DecodeF32(keyBytes.data() + 4 * i);
  if (const size_t at = core::FirstNonFinite(readKeys.data(), readKeys.size()); at < readKeys.size()) {
    WriteLogParams("%s: key number %llu is not finite", name, (unsigned long long)at);
    return false;
  }
  keyData = std::move(readKeys);
  uint64_t offset = 0;
  for (EzaTrack& track : readTracks) {
    track.keys = keyData.data() + offset;
    offset += uint64_t(track.keyCount) * track.floatsPerKey;
  }
  tracks = std::move(readTracks);
  durationSec = duration;
  return true;
}

void EzaAnimation::Sample(int trackIndex, float timeSec, PoseChannel& out, bool isInterpolated) const {
  if (trackIndex < 0 || trackIndex >= TrackCount()) return;
  const EzaTrack& track = tracks[static_cast<size_t>(trackIndex)];
  out.flags = track.flags;
  if (track.floatsPerKey == 0) return;
  const KeySpan span = FindKeySpan(track.keyCount, WrapClipTime(timeSec, durationSec), durationSec);
  const float* key = track.keys + size_t(span.index) * track.floatsPerKey;
  // A single key is the whole track: the next key is the same one.
  const float* next = track.keyCount > 1 ? key + track.floatsPerKey : key;
  const float f = span.fraction;

  bool interpolate = isInterpolated;
  if (track.flags & kPosePosition) {
    const core::vec3_t from = Vec3At(key), to = Vec3At(next);
    if (to.x - from.x > kPositionJumpLimit || to.y - from.y > kPositionJumpLimit ||
        to.z - from.z > kPositionJumpLimit) {
      interpolate = false;
    }
    out.position = interpolate ? Lerp(from, to, f) : from;
    key += 3;
    next += 3;
  }
  if (track.flags & kPoseRotation) {
    const Quaternion from(key[0], key[1], key[2], key[3]);
    if (interpolate) {
      QuatSlerp(out.rotation, f, Quaternion(next[0], next[1], next[2], next[3]), from);
    } else {
      QuatCopy(out.rotation, from);
    }
    key += 4;
    next += 4;
  }
  if (track.flags & kPoseScale) {
    const core::vec3_t from = Vec3At(key), to = Vec3At(next);
    out.scale = interpolate ? Lerp(from, to, f) : from;
  }
}

core::vec3_t EzaAnimation::PositionAt(const EzaTrack& track, float wrappedSec) const {
  const KeySpan span = FindKeySpan(track.keyCount, wrappedSec, durationSec);
  const float* key = track.keys + size_t(span.index) * track.floatsPerKey;
  if (track.keyCount < 2) return Vec3At(key);
  return Lerp(Vec3At(key), Vec3At(key + track.floatsPerKey), span.fraction);
}

void EzaAnimation::RootDisplacement(int trackIndex, float nowSec, float previousSec, core::vec3_t& out) const {
  if (trackIndex < 0 || trackIndex >= TrackCount()) return;
  const EzaTrack& track = tracks[static_cast<size_t>(trackIndex)];
  if (!(track.flags & kPosePosition)) return;
  const float now = WrapClipTime(nowSec, durationSec);
  const float previous = WrapClipTime(previousSec, durationSec);
  const core::vec3_t atNow = PositionAt(track, now);
  const core::vec3_t atPrevious = PositionAt(track, previous);
  if (previous > now) {
    // The clip wrapped: the way from previous to the last key, then from the first key on.
    const core::vec3_t first = Vec3At(track.keys);
    const core::vec3_t last = Vec3At(track.keys + size_t(track.keyCount - 1) * track.floatsPerKey);
    out = {(last.x - atPrevious.x) + (atNow.x - first.x), (last.y - atPrevious.y) + (atNow.y - first.y),
           (last.z - atPrevious.z) + (atNow.z - first.z)};
  } else {
    out = {atNow.x - atPrevious.x, atNow.y - atPrevious.y, atNow.z - atPrevious.z};
  }
}

void BlendPoseChannel(PoseChannel& acc, const PoseChannel& s) {
  const float total = acc.weight + s.weight;
  const float t = acc.weight / total;
  acc.weight = total;
  if (s.flags & kPosePosition) {
    acc.position = (acc.flags & kPosePosition) ? Lerp(s.position, acc.position, t) : s.position;
  }
  if (s.flags & kPoseRotation) {
    if (acc.flags & kPoseRotation) {
      QuatSlerp(acc.rotation, t, acc.rotation, s.rotation);
    } else {
      QuatCopy(acc.rotation, s.rotation);
    }
  }
  // The scale blends whether or not the accumulator had one, as it always has.
  if (s.flags & kPoseScale) acc.scale = Lerp(s.scale, acc.scale, t);
}

int EzaAnimationTable::GetOrLoad(std::string_view path, int32_t keepLevel) {
  return core::ResourceTable<EzaAnimation>::GetOrLoad(
      path, keepLevel, [](EzaAnimation& clip, const std::string& lowerPath) { return clip.Load(lowerPath); });
}

}  // namespace anim
