// Spline descriptions into spline files (see SplineWriter.h).
#include "tools/spline/SplineWriter.h"

#include <cstdio>
#include <utility>

#include "tools/content/ContentFile.h"

namespace spline {

namespace {

// Turns one description entry into a SplineFile and then into the bytes of its file. BuildSpline
// goes through the body twice, points first and segments second, so a segment may name a point
// that stands further down; neighbours left out are filled in last, since that needs the final
// segment count. WriteSpline lays the result out in a fixed order and checks nothing, so the
// indices must be settled before it runs.
core::vec3_t ToVec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

core::vec3_t Along(const core::vec3_t& p, const core::vec3_t& q, float t) {
  return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
}

void PutVec(content::ByteWriter& out, const core::vec3_t& v) {
  out.F32(v.x);
  out.F32(v.y);
  out.F32(v.z);
}

}  // namespace

bool BuildSpline(const content::Entry& entry, SplineFile& file) {
  std::vector<content::Entry> lines;
  if (entry.kind != "spline" || !entry.Has("out") || !content::ParseBody(entry, lines)) {
    std::fprintf(stderr, "line %d: a spline needs out= and point and segment lines\n", entry.line);
    return false;
  }
  file.version = static_cast<uint32_t>(entry.Int("version", 1));
  for (const content::Entry& line : lines) {
    if (line.kind != "point") continue;
    const core::vec3_t at = ToVec(line.Vec3("at", {0, 0, 0}));
    file.points.push_back(at);
    file.ups.push_back(ToVec(line.Vec3("up", {at.x, at.y, at.z + 1.0f})));
    if (line.isBroken) return false;
  }
  const auto pointCount = static_cast<int>(file.points.size());
  for (const content::Entry& line : lines) {
    if (line.kind == "point") continue;
    // A missing index reads as -1 and is refused with the negative ones. The test is made on
    // signed values, before the casts below could turn -1 into a huge number.
    const int from = line.Int("from", -1);
    const int to = line.Int("to", -1);
    if (line.kind != "segment" || from < 0 || to < 0 || from >= pointCount || to >= pointCount) {
      std::fprintf(stderr, "line %d: a segment needs from= and to= of the %d points\n", line.line, pointCount);
      return false;
    }
    Segment segment;
    segment.from = static_cast<uint32_t>(from);
    segment.to = static_cast<uint32_t>(to);
    const core::vec3_t& p0 = file.points[segment.from];
    const core::vec3_t& p1 = file.points[segment.to];
    // For p0 = (0, 0, 0) and p1 = (3, 0, 0) the defaults are a = (1, 0, 0) and b = (2, 0, 0).
    const core::vec3_t a = Along(p0, p1, 1.0f / 3.0f);
    const core::vec3_t b = Along(p0, p1, 2.0f / 3.0f);
    segment.a = ToVec(line.Vec3("a", {a.x, a.y, a.z}));
    segment.b = ToVec(line.Vec3("b", {b.x, b.y, b.z}));
    // The cast turns -1 into the largest uint32_t, which marks a neighbour still to be filled in
    // below; writing next=-1 is therefore the same as leaving it out.
    segment.next = static_cast<uint32_t>(line.Int("next", -1));
    segment.previous = static_cast<uint32_t>(line.Int("previous", -1));
    if (line.isBroken) return false;
    file.segments.push_back(segment);
  }
  const auto count = static_cast<uint32_t>(file.segments.size());
  const bool isClosed = entry.Int("closed", 0) != 0;
  for (uint32_t i = 0; i < count; ++i) {
    Segment& segment = file.segments[i];
    // With three open segments next becomes 1, 2, 3 and previous 3, 0, 1; closed, they become 1,
    // 2, 0 and 2, 0, 1.
    if (segment.next == uint32_t(-1)) segment.next = i + 1 < count ? i + 1 : (isClosed ? 0 : count);
    if (segment.previous == uint32_t(-1)) segment.previous = i > 0 ? i - 1 : (isClosed ? count - 1 : count);
  }
  return !entry.isBroken;
}

std::vector<uint8_t> WriteSpline(const SplineFile& file) {
  content::ByteWriter out;
  out.Bytes("SPLN", 4);
  out.U32(file.version);
  out.U32(static_cast<uint32_t>(file.points.size()));
  out.U32(static_cast<uint32_t>(file.segments.size()));
  for (const core::vec3_t& p : file.points) PutVec(out, p);
  for (const core::vec3_t& p : file.ups) PutVec(out, p);
  out.U32(0);
  for (const Segment& segment : file.segments) {
    out.U32(0);
    PutVec(out, segment.a);
    PutVec(out, segment.b);
    out.U32(16);
    out.U32(segment.from);
    out.U32(segment.to);
    out.U32(segment.next);
    out.U32(segment.previous);
    out.U32(segment.from);
    out.U32(segment.to);
  }
  // The bytes are a member of a local, which a plain return would copy; the move hands the buffer
  // over.
  return std::move(out.bytes);
}

}  // namespace spline
