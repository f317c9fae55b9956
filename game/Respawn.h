// Two controllers chosen by scriptname that put objects into the world and take them
// out again over game time.
//
// LifetimeController ("_lifetime_" ms): deletes its object `lifetime` ms of game time
// after each EM_CREATE (so a loaded save starts the full time again); any EM_TIME of the
// object counts. The short-lived copies of flashes and effects carry it.
//
// RespawnController ("_respawn_" template ["_" count {"#" x_y_z_r}], class 5): an
// invisible spawn point. On a timer of 40 to 59 ms it waits for its last creature to
// go, for the hero to stand in one of its activator areas (horizontally within the
// radius, less than 250 above or below the centre; with no areas, anywhere) and for
// fewer than 10 live monsters; then it copies the pool's template to its bone 0, turns
// it to the hero and counts one spawn down. With none left it deletes itself. Notify 89
// spawns at once, 718 disables, 719 enables. Its poll slows down as the hero is farther
// (one tick per 30 units of distance and ms), and without an object named "hero" it
// looks him up at every tick and waits.
//
// What this leaves to others: the size of a spawned swarm (SetSwarmSizer: the swarm's
// controller sets it), the spawned monster's AI (reached through the script API's
// monster operations, game/MonsterScript.h) and the count of live monsters (game/ai,
// through the scene).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Vector.h"
#include "game/Controller.h"
#include "game/ControllerFactory.h"

namespace scene {
struct message;
class SerialStream;
}  // namespace scene

namespace game {

class LifetimeController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::Lifetime;

  explicit LifetimeController(int32_t lifetimeMs = 0) : Controller(kType), lifetime(lifetimeMs) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new LifetimeController(lifetime); }
  void DescribeFields(std::string& line) const override;

  int32_t lifetime;  // ms of game time; 0 or less: gone at the first tick
};

// Notify codes (EM_NOTIFY lparam) that scripts send a spawn point.
constexpr int32_t kNotifySpawnNow = 89;
constexpr int32_t kNotifyDisableSpawn = 718;
constexpr int32_t kNotifyEnableSpawn = 719;

class RespawnController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::Respawn;
  static constexpr int kMonsterLimit = 10;           // no spawn at this many live monsters
  static constexpr float kAreaHeight = 250.0f;       // an area reaches less than this up and down
  static constexpr float kUnitsPerPollMs = 30.0f;    // the poll waits 1 ms per 30 units to the hero
  static constexpr int kMinPollMs = 40;
  static constexpr float kSpawnedWalkRadius = 400.0f;
  static constexpr int kSaveSize = 10;               // active, spawnedUid, remaining, spawnPending

  // Template, count and areas from the scriptname; the rest as at construction.
  explicit RespawnController(const ControllerChoice& choice = {});
  void OnEvent(scene::message* m) override;
  // A copy of a spawn point has no controller.
  ObjectController* Clone() const override { return nullptr; }
  // active (1 byte), spawnedUid (4), remaining (4), spawnPending (1). The rest comes
  // from the scriptname again; a byte read as flag is 0 or 1 after the read.
  void Serialize(scene::SerialStream* stream) override;
  void DescribeFields(std::string& line) const override;

  // One spawn: the template cloned to the owner's bone 0 and set going. A template the
  // pool lacks disables the point and deletes it.
  void Spawn();

  ActivatorArea areas[kMaxActivatorAreas];
  uint8_t active = 1;
  int32_t areaCount = 0;      // 0 .. kMaxActivatorAreas
  uint32_t spawnedUid = 0;    // UID of the last spawned object; 0 none
  uint8_t spawnPending = 0;   // the hero was in an area: spawn at the next possible tick
  uint32_t hero = 0;          // node handle of "hero"; 0 until found
  std::string templateName;   // <= kMaxTemplateNameLength characters
  int32_t remaining = 1;      // spawns left; a swarm template's member count too
  int32_t pollTimer = 0;      // id of the poll timer

 private:
  void OnCreate();
  void OnTick();
  void OnNotify(int32_t code);
  scene::GAME_OBJECT* FindHero();
  // The poll timer's next tick no sooner than delayMs of game time from now.
  void HoldBackPoll(float delayMs);
  bool IsInAnyArea(const core::vec3_t& point) const;
  void SetSpawnedGoing(scene::GAME_OBJECT& clone, const core::vec3_t& position);

  // The state was read from a save: the count it holds is not the scriptname's.
  bool isRestored = false;
};

// What a spawn does with a swarm ("boids..." template, more than one spawn left): the
// new swarm takes `remaining` as its number of members. The swarm's controller is
// another file's; until one is installed the swarm keeps its own size.
using SwarmSizer = std::function<void(scene::GAME_OBJECT& swarm, int32_t memberCount)>;
void SetSwarmSizer(SwarmSizer sizer);

}  // namespace game
