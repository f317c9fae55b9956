// The clips the generators and the tests build, and their .eza bytes.
//
// The file: "EZA_2.0" and a zero in 9 bytes, the track count and the duration (seconds,
// float), one header per track (bone id, key count, flags: 1 position, 2 rotation,
// 4 scale), then every track's keys in track order, each key's position, rotation
// (x, y, z, w) and scale as its flags have them. All little-endian.
//
// Motions make the keys of a track from a few numbers: a move from one point to another,
// a turn by an angle about an axis over the clip, a swing to and fro about an axis (one
// period per clip, so the loop closes). A track takes at most one turn or swing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Quaternion.h"
#include "core/Vector.h"

namespace eza {

constexpr uint32_t kPosition = 1;
constexpr uint32_t kRotation = 2;
constexpr uint32_t kScale = 4;

struct Track {
  uint32_t id = 0;        // the bone it drives
  uint32_t flags = 0;
  uint32_t keyCount = 0;
  std::vector<float> values;  // keyCount keys of FloatsPerKey(flags) floats
};

struct Clip {
  float durationSec = 1.0f;
  std::vector<Track> tracks;
};

uint32_t FloatsPerKey(uint32_t flags);

// The file's bytes. False with a line on stderr when a track's values do not make whole
// keys of its flags.
[[nodiscard]] bool WriteEza(const Clip& clip, std::vector<uint8_t>& bytes);

enum class Rotation { None, Turn, Swing };

struct Motion {
  uint32_t flags = 0;          // parts the track carries; a motion adds its own part
  bool hasMove = false;
  core::vec3_t from, to;       // position at the first and the last key
  Rotation rotation = Rotation::None;
  core::vec3_t axis{0, 0, 1};
  float angleDeg = 0.0f;       // turn: the whole turn; swing: the largest angle either way
  core::vec3_t scale{1, 1, 1};
  // A rotation the bone holds under the motion's own (a root standing its figure up):
  // each key's rotation is the motion's after this one.
  bool hasBase = false;
  core::Quaternion base{0, 0, 0, 1};
};

// keyCount keys of a motion on bone id: positions from -> to (at from when it does not
// move), rotations turning or swinging (the identity otherwise) after the base, the
// scale as given.
// keyCount >= 2.
Track MakeTrack(uint32_t id, const Motion& motion, uint32_t keyCount);

}  // namespace eza
