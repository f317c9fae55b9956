// What the sound manager asks of the scene: where a sound's owner stands, and the
// EM_SOUND that tells an owner one of its sounds ended.
//
// Owners are scene nodes (their address as the sound side's opaque owner). The sound
// manager asks positions under its own lock from the main thread and, while a level
// load holds the frame up, from its watchdog thread; a node may be deleted on the main
// thread at any moment then, so the watchdog never touches a node: it gets the
// position last read on the main thread (the origin for an owner never read). The
// scene releases an owner's sounds before the node is freed, and main tells the host to
// Forget it at the same time.
#pragma once

#include <mutex>
#include <thread>
#include <unordered_map>

#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game {

class SceneSoundHost final : public sound::SoundHost {
 public:
  explicit SceneSoundHost(scene::Scene& scene);

  // On the main thread: the centre of bone 0 of the owner's game node (the owner or
  // its nearest ancestor that is one) through that bone's world matrix, kept for the
  // watchdog. Elsewhere: the kept position.
  core::vec3_t OwnerPosition(sound::SoundOwner owner) override;
  // Main thread: EM_SOUND to the owner, the position's bit patterns in lparam, rparam
  // and i[0], the source handle in i[2].
  void PostSoundEnd(sound::SoundOwner owner, core::vec3_t position, int handle) override;
  // The kept positions of owners that go.
  void Forget(const scene::LINK* const* owners, int ownerCount);

 private:
  scene::Scene& scene;
  const std::thread::id mainThread;
  std::mutex mutex;  // guards lastPositions
  std::unordered_map<sound::SoundOwner, core::vec3_t> lastPositions;
};

}  // namespace game
