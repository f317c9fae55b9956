// What the sound tests share: sounds made in memory by the tone encoder, a file opener
// over them, a host that records end messages, the log of a private folder, and
// measures of rendered sample blocks.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "FileText.h"
#include "TestFolder.h"
#include "core/Log.h"
#include "sound/Sound.h"
#include "tests/sound/MemorySoundFile.h"
#include "tools/tone/ToneEncoder.h"

namespace soundtest {

// Files by exact name ("shot.ogg"); the opener counts how often each is opened.
struct MemoryFiles {
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, int> openCounts;

  sound::SoundFileOpener Opener() {
    return [this](const char* name) -> std::unique_ptr<sound::SoundFile> {
      const auto found = files.find(name);
      if (found == files.end()) return nullptr;
      ++openCounts[name];
      return std::make_unique<MemorySoundFile>(found->second);
    };
  }
};

// Keeps OpenAL Soft from probing the machine's sound servers when it starts (once per
// process, at its first call): the tests use its loopback device, and the probes only
// bring threads of libraries that ThreadSanitizer cannot see into. A driver chosen in
// the environment stays.
inline void UseQuietOpenAl() { ::setenv("ALSOFT_DRIVERS", "null", 0); }

inline std::vector<uint8_t> Tone(int rate, int channels, int64_t samples, float frequencyHz,
                                 float amplitude = 0.5f) {
  tone::ToneShape shape;
  shape.sampleRate = rate;
  shape.channels = channels;
  shape.sampleCount = samples;
  shape.frequencyHz = frequencyHz;
  shape.amplitude = amplitude;
  return tone::EncodeTone(shape);
}

// Splits an Ogg file into its pages: 27 header bytes, the segment table, the body.
inline std::vector<std::vector<uint8_t>> OggPages(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> pages;
  size_t at = 0;
  while (at + 27 <= file.size()) {
    const int segments = file[at + 26];
    size_t size = 27 + segments;
    for (int i = 0; i < segments; ++i) size += file[at + 27 + i];
    pages.emplace_back(file.begin() + at, file.begin() + at + size);
    at += size;
  }
  return pages;
}

// Records the end messages; thread-safe, as the watchdog may post.
class RecordingHost : public sound::SoundHost {
 public:
  struct End {
    sound::SoundOwner owner;
    int handle;
  };
  core::vec3_t OwnerPosition(sound::SoundOwner owner) override {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = positions.find(owner);
    return found == positions.end() ? core::vec3_t{} : found->second;
  }
  void PostSoundEnd(sound::SoundOwner owner, core::vec3_t, int handle) override {
    std::lock_guard<std::mutex> lock(mutex);
    ends.push_back({owner, handle});
  }
  std::vector<End> Ends() {
    std::lock_guard<std::mutex> lock(mutex);
    return ends;
  }
  void Place(sound::SoundOwner owner, core::vec3_t position) {
    std::lock_guard<std::mutex> lock(mutex);
    positions[owner] = position;
  }

 private:
  std::mutex mutex;
  std::map<sound::SoundOwner, core::vec3_t> positions;
  std::vector<End> ends;
};

// The log of this test process, in a folder of its own.
class LogFolder {
 public:
  LogFolder() : folder("korvel-sound-log") { core::OpenLog(folder.path.c_str()); }
  std::string Text() const { return ReadText(folder.path / "log.out"); }

  TestFolder folder;
};

// Rendered stereo frames: one channel taken out.
inline std::vector<float> LeftChannel(const std::vector<int16_t>& stereo) {
  std::vector<float> left(stereo.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i] / 32768.0f;
  return left;
}

inline double Rms(const std::vector<float>& samples, size_t begin, size_t end) {
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i) sum += samples[i] * samples[i];
  return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

// Frequency of a steady tone from its rising zero crossings: crossings over the span
// between the first and the last one.
inline double ToneFrequency(const std::vector<float>& samples, size_t begin, size_t end, int rate) {
  std::vector<size_t> rises;
  for (size_t i = begin + 1; i < end; ++i) {
    if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) rises.push_back(i);
  }
  if (rises.size() < 2) return 0.0;
  return static_cast<double>(rises.size() - 1) * rate / static_cast<double>(rises.back() - rises.front());
}

// Index just past the last sample louder than threshold; 0 when none is.
inline size_t SoundEnd(const std::vector<float>& samples, float threshold) {
  for (size_t i = samples.size(); i > 0; --i) {
    if (std::fabs(samples[i - 1]) > threshold) return i;
  }
  return 0;
}

}  // namespace soundtest
