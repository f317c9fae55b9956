/*
 * Turns keys and mouse into a character's movement and tells the object in front of it that it is
 * seen, used or touched. EM_CREATE must come first: it binds the walker and posts the first
 * EM_TIME, and each EM_TIME handled with a scene posts the next. Such a step picks an animation
 * state, turns, follows the ground and looks ahead. Orders reach the animation through the walker;
 * its events come back as EN_ANIMATION and release the state held in pendingState. lastUseTime and
 * the pause skip flag are shared by all controllers.
 */
#include "game/TpsPlayer.h"

#include <utility>

#include "anim/FreeWalk.h"
#include "core/CLocale.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Input.h"
#include "core/KeyBindings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/EffectKit.h"
#include "game/ScriptVariables.h"
#include "physics/RagdollAnimation.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace game {

// Game time of the last use, sent or received; LookAhead sends no new one until kUseIntervalMs
// have passed.
uint32_t lastUseTime = 0;

namespace {

constexpr int kStateWalk = 3;
constexpr int kStateRun = 4;
constexpr int kStateBack = 5;
// Idle states are 0, 1 and 2, just below kStateWalk, so a random number modulo this is an idle
// state.
constexpr int kIdleStates = 3;
constexpr int kEventStateEntered = 1;
constexpr int kEventTouch = 19;

// Cleared by every paused frame, set by the first frame after: that frame does nothing.
bool isSkipDone = false;

TpsWalkerBinder& Binder() {
  static TpsWalkerBinder binder;
  return binder;
}

// Keeps the handle, not the pointer, and looks it up on every call: once the link is gone or of
// another class, orders do nothing and SetTargetState answers 0, which StartMoving takes as a
// refusal.
class FreeWalkTpsWalker final : public TpsWalker {
 public:
  explicit FreeWalkTpsWalker(uint32_t linkHandle) : handle(linkHandle) {}
  int SetTargetState(int state) override {
    anim::FreeWalkAnimation* link = Link();
    return link ? link->SetTargetState(0, state) : 0;
  }
  void SetTargetHeading(float headingDeg) override {
    if (anim::FreeWalkAnimation* link = Link()) link->SetTargetHeading(headingDeg);
  }
  void SetGroundHeight(float z) override {
    if (anim::FreeWalkAnimation* link = Link()) (void)link->SetGroundHeight(z, nullptr);
  }

 private:
  anim::FreeWalkAnimation* Link() const {
    scene::ANILINK* link = scene::Services().AniLinkFromHandle(handle);
    return link && link->GetType() == scene::kAnimationClassFreeWalk ? static_cast<anim::FreeWalkAnimation*>(link)
                                                                      : nullptr;
  }
  uint32_t handle;
};

bool Pressed(core::Action action) { return core::KeyPressed(action); }
float CvarFloat(const core::ConsoleEntry* entry, float fallback) { return entry ? entry->floatValue : fallback; }

bool IsPaused(const scene::Scene& scene) {
  const core::Console* console = core::Console::Current();
  return (console && console->IsOpen()) || !scene.isPlayerView || CvarFloat(core::cvar::m_gamespeed, 1.0f) == 0.0f;
}

}  // namespace

void SetTpsWalkerBinder(TpsWalkerBinder binder) { Binder() = std::move(binder); }

std::unique_ptr<TpsWalker> BindTpsLinks(scene::GAME_OBJECT& object) {
  scene::ANILINK* first = object.GetAniLink();
  std::unique_ptr<TpsWalker> walker;
  if (first && first->GetType() == scene::kAnimationClassFreeWalk) {
    walker = std::make_unique<FreeWalkTpsWalker>(first->Handle());
  } else if (first) {
    WriteLogParams("%s: the first animation link is no FreeWalk: the character does not walk.", object.name);
  }
  scene::ANILINK* second = first ? first->GetChild() : nullptr;
  if (!second) return walker;
  // Gib links share the class with ragdolls.
  auto* ragdoll = second->GetType() == scene::kAnimationClassBodyParts ? dynamic_cast<physics::RAGDOLL_ANI*>(second)
                                                                       : nullptr;
  if (ragdoll) {
    ragdoll->SetPhysicsState(0);
  } else {
    WriteLogParams("%s: the second animation link is no ragdoll: left alone.", object.name);
  }
  return walker;
}

int TPSPlayerController::SetAnimState(int state) { return walker ? walker->SetTargetState(state) : 0; }

void TPSPlayerController::OnEvent(scene::message* m) {
  if (!owner) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      Start();
      break;
    case scene::EM_DESTROY:
      if (scene::Scene* scene = EffectScene()) scene->SetCamObject(nullptr);
      break;
    case scene::EM_TIME:
      Step();
      break;
    case scene::EM_NOTIFY:
      if (m->lparam == kNotifyUse) {
        const scene::Scene* scene = EffectScene();
        lastUseTime = scene ? scene->GetTime() : 0;
      }
      break;
    case scene::EN_ANIMATION:
      OnAnimationEvent(m->lparam, m->rparam);
      break;
    default:
      break;
  }
}

void TPSPlayerController::Start() {
  const scene::Scene* scene = EffectScene();
  PostTo(owner, scene::MakeMessage(scene::EM_TIME, 0));
  lastFrameTime = scene ? scene->GetTime() : 0;
  // An installed binder replaces BindTpsLinks entirely. A null walker is allowed, as each use
  // tests for it.
  walker = Binder() ? Binder()(*owner) : BindTpsLinks(*owner);
  groundHeight = 0.0f;
}

void TPSPlayerController::OnAnimationEvent(int32_t event, int32_t state) {
  if (event == kEventTouch) {
    PostTo(ObjectOf(frontObject), [] {
      scene::message touch = scene::MakeMessage(scene::EM_NOTIFY, 0);
      touch.lparam = kNotifyTouch;
      return touch;
    }());
    WriteLog("Touching object");
  } else if (event == kEventStateEntered && state <= kStateBack && animState <= kStateBack) {
    // Entering any state from 0 to 5 ends the wait, whether or not it is the pending one, and keys
    // count again from the next step.
    pendingState = -1;
  }
}

void TPSPlayerController::Step() {
  scene::Scene* scene = EffectScene();
  if (!scene) return;
  // Posted before the pause and control checks, whose early returns would otherwise end the chain
  // of steps.
  PostTo(owner, scene::MakeMessage(scene::EM_TIME, 0));
  if (IsPaused(*scene)) {
    isSkipDone = false;
    return;
  }
  if (!isSkipDone) {
    isSkipDone = true;
    return;
  }
  const uint32_t now = scene->GetTime();
  lastFrameTime = now;
  // Taken before ChooseState may change animState, so LookAhead judges by the state the step began
  // with.
  const bool canAct = animState <= kStateBack;
  if (!controlsEnabled) return;
  const ScriptVariables* variables = Variables();
  // Slot 240 is the left mouse button, 0 or 1: as the game always read it, it never
  // makes the character run.
  const bool isRunning = Pressed(core::Action::Speed) || (variables && variables->input.keys[core::kKeyMouse0] > 1);
  ChooseState(isRunning);
  Turn(scene->FrameTime());
  FollowGround();
  LookAhead(canAct, now);
}

void TPSPlayerController::ChooseState(bool isRunning) {
  if (pendingState != -1) {
    // StartMoving leaves both equal, so nothing is sent and keys are ignored until the entry
    // event. A different pending state is asked for every step until the walker answers 2.
    if (pendingState != animState && SetAnimState(pendingState) == 2) {
      animState = pendingState;
      pendingState = -1;
    }
    return;
  }
  const bool isForward = Pressed(core::Action::WalkForward);
  const bool isBack = Pressed(core::Action::WalkBack);
  if (animState >= 0 && animState < kIdleStates) {
    if (isForward) {
      StartMoving(isRunning ? kStateRun : kStateWalk);
    } else if (isBack) {
      StartMoving(kStateBack);
    } else {
      Idle();
    }
  } else if (animState >= kStateWalk && animState <= kStateBack) {
    if (isForward) {
      if (animState == kStateWalk && isRunning) {
        // Switching between walk and run sets no pendingState and ignores the answer, so the keys
        // are heeded again on the next step.
        animState = kStateRun;
        (void)SetAnimState(kStateRun);
      } else if (animState == kStateRun && !isRunning) {
        animState = kStateWalk;
        (void)SetAnimState(kStateWalk);
      }
    } else if (isBack) {
      StartMoving(kStateBack);
    } else {
      Idle();
    }
  }
}

// With answer 1, pendingState blocks the keys until the entry event. Any other answer, including
// the 0 of a missing walker, is a refusal: animState drops to a random idle number without an
// order to the walker, and a key still held tries again next step.
void TPSPlayerController::StartMoving(int state) {
  animState = pendingState = state;
  if (SetAnimState(state) != 1) {
    pendingState = -1;
    animState = core::Random() % kIdleStates;
  }
}

void TPSPlayerController::Idle() {
  animState = core::Random() % kIdleStates;
  (void)SetAnimState(animState);
}

void TPSPlayerController::Turn(uint32_t frameMs) {
  const ScriptVariables* variables = Variables();
  // Mouse movement is not scaled by frame time, key turning is. With m_yaw at 0.2, a mousex of 10
  // gives a turn of 2 and heading drops by 2 degrees; both turn keys together cancel out.
  float turn = (variables ? static_cast<float>(variables->input.mousex) : 0.0f) * CvarFloat(core::cvar::m_yaw, 0.2f);
  if (Pressed(core::Action::WalkLeft)) turn -= static_cast<float>(frameMs) * kTurnPerMs;
  if (Pressed(core::Action::WalkRight)) turn += static_cast<float>(frameMs) * kTurnPerMs;
  heading -= turn;
  if (walker) walker->SetTargetHeading(heading);
}

void TPSPlayerController::FollowGround() {
  // Needs no null test, here or in LookAhead: Step has already returned when there is no scene.
  scene::Scene* scene = EffectScene();
  core::vec3_t hitPoint;
  int bone = 0;
  int triangle = -1;
  // No ground within reach: the last height found stays.
  if (scene->GetRayCollision(BoneWorldPosition(*owner), core::vec3_t(0, 0, -1), hitPoint, bone, triangle, owner,
                             kGroundRay, true, 0)) {
    groundHeight = hitPoint.z;
    if (walker) walker->SetGroundHeight(groundHeight);
  }
}

void TPSPlayerController::LookAhead(bool canAct, uint32_t now) {
  scene::Scene* scene = EffectScene();
  // While the character cannot act or has no bone 0, frontObject keeps the last object found,
  // which still gets kNotifySee below.
  if (canAct && owner->FindBone(0)) {
    core::vec3_t ahead;
    owner->bones[0].world.RotateVector(ahead, 0.0f, 1.0f, 0.0f);
    core::vec3_t hitPoint;
    int bone = 0;
    int triangle = -1;
    frontObject = HandleOf(scene->GetRayCollision(BoneWorldPosition(*owner), ahead, hitPoint, bone, triangle, owner,
                                                  kFrontRay, false, scene::kRayOccludersOnly));
  }
  scene::GAME_OBJECT* front = ObjectOf(frontObject);
  if (!front || !front->selectable) return;
  scene::message notify = scene::MakeMessage(scene::EM_NOTIFY, 0);
  notify.lparam = kNotifySee;
  // The signed difference survives the clock's wrap: with the interval ending at 0xFFFFFFFB and
  // now at 5 it is 10, so use is allowed; exactly at the end it is 0 and use has to wait.
  if (canAct && Pressed(core::Action::Use) && static_cast<int32_t>(now - (lastUseTime + kUseIntervalMs)) > 0) {
    notify.lparam = kNotifyUse;
    lastUseTime = now;
  }
  PostTo(front, notify);
}

void TPSPlayerController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " state=%d pending=%d heading=%g ground=%g", animState, pendingState, heading,
                      groundHeight);
}

}  // namespace game
