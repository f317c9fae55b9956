// tone: writes a sine tone as an Ogg Vorbis file.
//   tone OUT.ogg [--rate HZ] [--channels N] [--seconds S | --samples N] [--freq HZ]
//        [--amplitude A] [--quality Q]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/tone/ToneEncoder.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: tone OUT.ogg [--rate HZ] [--channels N] [--seconds S | --samples N]\n"
                 "            [--freq HZ] [--amplitude A] [--quality Q]\n");
    return 2;
  }
  tone::ToneSpec spec;
  double seconds = -1.0;
  for (int i = 2; i + 1 < argc; i += 2) {
    const char* option = argv[i];
    const char* value = argv[i + 1];
    if (!std::strcmp(option, "--rate")) spec.sampleRate = std::atoi(value);
    else if (!std::strcmp(option, "--channels")) spec.channels = std::atoi(value);
    else if (!std::strcmp(option, "--seconds")) seconds = std::atof(value);
    else if (!std::strcmp(option, "--samples")) spec.sampleCount = std::atoll(value);
    else if (!std::strcmp(option, "--freq")) spec.frequencyHz = static_cast<float>(std::atof(value));
    else if (!std::strcmp(option, "--amplitude")) spec.amplitude = static_cast<float>(std::atof(value));
    else if (!std::strcmp(option, "--quality")) spec.quality = static_cast<float>(std::atof(value));
    else {
      std::fprintf(stderr, "tone: unknown option %s\n", option);
      return 2;
    }
  }
  if (seconds >= 0.0) spec.sampleCount = static_cast<int64_t>(seconds * spec.sampleRate + 0.5);
  const std::vector<uint8_t> ogg = tone::EncodeTone(spec);
  if (ogg.empty()) {
    std::fprintf(stderr, "tone: the encoder refused %d channels at %d Hz\n", spec.channels, spec.sampleRate);
    return 1;
  }
  FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(ogg.data(), 1, ogg.size(), file) != ogg.size()) {
    std::fprintf(stderr, "tone: cannot write %s\n", argv[1]);
    if (file) std::fclose(file);
    return 1;
  }
  std::fclose(file);
  return 0;
}
