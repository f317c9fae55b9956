// What the files of sound/ share: the Ogg decoder, the buffer cache entries, the source
// slots, the volume groups, the room reverb and the manager's inner state. Every
// function here expects the caller to hold the manager's lock (SoundSystem::busy); none
// of them takes it.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Console.h"
#include "sound/Sound.h"

struct OggVorbis_File;

namespace sound {

constexpr int kNameSize = 64;                  // sound name with terminator
constexpr int kFileNameSize = 128;             // name + ".ogg" with terminator
constexpr int kStreamChunkCount = 3;           // OpenAL buffers a stream queues
constexpr uint32_t kStreamChunkBytes = 176800; // about one second of 44.1 kHz stereo
// A whole sound is decoded into memory at once; anything longer than about six
// minutes of 44.1 kHz stereo belongs in a stream, and a file claiming more is refused.
constexpr uint32_t kMaxWholeBytes = 64u << 20;
constexpr float kFadeNear = 500.0f;   // x volume: full distance gain inside
constexpr float kFadeFar = 2500.0f;   // x volume: out of range beyond
constexpr uint32_t kWatchdogPeriodMs = 600;
constexpr uint32_t kWatchdogStaleMs = 501;

class SoundSystem;

// An open Ogg Vorbis file with its decoder. Decodes signed 16-bit little-endian PCM,
// channels interleaved, at the file's own rate.
class OggSoundFile {
 public:
  OggSoundFile();
  ~OggSoundFile();
  OggSoundFile(const OggSoundFile&) = delete;
  OggSoundFile& operator=(const OggSoundFile&) = delete;

  // Opens name + ".ogg" through files. Logs and returns false when it is missing, not
  // Ogg Vorbis, or has more than two channels.
  [[nodiscard]] bool Open(const SoundFileOpener& files, const char* name);
  void Close();
  // Decodes up to length bytes into destination; the rest of destination is zeroed.
  // Returns the bytes decoded: fewer than length at the end or after a hard error.
  int Decode(uint8_t* destination, int length);
  void Rewind();
  bool IsOpen() const { return vorbis != nullptr; }

  int rate = 0;
  int channels = 0;       // 1 or 2
  int64_t sampleCount = 0;  // per channel; -1 when unknown
  ALenum format = 0;

 private:
  std::unique_ptr<OggVorbis_File> vorbis;
  std::unique_ptr<SoundFile> file;
  char fileName[kFileNameSize];
};

// One entry of the buffer cache: a sound by name, either decoded whole into one OpenAL
// buffer or streamed through three.
struct SoundBuffer {
  SoundBuffer();
  ~SoundBuffer();

  // Forgets the old sound and opens name (cut to 63 characters). No decoding yet.
  [[nodiscard]] bool Load(SoundSystem& system, const char* name, bool isStreamed);
  // Makes the OpenAL buffer names, taking them from idle cache entries when needed.
  [[nodiscard]] bool GenAlBuffers(SoundSystem& system);
  // Makes sure the OpenAL buffers exist; a whole sound is decoded (once) and uploaded.
  [[nodiscard]] bool Upload(SoundSystem& system);
  // Decodes the next chunk of a stream into alBuffer. True when nothing was left.
  bool FillStreamChunk(ALuint alBuffer);
  void Rewind();
  void FreeAlBuffers();
  void Empty();  // OpenAL buffers, data and name gone; the decoder stays open

  std::unique_ptr<uint8_t[]> data;  // whole sound, or the stream's chunk buffer
  std::unique_ptr<OggSoundFile> soundFile;
  char name[kNameSize];  // empty: free entry
  bool isStreamed;
  ALuint alBuffers[kStreamChunkCount];  // 0 = none; a whole sound uses the first
  int alBufferCount;                    // 1 whole, 3 streamed, 0 empty
  int refCount;                         // slots attached
  uint32_t dataSize;                    // whole PCM size, or kStreamChunkBytes
};

struct SoundGroup {
  float volume = 1.0f;        // applied: a factor of every gain in the group
  float storedVolume = 1.0f;  // restored when a solo stops muting the group
  bool isAudible = true;
  int index = 0;
};

// One source slot. state holds OpenAL's state values (AL_INITIAL, AL_PLAYING, ...).
struct SoundSource {
  bool Attach(SoundSystem& system, SoundBuffer* newBuffer);
  void Release(SoundSystem& system);
  void SetOwner(SoundOwner newOwner) { owner = newOwner; }
  void SetPosition(core::vec3_t newPosition, bool isNewPositional);
  void SetVolume(SoundSystem& system, float newVolume);
  void SetDistanceFactor(SoundSystem& system, float factor);
  bool GenAlSource(SoundSystem& system);
  bool MakeAlSource(SoundSystem& system);
  void Play(SoundSystem& system);
  void Stop(SoundSystem& system);
  bool IsPlaying(SoundSystem& system);
  void Update(SoundSystem& system);
  void Pause();
  void Resume();
  void FreeAlSource();
  void PostSoundEnd(SoundSystem& system);
  void ApplyGain(const SoundSystem& system);
  // Distance fade of a positional source; false when it is out of range.
  bool ApplyDistanceRule(SoundSystem& system);
  void UpdateStream(SoundSystem& system);

  ALint state = 0;
  uint32_t stateTimeMs = 0;  // clock when the source last started or stopped
  SoundOwner owner = nullptr;
  SoundBuffer* buffer = nullptr;
  int queuedChunks = 0;  // stream chunks still to play out at the end of a stream
  bool isPositional = true;
  core::vec3_t position;  // world position, or offset from the listener
  float distanceFactor = 1.0f;
  ALuint alSource = 0;
  int group = 0;  // 0..7, checked on creation
  int handle = 0;          // slot and generation, as CreateSource handed it out
  int generation = 0;      // of the slot's latest sound, 1 .. kMaxGeneration
  bool isLooping = false;
  uint32_t loopDelayMs = 0;  // 0: seamless OpenAL looping
  bool isAutoRelease = false;
  float volume = 1.0f;
  bool isInUse = false;
};

// The listener's reverb: OpenAL's EFX reverb standing in for the EAX 2.0 listener
// environment, with the standard reverb preset of each of the 26 EAX environments.
class RoomReverb {
 public:
  // Loads the EFX entry points and makes one effect slot. False when the device has no
  // EFX; the reverb then stays off and Apply does nothing.
  bool Start(ALCdevice* device);
  void Stop();
  bool IsOn() const { return effectSlot != 0; }
  // Sets environment 0..25 on the slot; other numbers are refused with a log line.
  void Apply(int environment);
  // Sends a positional source into the reverb (or takes it out).
  void Connect(ALuint alSource, bool isPositional) const;

 private:
  ALuint effect = 0;
  ALuint effectSlot = 0;
  LPALGENEFFECTS genEffects = nullptr;
  LPALDELETEEFFECTS deleteEffects = nullptr;
  LPALEFFECTI effecti = nullptr;
  LPALEFFECTF effectf = nullptr;
  LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
  LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
  LPALAUXILIARYEFFECTSLOTI slotApplyi = nullptr;
};

// A sound's end, on its way to the owner's EM_SOUND.
struct SoundEnd {
  SoundOwner owner;
  core::vec3_t position;
  int handle;
};

// The manager's state. SoundManager locks busy and calls the functions below; the
// functions never lock and never call the SoundManager.
class SoundSystem {
 public:
  SoundSystem(SoundFileOpener files, SoundSettings settings, SoundHost* host);
  ~SoundSystem();

  bool FinishDeviceSetup(const char* what);
  // One pass over every slot. The main thread's pass first delivers held ends and takes
  // changed console variables; the watchdog's touches neither.
  void UpdatePass(uint32_t nowMs, bool isMainThread);
  void ApplyChangedVariables();
  // Hands an end to the host on the main thread; a watchdog pass holds it for the
  // frame's next pass, since the scene's queue belongs to the main thread.
  void PostSoundEnd(const SoundEnd& end);
  void DeliverHeldEnds();
  void ReleaseByOwners(const SoundOwner* owners, int ownerCount);
  void Shutdown();
  void ReleaseAllSlots();
  void EmptyAllBuffers();
  SoundSource* AllocSource(const char* name, int group, bool isStreamed);
  SoundBuffer* FindBuffer(const char* name, bool isStreamed);
  int CreateSource(SoundOwner owner, const char* filename, int group, int flags,
                   int loopDelayMs, core::vec3_t position, float volume);
  SoundSource* SlotOf(int handle);  // in-use slot or null
  void SetGroupVolume(int group, float volume);
  void Solo(int group);
  void Unsolo();
  void SetListenerGain(float gain);
  void ApplyEnvironment(int environment);
  core::vec3_t OwnerPosition(SoundOwner owner, core::vec3_t fallback);
  static float VariableOr(const core::ConsoleEntry* variable, float fallback);

  const SoundFileOpener files;
  const SoundSettings settings;
  SoundHost* const host;

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool isLoopback = false;
  RoomReverb reverb;
  int lastHandle = 0;
  std::mutex busy;
  std::vector<SoundBuffer> buffers;  // kSlotCount entries, never resized
  SoundGroup groups[kGroupCount];
  std::vector<SoundSource> sources;  // kSlotCount slots, slot 0 unused
  int soloGroup = -1;
  int forcedEnvironment = -1;
  int roomEnvironment = 0;
  float masterVolume = 1.0f;
  core::vec3_t listenerPosition;
  uint32_t clockMs = 0;                  // the clock of the last pass: "now" for sources
  bool isWatchdogPass = false;           // set while the watchdog's pass runs
  std::vector<SoundEnd> heldEnds;        // ends seen by watchdog passes, oldest first
  std::atomic<uint32_t> lastPassMs{0};   // read by the watchdog without the lock

  // Watchdog thread: wakes every kWatchdogPeriodMs until isStopping.
  std::thread watchdog;
  std::mutex watchdogMutex;
  std::condition_variable watchdogWake;
  bool isStopping = false;  // guarded by watchdogMutex
};

// Silences ALSA's error printer and OpenAL Soft's log before a device is first opened
// (QuietLibraries.cpp). Cheap after the first call.
void QuietSoundLibraries();

// Clears OpenAL's error state; the next alGetError then reports only what follows.
inline void ClearAlError() { (void)alGetError(); }

}  // namespace sound
