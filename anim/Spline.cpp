// Spline files, the evaluation of the path and the spline table (see Spline.h).
//
// The loader reads the whole file and checks every count against the bytes before
// anything is taken from it; indices of the segments are held against the arrays they
// name. The path parameter is wrapped with one fmod, so a large step costs no loop.
#include "anim/Spline.h"

#include <algorithm>
#include <cmath>

#include "anim/AnimLocal.h"
#include "core/Finite.h"
#include "core/Log.h"
#include "core/ResourceFile.h"

namespace anim {

namespace {

constexpr size_t kHeaderBytes = 16;  // tag, version, point count, segment count

core::vec3_t Vec3At(const uint8_t* at) { return {DecodeF32(at), DecodeF32(at + 4), DecodeF32(at + 8)}; }

// a + b x s, the step of the Hermite sums.
void AddScaled(core::vec3_t& sum, const core::vec3_t& b, float s) {
  sum.x += b.x * s;
  sum.y += b.y * s;
  sum.z += b.z * s;
}

float Fraction(float u) { return u - std::trunc(u); }

bool IsFinite(const core::vec3_t& v) { return core::AreFinite(&v.x, 3); }

}  // namespace

Spline::Spline()
    : points{{40, 30, 0}, {40, -30, 0}, {-40, -30, 0}, {-40, 30, 0}},
      upPoints{{40, 30, 1}, {40, -30, 1}, {-40, -30, 1}, {-40, 30, 1}},
      segments(4) {
  static const core::vec3_t kControls[4][2] = {
      {{60, 20, 0}, {60, -20, 0}},
      {{20, -40, 0}, {-20, -40, 0}},
      {{-60, -20, 0}, {-60, 20, 0}},
      {{-20, 40, 0}, {20, 40, 0}},
  };
  for (int i = 0; i < 4; ++i) {
    SplineSegment& segment = segments[static_cast<size_t>(i)];
    segment.startPoint = segment.startUp = i;
    segment.endPoint = segment.endUp = (i + 1) % 4;
    segment.controlA = kControls[i][0];
    segment.controlB = kControls[i][1];
    segment.unread = 16;
    segment.next = (i + 1) % 4;
    segment.previous = (i + 3) % 4;
  }
}

bool Spline::Load(const std::string& path) {
  core::ResourceFile file;
  if (!file.Locate(path)) return false;
  file.Open(path);
  std::vector<uint8_t> bytes(std::min<size_t>(file.GetSize(), kSplineMaxBytes));
  if (bytes.empty() || file.Read(bytes.data(), bytes.size()) != bytes.size()) return false;
  return Parse(bytes, path.c_str());
}

bool Spline::Parse(std::span<const uint8_t> bytes, const char* name) {
  if (bytes.size() < kHeaderBytes) {
    WriteLogParams("Spline %s: %zu bytes, too short for its header", name, bytes.size());
    return false;
  }
  if (DecodeU32(bytes.data() + 4) != kSplineVersion) return false;
  const uint32_t pointCount = DecodeU32(bytes.data() + 8);
  const uint32_t segmentCount = DecodeU32(bytes.data() + 12);
  if (pointCount > kSplineMaxPoints || segmentCount > kSplineMaxSegments || segmentCount == 0) {
    WriteLogParams("Spline %s: %u points and %u segments; 0 to %u points and 1 to %u segments are allowed", name,
                   pointCount, segmentCount, kSplineMaxPoints, kSplineMaxSegments);
    return false;
  }
  // Both counts are at most 1000, so no product below can wrap.
  const size_t pointBytes = size_t(pointCount) * 12;
  const size_t expected = kHeaderBytes + 2 * pointBytes + 4 + size_t(segmentCount) * kSplineSegmentBytes;
  if (bytes.size() < expected) {
    WriteLogParams("Spline %s: the file ends after %zu of its %zu bytes", name, bytes.size(), expected);
    return false;
  }
  const uint8_t* at = bytes.data() + kHeaderBytes;
  std::vector<core::vec3_t> readPoints(pointCount);
  std::vector<core::vec3_t> readUps(pointCount);
  for (uint32_t i = 0; i < pointCount; ++i) readPoints[i] = Vec3At(at + 12 * i);
  at += pointBytes;
  for (uint32_t i = 0; i < pointCount; ++i) readUps[i] = Vec3At(at + 12 * i);
  at += pointBytes;
  for (uint32_t i = 0; i < pointCount; ++i) {
    if (!IsFinite(readPoints[i]) || !IsFinite(readUps[i])) {
      WriteLogParams("Spline %s: point %u is not finite", name, i);
      return false;
    }
  }
  const uint32_t readCurrent = DecodeU32(at);
  at += 4;
  if (readCurrent >= segmentCount) {
    WriteLogParams("Spline %s: current segment %u of %u segments", name, readCurrent, segmentCount);
    return false;
  }
  std::vector<SplineSegment> readSegments(segmentCount);
  for (uint32_t i = 0; i < segmentCount; ++i, at += kSplineSegmentBytes) {
    SplineSegment& segment = readSegments[i];
    segment.kind = DecodeU32(at);
    segment.controlA = Vec3At(at + 4);
    segment.controlB = Vec3At(at + 16);
    segment.unread = DecodeU32(at + 28);
    const uint32_t startPoint = DecodeU32(at + 32);
    const uint32_t endPoint = DecodeU32(at + 36);
    const uint32_t next = DecodeU32(at + 40);
    const uint32_t previous = DecodeU32(at + 44);
    const uint32_t startUp = DecodeU32(at + 48);
    const uint32_t endUp = DecodeU32(at + 52);
    if (startPoint >= pointCount || endPoint >= pointCount || startUp >= pointCount || endUp >= pointCount) {
      WriteLogParams("Spline %s: segment %u names points %u, %u and up points %u, %u of %u", name, i, startPoint,
                     endPoint, startUp, endUp, pointCount);
      return false;
    }
    if (!IsFinite(segment.controlA) || !IsFinite(segment.controlB)) {
      WriteLogParams("Spline %s: segment %u has a control point that is not finite", name, i);
      return false;
    }
    segment.startPoint = int32_t(startPoint);
    segment.endPoint = int32_t(endPoint);
    segment.startUp = int32_t(startUp);
    segment.endUp = int32_t(endUp);
    // Path tools end an open path with an index at or past the count: no next segment.
    segment.next = next < segmentCount ? int32_t(next) : -1;
    segment.previous = previous < segmentCount ? int32_t(previous) : -1;
  }
  points = std::move(readPoints);
  upPoints = std::move(readUps);
  segments = std::move(readSegments);
  currentSegment = int32_t(readCurrent);
  return true;
}

core::vec3_t Spline::SegmentPosition(const SplineSegment& segment, float u) const {
  const float f = Fraction(u);
  const float f2 = f * f;
  const float f3 = f2 * f;
  const core::vec3_t& p0 = Point(segment.startPoint);
  const core::vec3_t& p1 = Point(segment.endPoint);
  // The Bezier of P0, A, B, P1 in Hermite form: the tangents at the ends are 3 (A - P0)
  // and 3 (P1 - B).
  const float h00 = 2 * f3 - 3 * f2 + 1;
  const float h01 = -2 * f3 + 3 * f2;
  const float h10 = f3 - 2 * f2 + f;
  const float h11 = f3 - f2;
  core::vec3_t out;
  AddScaled(out, p0, h00);
  AddScaled(out, p1, h01);
  AddScaled(out, segment.controlA.Minus(p0), 3 * h10);
  AddScaled(out, p1.Minus(segment.controlB), 3 * h11);
  return out;
}

core::vec3_t Spline::SegmentUp(const SplineSegment& segment, float u) const {
  const float f = Fraction(u);
  const core::vec3_t u0 = upPoints[size_t(segment.startUp)].Minus(Point(segment.startPoint));
  const core::vec3_t u1 = upPoints[size_t(segment.endUp)].Minus(Point(segment.endPoint));
  core::vec3_t out = u0;
  AddScaled(out, u1.Minus(u0), f);
  return out;
}

const SplineSegment& Spline::SegmentAt(float u) const {
  // The callers pass a wrapped parameter plus at most a fraction; more steps than there
  // are segments would only go round a loop again, so the walk stops there.
  const float limit = float(SegmentCount());
  const int steps = u >= 0.0f && u < 2.0f * limit ? int(u) : 0;
  int index = 0;
  for (int i = 0; i < steps && segments[size_t(index)].next >= 0; ++i) index = segments[size_t(index)].next;
  return segments[size_t(index)];
}

core::vec3_t Spline::EvaluatePoint(float u) const { return SegmentPosition(SegmentAt(u), u); }

bool Spline::Advance(float& u, core::vec3_t& position, core::vec3_t& ahead, core::vec3_t& up, float speed) const {
  float moved = u - 0.01f * speed;
  if (!std::isfinite(moved)) return false;
  const float count = float(SegmentCount());
  moved = std::fmod(moved, count);
  if (moved < 0.0f) moved += count;
  // -tiny + count rounds to count itself in float.
  if (moved >= count) moved = 0.0f;
  u = moved;
  const SplineSegment& segment = SegmentAt(u);
  position = SegmentPosition(segment, u);
  up = SegmentUp(segment, u);
  ahead = EvaluatePoint(u + 0.1f);
  return true;
}

int SplineTable::GetOrLoad(std::string_view path, int32_t keepLevel) {
  return ResourceTable::GetOrLoad(path, keepLevel,
                                  [](Spline& spline, const std::string& lowerPath) { return spline.Load(lowerPath); });
}

}  // namespace anim
