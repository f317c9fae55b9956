// facetrack: writes the face tracks a description names.
//   facetrack Tracks.txt OUTDIR
// Description lines ('#' starts a comment):
//   track FILE RATE FRAMES      a new file, relative to OUTDIR
//   channel NAME FREQ AMPLITUDE OFFSET   a sine channel of the last track
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/content/ContentFile.h"
#include "tools/facetrack/FaceTrackWriter.h"

namespace {

struct Track {
  std::string file;
  facetrack::TrackShape shape;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: facetrack Tracks.txt OUTDIR\n");
    return 2;
  }
  std::ifstream description(argv[1]);
  if (!description) {
    std::fprintf(stderr, "facetrack: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<Track> tracks;
  std::string line;
  int lineNumber = 0;
  while (std::getline(description, line)) {
    ++lineNumber;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) continue;
    bool isRead = false;
    if (keyword == "track") {
      Track track;
      isRead = static_cast<bool>(words >> track.file >> track.shape.rate >> track.shape.frameCount);
      tracks.push_back(track);
    } else if (keyword == "channel" && !tracks.empty()) {
      facetrack::SineChannel channel;
      isRead = static_cast<bool>(words >> channel.name >> channel.frequencyHz >> channel.amplitude >> channel.offset);
      tracks.back().shape.channels.push_back(channel);
    }
    if (!isRead) {
      std::fprintf(stderr, "facetrack: %s:%d: cannot read \"%s\"\n", argv[1], lineNumber, line.c_str());
      return 1;
    }
  }
  for (const Track& track : tracks) {
    if (!content::WriteIfChanged(std::filesystem::path(argv[2]) / track.file, facetrack::WriteFaceTrack(track.shape))) {
      return 1;
    }
  }
  return 0;
}
