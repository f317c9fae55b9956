// Ray casts through rooms against a brute force over every object: 100 rooms (10 x 10)
// of 100 turned boxes each, segments up to three rooms long, coarse rays (flag 2) so
// both sides run the same per-object test (RayVsObject). The set-up checks that both
// give the same hit for every ray before anything is timed.
//
// Rays per second are the items_per_second of each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/Random.h"
#include "scene/AreaManager.h"
#include "scene/RandomLevel.h"

namespace {

using core::vec3_t;

struct Segment {
  vec3_t start;
  vec3_t end;
};

struct RayBench {
  test::RandomLevel level{{.roomsX = 10, .roomsY = 10, .objectsPerRoom = 100, .seed = 2026}};
  std::vector<Segment> segments;
  bool isAgreed = true;

  RayBench() {
    level.area.BuildIndexes(-1);
    const float size = level.shape.roomSize;
    while (segments.size() < 2048) {
      const int roomIndex = core::Random() % level.area.RoomCount();
      const vec3_t start = level.PointInRoom(roomIndex, 0.5f);
      // Up to three rooms long, in any direction on the floor, a little up or down.
      const float angle = test::RandomFloat(0, 6.2831853f);
      const float length = test::RandomFloat(0.2f, 3.0f) * size;
      vec3_t end(start.x + std::cos(angle) * length, start.y + std::sin(angle) * length,
                 start.z + test::RandomFloat(-0.3f, 0.3f) * size);
      const float highX = size * static_cast<float>(level.shape.roomsX) - 0.5f;
      const float highY = size * static_cast<float>(level.shape.roomsY) - 0.5f;
      end = vec3_t(std::fmin(std::fmax(end.x, 0.5f), highX), std::fmin(std::fmax(end.y, 0.5f), highY),
                   std::fmin(std::fmax(end.z, 0.5f), size - 0.5f));
      if (level.GrazesPortalEdge(start, end)) continue;
      segments.push_back({start, end});
    }
    for (const Segment& segment : segments) {
      const scene::RayHit rooms = CastThroughRooms(segment);
      const scene::RayHit all = CastAgainstAll(segment);
      isAgreed &= rooms.object == all.object && (!rooms.object || rooms.distance == all.distance);
    }
  }

  scene::RayHit CastThroughRooms(const Segment& segment) {
    scene::RayHit hit;
    hit.distance = 1e6f;
    hit.object =
        level.area.RayCast(segment.start, segment.end, hit.distance, hit.point, hit.triangle, scene::kRayCoarse);
    return hit;
  }

  scene::RayHit CastAgainstAll(const Segment& segment) {
    scene::RayHit hit;
    hit.distance = 1e6f;
    for (const auto& object : level.objects)
      scene::RayVsObject(*object, segment.start, segment.end, scene::kRayCoarse, hit);
    return hit;
  }
};

RayBench& Bench() {
  static RayBench bench;
  return bench;
}

// Casts the prepared segments one after another with cast, one ray per iteration.
void TimeRays(benchmark::State& state, scene::RayHit (RayBench::*cast)(const Segment&)) {
  RayBench& bench = Bench();
  if (!bench.isAgreed) {
    state.SkipWithError("the room cast and the brute force disagree");
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize((bench.*cast)(bench.segments[next]));
    next = (next + 1) % bench.segments.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void RayCastThroughRooms(benchmark::State& state) { TimeRays(state, &RayBench::CastThroughRooms); }
BENCHMARK(RayCastThroughRooms);

void RayCastBruteForce(benchmark::State& state) { TimeRays(state, &RayBench::CastAgainstAll); }
BENCHMARK(RayCastBruteForce);

}  // namespace
