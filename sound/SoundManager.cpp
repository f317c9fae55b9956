// The sound manager's public face: opening the device, the watchdog thread, and the
// lock around every operation. Each public call takes the lock once and hands over to
// SoundSystem, which never locks; so no call holds the lock while calling another.
#include <AL/alext.h>

#include <cstring>

#include "core/Log.h"
#include "platform/Clock.h"
#include "sound/SoundLocal.h"

namespace sound {

const char* const kNoSoundDeviceText =
    "\xC2 \xF1\xE8\xF1\xF2\xE5\xEC\xE5 \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE \xE7\xE2\xF3\xEA\xEE\xE2\xEE\xE9 "
    "\xEA\xE0\xF0\xF2\xFB! \xC2\xFB\xE2\xEE\xE4 \xE7\xE2\xF3\xEA\xE0 \xED\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xE5\xED.";
const char* const kNoSoundDeviceCaption = "\xCE\xF8\xE8\xE1\xEA\xE0";  // "Ошибка"

namespace {

constexpr int kMaxListedDevices = 32;

// Keeps streams fed while the main thread is away (a level load, or before the first
// frame): every 600 ms, a pass when the last one is 501 ms old or older. Its passes
// leave the console variables and the scene's queue alone: both belong to the main
// thread, whose next pass applies the one and posts the ends it held to the other.
void SoundWatchdogThread(SoundSystem* system) {
  std::unique_lock<std::mutex> wait(system->watchdogMutex);
  while (!system->watchdogWake.wait_for(wait, std::chrono::milliseconds(kWatchdogPeriodMs),
                                        [system] { return system->isStopping; })) {
    const uint32_t now = platform::Milliseconds();
    if (now - system->lastPassMs.load(std::memory_order_relaxed) < kWatchdogStaleMs) continue;
    wait.unlock();
    {
      std::unique_lock<std::mutex> lock(system->busy, std::try_to_lock);
      if (lock.owns_lock()) system->UpdatePass(now, false);
    }
    wait.lock();
  }
}

// The device named by snd_device in OpenAL's device list, or empty for the default.
std::string ChooseDeviceName(const core::ConsoleEntry* choice) {
  if (!alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT")) return {};
  const char* defaultName = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
  const char* list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
  if (!list) return {};
  const char* names[kMaxListedDevices];
  int nameCount = 0;
  int defaultIndex = 0;
  bool isDefaultFound = false;
  for (const char* name = list; *name && nameCount < kMaxListedDevices; name += std::strlen(name) + 1) {
    if (!isDefaultFound && defaultName && std::strcmp(name, defaultName) == 0) {
      defaultIndex = nameCount;
      isDefaultFound = true;
    }
    names[nameCount++] = name;
  }
  if (nameCount == 0) return {};
  // Truncated toward zero, as the setting was always read; anything out of the list
  // falls back to the default device's entry.
  const float value = choice ? choice->Float() : -1.0f;
  const int index = value > -1.0f && value < static_cast<float>(nameCount) ? static_cast<int>(value) : -1;
  return names[index >= 0 ? index : defaultIndex];
}

}  // namespace

SoundManager::SoundManager(SoundFileOpener files, SoundSettings settings, SoundHost* host)
    : system(std::make_unique<SoundSystem>(std::move(files), settings, host)) {
  system->watchdog = std::thread(SoundWatchdogThread, system.get());
}

SoundManager::~SoundManager() {
  StopWatchdog();
  std::lock_guard<std::mutex> lock(system->busy);
  system->Shutdown();
}

void SoundManager::StopWatchdog() {
  {
    std::lock_guard<std::mutex> lock(system->watchdogMutex);
    system->isStopping = true;
  }
  system->watchdogWake.notify_all();
  if (system->watchdog.joinable()) system->watchdog.join();
}

bool SoundManager::InitDevice() {
  std::lock_guard<std::mutex> lock(system->busy);
  if (system->device) return true;
  QuietSoundLibraries();
  const std::string name = ChooseDeviceName(system->settings.device);
  if (name.empty()) {
    WriteLog("Sound: using default device");
  } else {
    WriteLogParams("Sound: using device %s", name.c_str());
  }
  system->device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
  if (!system->device) return false;
  system->context = alcCreateContext(system->device, nullptr);
  return system->FinishDeviceSetup(name.empty() ? "the default device" : name.c_str());
}

bool SoundManager::InitLoopbackDevice(int sampleRate) {
  std::lock_guard<std::mutex> lock(system->busy);
  if (system->device) return false;
  const auto openLoopback =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  if (!openLoopback) return false;
  system->device = openLoopback(nullptr);
  if (!system->device) return false;
  system->isLoopback = true;
  // Plain stereo at the given rate: no HRTF and no limiter, so a test hears exactly
  // what the sources give.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,     ALC_SHORT_SOFT,
                               ALC_FREQUENCY,            sampleRate,
                               ALC_HRTF_SOFT,            ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,  ALC_FALSE,
                               0};
  system->context = alcCreateContext(system->device, attributes);
  return system->FinishDeviceSetup("the loopback device");
}

void SoundManager::RenderLoopback(int16_t* out, int frameCount) {
  std::lock_guard<std::mutex> lock(system->busy);
  const auto render =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(system->device, "alcRenderSamplesSOFT"));
  if (system->isLoopback && system->device && render) {
    render(system->device, out, frameCount);
  } else {
    std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frameCount));
  }
}

void SoundManager::SetListenerPosition(core::vec3_t position) {
  std::lock_guard<std::mutex> lock(system->busy);
  system->listenerPosition = position;
  alListener3f(AL_POSITION, position.x, position.y, position.z);
}

void SoundManager::SetListenerOrientation(core::vec3_t at, core::vec3_t up) {
  std::lock_guard<std::mutex> lock(system->busy);
  const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

void SoundManager::SetRoomEnvironment(int environment) {
  std::lock_guard<std::mutex> lock(system->busy);
  if (!system->device || !system->reverb.IsOn()) return;
  system->roomEnvironment = environment;
  if (system->forcedEnvironment == -1) system->ApplyEnvironment(environment);
}

void SoundManager::SetEnvironment(int environment) {
  std::lock_guard<std::mutex> lock(system->busy);
  if (!system->reverb.IsOn()) return;
  system->forcedEnvironment = environment;
  system->ApplyEnvironment(environment == SND_ENV_DEFAULT ? system->roomEnvironment : environment);
}

void SoundManager::Update(uint32_t nowMs) {
  std::unique_lock<std::mutex> lock(system->busy, std::try_to_lock);
  if (!lock.owns_lock()) return;  // the other thread is inside: this pass is skipped
  system->UpdatePass(nowMs, true);
}

void SoundManager::ReleaseByOwner(SoundOwner owner) { ReleaseByOwners(&owner, 1); }

void SoundManager::ReleaseByOwners(const SoundOwner* owners, int ownerCount) {
  std::lock_guard<std::mutex> lock(system->busy);
  system->ReleaseByOwners(owners, ownerCount);
}

void SoundManager::ReleaseAll() {
  std::lock_guard<std::mutex> lock(system->busy);
  system->ReleaseAllSlots();
  system->EmptyAllBuffers();
  system->Unsolo();
  system->heldEnds.clear();  // their owners go with the scene
}

void SoundManager::GroupSolo(int group) {
  if (group < 0 || group >= kGroupCount) return;
  std::lock_guard<std::mutex> lock(system->busy);
  system->Solo(group);
}

void SoundManager::GroupUnsolo() {
  std::lock_guard<std::mutex> lock(system->busy);
  system->Unsolo();
}

void SoundManager::GroupVolume(int group, float volume) {
  if (group < 0 || group >= kGroupCount) return;
  std::lock_guard<std::mutex> lock(system->busy);
  SoundGroup& target = system->groups[group];
  if (target.isAudible) {
    system->SetGroupVolume(group, volume);
  } else {
    target.storedVolume = volume;  // heard when the solo ends
  }
}

void SoundManager::MasterVolume(float volume) {
  std::lock_guard<std::mutex> lock(system->busy);
  system->SetListenerGain(volume);
}

int SoundManager::CreateSource(SoundOwner owner, const char* filename, int group, int flags,
                               int loopDelayMs, core::vec3_t position, float volume) {
  std::lock_guard<std::mutex> lock(system->busy);
  return system->CreateSource(owner, filename, group, flags, loopDelayMs, position, volume);
}

void SoundManager::PlaySource(int handle, bool fromStart) {
  std::lock_guard<std::mutex> lock(system->busy);
  SoundSource* const source = system->SlotOf(handle);
  if (!source) return;
  if (fromStart) source->Stop(*system);  // frees a self-freeing one-shot before it restarts
  if (source->isInUse) source->Play(*system);
}

void SoundManager::StopSource(int handle) {
  std::lock_guard<std::mutex> lock(system->busy);
  if (SoundSource* const source = system->SlotOf(handle)) source->Stop(*system);
}

void SoundManager::DeleteSource(int handle) {
  std::lock_guard<std::mutex> lock(system->busy);
  if (SoundSource* const source = system->SlotOf(handle)) source->Release(*system);
}

void SoundManager::DeleteSourceOf(int handle, SoundOwner owner) {
  std::lock_guard<std::mutex> lock(system->busy);
  SoundSource* const source = system->SlotOf(handle);
  if (source && source->owner == owner) source->Release(*system);
}

bool SoundManager::IsSourcePlaying(int handle) {
  std::lock_guard<std::mutex> lock(system->busy);
  SoundSource* const source = system->SlotOf(handle);
  return source && source->IsPlaying(*system);
}

void SoundManager::SetSourceVolume(int handle, float volume) {
  std::lock_guard<std::mutex> lock(system->busy);
  if (SoundSource* const source = system->SlotOf(handle)) source->SetVolume(*system, volume);
}

void SoundManager::SetSourceOwner(int handle, SoundOwner owner) {
  std::lock_guard<std::mutex> lock(system->busy);
  if (SoundSource* const source = system->SlotOf(handle)) source->SetOwner(owner);
}

std::string SoundManager::SourceFileName(int handle) {
  std::lock_guard<std::mutex> lock(system->busy);
  SoundSource* const source = system->SlotOf(handle);
  return source && source->buffer ? std::string(source->buffer->name) : std::string();
}

void SoundManager::PauseSource(int handle) {
  std::lock_guard<std::mutex> lock(system->busy);
  if (SoundSource* const source = system->SlotOf(handle)) source->Pause();
}

void SoundManager::ResumeSource(int handle) {
  std::lock_guard<std::mutex> lock(system->busy);
  if (SoundSource* const source = system->SlotOf(handle)) source->Resume();
}

void StartSound(SoundManager& manager,
                const std::function<void(const char* text, const char* caption)>& showMessageBox) {
  // The box is the one word about it: unattended, it goes to log.out and the terminal.
  if (!manager.InitDevice()) {
    if (showMessageBox) showMessageBox(kNoSoundDeviceText, kNoSoundDeviceCaption);
  }
  manager.SetListenerPosition(core::vec3_t{});
  manager.SetRoomEnvironment(kStartEnvironment);
}

}  // namespace sound
