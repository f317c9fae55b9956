/*
 * Answers where a sound's owner stands and posts a scene message when a sound ends. The thread
 * that constructs the host counts as the main thread: there OwnerPosition reads the node and
 * stores the result, while other threads get only the stored copy under the mutex. Forget drops
 * entries, so a later owner at the same address doesn't inherit an old position.
 */
#include "game/SceneSoundHost.h"

#include <cstring>

namespace game {

namespace {

// Copies the bits rather than converting the number: 1.0f becomes 0x3F800000, not 1, so the
// fraction survives.
int32_t FloatBits(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

SceneSoundHost::SceneSoundHost(scene::Scene& ownerScene)
    : scene(ownerScene), mainThread(std::this_thread::get_id()) {}

core::vec3_t SceneSoundHost::OwnerPosition(sound::SoundOwner owner) {
  if (std::this_thread::get_id() != mainThread) {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = lastPositions.find(owner);
    return found != lastPositions.end() ? found->second : core::vec3_t();
  }
  const scene::LINK* node = static_cast<const scene::LINK*>(owner);
  while (node && node->GetType() != scene::kLinkTypeGameNode) node = node->parent;
  core::vec3_t position;
  if (node) {
    const auto* object = static_cast<const scene::POSITION_NODE*>(node);
    if (const scene::Bone* bone = object->FindBone(0)) bone->centre.Transform(bone->world, position);
  }
  const std::lock_guard<std::mutex> lock(mutex);
  lastPositions[owner] = position;
  return position;
}

void SceneSoundHost::PostSoundEnd(sound::SoundOwner owner, core::vec3_t position, int handle) {
  const auto* node = static_cast<const scene::LINK*>(owner);
  if (!node || node->Handle() == 0) return;
  scene::message m = scene::MakeMessage(scene::EM_SOUND, node->Handle());
  m.lparam = FloatBits(position.x);
  m.rparam = FloatBits(position.y);
  m.i[0] = FloatBits(position.z);
  m.i[2] = handle;
  (void)scene.PostMessage(m);
}

void SceneSoundHost::Forget(const scene::LINK* const* owners, int ownerCount) {
  const std::lock_guard<std::mutex> lock(mutex);
  for (int i = 0; i < ownerCount; ++i) lastPositions.erase(owners[i]);
}

}  // namespace game
