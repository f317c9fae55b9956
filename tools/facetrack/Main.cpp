// facetrack: writes the face tracks listed in a description into the game folder.
//   facetrack DESCRIPTION GAMEFOLDER
// One entry per track; `out` is the file's path below the game folder:
//   track out=faces/greeting.fat rate=FPS frames=N
//     channel name=NAME freq=HZ amplitude=A offset=O      value = O + A sin(2 pi HZ t)
// Files whose bytes would not change are left alone (content/Generator.h).
#include <cstdio>

#include "tools/content/Generator.h"
#include "tools/facetrack/FaceTrackWriter.h"

int main(int argc, char** argv) {
  return content::RunGenerator(argc, argv, "facetrack", [](const content::Entry& entry, std::filesystem::path& path,
                                                            std::vector<uint8_t>& bytes) {
    std::vector<content::Entry> lines;
    const int frameCount = entry.Int("frames", -1);
    if (entry.kind != "track" || !entry.Has("out") || frameCount < 0 || !content::ParseBody(entry, lines)) {
      std::fprintf(stderr, "line %d: a track needs out=, frames= and channel lines\n", entry.line);
      return false;
    }
    facetrack::TrackShape shape;
    shape.rate = entry.Float("rate", 25.0f);
    shape.frameCount = static_cast<uint32_t>(frameCount);
    for (const content::Entry& line : lines) {
      if (line.kind != "channel" || !line.Has("name")) {
        std::fprintf(stderr, "line %d: a channel needs name=\n", line.line);
        return false;
      }
      shape.channels.push_back({line.Text("name"), line.Float("freq", 1.0f), line.Float("amplitude", 1.0f),
                                line.Float("offset", 0.0f)});
      if (line.isBroken) return false;
    }
    path = entry.Text("out");
    bytes = facetrack::WriteFaceTrack(shape);
    return !entry.isBroken;
  });
}
