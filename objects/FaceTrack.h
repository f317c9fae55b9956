// The face-track player FACE_ANI: a file of named channels, one value a frame each
// (the weights of facial expressions), and a playback time. Scripts make players and
// call SetTrack, Play and Stop; nothing in the engine advances the time or applies the
// channels.
//
// The file (little-endian): a 5-byte tag (any), the rate (float32, frames a second), the
// frame count and the channel count (uint32), then per channel its name in 32 zero-padded
// bytes and frame count float32 values. Names go through the resolver like every file
// (core/ResourceFile.h). Nothing of the file is trusted: its size must be exactly what
// its counts say and its rate a positive finite number, else it is refused with a log
// line and nothing is kept.
#pragma once

#include <cstdint>
#include <vector>

namespace objects {

constexpr int kMaxFaceChannels = 63;  // channels past this in a file are not kept

struct FaceChannel {
  char name[33];  // as in the file, always terminated
  std::vector<float> values;  // frameCount values
};

class FACE_ANI {
 public:
  // Script methods.
  // Loads name; 1 when it loaded, else 0 and the player is empty. A track replaces the
  // previous one whole.
  int SetTrack(const char* name);
  // current time := timer; past the length the player stops (-1).
  void Play(float timer);
  void Stop() { currentTimeSec = -1.0f; }

  // SetTrack's work on the file's bytes; name is for the log line. False leaves the
  // player empty.
  [[nodiscard]] bool ReadTrack(const char* name, const std::vector<uint8_t>& file);

  bool loaded = false;
  std::vector<FaceChannel> channels;  // at most kMaxFaceChannels
  uint32_t frameCount = 0;
  float rate = 0.0f;        // frames a second, > 0 once loaded
  float lengthSec = 0.0f;   // frameCount / rate
  float currentTimeSec = -1.0f;  // -1: stopped
};

}  // namespace objects
