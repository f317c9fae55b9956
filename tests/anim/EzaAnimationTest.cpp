// EZA clips: the loader and its refusals, the sampler, the root displacement, the blend
// of pose samples and the shared table, on clips written by the clip tool's writer.
#include <cmath>
#include <cstring>
#include <limits>

#include "ClipFixture.h"
#include "core/ResourceFile.h"
#include "core/Trig.h"

namespace {

using anim::PoseChannel;
using test::ClipTest;

// Writes small clips with the clip tool's writer, loads them through the fixture's shared table
// and checks what sampling, root displacement and blending return. Most sampling tests go through
// Load, which writes a file, asks the table for it and hands back the loaded record. The table
// tests call GetOrLoad directly instead, and the refusal tests patch single bytes of a good file
// first. The log only grows during a test, so a check for one refusal has to search it or cut off
// what was there before. This tolerance covers float rounding in values near 1.
constexpr float kTolerance = 1e-5f;

// Two keys of position, rotation and scale: from the origin, unturned, scale 1, to
// `to`, turned 90 degrees about z, scale 3.
eza::Clip TwoKeyClip(core::vec3_t to, float durationSec = 1.0f) {
  // A quaternion holds half the angle: for 90 degrees about z both z and w are sin 45 = cos 45 =
  // sqrt(0.5).
  const float s = std::sqrt(0.5f);
  eza::Clip clip;
  clip.durationSec = durationSec;
  // Each key is laid out as position (3), rotation x y z w (4), scale (3). Keys divides the value
  // count by those 10 floats, so 20 values make two keys; a missing value would silently round the
  // key count down.
  clip.tracks.push_back(ClipTest::Keys(0, eza::kPosition | eza::kRotation | eza::kScale,
                                       {0, 0, 0, 0, 0, 0, 1, 1, 1, 1,  //
                                        to.x, to.y, to.z, 0, 0, s, s, 3, 3, 3}));
  return clip;
}

// Every test gets a new fixture object and with it an empty table, so file names may repeat
// between tests but not between clips of one test.
class EzaAnimationTest : public ClipTest {
 protected:
  // The table finds clips by name, so loading a second clip under a used name would return the
  // first one. A failed load is recorded by the expectation, which does not stop the test; the
  // static empty clip then gives the caller a valid reference to go on with.
  const anim::EzaAnimation& Load(const std::string& name, const eza::Clip& clip) {
    WriteClip(name, clip);
    const int index = table.GetOrLoad(name);
    EXPECT_GE(index, 0) << LogText();
    static anim::EzaAnimation none;
    return index >= 0 ? *table.Clip(index) : none;
  }
};

// The way along the first key's step as a sample sees it: position x over 4, the angle
// about z in degrees (from the rotation's z and w), the scale x.
struct Seen {
  // Meaningful only when Look got the x of the clip's second key; callers that want just the angle
  // or scale pass 1.
  float share;      // of the position's way
  float angleDeg;   // about z
  float scale;
};

// For a turn about z alone, z is the sine and w the cosine of half the angle, hence atan2 doubled.
// toX is a divisor and must not be 0.
Seen Look(const PoseChannel& sample, float toX) {
  return {sample.position.x / toX, 2.0f * std::atan2(sample.rotation.z, sample.rotation.w) * core::kRadToDeg, sample.scale.x};
}

TEST_F(EzaAnimationTest, SamplerFollowsTheKeysAndWrapsAnyTime) {
  // At 0.25 s this clip stands at x 1 of 4, turned 22.5 degrees, with scale 1.5; the checks below
  // derive all three from the one share.
  const anim::EzaAnimation& clip = Load("steps.eza", TwoKeyClip({4, 0, 0}));
  const struct {
    float timeSec;
    bool isInterpolated;
    float share;  // of the way from key 0 to key 1
    const char* reason;
  } rows[] = {
      {0.25f, true, 0.25f, "a quarter of the clip is a quarter of the way"},
      {1.25f, true, 0.25f, "past the end wraps to the start"},
      {1.0f, true, 0.0f, "exactly the end is the first key"},
      {0.0f, true, 0.0f, "the start is the first key"},
      {-0.75f, true, 0.25f, "a negative time wraps up into the clip, not before the keys"},
      {1e6f + 0.25f, true, 0.25f, "a huge time wraps in one step"},
      {0.75f, false, 0.0f, "without interpolation the earlier key"},
      {std::numeric_limits<float>::quiet_NaN(), true, 0.0f, "a time that is no number counts as the start"},
      {std::numeric_limits<float>::infinity(), true, 0.0f, "an infinite time counts as the start"},
  };
  // The huge time in the rows still has an exact quarter second: floats near 1e6 are 0.0625 apart,
  // so the sum loses nothing before the wrap.
  for (const auto& row : rows) {
    PoseChannel sample;
    clip.Sample(0, row.timeSec, sample, row.isInterpolated);
    const Seen seen = Look(sample, 4.0f);
    // 7 is the position, rotation and scale bits together: the sample reports the parts its track
    // carries, also for the times that are no number.
    EXPECT_EQ(sample.flags, 7u) << row.reason;
    EXPECT_NEAR(seen.share, row.share, kTolerance) << row.reason;
    EXPECT_NEAR(seen.angleDeg, 90.0f * row.share, 1e-3f) << row.reason;
    EXPECT_NEAR(seen.scale, 1.0f + 2.0f * row.share, kTolerance) << row.reason;
  }
}

TEST_F(EzaAnimationTest, ARiseOfMoreThanFortyUnitsSnapsTheWholeSample) {
  // 41 and exactly 40 pin the limit from both sides, and -50 shows that the sign counts, not the
  // distance. Half time tells the cases apart: a slide gives share 0.5, a snap gives 0.
  const struct {
    core::vec3_t to;
    float share;  // at half time
    const char* reason;
  } rows[] = {
      {{50, 0, 0}, 0.0f, "a rise of 50 along x snaps to the first key, rotation and scale too"},
      {{0, 0, 41}, 0.0f, "along z as well"},
      {{40, 0, 0}, 0.5f, "a rise of exactly 40 still slides"},
      {{-50, 0, 0}, 0.5f, "a fall of 50 slides"},
  };
  int rowIndex = 0;
  for (const auto& row : rows) {
    // The running number keeps the names apart; with one name the table would return the first
    // row's clip for every row.
    const anim::EzaAnimation& clip = Load("jump" + std::to_string(rowIndex++) + ".eza", TwoKeyClip(row.to));
    PoseChannel sample;
    clip.Sample(0, 0.5f, sample, true);
    const float length = row.to.Len();
    // Dividing by the length of the whole way makes one check serve every axis and sign: for the
    // fall of 50, the sample at -25 gives 25 / 50 = 0.5.
    EXPECT_NEAR(sample.position.Len() / length, row.share, kTolerance) << row.reason;
    EXPECT_NEAR(Look(sample, 1.0f).angleDeg, 90.0f * row.share, 1e-3f) << row.reason;
    EXPECT_NEAR(sample.scale.x, 1.0f + 2.0f * row.share, kTolerance) << row.reason;
  }
}

TEST_F(EzaAnimationTest, ATimeJustBeforeTheEndReadsTheLastKeyAndNothingPastIt) {
  // u = t / d * (n - 1) can round up to n - 1 just below the end; the sample must then
  // stand at the last key, never read key n (ASan would see the read past the keys).
  for (const uint32_t keyCount : {2u, 3u, 7u, 30u, 1000u}) {
    // Different durations and key counts round the division differently, so the pairs cover more
    // than one way to land on n - 1.
    for (const float duration : {0.1f, 1.0f, 3.0f, 7.3f}) {
      std::vector<float> values;
      // Key k stands at x = k, so the sampled x is the position among the keys itself: with 30
      // keys the end must read 29.
      for (uint32_t k = 0; k < keyCount; ++k) values.insert(values.end(), {float(k), 0, 0});
      eza::Clip clip;
      clip.durationSec = duration;
      clip.tracks.push_back(Keys(0, eza::kPosition, values));
      // Count and tenths of a second make the name unique, such as end7_30.eza for 7 keys over 3
      // s.
      const std::string name = "end" + std::to_string(keyCount) + "_" + std::to_string(int(duration * 10)) + ".eza";
      const anim::EzaAnimation& loaded = Load(name, clip);
      PoseChannel sample;
      // The largest float below the duration. The duration itself would wrap to the first key and
      // miss the case.
      loaded.Sample(0, std::nextafter(duration, 0.0f), sample, true);
      EXPECT_NEAR(sample.position.x, float(keyCount - 1), 1e-2f) << keyCount << " keys, " << duration << " s";
    }
  }
}

TEST_F(EzaAnimationTest, ATrackOfOneKeyIsConstant) {
  eza::Clip clip;
  // Six values at six floats a key make one key. The bone id is 3, but Sample takes the index of
  // the track in the clip, which is 0. The duration stays at the clip's default.
  clip.tracks.push_back(Keys(3, eza::kPosition | eza::kScale, {1, 2, 3, 4, 5, 6}));
  const anim::EzaAnimation& loaded = Load("still.eza", clip);
  for (const float time : {0.0f, 0.3f, 0.999f, -5.0f}) {
    PoseChannel sample;
    loaded.Sample(0, time, sample, true);
    EXPECT_EQ(sample.position.y, 2.0f);
    EXPECT_EQ(sample.scale.z, 6.0f);
  }
  // Starting from 9 shows that a constant track writes a displacement of zero rather than leaving
  // the argument as it was.
  core::vec3_t moved{9, 9, 9};
  loaded.RootDisplacement(0, 0.9f, 0.1f, moved);
  EXPECT_EQ(moved.Len(), 0.0f);
}

TEST_F(EzaAnimationTest, ATrackOutsideTheClipLeavesTheSampleAlone) {
  const anim::EzaAnimation& clip = Load("one.eza", TwoKeyClip({4, 0, 0}));
  // One below the first index, one past the only track, and far outside.
  for (const int track : {-1, 1, 1000}) {
    PoseChannel sample;
    // 99 is no value the sampler would set for this clip, so finding it again proves that nothing
    // was written; the 7 below does the same for the displacement.
    sample.flags = 99;
    clip.Sample(track, 0.5f, sample, true);
    EXPECT_EQ(sample.flags, 99u);
    core::vec3_t moved{7, 0, 0};
    clip.RootDisplacement(track, 0.5f, 0.1f, moved);
    EXPECT_EQ(moved.x, 7.0f);
  }
}

TEST_F(EzaAnimationTest, RootDisplacementAddsTheWayToTheEndWhenTheClipWraps) {
  eza::Clip clip;
  // The step of 100 is above the 40 at which Sample snaps, yet the displacement still slides along
  // it: half the time gives 50.
  clip.tracks.push_back(Keys(0, eza::kPosition, {0, 0, 0, 100, 0, 0}));
  clip.tracks.push_back(Keys(1, eza::kRotation, {0, 0, 0, 1, 0, 0, 0, 1}));
  const anim::EzaAnimation& loaded = Load("walk.eza", clip);
  const struct {
    float nowSec, previousSec, x;
    const char* reason;
  } rows[] = {
      {0.75f, 0.25f, 50.0f, "half the clip is half the way"},
      {0.1f, 0.9f, 20.0f, "wrapped: 0.9 to the end and the start to 0.1"},
      {2.1f, 1.9f, 20.0f, "times past the clip wrap first"},
      {0.1f, -0.1f, 20.0f, "a negative previous time wraps up to 0.9"},
      {0.5f, 0.5f, 0.0f, "no time, no way"},
  };
  for (const auto& row : rows) {
    core::vec3_t moved;
    // The wrapped row adds 100 - 90 = 10 up to the end and 10 from the start, 20 in all; a plain
    // difference of the two positions would give -80 and throw the walker back.
    loaded.RootDisplacement(0, row.nowSec, row.previousSec, moved);
    EXPECT_NEAR(moved.x, row.x, 1e-3f) << row.reason;
    EXPECT_EQ(moved.y, 0.0f) << row.reason;
  }
  core::vec3_t untouched{1, 2, 3};
  loaded.RootDisplacement(1, 0.5f, 0.1f, untouched);
  EXPECT_EQ(untouched.z, 3.0f) << "a track without positions has no displacement";
}

// With weights 1 and 3 the accumulator keeps 1 / (1 + 3) = 0.25. Position becomes (8 * 0.25, 8 *
// 0.75) = (2, 6), the angle 80 * 0.75 = 60 degrees and the scale 4 * 0.25 = 1. The weights add up
// to 4, so a further sample would be measured against everything blended so far.
TEST_F(EzaAnimationTest, BlendKeepsTheAccumulatorsShareOfTheWeights) {
  PoseChannel acc;
  acc.flags = anim::kPosePosition | anim::kPoseRotation | anim::kPoseScale;
  acc.position = {8, 0, 0};
  acc.rotation = {0, 0, 0, 1};
  acc.scale = {4, 4, 4};
  acc.weight = 1;
  PoseChannel s;
  s.flags = acc.flags;
  s.position = {0, 8, 0};
  s.rotation.FromAxisAngle(80, 0, 0, 1);
  s.scale = {0, 0, 0};
  s.weight = 3;
  anim::BlendPoseChannel(acc, s);
  EXPECT_FLOAT_EQ(acc.weight, 4.0f);
  EXPECT_FLOAT_EQ(acc.position.x, 2.0f) << "a quarter of the accumulator";
  EXPECT_FLOAT_EQ(acc.position.y, 6.0f) << "three quarters of the sample";
  EXPECT_NEAR(2.0f * std::atan2(acc.rotation.z, acc.rotation.w) * core::kRadToDeg, 60.0f, 1e-3f);
  EXPECT_FLOAT_EQ(acc.scale.x, 1.0f);
  EXPECT_EQ(acc.flags, 7u);

  PoseChannel fresh;  // no parts yet: takes the sample's position and rotation
  fresh.weight = 1;
  anim::BlendPoseChannel(fresh, s);
  // 8 rather than 6: a part the accumulator's flags don't name is taken whole, whatever the
  // weights. Since the flags are not updated, the caller has to set them.
  EXPECT_EQ(fresh.position.y, 8.0f);
  EXPECT_EQ(fresh.rotation.z, s.rotation.z);
  EXPECT_EQ(fresh.flags, 0u) << "the accumulator's flags stay";
}

TEST_F(EzaAnimationTest, SlerpOfOppositeRotationsGivesTheSecondAtEveryShare) {
  Quaternion a;
  a.FromAxisAngle(70, 1, 2, 3);
  // Negating all four components gives the same rotation, but as four-dimensional vectors the two
  // lie exactly opposite, where a plain weighted sum would cancel to zero at one half.
  const Quaternion b(-a.x, -a.y, -a.z, -a.w);
  for (const float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    Quaternion out;
    QuatSlerp(out, t, a, b);
    // The result carries b's sign even at share 0, where a itself would be the usual answer.
    EXPECT_NEAR(out.x, b.x, kTolerance) << t;
    EXPECT_NEAR(out.w, b.w, kTolerance) << t;
  }
  // And through the blend: opposite keys of one rotation stay that rotation.
  PoseChannel acc, s;
  acc.flags = s.flags = anim::kPoseRotation;
  acc.rotation = a;
  s.rotation = b;
  acc.weight = 1;
  s.weight = 3;
  anim::BlendPoseChannel(acc, s);
  // Absolute values, because either sign stands for the same rotation.
  EXPECT_NEAR(std::fabs(acc.rotation.w), std::fabs(a.w), kTolerance);
}

TEST_F(EzaAnimationTest, TwoPathsInOtherFoldersAndCaseShareOneRecord) {
  WriteClip("anims/fan.eza", TwoKeyClip({4, 0, 0}));
  const int first = table.GetOrLoad("Anims\\FAN.eza");
  // No file exists in that folder, so this call can only succeed by finding the record already
  // loaded under the bare name.
  const int second = table.GetOrLoad("elsewhere/Fan.EZA");
  ASSERT_GE(first, 0) << LogText();
  EXPECT_EQ(second, first);
  EXPECT_EQ(table.Clip(first)->name, "fan");
  // One reference for each successful GetOrLoad, the shared one included.
  EXPECT_EQ(table.Clip(first)->referenceCount, 2);
  EXPECT_EQ(table.Clip(first)->keepLevel, -1);
  EXPECT_EQ(table.Find("FAN"), first);
  table.Release(first);
  table.Release(first);
  // One release more than there were loads; the count stops at 0 and the record can still be read
  // by its index.
  table.Release(first);
  EXPECT_EQ(table.Clip(first)->referenceCount, 0) << "never below 0";
}

TEST_F(EzaAnimationTest, AMissingFileOrAWrongSignatureIsRefusedWithItsLine) {
  EXPECT_EQ(table.GetOrLoad("anims\\gone.eza"), -1);
  EXPECT_EQ(LogText(), "ERROR: Failed to find animation file anims\\gone.eza!\n");

  std::vector<uint8_t> bytes = ClipBytes(TwoKeyClip({4, 0, 0}));
  // Byte 6 is the last digit of the signature text, byte 7 its closing zero and byte 8 the last of
  // the nine bytes before the track count.
  bytes[6] = '1';  // "EZA_2.1"
  test::WriteFileBytes(root / "other.eza", bytes);
  EXPECT_EQ(table.GetOrLoad("other.eza"), -1);
  EXPECT_NE(LogText().find("ERROR: Signature EZA2.0 not found!\n"), std::string::npos) << LogText();
  bytes[7] = 'x';  // "EZA_2.0x": no zero inside the nine bytes
  test::WriteFileBytes(root / "other.eza", bytes);
  // A refused file leaves no record under its name, so the same name reads the changed file again.
  EXPECT_EQ(table.GetOrLoad("other.eza"), -1);
  bytes[7] = 0;
  bytes[8] = 'Z';  // the ninth byte is free
  bytes[6] = '0';
  test::WriteFileBytes(root / "ninth.eza", bytes);
  EXPECT_GE(table.GetOrLoad("ninth.eza"), 0) << LogText();
  const int again = table.GetOrLoad("other.eza");
  EXPECT_EQ(again, -1) << "the failed slot stays free and unnamed";
  EXPECT_EQ(table.Find("other"), -1);
}

// Files whose counts, flags or duration would lead the readers astray: each is refused
// with one line naming the file, and nothing is allocated from a lying count.
TEST_F(EzaAnimationTest, BrokenFilesAreRefusedWithOneLineNamingThem) {
  // 9 bytes of signature, 4 of track count, 4 of duration, a 12-byte track header and 20 floats:
  // 109 bytes, the number the first row expects.
  const std::vector<uint8_t> good = ClipBytes(TwoKeyClip({4, 0, 0}));
  // Takes the bytes by value, so each row patches its own copy and the good file stays whole. The
  // value is stored lowest byte first.
  const auto patchU32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    return bytes;
  };
  const auto patchF32 = [&](std::vector<uint8_t> bytes, size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return patchU32(std::move(bytes), at, bits);
  };
  const auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  // Offsets: track count 9, duration 13, the track header 17 (id, key count, flags).
  const struct {
    // Two rows aim at 32-bit sums: 0x15555556 tracks * 12 bytes is 2^32 + 8, which would wrap to
    // 8, and 0x40000000 keys * 40 bytes wraps to 0. Either would pass a size check done in 32
    // bits.
    std::vector<uint8_t> bytes;
    const char* line;
    const char* reason;
  } rows[] = {
      {cut(good, good.size() - 1), "the counts need 109 bytes, the file has 108", "one byte of the keys missing"},
      {cut(good, 20), "ends inside its track table", "the file ends inside the track table"},
      {cut(good, 12), "ends inside its track table", "the file ends inside the track count"},
      {patchU32(good, 9, 0xFFFFFFFFu), "ends inside its track table", "a track count of 2^32 - 1"},
      {patchU32(good, 9, 0x15555556u), "ends inside its track table",
       "a track count whose 12-byte table wraps 32 bits"},
      {patchU32(good, 21, 0xFFFFFFFFu), "the counts need", "a key count of 2^32 - 1"},
      {patchU32(good, 21, 0x40000000u), "the counts need", "keys whose byte count wraps 32 bits"},
      {patchU32(good, 21, 0), "track 0 has flags 7 but no keys", "flags without keys"},
      {patchF32(good, 13, 0.0f), "duration 0 is not a positive time", "a duration of 0 never leaves a wrap loop"},
      {patchF32(good, 13, -1.0f), "duration -1 is not a positive time", "a negative duration"},
      {patchF32(good, 13, std::numeric_limits<float>::quiet_NaN()), "is not a positive time", "a duration of NaN"},
      {patchF32(good, 13, std::numeric_limits<float>::infinity()), "duration inf is not a positive time",
       "an infinite duration"},
      {patchF32(good, good.size() - 4, std::numeric_limits<float>::quiet_NaN()), "is not finite",
       "a key of NaN would spread through every pose"},
      {patchF32(good, good.size() - 8, -std::numeric_limits<float>::infinity()), "is not finite", "an infinite key"},
  };
  for (const auto& row : rows) {
    test::WriteFileBytes(root / "broken.eza", row.bytes);
    const std::string before = LogText();
    EXPECT_EQ(table.GetOrLoad("Broken.eza"), -1) << row.reason;
    // Only what this row logged, since the log still holds the lines of the rows before.
    const std::string logged = LogText().substr(before.size());
    // Found at position 0, so the line starts with the name, in lower case although the request
    // had a capital.
    EXPECT_EQ(logged.rfind("broken.eza: ", 0), 0u) << row.reason << ": " << logged;
    EXPECT_NE(logged.find(row.line), std::string::npos) << row.reason << ": " << logged;
    // The first line break is also the last character, which rules out a second line.
    EXPECT_EQ(logged.find('\n'), logged.size() - 1) << row.reason << ": one line";
  }
  // A track without flags needs no keys, and unknown flag bits carry no values.
  test::WriteFileBytes(root / "bare.eza", patchU32(patchU32(good, 25, 0), 21, 0));
  // The 80 bytes of keys are still in the file though the counts now need only 29, so bytes left
  // over at the end are no reason to refuse.
  EXPECT_GE(table.GetOrLoad("bare.eza"), 0) << LogText();
}

}  // namespace
