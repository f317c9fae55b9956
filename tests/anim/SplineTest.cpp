// Splines: the evaluation of a segment, the walk along the path, the wrap of Advance,
// the placeholder loop, every file the loader refuses, and the splines.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "SplineFixture.h"

namespace {

using test::SplineTest;

// Splines are read from files the fixture wrote, or from damaged copies of them, and checked by
// the points they give. The whole part of a parameter counts the steps along the segments' next
// links and the rest is the fraction within the segment reached. Advance moves such a parameter,
// wraps it and returns the point there, one slightly ahead and the up direction. Tests that need
// one shared record go through the table, while those that rewrite a file under the same name load
// a Spline of their own. The damaged copies rely on the byte offsets computed below.
void ExpectNear(const core::vec3_t& a, const core::vec3_t& b, float tolerance, const char* why) {
  EXPECT_NEAR(a.x, b.x, tolerance) << why;
  EXPECT_NEAR(a.y, b.y, tolerance) << why;
  EXPECT_NEAR(a.z, b.z, tolerance) << why;
}

// Overwrites four bytes in place, lowest byte first. The bytes must already exist, since the
// vector is not grown.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Offsets in a file of n points: header 16, points, up points, current segment, then
// 56 bytes a segment whose indices start at 32.
size_t SegmentOffset(size_t pointCount, size_t segment) { return 16 + 24 * pointCount + 4 + 56 * segment; }

TEST_F(SplineTest, StraightSegmentWithThirdsStepsEvenly) {
  const int index = splines.GetOrLoad("straight.spl");
  ASSERT_GE(index, 0);
  const anim::Spline& spline = *splines.Get(index);
  for (const float f : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) {
    // With controls at 10 and 20 the cubic reduces to 30f. At f = 0.5 the terms are 3 x 10 x 0.125
    // + 3 x 20 x 0.125 + 30 x 0.125 = 3.75 + 7.5 + 3.75 = 15.
    ExpectNear(spline.EvaluatePoint(f), {30.0f * f, 0, 0}, 1e-4f, "a third and two thirds make the cubic linear");
  }
  ExpectNear(spline.SegmentUp(spline.Segment(0), 0.5f), {0, 0, 1}, 1e-6f, "up points 1 above give +z");
}

TEST_F(SplineTest, WalkFollowsNextAndStopsAtAnOpenEnd) {
  const anim::Spline& spline = *splines.Get(splines.GetOrLoad("diagonal.spl"));
  // One step leads to segment 1, which runs from 10 to 20, and the fraction 0.5 gives 15.
  ExpectNear(spline.EvaluatePoint(1.5f), {15, 15, 0}, 1e-4f, "the second segment");
  // Past the last segment the walk stops there: the fraction is taken on segment 1.
  ExpectNear(spline.EvaluatePoint(2.5f), {15, 15, 0}, 1e-4f, "no next past the open end");
  ExpectNear(spline.EvaluatePoint(-3.0f), {0, 0, 0}, 1e-4f, "a negative parameter is segment 0");
  // The addresses are compared to show that it is the very same segment. Converting NaN or 1e30 to
  // an integer is undefined in C++, so such values must be caught before the steps are counted.
  EXPECT_EQ(&spline.SegmentAt(std::numeric_limits<float>::quiet_NaN()), &spline.Segment(0)) << "NaN walks nowhere";
  EXPECT_EQ(&spline.SegmentAt(1e30f), &spline.Segment(0)) << "a parameter far past the path walks nowhere";
}

TEST_F(SplineTest, AdvanceWrapsAnyParameterInConstantTime) {
  const anim::Spline& spline = *splines.Get(splines.GetOrLoad("loop.spl"));
  struct Case {
    float u, speed, expected;
    const char* why;
  };
  // The parameter falls by speed x 0.01 and is then brought into the four segments. 3.9 + 0.2 =
  // 4.1 becomes 0.1, 4.0e5 takes off 4000, which is 1000 whole loops, and -399970 adds 3999.7,
  // which leaves 3.7.
  const Case cases[] = {
      {0.005f, 1.0f, 4.0f - 0.005f, "just below 0 wraps to the end"},
      {1.0f, 50.0f, 0.5f, "backward within the path"},
      {3.9f, -20.0f, 0.1f, "a negative speed runs forward past the end"},
      {0.0f, 4.0e5f, 0.0f, "a thousand loops back at once"},
      {0.0f, -4.0e5f + 30.0f, 3.7f, "a thousand loops forward at once"},
      {0.0f, 0.0f, 0.0f, "speed 0 stays"},
  };
  for (const Case& c : cases) {
    float u = c.u;
    core::vec3_t position, ahead, up;
    ASSERT_TRUE(spline.Advance(u, position, ahead, up, c.speed)) << c.why;
    // The tolerance is wide because neighbouring floats near 4000 lie about 0.00024 apart.
    EXPECT_NEAR(u, c.expected, 2e-3f) << c.why;
    EXPECT_GE(u, 0.0f) << c.why;
    // The upper end is open: a result of exactly 4 would have to come back as 0.
    EXPECT_LT(u, 4.0f) << c.why;
    ExpectNear(position, spline.EvaluatePoint(u), 1e-5f, c.why);
    // The point ahead lies 0.1 further along the parameter. Near the end it reaches past 4, where
    // the closed path continues on segment 0.
    ExpectNear(ahead, spline.EvaluatePoint(u + 0.1f), 1e-5f, c.why);
  }
  // Not finite: the parameter and the outputs stay.
  for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    float u = 1.25f;
    // The sevens are a marker: a refused step must not write its outputs.
    core::vec3_t position{7, 7, 7}, ahead, up;
    EXPECT_FALSE(spline.Advance(u, position, ahead, up, bad));
    EXPECT_EQ(u, 1.25f);
    EXPECT_EQ(position.x, 7.0f);
  }
}

TEST_F(SplineTest, PlaceholderIsTheClosedLoopAndTheFileOfItMatches) {
  // No Load is called: a default-constructed spline already holds the loop.
  const anim::Spline placeholder;
  ASSERT_EQ(placeholder.SegmentCount(), 4);
  ASSERT_EQ(placeholder.PointCount(), 4);
  const anim::Spline& file = *splines.Get(splines.GetOrLoad("loop.spl"));
  // The step of 0.37 does not divide a segment evenly, so the samples fall on different fractions
  // of all four.
  for (float u = 0.0f; u < 4.0f; u += 0.37f) {
    ExpectNear(placeholder.EvaluatePoint(u), file.EvaluatePoint(u), 1e-5f, "the loop file is the placeholder");
  }
  ExpectNear(placeholder.EvaluatePoint(0.0f), {40, 30, 0}, 1e-6f, "starts at point 0");
  // The wide tolerance covers the rest of the way. The last segment ends with a slope of 3 x (40 -
  // 20) = 60 in x, so 0.001 before the end x is still about 0.06 short.
  ExpectNear(placeholder.EvaluatePoint(3.999f), {40, 30, 0}, 0.1f, "closes on point 0");
  // Four steps along next lead from segment 0 round to segment 0 again, and 0.5 is left as the
  // fraction.
  ExpectNear(placeholder.EvaluatePoint(4.5f), placeholder.EvaluatePoint(0.5f), 1e-6f, "next of the last is the first");
  ExpectNear(placeholder.SegmentUp(placeholder.Segment(2), 0.3f), {0, 0, 1}, 1e-6f, "up 1 above");
}

TEST_F(SplineTest, RefusedFilesAreLoggedAndLeaveNoSpline) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* logged;  // null: refused without a line
  };
  std::vector<uint8_t> points1001 = Bytes("straight");
  PutU32(points1001, 8, 1001);
  // 1000 is the highest count allowed, so this file passes the count check and fails later for
  // want of bytes. Together with 1001 it pins the limit from both sides.
  std::vector<uint8_t> points1000 = Bytes("straight");
  PutU32(points1000, 8, 1000);
  std::vector<uint8_t> segments1001 = Bytes("straight");
  PutU32(segments1001, 12, 1001);
  std::vector<uint8_t> noSegments = Bytes("straight");
  PutU32(noSegments, 12, 0);
  std::vector<uint8_t> endPast = Bytes("straight");
  // The indices start at 32 within the segment, so 36 is the second one, the end point. The file
  // has points 0 and 1, which makes 2 the first index past them.
  PutU32(endPast, SegmentOffset(2, 0) + 36, 2);
  std::vector<uint8_t> upPast = Bytes("straight");
  PutU32(upPast, SegmentOffset(2, 0) + 52, 0xFFFFFFFFu);
  std::vector<uint8_t> currentPast = Bytes("straight");
  // The current segment follows two points and two up points, 4 x 12 = 48 bytes after the header.
  // With one segment, 0 is the sole valid value.
  PutU32(currentPast, 16 + 48, 1);
  const auto withFloat = [this](size_t at, float value) {
    std::vector<uint8_t> bytes = Bytes("straight");
    // bit_cast passes the float's bit pattern on unchanged, where a plain conversion would turn
    // the value into an integer and could not carry NaN or infinity.
    PutU32(bytes, at, std::bit_cast<uint32_t>(value));
    return bytes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<uint8_t> truncated = Bytes("straight");
  truncated.pop_back();
  const Case cases[] = {
      {"version2", Bytes("version2"), nullptr},
      {"points1001", points1001, "1001 points"},
      {"points1000", points1000, "the file ends"},  // the count itself is allowed
      {"segments1001", segments1001, "1001 segments"},
      {"nosegments", noSegments, "0 segments"},
      {"endpast", endPast, "names points 0, 2"},
      {"uppast", upPast, "up points 0, 4294967295"},
      {"currentpast", currentPast, "current segment 1"},
      {"truncated", truncated, "the file ends"},
      {"nanpoint", withFloat(16 + 12 + 4, nan), "point 1 is not finite"},
      {"infup", withFloat(16 + 24, inf), "point 0 is not finite"},
      {"infcontrol", withFloat(SegmentOffset(2, 0) + 16, -inf), "segment 0 has a control point that is not finite"},
      {"header", {'S', 'P', 'L', 'N', 1, 0, 0}, "too short"},
  };
  for (const Case& c : cases) {
    test::WriteFileBytes(root / (std::string(c.name) + ".spl"), c.bytes);
    // The log keeps growing over the cases, so its length before the load marks where this case's
    // lines begin.
    const std::string before = LogText();
    EXPECT_EQ(splines.GetOrLoad(std::string(c.name) + ".spl"), -1) << c.name;
    const std::string logged = LogText().substr(before.size());
    if (c.logged) {
      EXPECT_NE(logged.find(c.logged), std::string::npos) << c.name << ": " << logged;
    } else {
      EXPECT_EQ(logged, "") << c.name;
    }
  }
  EXPECT_EQ(splines.GetOrLoad("missing.spl"), -1);
}

TEST_F(SplineTest, NextAtOrPastTheCountMeansNone) {
  // The path has two segments, so 2 equals the count, 3 lies past it and 0xFFFFFFFF would be -1 as
  // a signed number.
  for (const uint32_t next : {2u, 3u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> bytes = Bytes("diagonal");
    PutU32(bytes, SegmentOffset(3, 0) + 40, next);
    test::WriteFileBytes(root / "cut.spl", bytes);
    // Loaded directly and not through the table, which keeps one record per base name while
    // cut.spl changes in each round.
    anim::Spline spline;
    ASSERT_TRUE(spline.Load("cut.spl")) << next;
    EXPECT_EQ(spline.Segment(0).next, -1) << next;
    // Without a next the walk stays on segment 0, and the fraction 0.5 of its way from 0 to 10
    // gives 5.
    ExpectNear(spline.EvaluatePoint(1.5f), {5, 5, 0}, 1e-4f, "the walk stops on segment 0");
  }
  std::vector<uint8_t> bytes = Bytes("diagonal");
  PutU32(bytes, SegmentOffset(3, 0) + 40, 1);
  test::WriteFileBytes(root / "kept.spl", bytes);
  anim::Spline spline;
  ASSERT_TRUE(spline.Load("kept.spl"));
  EXPECT_EQ(spline.Segment(0).next, 1) << "the last valid index is kept";
}

// Loading reads at most the largest valid spline; what follows the last segment is
// never used, so a file with bytes after it loads, the largest spline among them.
TEST_F(SplineTest, BytesAfterTheLastSegmentAreIgnored) {
  std::vector<uint8_t> trailing = Bytes("straight");
  trailing.resize(trailing.size() + (size_t(1) << 20), 0xAB);
  test::WriteFileBytes(root / "trailing.spl", trailing);
  anim::Spline straight;
  ASSERT_TRUE(straight.Load("trailing.spl"));
  ExpectNear(straight.EvaluatePoint(0.5f), {15, 0, 0}, 1e-4f, "the straight fixture, its tail ignored");

  // 1000 points and 1000 segments, all at the origin and naming point 0, then more bytes.
  std::vector<uint8_t> largest(anim::kSplineMaxBytes + 4096, 0);
  std::memcpy(largest.data(), "SPLN", 4);
  PutU32(largest, 4, anim::kSplineVersion);
  PutU32(largest, 8, anim::kSplineMaxPoints);
  PutU32(largest, 12, anim::kSplineMaxSegments);
  // 16 + 24 x 1000 + 4 + 56 x 1000 = 80020 bytes. If the layout or a limit changes, this stops the
  // test before a wrong file is blamed on the loader.
  ASSERT_EQ(SegmentOffset(anim::kSplineMaxPoints, anim::kSplineMaxSegments), anim::kSplineMaxBytes);
  test::WriteFileBytes(root / "largest.spl", largest);
  anim::Spline spline;
  ASSERT_TRUE(spline.Load("largest.spl"));
  EXPECT_EQ(spline.PointCount(), 1000);
  EXPECT_EQ(spline.SegmentCount(), 1000);
}

TEST_F(SplineTest, SixSplinesShareTheTableAndTheFirstEvaluates) {
  const char* const names[] = {"straight.spl", "diagonal.spl", "climb.spl", "vertical.spl", "loop.spl", "Loop.SPL"};
  int indices[6];
  for (int i = 0; i < 6; ++i) indices[i] = splines.GetOrLoad(names[i]);
  for (int i = 0; i < 5; ++i) EXPECT_GE(indices[i], 0) << names[i];
  EXPECT_EQ(indices[5], indices[4]) << "the same base name in any case is one record";
  EXPECT_EQ(splines.GetSlot(indices[4])->referenceCount, 2);
  // Count gives the slots and not the records in use, so it may be above five but has to be a
  // multiple of the growth step.
  EXPECT_GE(splines.Count(), 5);
  EXPECT_EQ(splines.Count() % core::kResourceGrowthStep, 0) << "grows by five";
  EXPECT_EQ(splines.GetSlot(indices[0])->name, "straight");
  // The first record was filled before the table took in the others, so a correct point here shows
  // that its data survived them.
  ExpectNear(splines.Get(indices[0])->EvaluatePoint(0.5f), {15, 0, 0}, 1e-4f, "the first still evaluates");
  ExpectNear(splines.Get(indices[2])->EvaluatePoint(1.0f), {10, 0, 10}, 1e-4f, "the climb's second point");
}

}  // namespace
