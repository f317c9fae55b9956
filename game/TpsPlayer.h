// TPSPlayerController ("_tps_player"): a character seen from behind. Each frame it
// posts itself EM_TIME; the step reads the keys and the mouse, chooses the walker's
// state (0 to 2 idle, 3 walk, 4 run, 5 walk back), turns it, keeps it on the ground, and
// tells the selectable object in front of it that it is seen (NOTIFY_SEE every frame)
// or used (NOTIFY_USE, at most every 300 ms while USE is held). The first frame after a
// pause (console open, another camera view, game speed 0) does nothing.
//
// The walker is the object's first animation link, a FreeWalk, and the link after it
// the ragdoll, kept passive; level data may put other links there, which are left alone
// with a log line. The controller reaches the walker through TpsWalker, so tests can
// record what it asks.
//
// What this leaves to others: the camera rig that follows the character
// (game/Camera.h) and the scripts of the objects it sees and uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/ProximityController.h"

namespace scene {
struct message;
}

namespace game {

constexpr int32_t kNotifySee = 0x101;
constexpr int32_t kNotifyUse = 0x102;
constexpr int32_t kNotifyTouch = 0x103;

// What the player asks of its walker.
class TpsWalker {
 public:
  virtual ~TpsWalker() = default;
  // FREE_ANI.SetTargetState on layer 0: 1 scheduled or pending, 2 already there, 3
  // refused during a transition, 0 no such state or way.
  virtual int SetTargetState(int state) = 0;
  virtual void SetTargetHeading(float headingDeg) = 0;
  virtual void SetGroundHeight(float z) = 0;
};

// Binds the object's walker (and keeps its ragdoll passive); null when it has none. The
// game's own checks the link classes; tests install their recorder. Empty: the game's.
using TpsWalkerBinder = std::function<std::unique_ptr<TpsWalker>(scene::GAME_OBJECT& object)>;
void SetTpsWalkerBinder(TpsWalkerBinder binder);
// The game's binder: the first link when it is a FreeWalk, the next one set passive when
// it is a ragdoll; other links are logged and left alone.
std::unique_ptr<TpsWalker> BindTpsLinks(scene::GAME_OBJECT& object);

class TPSPlayerController : public ProximityController {
 public:
  static constexpr ControllerType kType = ControllerType::TpsPlayer;
  static constexpr int kUseIntervalMs = 300;
  static constexpr float kTurnPerMs = 0.15f;
  static constexpr float kGroundRay = 500.0f;
  static constexpr float kFrontRay = 100.0f;

  TPSPlayerController() : ProximityController(kType) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new TPSPlayerController; }
  void DescribeFields(std::string& line) const override;

  // SetTargetState (layer 0, state) on the walker; 0 without one.
  int SetAnimState(int state);

  uint32_t lastFrameTime = 0;  // game time of the last step
  float heading = 0.0f;        // degrees
  float groundHeight = 0.0f;
  std::unique_ptr<TpsWalker> walker;
  int32_t controlsEnabled = 100;
  int32_t animState = 0;
  int32_t pendingState = -1;
  uint32_t frontObject = 0;  // node handle

 private:
  void Start();
  void Step();
  void ChooseState(bool isRunning);
  void StartMoving(int state);
  void Idle();
  void Turn(uint32_t frameMs);
  void FollowGround();
  void LookAhead(bool canAct, uint32_t now);
  void OnAnimationEvent(int32_t event, int32_t state);
};

// The game time of the last use request, shared by every player.
extern uint32_t lastUseTime;

}  // namespace game
