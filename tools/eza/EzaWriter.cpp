// Writing clips (see EzaWriter.h).
#include "tools/eza/EzaWriter.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "tools/content/ContentFile.h"

namespace eza {

// Samples motions into tracks of keys and lays clips out as bytes. MakeTrack appends each key's
// parts in the order position, rotation, scale, and WriteEza copies them unchanged, so that order
// is the file's. The floats must match what FloatsPerKey gives for the flags, or WriteEza refuses
// the clip.
uint32_t FloatsPerKey(uint32_t flags) {
  return ((flags & kPosition) ? 3u : 0u) + ((flags & kRotation) ? 4u : 0u) + ((flags & kScale) ? 3u : 0u);
}

bool WriteEza(const Clip& clip, std::vector<uint8_t>& bytes) {
  content::ByteWriter out;
  out.FixedText("EZA_2.0", 9);
  out.U32(static_cast<uint32_t>(clip.tracks.size()));
  out.F32(clip.durationSec);
  for (const Track& track : clip.tracks) {
    // Two keys with flags 3 need 2 * 7 = 14 floats. The file holds no value count, so a wrong one
    // would shift the keys of later tracks.
    if (track.values.size() != size_t(track.keyCount) * FloatsPerKey(track.flags)) {
      std::fprintf(stderr, "track of bone %u: %zu values are not %u keys of flags %u\n", track.id,
                   track.values.size(), track.keyCount, track.flags);
      return false;
    }
    out.U32(track.id);
    out.U32(track.keyCount);
    out.U32(track.flags);
  }
  for (const Track& track : clip.tracks) {
    for (const float value : track.values) out.F32(value);
  }
  // Set only at the end, so the caller's bytes stay as they were when a track is refused.
  bytes = std::move(out.bytes);
  return true;
}

Track MakeTrack(uint32_t id, const Motion& motion, uint32_t keyCount) {
  assert(keyCount >= 2);
  Track track;
  track.id = id;
  track.keyCount = keyCount;
  // A base alone turns the rotation part on; without that it would never reach the keys.
  track.flags = motion.flags | (motion.hasMove ? kPosition : 0u) |
                (motion.rotation != Rotation::None || motion.hasBase ? kRotation : 0u);
  constexpr float kTwoPi = 6.2831853f;
  for (uint32_t k = 0; k < keyCount; ++k) {
    // Dividing by keyCount - 1 puts the last key at 1 and is why one key is not enough: five keys
    // give 0, 0.25, 0.5, 0.75, 1.
    const float s = static_cast<float>(k) / static_cast<float>(keyCount - 1);  // 0 .. 1 over the clip
    if (track.flags & kPosition) {
      track.values.insert(track.values.end(), {motion.from.x + (motion.to.x - motion.from.x) * s,
                                               motion.from.y + (motion.to.y - motion.from.y) * s,
                                               motion.from.z + (motion.to.z - motion.from.z) * s});
    }
    if (track.flags & kRotation) {
      float angle = 0.0f;
      if (motion.rotation == Rotation::Turn) angle = motion.angleDeg * s;
      // Five keys at 30 degrees give about 0, 30, 0, -30, 0; three keys would fall only on the
      // zero crossings and show no swing.
      if (motion.rotation == Rotation::Swing) angle = motion.angleDeg * std::sin(kTwoPi * s);
      core::Quaternion q(0, 0, 0, 1);
      if (angle != 0.0f) q.FromAxisAngle(angle, motion.axis.x, motion.axis.y, motion.axis.z);
      if (motion.hasBase) q.Multiply(motion.base, q);
      track.values.insert(track.values.end(), {q.x, q.y, q.z, q.w});
    }
    if (track.flags & kScale) track.values.insert(track.values.end(), {motion.scale.x, motion.scale.y, motion.scale.z});
  }
  return track;
}

}  // namespace eza
