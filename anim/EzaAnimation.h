// EZA skeletal clips: the clip record, the engine's table of them, the sampling of one
// track into a pose sample and the blend of pose samples. FreeWalk state machines and
// simple clips keep a clip by its index in the table.
//
// The file, little-endian: the signature "EZA_2.0" and a zero in 9 bytes, the track
// count (u32, at the unaligned offset 9), the duration (f32, seconds), one header per
// track (id = the bone it drives, key count, flags: 1 position, 2 rotation, 4 scale;
// u32 each), then the keys of track 0, of track 1 and so on: per key the position
// (3 floats), the rotation (x, y, z, w) and the scale (3 floats), each only when its flag
// is set. The n keys of a track are evenly spaced: key k stands at k * duration / (n - 1).
//
// What this leaves to the users: which bone a track drives (they check the id against
// their owner's bones), weights and bone ids of pose samples, the clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Quaternion.h"
#include "core/ResourceTable.h"
#include "core/Vector.h"

namespace anim {

// Flags of a track and of a pose sample.
constexpr uint32_t kPosePosition = 1;
constexpr uint32_t kPoseRotation = 2;
constexpr uint32_t kPoseScale = 4;

// Keys further apart than this on any axis (a rise, not a fall) snap instead of
// sliding: clips put a teleport of the root into one key step this way.
constexpr float kPositionJumpLimit = 40.0f;

struct EzaTrack {
  uint32_t id;              // the bone the track drives; unchecked here
  uint32_t keyCount;        // >= 1 when flags has a known bit, checked on load
  uint32_t flags;
  uint32_t floatsPerKey;    // 3, 4 and 3 for the flags set
  const float* keys;        // the track's first value inside the clip's key data
};

// One sampled bone transform. The sampler writes flags, position, rotation and scale;
// weight and bone id belong to the caller.
struct PoseChannel {
  uint32_t flags = 0;
  core::vec3_t position;
  core::Quaternion rotation;
  core::vec3_t scale;
  float weight = 0.0f;
  int32_t boneId = 0;
};

class EzaAnimation : public core::ResourceBase {
 public:
  // Reads the file through the search list, field by field. Refuses it with one log
  // line naming it when it is missing, has no signature, is shorter than its counts
  // claim, has a track with flags but no keys, or a duration that is not a positive
  // finite number (the wrap of every user divides by it). Reads the file once; never
  // per frame.
  [[nodiscard]] bool Load(const std::string& path);

  // Track trackIndex at timeSec into out (flags, position, rotation, scale); a track
  // index outside the clip leaves out alone. Any time wraps into the clip, also a
  // negative or huge one, at a constant cost. With isInterpolated, neighbouring keys
  // blend (the rotation by QuatSlerp), unless the position rises by more than
  // kPositionJumpLimit between them: then the whole sample takes the earlier key.
  void Sample(int trackIndex, float timeSec, PoseChannel& out, bool isInterpolated) const;

  // How far the track's position moved from previousSec to nowSec (both wrapped), for
  // root motion: the way to the end and on from the start when the clip wrapped
  // between them. Only for a track with positions; out is left alone otherwise.
  void RootDisplacement(int trackIndex, float nowSec, float previousSec, core::vec3_t& out) const;

  int TrackCount() const { return static_cast<int>(tracks.size()); }
  const EzaTrack& Track(int trackIndex) const { return tracks[static_cast<size_t>(trackIndex)]; }
  float Duration() const { return durationSec; }

 private:
  // The linear position of a track at a wrapped time, without the jump test.
  core::vec3_t PositionAt(const EzaTrack& track, float wrappedSec) const;

  std::vector<EzaTrack> tracks;
  std::vector<float> keyData;  // every key value, the tracks' keys point into it
  float durationSec = 1.0f;    // > 0 and finite once loaded
};

// timeSec wrapped into [0, durationSec) at a constant cost, whatever its size or sign; a
// time that is not finite counts 0. durationSec must be positive and finite. Clocks kept
// in double (FreeWalk's) wrap here before they are narrowed to a float clip time.
float WrapClipTime(double timeSec, float durationSec);

// Folds a weighted sample into an accumulated one: the accumulator keeps the share
// acc.weight / (acc.weight + s.weight) of what both have, takes what only the sample
// has, and the weights add up. The accumulator's flags stay as they are.
void BlendPoseChannel(PoseChannel& acc, const PoseChannel& s);

// The engine's clips, shared by name; main builds one, users ask with keep level -1, so
// a clip nobody holds may make room for another. Users Release their index when they go.
class EzaAnimationTable : public core::ResourceTable<EzaAnimation> {
 public:
  static constexpr int32_t kKeepLevel = -1;

  // The clip of path's base name with one more reference, or the file loaded into a
  // free slot; -1 (logged by the loader) when it cannot be loaded.
  int GetOrLoad(std::string_view path, int32_t keepLevel = kKeepLevel);
  // The index of the clip named name in any case ("Fan" finds "fan"), or -1.
  int Find(std::string_view name) const { return ResourceTable::Find(core::LowerCp1251(name)); }
  // The clip at index, or null outside the table.
  const EzaAnimation* Clip(int index) const { return GetSlot(index); }
};

}  // namespace anim
