// Sampling an EZA clip of 40 tracks (position, rotation and scale, 31 keys each), loaded
// through the search list as the game loads one: items per second are track samples.
// The time is wrapped in constant time, so a sample a million seconds in costs what one
// at a second does (the old loop of subtractions cost time / duration steps).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "anim/EzaAnimation.h"
#include "core/ResourceList.h"
#include "tools/eza/EzaWriter.h"

namespace {

constexpr int kTrackCount = 40;
constexpr uint32_t kKeyCount = 31;

// The clip, written by the clip tool's code into a fresh folder and loaded from there.
const anim::EzaAnimation& Clip() {
  static anim::EzaAnimationTable table;
  static const int index = [] {
    eza::Clip clip;
    clip.durationSec = 2.0f;
    for (int t = 0; t < kTrackCount; ++t) {
      eza::Motion motion;
      motion.flags = eza::kScale;
      motion.hasMove = true;
      motion.to = {10.0f + static_cast<float>(t), 5.0f, -3.0f};
      motion.rotation = t % 2 ? eza::Rotation::Turn : eza::Rotation::Swing;
      motion.axis = {0, 0, 1};
      motion.angleDeg = 90.0f + static_cast<float>(t);
      motion.scale = {1.0f, 1.5f, 1.0f};
      clip.tracks.push_back(eza::MakeTrack(static_cast<uint32_t>(t), motion, kKeyCount));
    }
    std::vector<uint8_t> bytes;
    char pattern[] = "/tmp/korvel-bench-eza-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder || !eza::WriteEza(clip, bytes)) std::abort();
    const std::string path = std::string(folder) + "/bench.eza";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
    core::GetResourceList().SetGameFolder(folder);
    (void)core::AddPath(folder);
    const int loaded = table.GetOrLoad("bench.eza");
    std::remove(path.c_str());
    rmdir(folder);
    if (loaded < 0) std::abort();
    return loaded;
  }();
  return *table.Clip(index);
}

// range(0): the time in milliseconds of clip time where the samples start.
void BM_SampleTracks(benchmark::State& state) {
  const anim::EzaAnimation& clip = Clip();
  float time = static_cast<float>(static_cast<double>(state.range(0)) * 0.001);
  anim::PoseChannel sample;
  for (auto _ : state) {
    for (int track = 0; track < kTrackCount; ++track) {
      clip.Sample(track, time, sample, true);
      benchmark::DoNotOptimize(sample);
    }
    // A step of a frame, so the keys sampled move on as in a game.
    time += 0.0333f;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTrackCount);
}
BENCHMARK(BM_SampleTracks)->Arg(1000)->Arg(1000000000)->ArgName("startMs");

}  // namespace
