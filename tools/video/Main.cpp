// video: writes the sample videos listed in a description into the game folder.
//   video DESCRIPTION GAMEFOLDER
// One entry per file; `out` is the file's path below the game folder:
//   video out=videos/menu.avi codec=mpeg4|raw width=W height=H fps=F frames=N
// Files whose bytes would not change are left alone (content/Generator.h).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/content/Generator.h"
#include "tools/video/AviWriter.h"

int main(int argc, char** argv) {
  return content::RunGenerator(argc, argv, "video", [&](const content::Entry& entry, std::filesystem::path& path,
                                                        std::vector<uint8_t>& bytes) {
    const std::string codec = entry.Text("codec", "mpeg4");
    if (entry.kind != "video" || !entry.Has("out") || (codec != "mpeg4" && codec != "raw")) {
      std::fprintf(stderr, "line %d: a video needs out= and codec=mpeg4 or raw\n", entry.line);
      return false;
    }
    video::AviShape shape;
    shape.width = entry.Int("width", shape.width);
    shape.height = entry.Int("height", shape.height);
    shape.framesPerSecond = entry.Int("fps", shape.framesPerSecond);
    shape.frameCount = entry.Int("frames", shape.frameCount);
    shape.codec = codec == "raw" ? video::AviCodec::RawBgr24 : video::AviCodec::Mpeg4;
    if (entry.isBroken) return false;
    path = entry.Text("out");
    // The muxer writes a scratch file of its own, read back and removed.
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("korvel-video-" + std::to_string(::getpid()) + ".avi");
    std::string error;
    bytes = video::WriteAvi(shape, scratch.string(), error);
    if (bytes.empty()) std::fprintf(stderr, "line %d: %s\n", entry.line, error.c_str());
    return !bytes.empty();
  });
}
