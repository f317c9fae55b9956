// Sampling an EZA clip of 40 tracks (position, rotation and scale, 31 keys each), loaded
// through the search list as the game loads one: items per second are track samples.
// The time is wrapped in constant time, so a sample a million seconds in costs what one
// at a second does (the old loop of subtractions cost time / duration steps).
//
// A FreeWalk frame: 50 figures, each a FreeWalk of 2 layers posing 20 channels and
// moving its root, updated once as a scene frame does; the target is below 1 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/EzaAnimation.h"
#include "anim/FreeWalk.h"
#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "tools/eza/EzaWriter.h"

namespace {

constexpr int kTrackCount = 40;
constexpr uint32_t kKeyCount = 31;

// The clip, written by the clip tool's code into a fresh folder and loaded from there.
anim::EzaAnimationTable& Table() {
  static anim::EzaAnimationTable table;
  return table;
}

const anim::EzaAnimation& Clip() {
  anim::EzaAnimationTable& table = Table();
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
    const int loaded = Table().GetOrLoad("bench.eza");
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

constexpr int kFigureCount = 50;
constexpr int kChannelCount = 20;

// Two layers of two states each on bench.eza, channels 1 .. 20, the root (bone 0) driven
// by layer 0; layer 1 at half weight, so every channel blends.
std::string FigureWalk() {
  std::string channels;
  for (int c = 1; c <= kChannelCount; ++c) channels += "<chanel id=\"" + std::to_string(c) + "\"/>";
  const std::string states =
      "<state><animation name=\"bench.eza\"/><event frame=\"0\" event_id=\"5\"/></state>"
      "<state><animation name=\"bench.eza\"/></state>"
      "<transaction from_id=\"-1\" to_id=\"-1\" duration=\"10\"><allowed_frames from=\"-1\" to=\"0\"/>"
      "</transaction>";
  return "<FreeWalkAnimation driven_layer=\"0\" driven_chanel=\"0\"><layer>" + channels + states +
         "</layer><layer>" + channels + states + "</layer></FreeWalkAnimation>";
}

void BM_FreeWalkFrame(benchmark::State& state) {
  (void)Clip();
  uint32_t clockMs = 1000, frameMs = 33, timeMs = 0;
  int messageCount = 0;
  anim::AnimationContext context{.clips = &Table(),
                                 .frameClockMs = [&] { return clockMs; },
                                 .frameTimeMs = [&] { return frameMs; },
                                 .postMessage = [&](scene::message&) { ++messageCount; }};
  anim::InstallAnimationContext(&context);
  platform::XmlDocument document;
  if (!document.Parse(FigureWalk())) std::abort();
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> figures;
  for (int f = 0; f < kFigureCount; ++f) {
    auto figure = std::make_unique<scene::GAME_OBJECT>();
    if (!figure->MakeBones(kChannelCount + 1)) std::abort();
    for (int b = 1; b <= kChannelCount; ++b) figure->bones[static_cast<size_t>(b)].parentIndex = b - 1;
    auto* walk = new anim::FreeWalkAnimation(figure.get());
    if (!walk->LoadXML(*document.Root())) std::abort();
    figure->AppendAniLink(walk);
    walk->SetLayerWeight(1, 0.5f);
    walk->SetLayerSpeed(1, 1.0f + 0.01f * static_cast<float>(f));
    figures.push_back(std::move(figure));
  }
  int frame = 0;
  for (auto _ : state) {
    clockMs += frameMs;
    ++timeMs;
    for (int f = 0; f < kFigureCount; ++f) {
      auto* walk = static_cast<anim::FreeWalkAnimation*>(figures[static_cast<size_t>(f)]->GetAniLink());
      // Now and then a figure switches state, so cross-fades run too.
      if ((frame + f) % 45 == 0) walk->SetTargetState(0, 1 - walk->GetActiveState(0));
      scene::LINK::UpdateTree(figures[static_cast<size_t>(f)].get(), timeMs);
    }
    ++frame;
  }
  benchmark::DoNotOptimize(messageCount);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFigureCount);
  figures.clear();
  anim::InstallAnimationContext(nullptr);
}
BENCHMARK(BM_FreeWalkFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
