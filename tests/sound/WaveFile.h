// The wave files OpenAL Soft's wave writer records, read back for measuring: the left
// channel of 16-bit stereo, and the strength of one frequency in it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest {

// The left channel of a 16-bit stereo wave file's data chunk.
inline std::vector<float> LeftChannelOfWave(const std::string& bytes) {
  std::vector<float> left;
  size_t at = 12;  // "RIFF", size, "WAVE"
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (id == "data") {
      const size_t end = std::min(bytes.size(), at + 8 + size);
      for (size_t i = at + 8; i + 4 <= end; i += 4) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + i, 2);
        left.push_back(sample / 32768.0f);
      }
      break;
    }
    at += 8 + size;
  }
  return left;
}

// The amplitude of the frequencyHz component of samples[begin, end) (Goertzel's
// filter): a sine of amplitude A at that frequency gives about A, whatever else sounds.
inline double ToneAmplitude(const std::vector<float>& samples, size_t begin, size_t end, double frequencyHz,
                            int rate) {
  const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequencyHz / rate);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = begin; i < end; ++i) {
    const double s = samples[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  const double count = static_cast<double>(end - begin);
  return count > 0 ? 2.0 * std::sqrt(std::max(power, 0.0)) / count : 0.0;
}

}  // namespace soundtest
