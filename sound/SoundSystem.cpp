// The manager's inner work: device set-up after opening, the update pass, the volume
// groups and their solo, the listener, the environments and the source operations that
// scripts and game code reach by handle. Everything here runs with the manager's lock
// held by the caller (SoundManager.cpp), so none of it locks.
#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "platform/Clock.h"
#include "sound/SoundLocal.h"

namespace sound {

SoundSystem::SoundSystem(SoundFileOpener fileOpener, SoundSettings soundSettings, SoundHost* soundHost)
    : files(fileOpener ? std::move(fileOpener) : ResourceSoundFiles()),
      settings(soundSettings),
      host(soundHost),
      buffers(kSlotCount),
      sources(kSlotCount) {
  for (int i = 0; i < kGroupCount; ++i) groups[i].index = i;
  // No pass has run yet: the watchdog's first wake finds the last one stale. (The clock
  // may start at this very call, so 0 would look fresh for the first 500 ms.)
  lastPassMs.store(platform::Milliseconds() - kWatchdogStaleMs);
}

SoundSystem::~SoundSystem() = default;

float SoundSystem::VariableOr(const core::ConsoleEntry* variable, float fallback) {
  return variable ? variable->Float() : fallback;
}

// Steps after a device is open: context current, distance model, gains, reverb.
bool SoundSystem::FinishDeviceSetup(const char* what) {
  if (!device) return false;
  if (!context) {
    WriteLogParams("Sound: no context on %s", what);
    return false;
  }
  alcMakeContextCurrent(context);
  WriteLogParams("Sound: provider - %s renderer - %s", alGetString(AL_VENDOR), alGetString(AL_RENDERER));
  alDistanceModel(AL_INVERSE_DISTANCE);
  SetListenerGain(VariableOr(settings.volume, 1.0f));
  SetGroupVolume(SND_GRP_MUSIC, VariableOr(settings.music, 0.8f));
  if (settings.useReverb && reverb.Start(device) && forcedEnvironment == -1) {
    reverb.Apply(roomEnvironment);
  }
  return true;
}

void SoundSystem::SetListenerGain(float gain) {
  masterVolume = gain;
  alListenerf(AL_GAIN, gain);
}

void SoundSystem::ApplyChangedVariables() {
  // Console values out of 0..1 are clamped when applied, and the variable keeps the
  // clamped value.
  const auto takeClamped = [](core::ConsoleEntry& variable) {
    variable.floatValue = variable.ClampedFloat(0.0f, 1.0f);
    variable.modified = false;
    return variable.floatValue;
  };
  if (settings.volume && settings.volume->modified) SetListenerGain(takeClamped(*settings.volume));
  // While a solo mutes the music the change waits for the solo's end.
  if (settings.music && settings.music->modified && groups[SND_GRP_MUSIC].isAudible) {
    SetGroupVolume(SND_GRP_MUSIC, takeClamped(*settings.music));
  }
}

void SoundSystem::UpdatePass(uint32_t nowMs, bool isMainThread) {
  isWatchdogPass = !isMainThread;
  if (isMainThread) {
    DeliverHeldEnds();
    ApplyChangedVariables();
  }
  clockMs = nowMs;
  lastPassMs.store(nowMs, std::memory_order_relaxed);
  for (int i = 1; i < kSlotCount; ++i) {
    if (sources[i].isInUse) sources[i].Update(*this);
  }
  isWatchdogPass = false;
}

void SoundSystem::PostSoundEnd(const SoundEnd& end) {
  if (!host) return;
  if (isWatchdogPass) {
    heldEnds.push_back(end);
  } else {
    host->PostSoundEnd(end.owner, end.position, end.handle);
  }
}

void SoundSystem::DeliverHeldEnds() {
  for (const SoundEnd& end : heldEnds) host->PostSoundEnd(end.owner, end.position, end.handle);
  heldEnds.clear();
}

// The owners are about to be freed: their slots go, and so do ends held for them, which
// would otherwise reach the scene after the objects are gone.
void SoundSystem::ReleaseByOwners(const SoundOwner* owners, int ownerCount) {
  const auto isOwnedHere = [owners, ownerCount](SoundOwner owner) {
    return owner && std::find(owners, owners + ownerCount, owner) != owners + ownerCount;
  };
  for (int i = 1; i < kSlotCount; ++i) {
    if (sources[i].isInUse && isOwnedHere(sources[i].owner)) sources[i].Release(*this);
  }
  std::erase_if(heldEnds, [&](const SoundEnd& end) { return isOwnedHere(end.owner); });
}

void SoundSystem::ReleaseAllSlots() {
  for (int i = 1; i < kSlotCount; ++i) sources[i].Release(*this);
}

void SoundSystem::EmptyAllBuffers() {
  for (SoundBuffer& buffer : buffers) buffer.Empty();
}

void SoundSystem::Shutdown() {
  ReleaseAllSlots();
  EmptyAllBuffers();
  reverb.Stop();
  alcMakeContextCurrent(nullptr);
  if (context) alcDestroyContext(context);
  if (device) alcCloseDevice(device);
  context = nullptr;
  device = nullptr;
}

SoundSource* SoundSystem::SlotOf(int handle) {
  if (handle < 1) return nullptr;
  SoundSource& source = sources[HandleSlot(handle)];
  return source.isInUse && source.handle == handle ? &source : nullptr;
}

core::vec3_t SoundSystem::OwnerPosition(SoundOwner owner, core::vec3_t fallback) {
  return host ? host->OwnerPosition(owner) : fallback;
}

void SoundSystem::SetGroupVolume(int group, float volume) {
  groups[group].volume = volume;
  for (int i = 1; i < kSlotCount; ++i) {
    if (sources[i].group == group) sources[i].ApplyGain(*this);
  }
}

// The soloed group is heard again at its stored volume if a previous solo muted it;
// every other group that is heard saves its volume and goes silent.
void SoundSystem::Solo(int group) {
  soloGroup = group;
  for (SoundGroup& each : groups) {
    if (each.index == group) {
      if (!each.isAudible) {
        each.isAudible = true;
        SetGroupVolume(each.index, each.storedVolume);
      }
    } else if (each.isAudible) {
      each.storedVolume = each.volume;
      each.isAudible = false;
      SetGroupVolume(each.index, 0.0f);
    }
  }
}

void SoundSystem::Unsolo() {
  if (soloGroup == -1) return;
  soloGroup = -1;
  for (SoundGroup& each : groups) {
    if (each.isAudible) continue;
    each.isAudible = true;
    SetGroupVolume(each.index, each.storedVolume);
  }
}

void SoundSystem::ApplyEnvironment(int environment) { reverb.Apply(environment); }

SoundSource* SoundSystem::AllocSource(const char* name, int group, bool isStreamed) {
  int slot = 1;
  while (slot < kSlotCount && sources[slot].isInUse) ++slot;
  if (slot == kSlotCount) {
    // "Достигнуто максимальное количество источников звука"
    WriteLog("\xC4\xEE\xF1\xF2\xE8\xE3\xED\xF3\xF2\xEE \xEC\xE0\xEA\xF1\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 "
             "\xEA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE \xE8\xF1\xF2\xEE\xF7\xED\xE8\xEA\xEE\xE2 \xE7\xE2\xF3\xEA\xE0");
    return nullptr;
  }
  SoundSource& source = sources[slot];
  source.Release(*this);
  source.group = group;
  source.generation = source.generation % kMaxGeneration + 1;
  source.handle = slot | (source.generation << kSlotBits);
  SoundBuffer* const buffer = FindBuffer(name, isStreamed);
  if (!buffer || !source.Attach(*this, buffer)) return nullptr;
  lastHandle = source.handle;
  return &source;
}

int SoundSystem::CreateSource(SoundOwner owner, const char* filename, int group, int flags,
                              int loopDelayMs, core::vec3_t position, float volume) {
  // Scripts pass the group; it indexes the group table.
  if (group < 0 || group >= kGroupCount) {
    WriteLogParams("Sound: %s: group %d is not one of 0..%d", filename ? filename : "", group,
                   kGroupCount - 1);
    return 0;
  }
  if (!filename) return 0;
  SoundSource* const source = AllocSource(filename, group, (flags & SND_STREAMING) != 0);
  if (!source) return 0;
  source->owner = owner;
  source->isLooping = (flags & SND_LOOPING) != 0;
  source->loopDelayMs = static_cast<uint32_t>(loopDelayMs);
  const bool isPositional = (flags & SND_RELATIVE) == 0;
  source->SetPosition(isPositional && owner ? OwnerPosition(owner, position) : position, isPositional);
  source->SetVolume(*this, volume);
  // A looping sound near the listener starts silent and fades in once the listener has
  // been farther than the near distance, so ambient loops do not pop in.
  if (isPositional && source->isLooping && (flags & SND_NOFADEIN) == 0) source->distanceFactor = 0.0f;
  if (flags & SND_PERSISTENT) {
    source->isAutoRelease = false;
  } else {
    source->isAutoRelease = true;
    source->Play(*this);
    // A one-shot that could not start (no device, no OpenAL source to be had) would
    // hold its slot for ever, since only its end frees it: free it like a far one.
    if (source->isInUse && !source->isLooping && source->state != AL_PLAYING) source->Release(*this);
  }
  return lastHandle;  // also when the one-shot has already been freed
}

}  // namespace sound
