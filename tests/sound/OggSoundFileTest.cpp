/*
 * Decodes tones encoded in memory and measures what comes out: length, frequency and loudness. A
 * test puts bytes under a file name in MemoryFiles, hands its opener and the bare name to Open,
 * then reads the rate, channels and sampleCount that a successful Open leaves behind. Decode moves
 * through the stream, so the order of calls within a test matters, and Rewind is needed to read
 * the same audio twice. Damage in the headers has to fail Open, while a page lost further in must
 * only shorten the result.
 */
#include <gtest/gtest.h>

#include "sound/SoundLocal.h"
#include "SoundTestKit.h"

namespace {

using soundtest::MemoryFiles;
using soundtest::Tone;

// Needs an opened file; sampleCount counts samples per channel. The 4096 spare values let a
// decoder that returns too much show up in the size: for 1000 mono samples 10192 bytes are asked
// for, 2000 come back and 1000 values are kept.
std::vector<int16_t> DecodeAll(sound::OggSoundFile& ogg) {
  std::vector<int16_t> pcm(static_cast<size_t>(ogg.sampleCount) * ogg.channels + 4096);
  const int bytes = ogg.Decode(reinterpret_cast<uint8_t*>(pcm.data()), static_cast<int>(pcm.size() * 2));
  pcm.resize(static_cast<size_t>(bytes) / 2);
  return pcm;
}

TEST(OggSoundFileTest, DecodesToneToItsRateLengthAndFrequency) {
  struct Case {
    int rate, channels;
    int64_t samples;
    float frequency;
    const char* reason;
  };
  const Case cases[] = {
      {22050, 1, 1000, 440.0f, "short mono: the length is exact to the sample"},
      {44100, 2, 44100, 440.0f, "a second of stereo, channels interleaved"},
      {44100, 1, 30000, 1000.0f, "a higher tone keeps its frequency"},
      {8000, 1, 8001, 300.0f, "odd length at a low rate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    MemoryFiles files;
    files.files["tone.ogg"] = Tone(c.rate, c.channels, c.samples, c.frequency);
    sound::OggSoundFile ogg;
    ASSERT_TRUE(ogg.Open(files.Opener(), "tone"));
    EXPECT_EQ(ogg.rate, c.rate);
    EXPECT_EQ(ogg.channels, c.channels);
    EXPECT_EQ(ogg.format, c.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
    EXPECT_EQ(ogg.sampleCount, c.samples);
    const std::vector<int16_t> pcm = DecodeAll(ogg);
    ASSERT_EQ(static_cast<int64_t>(pcm.size()), c.samples * c.channels);
    std::vector<float> first(static_cast<size_t>(c.samples));
    // Takes the first channel only: in stereo pcm[0], pcm[2], pcm[4] and so on. Dividing by 32768
    // maps 16-bit values to -1..1.
    for (size_t i = 0; i < first.size(); ++i) first[i] = pcm[i * c.channels] / 32768.0f;
    EXPECT_NEAR(soundtest::ToneFrequency(first, 0, first.size(), c.rate), c.frequency, c.frequency * 0.01);
    // A sine's RMS is its peak over the root of 2, so a peak of 0.5 gives about 0.354; 0.03 leaves
    // room for lossy coding.
    EXPECT_NEAR(soundtest::Rms(first, 0, first.size()), 0.5 / std::sqrt(2.0), 0.03);
  }
}

TEST(OggSoundFileTest, RewindDecodesTheSameSamplesAgain) {
  MemoryFiles files;
  files.files["tone.ogg"] = Tone(22050, 1, 5000, 440.0f);
  sound::OggSoundFile ogg;
  ASSERT_TRUE(ogg.Open(files.Opener(), "tone"));
  const std::vector<int16_t> once = DecodeAll(ogg);
  ogg.Rewind();
  EXPECT_EQ(DecodeAll(ogg), once);
}

TEST(OggSoundFileTest, DecodeZeroFillsPastTheEndAndRefusesNonPositiveLength) {
  MemoryFiles files;
  files.files["tone.ogg"] = Tone(22050, 1, 100, 440.0f);
  sound::OggSoundFile ogg;
  ASSERT_TRUE(ogg.Open(files.Opener(), "tone"));
  // A nonzero fill tells bytes that Decode zeroed from bytes it left alone.
  std::vector<uint8_t> out(1000, 0xAB);
  EXPECT_EQ(ogg.Decode(out.data(), 0), 0);
  EXPECT_EQ(out[0], 0xAB);
  // 100 mono samples are 200 bytes: the return value counts audio only, not the 800 zeroes after
  // it.
  EXPECT_EQ(ogg.Decode(out.data(), 1000), 200);
  for (size_t i = 200; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(ogg.Decode(out.data(), 1000), 0);
}

TEST(OggSoundFileTest, OpenRefusesBadFilesWithOneLogLine) {
  std::vector<uint8_t> notOgg(4000, 'x');
  std::vector<uint8_t> cut = Tone(22050, 1, 5000, 440.0f);
  cut.resize(60);  // inside the first header page
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool isPresent;
    const char* logText;  // UTF-8, as the log holds it
    const char* reason;
  };
  const Case cases[] = {
      {"gone", {}, false, "Звук не найден: gone.ogg", "the resolver has no such file"},
      {"text", notOgg, true, "Ошибка открытия звука: text.ogg", "not an Ogg stream"},
      {"cut", cut, true, "Ошибка открытия звука: cut.ogg", "headers cut short"},
      {"surround", Tone(22050, 3, 2000, 440.0f), true, "surround.ogg has 3 channels, at most 2",
       "OpenAL plays mono and stereo only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    soundtest::LogFolder log;
    MemoryFiles files;
    if (c.isPresent) files.files[std::string(c.name) + ".ogg"] = c.bytes;
    sound::OggSoundFile ogg;
    EXPECT_FALSE(ogg.Open(files.Opener(), c.name));
    EXPECT_FALSE(ogg.IsOpen());
    EXPECT_NE(log.Text().find(c.logText), std::string::npos) << log.Text();
  }
}

TEST(OggSoundFileTest, DecodingGoesOnOverALostPage) {
  tone::ToneShape shape;
  shape.sampleCount = 44100 * 2;
  shape.pageSamples = 4410;
  const std::vector<uint8_t> whole = tone::EncodeTone(shape);
  const auto pages = soundtest::OggPages(whole);
  // Enough pages for the middle one to lie past the headers, with audio on both sides.
  ASSERT_GT(pages.size(), 8u);
  std::vector<uint8_t> gapped;
  const size_t lost = pages.size() / 2;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i != lost) gapped.insert(gapped.end(), pages[i].begin(), pages[i].end());
  }
  MemoryFiles files;
  files.files["gap.ogg"] = gapped;
  sound::OggSoundFile ogg;
  ASSERT_TRUE(ogg.Open(files.Opener(), "gap"));
  std::vector<int16_t> pcm(44100 * 3);
  const int bytes = ogg.Decode(reinterpret_cast<uint8_t*>(pcm.data()), static_cast<int>(pcm.size() * 2));
  // The lost page held about 0.1 s; the audio after it is decoded too.
  EXPECT_GT(bytes / 2, 44100 * 3 / 2);
  EXPECT_LT(bytes / 2, 44100 * 2);
  std::vector<float> tail;
  // The last 0.1 s lies well after the gap, so its pitch shows that decoding recovered.
  for (int i = bytes / 2 - 4410; i < bytes / 2; ++i) tail.push_back(pcm[i] / 32768.0f);
  EXPECT_NEAR(soundtest::ToneFrequency(tail, 0, tail.size(), 44100), 440.0, 5.0);
}

}  // namespace
