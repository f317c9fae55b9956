// AVI video through FFmpeg: the uncompressed sample decodes to exactly its pictures,
// the MPEG-4 one close to them; frames come bottom-up, a repeat seeks back to the start,
// and what is no AVI file or carries a codec outside the list is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "platform/MemoryVideoInput.h"
#include "platform/Video.h"
#include "tools/video/AviWriter.h"
#include "tools/video/VideoPicture.h"

namespace {

using platform::VideoPixels;
using platform::VideoReader;

// The writer needs a real path, so the video goes through a scratch file and comes back as bytes.
// A failure is recorded and gives an empty vector, which the caller's own checks on the reader
// then meet.
std::vector<uint8_t> Avi(video::AviShape shape) {
  TestFolder folder("korvel-video");
  std::string error;
  std::vector<uint8_t> bytes = video::WriteAvi(shape, (folder.path / "scratch.avi").string(), error);
  EXPECT_FALSE(bytes.empty()) << error;
  return bytes;
}

// Returns null when the file is refused. The error text is copied out only for callers that pass
// errorOut, and is replaced on every call, so an old message cannot linger there.
std::unique_ptr<VideoReader> Open(std::vector<uint8_t> bytes, std::string* errorOut = nullptr) {
  std::string error;
  auto reader = VideoReader::Open(std::make_unique<test::MemoryVideoInput>(std::move(bytes)), error);
  if (errorOut) *errorOut = error;
  return reader;
}

// The expected colour of (x, y) counted from the bottom row, as the reader lays rows.
video::Rgb Expected(int x, int rowFromBottom, const video::AviShape& shape, int frame) {
  // PixelAt counts rows from the top: with a height of 48, row 0 from the bottom is its row 47.
  return video::PixelAt(x, shape.height - 1 - rowFromBottom, shape.width, shape.height, frame, shape.frameCount);
}

TEST(VideoTest, RawFileDecodesToItsExactPicturesBottomUpInBothLayouts) {
  video::AviShape shape{.width = 64, .height = 48, .framesPerSecond = 25, .frameCount = 50,
                        .codec = video::AviCodec::RawBgr24};
  const auto reader = Open(Avi(shape));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Info().width, 64);
  EXPECT_EQ(reader->Info().height, 48);
  EXPECT_EQ(reader->Info().frameCount, 50);
  // 1000 ms / 25 frames per second = 40 ms.
  EXPECT_EQ(reader->Info().frameTimeMs, 40);
  std::vector<uint8_t> pixels;
  // The first two frames, one from the middle and the last. Each is read twice in a row, once per
  // layout, so asking again for the current frame has to work too.
  for (int frame : {0, 1, 25, 49}) {
    for (VideoPixels layout : {VideoPixels::Rgb, VideoPixels::Rgba}) {
      ASSERT_TRUE(reader->ReadFrame(frame, layout, pixels)) << frame;
      const int size = layout == VideoPixels::Rgba ? 4 : 3;
      // The rows are packed without padding: 64 x 48 x 3 = 9216 bytes for Rgb and 12288 for Rgba.
      // The index below relies on it.
      ASSERT_EQ(pixels.size(), 64u * 48u * size);
      int wrong = 0;
      for (int row = 0; row < 48; ++row) {
        for (int x = 0; x < 64; ++x) {
          const uint8_t* p = &pixels[(row * 64 + x) * size];
          const video::Rgb want = Expected(x, row, shape, frame);
          // The condition adds at most 1, so wrong counts pixels and not channels. In Rgba the
          // fourth byte must be 255 everywhere.
          wrong += p[0] != want.r || p[1] != want.g || p[2] != want.b || (size == 4 && p[3] != 255);
        }
      }
      EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
  }
  // The marker is in the top-left corner: the last rows' first pixels.
  ASSERT_TRUE(reader->ReadFrame(3, VideoPixels::Rgb, pixels));
  // Row 47 from the bottom is the top one, so its first pixel starts at byte 47 * 64 * 3 = 9024.
  EXPECT_EQ(pixels[(47 * 64) * 3], 255);
  EXPECT_EQ(pixels[0 * 3 + 2], 255) << "the blue band is at the bottom: the first row";
  EXPECT_EQ(pixels[0 * 3 + 0], 0);
}

TEST(VideoTest, Mpeg4FileDecodesCloseToItsPictures) {
  const video::AviShape shape;  // 320 x 240, 25 fps, 50 frames, MPEG-4
  const auto reader = Open(Avi(shape));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Info().width, 320);
  EXPECT_EQ(reader->Info().height, 240);
  EXPECT_EQ(reader->Info().frameCount, 50);
  EXPECT_EQ(reader->Info().frameTimeMs, 40);
  std::vector<uint8_t> pixels;
  // MPEG-4 loses detail, so these frames are compared by their mean error instead of byte by byte.
  for (int frame : {0, 13, 49}) {
    ASSERT_TRUE(reader->ReadFrame(frame, VideoPixels::Rgb, pixels));
    double sum = 0.0;
    for (int row = 0; row < 240; ++row) {
      for (int x = 0; x < 320; ++x) {
        const uint8_t* p = &pixels[(row * 320 + x) * 3];
        const video::Rgb want = Expected(x, row, shape, frame);
        sum += std::abs(p[0] - want.r) + std::abs(p[1] - want.g) + std::abs(p[2] - want.b);
      }
    }
    // The sum covers 320 x 240 x 3 = 230400 channel values, so the limit is a mean of 4 steps out
    // of 255 per channel. A picture upside down or from the wrong frame should not be hidden by
    // rounding alone.
    EXPECT_LT(sum / (320 * 240 * 3), 4.0) << "mean error of frame " << frame;
    // Away from edges each part has its colour within a few steps.
    const video::Rgb background = video::BackgroundOf(frame);
    // The pixel is at x 20, halfway up the picture. A mean can hide one badly wrong area, so this
    // place gets its own limit of 6.
    const uint8_t* centre = &pixels[(120 * 320 + 20) * 3];
    EXPECT_NEAR(centre[0], background.r, 6);
    EXPECT_NEAR(centre[1], background.g, 6);
    EXPECT_NEAR(centre[2], background.b, 6);
  }
}

TEST(VideoTest, AnEarlierFrameSeeksBackToTheStartAndAFramePastTheEndFails) {
  video::AviShape shape{.width = 64, .height = 48, .framesPerSecond = 25, .frameCount = 50};
  const std::vector<uint8_t> file = Avi(shape);
  std::vector<uint8_t> fresh, again, late;
  // A reader that has decoded nothing else gives the frame to compare with. The second reader goes
  // to frame 40 first, so its frame 3 lies behind it.
  ASSERT_TRUE(Open(file)->ReadFrame(3, VideoPixels::Rgba, fresh));
  const auto reader = Open(file);
  ASSERT_TRUE(reader->ReadFrame(40, VideoPixels::Rgba, late));
  ASSERT_TRUE(reader->ReadFrame(3, VideoPixels::Rgba, again));
  EXPECT_EQ(again, fresh) << "a repeat decodes the same frame again";
  std::vector<uint8_t> untouched = {1, 2, 3};
  // Frames run from 0 to 49, so 50 is the first past the end. A failed read must leave the
  // caller's buffer as it was, which the three marker bytes show.
  EXPECT_FALSE(reader->ReadFrame(50, VideoPixels::Rgba, untouched));
  EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(reader->ReadFrame(-1, VideoPixels::Rgba, untouched));
  // The same reader has just failed twice and must still deliver both the first and the last
  // frame.
  ASSERT_TRUE(reader->ReadFrame(0, VideoPixels::Rgba, again)) << "the end is no dead end";
  ASSERT_TRUE(reader->ReadFrame(49, VideoPixels::Rgba, late));
}

TEST(VideoTest, WhatIsNoAviOrOutsideTheCodecListIsRefused) {
  const std::vector<uint8_t> good = Avi({.width = 64, .height = 48, .framesPerSecond = 25, .frameCount = 5});
  struct Case {
    std::vector<uint8_t> bytes;
    const char* why;
  };
  // The cut header keeps 12 bytes, just the RIFF tag, the size and the form type. The FFV1 file is
  // a well-formed AVI with the same shape as the good one, so only its codec can be the reason to
  // refuse it.
  const Case cases[] = {
      {{}, "an empty file"},
      {std::vector<uint8_t>(good.begin(), good.begin() + 12), "a cut header"},
      {std::vector<uint8_t>(4096, 0x5a), "not a RIFF file"},
      {Avi({.width = 64, .height = 48, .framesPerSecond = 25, .frameCount = 5, .codec = video::AviCodec::Ffv1}),
       "FFV1 is not on the list"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Open(c.bytes, &error)) << c.why;
    // A refusal must also say why, so a null reader without a message fails.
    EXPECT_FALSE(error.empty()) << c.why;
  }
  std::string error;
  // The counter-check: the uncut file opens by the same path, so the refusals above come from the
  // bytes and not from the helper.
  EXPECT_TRUE(Open(good, &error)) << error;
}

}  // namespace
