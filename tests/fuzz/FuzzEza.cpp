// Arbitrary bytes as an .eza clip, loaded through the search list as the game loads
// one: what the loader takes is sampled on every track at ordinary, negative, huge and
// non-finite times, its root displacement asked across the wrap, and it is played as a
// simple clip on a node of a few bones across clock steps of every size. Seeds in
// corpus/Eza are the sample game's clips (tools/eza).
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "anim/Animation.h"
#include "anim/EzaAnimation.h"
#include "anim/SimpleAnimation.h"
#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

// The folder the inputs are written to, on the search list: made once per run and
// removed at its end (a plain array: no destructor runs before the exit handler).
char clipFolder[] = "/tmp/korvel-fuzz-eza-XXXXXX";

std::string ClipFile() { return std::string(clipFolder) + "/fuzz.eza"; }

void RemoveClipFolder() {
  std::remove(ClipFile().c_str());
  rmdir(clipFolder);
}

bool MakeClipFolder() {
  static const bool isMade = [] {
    if (!mkdtemp(clipFolder)) return false;
    core::GetResourceList().SetGameFolder(clipFolder);
    (void)core::AddPath(clipFolder);
    std::atexit(RemoveClipFolder);
    return true;
  }();
  return isMade;
}

bool WriteInput(const uint8_t* data, size_t size) {
  if (!MakeClipFolder()) std::abort();
  FILE* file = std::fopen(ClipFile().c_str(), "wb");
  if (!file) return false;
  const bool isWritten = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && isWritten;
}

void SampleEverywhere(const anim::EzaAnimation& clip) {
  const float d = clip.Duration();
  if (!(d > 0.0f) || !std::isfinite(d)) __builtin_trap();  // the loader refuses such clips
  const float times[] = {0.0f, 0.5f * d, d, std::nextafter(d, 0.0f), -0.25f * d, -1e30f, 1e30f, 1e6f,
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};
  for (int track = 0; track < clip.TrackCount(); ++track) {
    for (const float time : times) {
      for (const bool isInterpolated : {true, false}) {
        anim::PoseChannel sample;
        clip.Sample(track, time, sample, isInterpolated);
        if (sample.flags != clip.Track(track).flags) __builtin_trap();
      }
      core::vec3_t moved;
      clip.RootDisplacement(track, time, 0.75f * d, moved);
      clip.RootDisplacement(track, 0.25f * d, time, moved);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  HandleTable handles;
  scene::NodeServices services(&handles);
  scene::InstallNodeServices(&services);
  anim::EzaAnimationTable table;
  uint32_t clockMs = 0;
  anim::AnimationContext context{.clips = &table, .frameClockMs = [&clockMs] { return clockMs; }};
  anim::InstallAnimationContext(&context);
  {
    const int index = table.GetOrLoad("fuzz.eza");
    if (index >= 0) SampleEverywhere(*table.Clip(index));

    // The same file as a simple clip on a node of three bones.
    platform::XmlDocument document;
    if (!document.Parse("<simple_ani animation_name=\"Fuzz.EZA\"/>")) __builtin_trap();
    scene::GAME_OBJECT object;
    (void)object.MakeBones(3);
    auto* link = new anim::SimpleAnimation(&object);
    object.AppendAniLink(link);
    link->LoadXML(*document.Root());
    if ((link->ClipIndex() >= 0) != (index >= 0)) __builtin_trap();  // one record, shared by name
    uint32_t timeMs = 0;
    for (const uint32_t stepMs : {0u, 16u, 1u, 2500u, 0x7FFFFFFFu, 0xFFFFFFF0u, 33u}) {
      clockMs += stepMs;
      scene::LINK::UpdateTree(&object, ++timeMs);
    }
    if (link->ClipIndex() >= 0 && !(link->TimeSec() >= 0.0f && link->TimeSec() < table.Clip(index)->Duration())) {
      __builtin_trap();  // the clip time always lies inside the clip
    }
  }
  anim::InstallAnimationContext(nullptr);
  scene::InstallNodeServices(nullptr);
  return 0;
}
