// AVI files of the sample pictures (VideoPicture.h), written by FFmpeg's AVI muxer: in
// FFmpeg's own MPEG-4 Part 2 encoder, or uncompressed BGR24 for the tests that need
// exact colours. The bytes are the same at every run (FFmpeg's bit-exact mode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace video {

// Ffv1 is a codec the game does not read: the tests' refused file.
enum class AviCodec { Mpeg4, RawBgr24, Ffv1 };

struct AviShape {
  int width = 320;
  int height = 240;
  int framesPerSecond = 25;
  int frameCount = 50;
  AviCodec codec = AviCodec::Mpeg4;
};

// The file's bytes; empty, with the reason in error, when FFmpeg refuses. scratchPath
// is a file the muxer may write and that is removed again.
std::vector<uint8_t> WriteAvi(const AviShape& shape, const std::string& scratchPath, std::string& error);

}  // namespace video
