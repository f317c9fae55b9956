// The video reader: the input is an AVI file. It is opened, and at most a budget of
// frames is decoded: the first frames in both layouts, a jump forward, and the start
// again (a repeat). Whatever opens must give frames of its stated size or none.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryVideoInput.h"
#include "platform/Video.h"

namespace {

constexpr int64_t kFrameBudget = 24;  // decoded frames a run, at most (plus a decoder's lead)
constexpr int kMaxSide = 1024;        // what a plane would take

void DropLine(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool isQuiet = (platform::SetVideoLog(DropLine), true);
  (void)isQuiet;
  std::string error;
  auto reader = platform::VideoReader::Open(
      std::make_unique<test::MemoryVideoInput>(std::vector<uint8_t>(data, data + size)), error);
  if (!reader) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const platform::VideoInfo info = reader->Info();
  if (info.width < 1 || info.height < 1 || info.width > kMaxSide || info.height > kMaxSide) return 0;
  std::vector<uint8_t> pixels;
  const int64_t frames[] = {0, 1, 2, 3, 9, 1, 0};
  for (const int64_t frame : frames) {
    if (reader->DecodedFrameCount() >= kFrameBudget) break;
    for (const platform::VideoPixels layout : {platform::VideoPixels::Rgba, platform::VideoPixels::Rgb}) {
      if (!reader->ReadFrame(frame, layout, pixels)) continue;
      const size_t bytesPerPixel = layout == platform::VideoPixels::Rgba ? 4 : 3;
      if (pixels.size() != static_cast<size_t>(info.width) * info.height * bytesPerPixel) __builtin_trap();
    }
  }
  return 0;
}
