// Splines: paths of cubic Bezier segments that SplineAnimation carries objects along,
// loaded from spline files (".spl", version 1, little-endian) and shared by name through
// the SplineTable. Every point has a companion "up" point; up point minus point is an up
// direction, blended linearly along each segment.
//
// A spline keeps its arrays and the segments hold indices into them, never pointers, so
// a record may move with the table. Files are refused with a log line when a count is
// above 1000, an index points outside the arrays, there is no segment or the file ends
// early; a refused file leaves the record as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ResourceTable.h"
#include "core/Vector.h"

namespace anim {

constexpr uint32_t kSplineVersion = 1;
constexpr uint32_t kSplineMaxPoints = 1000;
constexpr uint32_t kSplineMaxSegments = 1000;
constexpr size_t kSplineSegmentBytes = 56;
// The largest valid spline file: the header, the points and up points at the most, the
// current segment and the segments at the most. Loading reads no more than this; bytes
// after a spline's last segment are never used.
constexpr size_t kSplineMaxBytes =
    16 + 2 * 12 * size_t(kSplineMaxPoints) + 4 + kSplineMaxSegments * kSplineSegmentBytes;

struct SplineSegment {
  uint32_t kind = 0;          // read and kept; the evaluation does not use it
  int32_t startPoint = 0;     // indices into the spline's points, checked on load
  int32_t endPoint = 0;
  int32_t startUp = 0;        // indices into the spline's up points, checked on load
  int32_t endUp = 0;
  core::vec3_t controlA;
  core::vec3_t controlB;
  uint32_t unread = 0;        // a word of the file that nothing reads
  int32_t next = -1;          // the following segment; -1 none (a file's index past the end)
  int32_t previous = -1;      // the one before; kept, not used
};

class Spline : public core::ResourceBase {
 public:
  // The placeholder path until a file loads: a closed loop of four segments through
  // (40, 30, 0), (40, -30, 0), (-40, -30, 0), (-40, 30, 0), each up point 1 above.
  Spline();

  // Opens path through the search list and reads it. A missing file or a version other
  // than 1: false, nothing logged. A damaged file: false with a log line.
  [[nodiscard]] bool Load(const std::string& path);
  // The same from the file's bytes; name goes into the log lines.
  [[nodiscard]] bool Parse(std::span<const uint8_t> bytes, const char* name);

  // The point of segment at the fraction of u (u's whole part is dropped): the cubic
  // Bezier of its start, A, B and end.
  core::vec3_t SegmentPosition(const SplineSegment& segment, float u) const;
  // The up direction at the fraction of u, blended from the two ends (not normalised).
  core::vec3_t SegmentUp(const SplineSegment& segment, float u) const;
  // The segment reached by following next trunc(u) times from segment 0; a missing next
  // stops the walk. u below 0 or not finite gives segment 0.
  const SplineSegment& SegmentAt(float u) const;
  // The position at path parameter u (not wrapped).
  core::vec3_t EvaluatePoint(float u) const;
  // Moves u back by 0.01 x speed, wraps it into [0, segment count) and evaluates the
  // position, the position a tenth of a segment further and the up direction there.
  // A u that is not finite (or becomes so) is left as it was and false is returned.
  bool Advance(float& u, core::vec3_t& position, core::vec3_t& ahead, core::vec3_t& up, float speed) const;

  int PointCount() const { return static_cast<int>(points.size()); }
  int SegmentCount() const { return static_cast<int>(segments.size()); }
  const SplineSegment& Segment(int index) const { return segments[static_cast<size_t>(index)]; }
  const core::vec3_t& Point(int index) const { return points[static_cast<size_t>(index)]; }

 private:
  std::vector<core::vec3_t> points;
  std::vector<core::vec3_t> upPoints;  // as many as points
  std::vector<SplineSegment> segments;  // at least one
  int32_t currentSegment = 0;           // stored from the file; the evaluation does not use it
};

// The shared splines, found by lower-cased base name; grow step 5. Callers ask with keep
// level -1: an unreferenced spline may make room for another file.
class SplineTable : public core::ResourceTable<Spline> {
 public:
  static constexpr int32_t kKeepLevel = -1;
  // The index of path's spline with one more reference, or -1 when it cannot be loaded.
  int GetOrLoad(std::string_view path, int32_t keepLevel = kKeepLevel);
  // The spline at index, or null outside the table.
  const Spline* Get(int index) const { return GetSlot(index); }
};

}  // namespace anim
