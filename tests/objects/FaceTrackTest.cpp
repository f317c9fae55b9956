// Face tracks: a track as the facetrack tool writes it, its length and playback, and the
// files that are refused (missing, short, long, with a bad rate) with their log lines.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/TempFolder.h"
#include "objects/FaceTrack.h"
#include "tools/facetrack/FaceTrackWriter.h"

namespace {

using objects::FACE_ANI;

class FaceTrackTest : public test::SearchFolderTest {
 protected:
  static facetrack::TrackShape Shape(float rate, uint32_t frameCount, int channelCount) {
    facetrack::TrackShape shape;
    shape.rate = rate;
    shape.frameCount = frameCount;
    for (int i = 0; i < channelCount; ++i) {
      shape.channels.push_back({"channel" + std::to_string(i), 1.0f + i, 0.5f, 0.25f * i});
    }
    return shape;
  }
  void Write(const char* name, const std::vector<uint8_t>& bytes) { test::WriteFileBytes(root / name, bytes); }
};

TEST_F(FaceTrackTest, TrackLoadsItsChannelsAndLengthAndPlaysUpToItsEnd) {
  facetrack::TrackShape shape = Shape(25.0f, 50, 3);
  shape.channels[1].name = "smile_with_a_name_of_32_bytes_xx";  // fills the field, no zero
  ASSERT_EQ(shape.channels[1].name.size(), 32u);
  Write("faces/talk.fat", facetrack::WriteFaceTrack(shape));
  FACE_ANI player;
  ASSERT_EQ(player.SetTrack("faces/talk.fat"), 1);
  EXPECT_TRUE(player.loaded);
  EXPECT_EQ(player.frameCount, 50u);
  EXPECT_FLOAT_EQ(player.lengthSec, 2.0f);
  ASSERT_EQ(player.channels.size(), 3u);
  EXPECT_STREQ(player.channels[1].name, "smile_with_a_name_of_32_bytes_xx") << "terminated after 32 bytes";
  for (uint32_t frame : {0u, 17u, 49u}) {
    EXPECT_EQ(player.channels[2].values[frame], facetrack::ChannelValue(shape.channels[2], 25.0f, frame));
  }
  struct Case {
    float timer, expected;
    const char* why;
  };
  const Case cases[] = {
      {2.5f, -1.0f, "past the length stops"},
      {2.0f, 2.0f, "the length itself plays"},
      {2.0001f, -1.0f, "just past the length stops"},
      {0.0f, 0.0f, "the start"},
  };
  for (const Case& c : cases) {
    player.Play(c.timer);
    EXPECT_EQ(player.currentTimeSec, c.expected) << c.why;
  }
  player.Stop();
  EXPECT_EQ(player.currentTimeSec, -1.0f);
}

TEST_F(FaceTrackTest, ANewTrackReplacesTheOldOneWholeAndOnly63ChannelsAreKept) {
  Write("many.fat", facetrack::WriteFaceTrack(Shape(30.0f, 4, 64)));
  Write("one.fat", facetrack::WriteFaceTrack(Shape(10.0f, 7, 1)));
  FACE_ANI player;
  ASSERT_EQ(player.SetTrack("many.fat"), 1);
  EXPECT_EQ(player.channels.size(), 63u) << "a 64th channel is read past, not kept";
  EXPECT_STREQ(player.channels[62].name, "channel62");
  ASSERT_EQ(player.SetTrack("one.fat"), 1);
  ASSERT_EQ(player.channels.size(), 1u);
  EXPECT_EQ(player.channels[0].values.size(), 7u);
  EXPECT_FLOAT_EQ(player.lengthSec, 0.7f);
}

TEST_F(FaceTrackTest, FilesThatAreNoTrackAreRefusedWithALineAndLeaveThePlayerEmpty) {
  const std::vector<uint8_t> good = facetrack::WriteFaceTrack(Shape(25.0f, 50, 2));
  const auto withRate = [&](float rate) {
    std::vector<uint8_t> bytes = good;
    const uint32_t bits = std::bit_cast<uint32_t>(rate);
    for (int i = 0; i < 4; ++i) bytes[5 + i] = static_cast<uint8_t>(bits >> (8 * i));
    return bytes;
  };
  const auto withCount = [&](int offset, uint32_t count) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(count >> (8 * i));
    return bytes;
  };
  struct Case {
    std::vector<uint8_t> bytes;
    const char* logged;
    const char* why;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(good.begin(), good.end() - 1), "480 bytes, but 2 channels of 50 frames need 481", "one byte short"},
      {[&] { auto b = good; b.push_back(0); return b; }(), "482 bytes, but 2 channels of 50 frames need 481", "one byte over"},
      {std::vector<uint8_t>(good.begin(), good.begin() + 16), "shorter than its header", "a cut header"},
      {withRate(0.0f), "rate 0", "rate 0 would divide by zero"},
      {withRate(-25.0f), "rate -25", "a negative rate"},
      {withRate(std::numeric_limits<float>::infinity()), "rate inf", "an infinite rate"},
      {withRate(std::numeric_limits<float>::quiet_NaN()), "rate nan", "no rate at all"},
      {withCount(9, 0xFFFFFFFFu), "channels of 4294967295 frames", "a huge frame count allocates nothing"},
      {withCount(13, 0xFFFFFFFFu), "4294967295 channels", "a huge channel count allocates nothing"},
      {withCount(static_cast<int>(good.size()) - 4, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN())),
       "frame 49 is not finite", "a value of NaN would reach the face's bones"},
      {withCount(static_cast<int>(good.size()) - 8, std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity())),
       "frame 48 is not finite", "an infinite value"},
  };
  Write("good.fat", good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Write("bad.fat", c.bytes);
    FACE_ANI player;
    ASSERT_EQ(player.SetTrack("good.fat"), 1);
    EXPECT_EQ(player.SetTrack("bad.fat"), 0);
    EXPECT_FALSE(player.loaded);
    EXPECT_TRUE(player.channels.empty()) << "the old track is gone too";
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
  }
}

TEST_F(FaceTrackTest, MissingOrUnsafeNamesReturnZero) {
  Write("good.fat", facetrack::WriteFaceTrack(Shape(25.0f, 50, 1)));
  for (const char* name : {"missing.fat", "../good.fat", "/etc/passwd", ""}) {
    FACE_ANI player;
    EXPECT_EQ(player.SetTrack(name), 0) << name;
    EXPECT_FALSE(player.loaded);
  }
  FACE_ANI player;
  EXPECT_EQ(player.SetTrack(nullptr), 0);
}

}  // namespace
