// Sine tones encoded as Ogg Vorbis with libvorbisenc: the test sounds of the sound
// tests, the fuzz seeds of the Ogg loader and sample sounds for data/.
#pragma once

#include <cstdint>
#include <vector>

namespace tone {

struct ToneShape {
  int sampleRate = 44100;
  int channels = 1;            // every channel carries the same tone
  int64_t sampleCount = 44100;  // per channel
  float frequencyHz = 440.0f;
  float amplitude = 0.5f;  // of full scale
  float quality = 0.4f;    // libvorbisenc VBR quality, -0.1..1
  int64_t pageSamples = 0;  // > 0: end an Ogg page every that many samples (tests cut pages)
};

// The whole Ogg Vorbis file; empty when libvorbisenc refuses the shape.
std::vector<uint8_t> EncodeTone(const ToneShape& shape);

}  // namespace tone
