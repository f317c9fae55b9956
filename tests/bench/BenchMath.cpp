// The math that runs per body, per bone and per triangle every frame: point transform,
// matrix and quaternion products, slerp and the sphere-triangle test.
#include <benchmark/benchmark.h>

#include "core/Geometry.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"

namespace {

// A right triangle with legs of 10 in the plane z = 0, counter-clockwise seen from +z.
const vec3_t kA(0, 0, 0);
const vec3_t kB(10, 0, 0);
const vec3_t kC(0, 10, 0);
const vec3_t kUp(0, 0, 1);

Matrix4x4 SampleMatrix() {
  Matrix4x4 m;
  m.Rotate(35.0f, 0.0f, 0.6f, 0.8f);
  m.Translate(1.0f, -2.0f, 3.0f);
  return m;
}

void TransformPoint(benchmark::State& state) {
  const Matrix4x4 m = SampleMatrix();
  vec3_t p(1, 2, 3);
  for (auto _ : state) {
    p.Transform(m, p);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(TransformPoint);

void MultiplyMatrices(benchmark::State& state) {
  const Matrix4x4 m = SampleMatrix();
  Matrix4x4 out;
  for (auto _ : state) {
    out.MultiplyAssign(m);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(MultiplyMatrices);

void SlerpQuaternions(benchmark::State& state) {
  Quaternion a;
  a.FromEuler(10.0f, 20.0f, 30.0f);
  Quaternion b;
  b.FromEuler(-40.0f, 5.0f, 60.0f);
  Quaternion out;
  float t = 0.0f;
  for (auto _ : state) {
    QuatSlerp(out, t, a, b);
    t = (t > 1.0f) ? 0.0f : t + 0.01f;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(SlerpQuaternions);

void EulerToMatrix(benchmark::State& state) {
  Quaternion q;
  Matrix4x4 m;
  float angle = 0.0f;
  for (auto _ : state) {
    q.FromEuler(angle, 20.0f, 30.0f);
    q.ToMatrix(m);
    angle += 1.0f;
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(EulerToMatrix);

// A sphere that reaches the triangle only through its inside: the longest road.
void SphereAgainstTriangle(benchmark::State& state) {
  const vec3_t centre(3, 3, 0.5f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(SphereTouchesTriangle(kA, kB, kC, kUp, centre, 1.0f));
  }
}
BENCHMARK(SphereAgainstTriangle);

void SegmentAgainstTriangle(benchmark::State& state) {
  const vec3_t p0(2, 3, 5);
  const vec3_t p1(2, 3, -5);
  vec3_t out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntersectSegmentTriangle(kA, kB, kC, kUp, p0, p1, out));
  }
}
BENCHMARK(SegmentAgainstTriangle);

}  // namespace
