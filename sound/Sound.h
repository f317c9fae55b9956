// The sound subsystem's face: the one sound manager on OpenAL with its buffer cache,
// source slots, volume groups, listener and room reverb, and the seams through which it
// reaches the rest of the game (files, console variables, the owner objects and the
// message queue). Nothing of OpenAL or vorbisfile shows here; SoundLocal.h holds that.
//
// Threads: the main thread makes every call; the manager's own watchdog thread runs
// only update passes. One mutex keeps the two apart: a pass takes it without waiting
// and is skipped while it is held, every other call waits for it. No call here calls
// another while holding it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Vector.h"

namespace core {
struct ConsoleEntry;
}

namespace sound {

// Flags of CreateSource, as scripts see them (SND_NOFADEIN is the engine's own).
constexpr int SND_DEFAULT = 0;
constexpr int SND_STREAMING = 1;   // decoded chunk by chunk into three queued buffers
constexpr int SND_LOOPING = 2;
constexpr int SND_RELATIVE = 4;    // position is an offset from the listener
constexpr int SND_PERSISTENT = 8;  // not started by creation, never freed by its own end
constexpr int SND_NOFADEIN = 16;   // a looping positional sound starts at full distance gain

// Volume groups; lower numbers win when OpenAL runs out of sources.
constexpr int SND_GRP_MUSIC = 0;
constexpr int SND_GRP_INTERFACE = 1;
constexpr int SND_GRP_AMBIENT = 2;
constexpr int SND_GRP_PLAYER = 3;
constexpr int SND_GRP_MONSTERS = 4;
constexpr int kGroupCount = 8;

constexpr int SND_ENV_DEFAULT = -1;   // SetEnvironment: back to the room's environment
constexpr int kStartEnvironment = 16;  // "city", set once at start-up

constexpr int kSlotCount = 1024;  // slot 0 is never handed out
// A handle is its slot (1..1023) in the low kSlotBits and the slot's generation
// (1 .. kMaxGeneration) above them, as the engine's handle table makes them: never 0,
// always positive. A one-shot frees its slot when it ends and the slot is soon taken
// again, so a handle kept past that (a monster's voice, a loop, a script's) must not
// reach the new sound: a stale handle is ignored like a free slot.
constexpr int kSlotBits = 10;
constexpr int kMaxGeneration = (1 << (31 - kSlotBits)) - 1;
constexpr int HandleSlot(int handle) { return handle & (kSlotCount - 1); }

// The text and caption of the box shown when no sound device can be opened
// (Windows-1251).
extern const char* const kNoSoundDeviceText;
extern const char* const kNoSoundDeviceCaption;

// An object sounds belong to (a scene object). The manager never looks inside it: it
// asks the host for the position and hands it back in the end message.
using SoundOwner = const void*;

// What the game gives the manager. Both calls are made under the manager's lock.
// OwnerPosition may come from the watchdog thread while the main thread is held up (a
// level load): the owners it asks about must stay readable then. PostSoundEnd comes on
// the main thread only: ends that a watchdog pass sees are held for the frame's next
// Update, and dropped when their owner's sounds are released.
class SoundHost {
 public:
  // World position of the owner: the centre of its bone 0 through that bone's matrix.
  virtual core::vec3_t OwnerPosition(SoundOwner owner) = 0;
  // A source of owner ended: post EM_SOUND (13) to it with the position's bit patterns
  // in lparam, rparam and i[0] and the handle in i[2].
  virtual void PostSoundEnd(SoundOwner owner, core::vec3_t position, int handle) = 0;

 protected:
  ~SoundHost() = default;
};

// One open sound file as the decoder reads it: byte reads, seeks and the position.
class SoundFile {
 public:
  virtual ~SoundFile() = default;
  virtual size_t Read(void* destination, size_t byteCount) = 0;  // 0 at the end
  virtual bool Seek(int64_t offset, int whence) = 0;  // whence 0 start, 1 current, 2 end
  virtual int64_t Tell() = 0;
};

// Opens sound files by their full name ("music/level1.ogg") through the game's file
// resolver. Null when the name cannot be found.
using SoundFileOpener = std::function<std::unique_ptr<SoundFile>(const char* fileName)>;

// The sound files of the game's search list (core/ResourceFile.h): what main gives
// the manager. Tests give an opener of their own.
SoundFileOpener ResourceSoundFiles();

// What the manager reads of the game's settings. The console variables (snd_volume,
// snd_music, snd_device: value and modified flag) are owned by the console and outlive
// the manager; null ones take their defaults. Only the main thread's calls read them
// (the frame's Update applies changes); the watchdog's passes leave them alone.
struct SoundSettings {
  core::ConsoleEntry* volume = nullptr;  // snd_volume, listener gain, default 1.0
  core::ConsoleEntry* music = nullptr;   // snd_music, volume of group 0, default 0.8
  core::ConsoleEntry* device = nullptr;  // snd_device, index into the device list, default -1
  // Room environments through OpenAL's reverb effect; off, they do nothing.
  bool useReverb = true;
};

class SoundSystem;

class SoundManager {
 public:
  // Starts the watchdog thread; opens no device. files, settings and host must outlive
  // the manager; host may be null (no owner positions, no end messages).
  SoundManager(SoundFileOpener files, SoundSettings settings, SoundHost* host);
  // Stops the watchdog, releases every sound and closes the device.
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // Opens the output device chosen by snd_device and one context. False when there is
  // no device or no context; the manager then stays silent and every call still works.
  [[nodiscard]] bool InitDevice();
  // A loopback device that renders only when asked (RenderLoopback), at sampleRate,
  // 16-bit stereo. For tests and offline rendering.
  [[nodiscard]] bool InitLoopbackDevice(int sampleRate);
  // Renders frameCount stereo frames of a loopback device into out (2 shorts a frame).
  void RenderLoopback(int16_t* out, int frameCount);

  // Called each frame with the camera (and once at start-up with the origin).
  void SetListenerPosition(core::vec3_t position);
  void SetListenerOrientation(core::vec3_t at, core::vec3_t up);
  // The listener's room changed: its environment number (0..25), 16 at start-up.
  void SetRoomEnvironment(int environment);

  // One update pass of every source, with the caller's clock in ms (the frame clock).
  // Skipped when the other thread is inside the manager. Cheap enough to run per frame.
  void Update(uint32_t nowMs);

  // Releases every source owned by owner. Call it before the owner is freed: a pass on
  // the watchdog thread asks the host for the owner's position.
  void ReleaseByOwner(SoundOwner owner);
  // The same for every object of a subtree that is about to be deleted, in one walk of
  // the slots: the scene collects the owners first, releases, then frees the objects.
  void ReleaseByOwners(const SoundOwner* owners, int ownerCount);
  // Releases every source and every buffer and ends a solo: at every scene clear.
  void ReleaseAll();

  // The operations scripts reach through the variable `sound`.
  void GroupSolo(int group);
  void GroupUnsolo();
  void GroupVolume(int group, float volume);
  void MasterVolume(float volume);  // 0 mutes; the console variable is not changed
  // A source of filename (without ".ogg") in group; returns its handle, 0 on failure.
  int CreateSource(SoundOwner owner, const char* filename, int group, int flags,
                   int loopDelayMs, core::vec3_t position, float volume = 1.0f);
  void PlaySource(int handle, bool fromStart);
  void StopSource(int handle);
  void DeleteSource(int handle);
  // DeleteSource while the slot still holds a source of owner, else nothing: a node
  // whose sounds were released with its object (and whose slot another sound may have
  // taken since) frees nobody else's sound as it goes.
  void DeleteSourceOf(int handle, SoundOwner owner);
  void SetEnvironment(int environment);  // SND_ENV_DEFAULT: back to the room's

  // Slot operations by handle; 0, a negative handle, one of a free slot and a stale one
  // (its slot taken again since) are ignored.
  bool IsSourcePlaying(int handle);
  void SetSourceVolume(int handle, float volume);
  void SetSourceOwner(int handle, SoundOwner owner);
  std::string SourceFileName(int handle);  // empty for a free slot
  void PauseSource(int handle);
  void ResumeSource(int handle);

  // The inner state, for tests that look at slots, buffers and groups.
  SoundSystem& Internals() { return *system; }

 private:
  void StopWatchdog();

  std::unique_ptr<SoundSystem> system;
};

// The start-up of sound as the game does it: open the device (on failure show the box
// through showMessageBox and go on silent), listener at the origin, environment 16.
void StartSound(SoundManager& manager,
                const std::function<void(const char* text, const char* caption)>& showMessageBox);

}  // namespace sound
