// Video files for the video planes: our stand-in for Video for Windows' AVI streams and
// frame decompressor, on FFmpeg. Only AVI files are read, and only video in the
// codecs AVI files of the game's era carry (raw, MPEG-4 Part 2, Motion JPEG, Microsoft
// Video 1, Cinepak, Microsoft RLE); anything else is refused at open. No FFmpeg type
// shows here.
//
// Bytes come through VideoInput, so the caller decides where a file comes from (the
// game reads through its resolver). Frames come out as bottom-up rows, as Windows
// bitmaps are laid out, tightly packed. FFmpeg's own messages go to the sink of
// SetVideoLog, errors only.
//
// What this leaves to others: what a plane refuses (sizes, counts, times), timing,
// keying and the texture upload.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class VideoInput {
 public:
  virtual ~VideoInput() = default;
  // Up to byteCount bytes; 0 at the end.
  virtual size_t Read(uint8_t* destination, size_t byteCount) = 0;
  // whence 0 start, 1 current, 2 end; false when the position cannot be reached.
  virtual bool Seek(int64_t offset, int whence) = 0;
  virtual int64_t Tell() = 0;
  virtual int64_t Size() = 0;
};

struct VideoInfo {
  int width = 0;       // pixels, as the stream's header gives them
  int height = 0;
  int64_t frameCount = 0;  // as the stream's header gives it; may be 0
  // The stream's time of sample frameCount divided by frameCount, in whole ms; 0 when
  // either is 0.
  int64_t frameTimeMs = 0;
};

enum class VideoPixels { Rgba, Rgb };  // bytes in this order; alpha 255

class VideoReader {
 public:
  // The first video stream of an AVI file; null, with the reason in error, when the
  // input is no AVI file, holds no video or one in a codec outside the list.
  static std::unique_ptr<VideoReader> Open(std::unique_ptr<VideoInput> input, std::string& error);
  ~VideoReader();
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;

  const VideoInfo& Info() const { return info; }

  // Frame frameIndex (from 0) into pixels: width x height, rows bottom-up. Decodes
  // forward from the last frame read; an earlier frame seeks back to the start first
  // (a repeat). False, pixels untouched, when the stream has no such frame or it does
  // not decode; the reader can still go back to the start.
  [[nodiscard]] bool ReadFrame(int64_t frameIndex, VideoPixels format, std::vector<uint8_t>& pixels);

  // Frames decoded since the reader was opened (the fuzz target bounds its work by it).
  int64_t DecodedFrameCount() const;

 private:
  struct State;
  explicit VideoReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state;
  VideoInfo info;
};

// Where FFmpeg's error messages go, one line each, without its line feed; null drops
// them. Process-wide; set once at start.
void SetVideoLog(void (*sink)(const char* line));

}  // namespace platform
