// tone: writes a sine tone as an Ogg Vorbis file, or the sounds a description lists.
//   tone OUT.ogg [--rate HZ] [--channels N] [--seconds S | --samples N] [--freq HZ]
//        [--amplitude A] [--quality Q]
//   tone DESCRIPTION.txt GAMEFOLDER
// A description has one entry per sound; `out` is its path below the game folder:
//   sound out=sounds/hum.ogg freq=HZ seconds=S [channels=N] [rate=HZ] [amplitude=A]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tools/content/Generator.h"
#include "tools/tone/ToneEncoder.h"

namespace {

// Hands RunGenerator a callback that turns one entry into an output path and the encoded bytes;
// returning false reports that entry as failed.
int RunDescription(int argc, char** argv) {
  return content::RunGenerator(argc, argv, "tone", [](const content::Entry& entry, std::filesystem::path& path,
                                                       std::vector<uint8_t>& bytes) {
    if (entry.kind != "sound" || !entry.Has("out") || !entry.Has("seconds")) {
      std::fprintf(stderr, "line %d: a sound needs out= and seconds=\n", entry.line);
      return false;
    }
    // The shape's own defaults serve as fallbacks, so a key left out of the entry keeps the
    // encoder's default.
    tone::ToneShape shape;
    shape.sampleRate = entry.Int("rate", shape.sampleRate);
    shape.channels = entry.Int("channels", shape.channels);
    shape.frequencyHz = entry.Float("freq", shape.frequencyHz);
    shape.amplitude = entry.Float("amplitude", shape.amplitude);
    // Needs the rate read above. Adding a half rounds to the nearest sample: 0.5 seconds at 22050
    // Hz gives 11025.
    shape.sampleCount = static_cast<int64_t>(entry.Float("seconds", 1.0f) * shape.sampleRate + 0.5f);
    path = entry.Text("out");
    bytes = tone::EncodeTone(shape);
    // Tested after all the fields have been read, so a bad value in any of them counts; empty
    // bytes mean the encoder refused the shape.
    return !entry.isBroken && !bytes.empty();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly two arguments with the first ending in .txt select the description form; anything else
  // takes the first argument as the output file.
  if (argc == 3 && std::string_view(argv[1]).ends_with(".txt")) return RunDescription(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: tone OUT.ogg [--rate HZ] [--channels N] [--seconds S | --samples N]\n"
                 "            [--freq HZ] [--amplitude A] [--quality Q]\n");
    return 2;
  }
  tone::ToneShape shape;
  // Negative means no duration was given, which leaves the sample count alone.
  double seconds = -1.0;
  // Options come in name and value pairs after the output path, hence the step of two.
  for (int i = 2; i + 1 < argc; i += 2) {
    const char* option = argv[i];
    const char* value = argv[i + 1];
    if (!std::strcmp(option, "--rate")) shape.sampleRate = std::atoi(value);
    else if (!std::strcmp(option, "--channels")) shape.channels = std::atoi(value);
    else if (!std::strcmp(option, "--seconds")) seconds = std::atof(value);
    else if (!std::strcmp(option, "--samples")) shape.sampleCount = std::atoll(value);
    else if (!std::strcmp(option, "--freq")) shape.frequencyHz = static_cast<float>(std::atof(value));
    else if (!std::strcmp(option, "--amplitude")) shape.amplitude = static_cast<float>(std::atof(value));
    else if (!std::strcmp(option, "--quality")) shape.quality = static_cast<float>(std::atof(value));
    else {
      std::fprintf(stderr, "tone: unknown option %s\n", option);
      return 2;
    }
  }
  // Converted after the loop so that --rate may come before or after --seconds. A duration
  // overrides --samples when both are given.
  if (seconds >= 0.0) shape.sampleCount = static_cast<int64_t>(seconds * shape.sampleRate + 0.5);
  const std::vector<uint8_t> ogg = tone::EncodeTone(shape);
  // Checked before the file is opened, so a refused shape leaves an existing output file
  // untouched.
  if (ogg.empty()) {
    std::fprintf(stderr, "tone: the encoder refused %d channels at %d Hz\n", shape.channels, shape.sampleRate);
    return 1;
  }
  FILE* file = std::fopen(argv[1], "wb");
  // The null test comes first, so nothing is written through a failed open; a short write counts
  // as failure too, and the file is then closed before leaving.
  if (!file || std::fwrite(ogg.data(), 1, ogg.size(), file) != ogg.size()) {
    std::fprintf(stderr, "tone: cannot write %s\n", argv[1]);
    if (file) std::fclose(file);
    return 1;
  }
  std::fclose(file);
  return 0;
}
