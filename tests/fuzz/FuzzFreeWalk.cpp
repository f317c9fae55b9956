// Arbitrary text as a FreeWalkAnimation element on an object of a fuzzed bone count,
// then a fuzzed run: requests, forced transitions, layer weights and speeds, headings,
// updates with frame times of every size, the save, a clone and destruction. Clips
// (walk.eza, stand.eza, long.eza) are written once by the clip tool's code; every clip
// reference taken must be given back. The first 32 bytes steer the run, the rest is the
// element. Seeds in corpus/FreeWalk.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzNodeServices.h"
#include "anim/Animation.h"
#include "anim/EzaAnimation.h"
#include "anim/FreeWalk.h"
#include "core/ResourceList.h"
#include "scene/GameObject.h"
#include "scene/Message.h"
#include "tools/eza/EzaWriter.h"

namespace {

// An input of up to 32 bytes is all control and leaves the element text empty.
constexpr size_t kControlSize = 32;
// mkdtemp writes the folder's real name over the X's, so this must stay a writable array.
char clipFolder[] = "/tmp/korvel-fuzz-freewalk-XXXXXX";
const char* const kClipNames[] = {"walk.eza", "stand.eza", "long.eza"};

// The files go first, since rmdir removes only an empty folder.
void RemoveClipFolder() {
  for (const char* name : kClipNames) std::remove((std::string(clipFolder) + "/" + name).c_str());
  rmdir(clipFolder);
}

// Writes four tracks, bones 0 to 3. Only bone 0 moves, by way along x; even bones turn and odd
// ones swing.
void WriteClip(const char* name, float durationSec, float way) {
  eza::Clip clip;
  clip.durationSec = durationSec;
  for (uint32_t bone = 0; bone < 4; ++bone) {
    eza::Motion motion;
    motion.flags = eza::kPosition | eza::kRotation;
    motion.hasMove = bone == 0;
    motion.to = {way, 0, 0};
    motion.rotation = bone % 2 ? eza::Rotation::Swing : eza::Rotation::Turn;
    motion.angleDeg = 30.0f;
    clip.tracks.push_back(eza::MakeTrack(bone, motion, 9));
  }
  std::vector<uint8_t> bytes;
  if (!eza::WriteEza(clip, bytes)) std::abort();
  FILE* file = std::fopen((std::string(clipFolder) + "/" + name).c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
}

void MakeClips() {
  // The static's initializer runs once per process, so later inputs reuse the same folder and
  // files.
  static const bool isMade = [] {
    if (!mkdtemp(clipFolder)) std::abort();
    WriteClip("walk.eza", 1.0f, 100.0f);
    WriteClip("stand.eza", 1.0f, 0.0f);
    WriteClip("long.eza", 2.0f, 5000.0f);
    core::GetResourceList().SetGameFolder(clipFolder);
    (void)core::AddPath(clipFolder);
    std::atexit(RemoveClipFolder);
    return true;
  }();
  (void)isMade;
}

// The control bytes, read in turn; zeros once they run out.
struct Control {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  // Once the bytes run out, at stays at size and every further read gives 0.
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int Small() { return static_cast<int>(Byte() % 8) - 2; }  // -2 .. 5
  // The byte wraps over the twelve values: 7 and 19 both pick NAN.
  float Float() {
    static const float kValues[] = {0.0f, 1.0f, 3.0f, -1.0f, 0.5f, 1e30f, -1e30f, NAN, INFINITY, 1e-30f, 1000.0f, 0.01f};
    return kValues[Byte() % (sizeof kValues / sizeof kValues[0])];
  }
  // The last value wraps the 32-bit clock: adding 1 + 0xFFFFFFF0 sets it back by 15 ms.
  uint32_t FrameMs() {
    static const uint32_t kValues[] = {0, 16, 33, 50, 1000, 40000, 0x7FFFFFFF, 0xFFFFFFF0};
    return kValues[Byte() % 8];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MakeClips();
  Control control{data, size < kControlSize ? size : kControlSize};
  const std::string text(reinterpret_cast<const char*>(data) + control.size, size - control.size);
  platform::XmlDocument document;
  // Nothing is installed yet, so this return has nothing to undo.
  if (!document.Parse(text) || !document.Root()) return 0;

  // Handles are not counted here; the clip reference counts below are the check.
  FuzzNodeServices services(false);
  anim::EzaAnimationTable table;
  uint32_t clockMs = 100, frameMs = 0, timeMs = 0;
  // The callbacks capture the locals above by reference, so the context must be uninstalled before
  // this function returns.
  anim::AnimationContext context{.clips = &table,
                                 .frameClockMs = [&] { return clockMs; },
                                 .frameTimeMs = [&] { return frameMs; },
                                 .postMessage = [](scene::message& m) {
                                   if (m.message_id != scene::EN_ANIMATION) __builtin_trap();
                                 }};
  anim::InstallAnimationContext(&context);
  {
    auto object = std::make_unique<scene::GAME_OBJECT>();
    (void)object->MakeBones(control.Byte() % 12);
    auto* walk = new anim::FreeWalkAnimation(object.get());
    if (!walk->LoadXML(*document.Root())) {
      // A refused link was never appended, so it is deleted here. The reference check below still
      // covers clips its failed load took.
      delete walk;
    } else {
      object->AppendAniLink(walk);
      scene::GAME_OBJECT receiver;
      // With the control bytes spent, each remaining step is case 0 with both arguments -2.
      for (int step = 0; step < 24; ++step) {
        switch (control.Byte() % 10) {
          case 0: (void)walk->SetTargetState(control.Small(), control.Small()); break;
          // The last two arguments range over -40 .. 100 and -14 .. 35.
          case 1: (void)walk->ForceTransition(control.Small(), control.Small(), control.Small() * 20, control.Small() * 7); break;
          case 2: walk->SetLayerWeight(control.Small(), control.Float()); break;
          case 3: walk->SetLayerSpeed(control.Small(), control.Float()); break;
          case 4: walk->SetTargetForward({control.Float(), control.Float(), 0.0f}); break;
          case 5: walk->SetTargetHeading(control.Float()); break;
          case 6: (void)walk->SetGroundHeight(control.Float(), control.Byte() % 2 ? &receiver : nullptr); break;
          case 7: (void)walk->SetNotifyObj(control.Byte() % 2 ? object.get() : nullptr); break;
          // Rests 8 and 9 both update. The clock gets 1 ms on top of the frame time, so it moves
          // even for a frame of 0, and timeMs is new for each update.
          default:
            frameMs = control.FrameMs();
            clockMs += 1 + frameMs;
            scene::LINK::UpdateTree(object.get(), ++timeMs);
            break;
        }
      }
      // rfind with position 0 tests only the start of the text.
      if (walk->SaveXML().rfind("<FreeWalkAnimation ", 0) != 0) __builtin_trap();
      // The clone is never appended to the object; the unique_ptr frees it at the end of this
      // block, before references are counted.
      std::unique_ptr<scene::ANILINK> copy(walk->Clone());
      if (copy->SaveXML() != walk->SaveXML()) __builtin_trap();
    }
    // Destroying the object must release the link's clips while the table and context still exist,
    // and before the counts are read.
    object.reset();
    for (int i = 0; i < table.Count(); ++i) {
      if (table.Clip(i) && table.Clip(i)->referenceCount != 0) __builtin_trap();  // every reference given back
    }
  }
  // The context is a local, so the installed pointer must not outlive this call.
  anim::InstallAnimationContext(nullptr);
  return 0;
}
