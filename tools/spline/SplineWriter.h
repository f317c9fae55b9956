// The spline files the generator and the tests write, from a description entry:
//   spline out=splines/door [version=V] [closed=1]
//     point at=X,Y,Z [up=X,Y,Z]             up defaults to 1 above the point
//     segment from=I to=J [a=X,Y,Z b=X,Y,Z] [next=N] [previous=N]
// A segment's control points default to a third and two thirds of the way from its start
// to its end (a straight piece). next defaults to the following segment; the last one's
// to segment 0 when closed, else to the segment count (no next). Up points share the
// points' indices.
//
// The file, little-endian: a tag "SPLN", the version (1 unless given), the point and
// segment counts, the points, the up points, the current segment (0), and 56 bytes per
// segment: kind 0, A, B, the unread word 16, start, end, next, previous, start up, end up.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Vector.h"
#include "tools/content/Description.h"

namespace spline {

struct Segment {
  uint32_t from = 0;
  uint32_t to = 0;
  core::vec3_t a;
  core::vec3_t b;
  uint32_t next = 0;
  uint32_t previous = 0;
};

struct SplineFile {
  uint32_t version = 1;
  std::vector<core::vec3_t> points;
  std::vector<core::vec3_t> ups;  // as many as points
  std::vector<Segment> segments;
};

// The entry's spline; false with a line on stderr when a line is broken or an index
// names no point.
[[nodiscard]] bool BuildSpline(const content::Entry& entry, SplineFile& file);
std::vector<uint8_t> WriteSpline(const SplineFile& file);

}  // namespace spline
