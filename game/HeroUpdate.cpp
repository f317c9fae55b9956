// The hero's per-frame step: the ticking, the screen effects and idle voice lines, the
// player body of the physics world driven by the keys, the mouse view, head bob and
// footstep noise, ladders, jumps, and the use ray that opens doors on the same frame.
//
// The player body (physics/PlayerBody.h) is made by the first update and belongs to
// the physics world; the hero sets its requests and horizontal acceleration before the
// world steps it and reads its flags and positions after.
#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/KeyBindings.h"
#include "core/Random.h"
#include "game/Arsenal.h"
#include "game/EffectKit.h"
#include "game/HeroController.h"
#include "game/HeroLocal.h"
#include "game/ScriptVariables.h"
#include "objects/ObjectContext.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "scene/Message.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game {

using hero::BoneWorldPosition;
using hero::GetFloat;
using hero::SetFloat;
using hero::TheScene;

namespace {

constexpr float kBodyRadius = 100.0f;
constexpr float kEyeX = 0.2663f;
constexpr float kEyeY = 2.5158f;
constexpr float kEyeHeight = 156.0f;
constexpr float kLandingThreshold = 7.0f;
constexpr int kLandingDipMs = 500;
constexpr float kBobSpeed = 0.005f;
constexpr float kBobDecay = 0.01f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kPitchLow = 20.0f;
constexpr float kPitchHigh = 175.0f;
constexpr float kRunMultiplier = 2.5f;
constexpr float kUseRange = 200.0f;
constexpr int kIdleVoicePeriod = 10000;
constexpr int kScreamMs = 1800;
constexpr uint32_t kDrugMs = 20000;
constexpr int kDoorClass = 8;
constexpr int32_t kNotifyUse = 1000;


bool Pressed(core::Action action) { return core::KeyPressed(action); }

int32_t FloatBits(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// How the hands rest with each weapon: a request of layer 0's target state, or the
// weapon code's SetHandsState; the makarov and the groza put their model back when
// the idle request is taken.
struct HandsRestRow {
  int walkState;
  bool isWalkSet;  // SetHandsState rather than a request
  int idleState;
  bool isIdleSet;
};

constexpr HandsRestRow kHandsRest[kWeaponCount] = {
    {0, false, 0, false},    // free hands: nothing
    {93, false, 97, false},  // fists
    {12, false, 20, false},  {37, false, 41, false}, {30, false, 35, false},
    {2, true, 10, false},    // makarov
    {74, true, 79, true},    {22, false, 28, false}, {81, true, 84, true},  {49, false, 53, false},
    {68, true, 72, true},    {43, false, 47, false}, {87, true, 91, true},  {55, false, 59, false},
    {100, true, 106, true},  {62, false, 66, true},  {108, true, 115, true},
};

}  // namespace

void HeroController::SetHandsAtRest(bool isWalking) {
  if (CurrentWeapon <= kWeaponFreeHands || CurrentWeapon >= kWeaponCount) return;
  const HandsRestRow& row = kHandsRest[CurrentWeapon];
  const int state = isWalking ? row.walkState : row.idleState;
  if (isWalking ? row.isWalkSet : row.isIdleSet) {
    SetHandsState(state);
    return;
  }
  const bool isAccepted = RequestHands(state);
  if (isWalking || !isAccepted) return;
  // The pistol and the groza's models go back to their rest with the hands.
  if (CurrentWeapon == kWeaponMakarov || CurrentWeapon == kWeaponGroza) SetModelState(0, 0);
  if (CurrentWeapon == kWeaponGroza) busy = 0;
}

void HeroController::TimeScreenEffects(uint32_t nowMs) {
  if (screamed) {
    SetFloat(core::cvar::e_effect_used, 0.0f);
    const uint32_t elapsed = nowMs - screamStart;
    if (elapsed < kScreamMs) {
      SetHeroEffect("_sound");
      const float wave = (std::sin(static_cast<float>(elapsed) * 0.0029088822f) + 1.0f) * 0.5f;
      SetFloat(core::cvar::e_effect_param_0, wave);
      SetFloat(core::cvar::e_effect_param_1, wave);
    } else {
      screamed = 0;
      SetHeroEffect("_glow");
    }
    return;
  }
  if (!drugged) return;
  if (nowMs - drugStart > kDrugMs) {
    SetFloat(core::cvar::e_effect_used, 0.0f);
    drugged = 0;
    SetHeroEffect("_glow");
    idleFaceCount = 0;
    if (Face() && faceKind != kFaceIdle) SetFace(kFaceIdle);
    if (sound::SoundManager* manager = objects::Objects().sound) manager->SetEnvironment(sound::SND_ENV_DEFAULT);
    return;
  }
  SetFloat(core::cvar::e_effect_used, 1.0f);
  SetFloat(core::cvar::e_effect_param_0, static_cast<float>(nowMs) * 0.0021816615f);
  SetFloat(core::cvar::e_effect_param_1, static_cast<float>(nowMs) * 0.0034906587f);
}

void HeroController::MakeNoise() {
  if (!owner) return;
  if (sound::SoundManager* manager = objects::Objects().sound) {
    if (footstepSound != 0) manager->PlaySource(footstepSound, true);
  }
  ++noiseCount;
  scene::Scene* scene = TheScene();
  if (!scene) return;
  const core::vec3_t centre = BoneCentre(*owner, 0);
  core::vec3_t position;
  (void)owner->GetBonePosition(0, position);
  const int count = QuerySphere(position, noiseRadius);
  for (int index = 0; index < count; ++index) {
    scene::GAME_OBJECT* listener = found[index];
    if (!listener || listener == owner || listener->superclass != 2) continue;
    scene::message m = scene::MakeMessage(scene::EM_AISOUND, listener->Handle());
    m.lparam = static_cast<int32_t>(owner->Handle());
    m.i[0] = FloatBits(centre.x);
    m.i[1] = FloatBits(centre.y);
    m.i[2] = FloatBits(centre.z);
    (void)scene->PostMessage(m);
  }
}

void HeroController::UseAhead() {
  scene::Scene* scene = TheScene();
  const scene::Bone* eye = owner ? owner->FindBone(1) : nullptr;
  if (!scene || !eye) return;
  core::vec3_t direction;
  eye->world.RotateVector(direction, core::vec3_t(0.0f, 0.0f, -1.0f));
  direction.normalize();
  core::vec3_t point;
  int bone = -1;
  int triangle = -1;
  scene::GAME_OBJECT* hit = scene->GetRayCollision(BoneWorldPosition(*owner, 1), direction, point, bone, triangle,
                                                   owner, kUseRange);
  if (!hit) return;
  scene::message m = scene::MakeMessage(scene::EM_NOTIFY, hit->Handle());
  m.lparam = kNotifyUse;
  scene::ObjectController* controller = hit->GetController();
  if (hit->objectClass != kDoorClass || !controller) {
    (void)scene->PostMessage(m);
    return;
  }
  // The door moves now, and the body is collided against where it went, so the hero
  // cannot step into a door that has started to move.
  controller->OnEvent(&m);
  if (scene->IsValidObject(hit)) scene::LINK::UpdateTree(hit, hit->lastUpdateMs + 1);
  if (physics::PhysicsWorld* world = physics::PhysicsLinks().world) world->StepPlayer(true);
}

void HeroController::TurnView(float mouseX, float mouseY) {
  core::vec3_t heading;
  (void)owner->GetBoneRotation(0, heading);
  scene::GAME_OBJECT* target = lockTarget != 0 ? scene::Services().GameObjectFromHandle(lockTarget) : nullptr;
  if (!target) {
    heading.z -= mouseX * GetFloat(core::cvar::m_yaw, 0.2f);
  } else {
    core::vec3_t from;
    core::vec3_t to;
    (void)owner->GetBonePosition(0, from);
    (void)target->GetBonePosition(0, to);
    if (const scene::Bone* bone = target->FindBone(0)) to.AddAssign(bone->centre);
    core::Matrix4x4 look;
    look.LookAt(from, to, core::vec3_t(0.0f, 0.0f, 1.0f));
    heading.z = -look.ToEulerAngles().z * 57.29578f;
  }
  (void)owner->SetBoneRotation(0, heading);
  core::vec3_t pitch;
  (void)owner->GetBoneRotation(1, pitch);
  pitch.x -= mouseY * GetFloat(core::cvar::m_pitch, 0.2f);
  pitch.x = std::fmin(std::fmax(pitch.x, kPitchLow), kPitchHigh);
  pitch.y = std::sin(bobPhase) / 3.0f;
  (void)owner->SetBoneRotation(1, pitch);
}

void HeroController::HeroUpdate() {
  scene::Scene* scene = TheScene();
  if (!scene || !owner) return;
  scene::message tick = scene::MakeMessage(scene::EM_TIME, owner->Handle());
  (void)scene->PostMessage(tick);
  if (GetFloat(core::cvar::m_gamespeed, 1.0f) == 0.0f) return;
  const uint32_t now = scene->GetTime();

  if (faceKind != kFaceAttacking && IsVoiceIdle() && --idleVoiceCountdown < 0) {
    idleVoiceCountdown = kIdleVoicePeriod;
    switch (core::Random() % 20) {
      case 0: PlayHeroVoice("raz_poshli_na_delo"); break;
      case 3: PlayHeroVoice("golubaja_luna"); break;
      case 5: if (PlayerHealth() < 40) PlayHeroVoice("gde_vy_bliadi"); break;
      case 8: PlayHeroVoice("my_zhelaem_schastia"); break;
      case 12: PlayHeroVoice("satana_tam_pravit"); break;
      default: break;
    }
  }
  scene->isPlayerView = scene->CamObject() == owner;

  ScriptVariables* variables = Variables();
  const core::Console* console = core::Console::Current();
  if (variables && console && console->SlidePosition() != 0) {
    std::memset(variables->input.keys, 0, sizeof variables->input.keys);
    variables->input.mousex = 0;
    variables->input.mousey = 0;
  }
  TimeScreenEffects(now);
  const float dt = static_cast<float>(scene->FrameTime());

  physics::PhysicsWorld* world = physics::PhysicsLinks().world;
  if (!world || owner->BoneCount() < 2) return;
  physics::PlayerBody* body = world->Player();
  if (!body) {
    auto made = std::make_unique<physics::PlayerBody>();
    made->Init(owner->bones.data(), kBodyRadius);
    body = made.get();
    world->SetPlayer(std::move(made));
  } else if (body->landingSpeed != 0) {
    ChangeHealth(-std::abs(body->landingSpeed));
    body->landingSpeed = 0;
  }
  if (!scene->isPlayerView) {
    core::vec3_t position;
    (void)owner->GetBonePosition(0, position);
    body->point.position = body->point.previous = position;
    return;
  }
  if (body->isOnGround && !wasOnGround &&
      std::fabs(body->point.position.z - body->point.previous.z) > kLandingThreshold) {
    MakeNoise();
    landingTimer = 0;
  }
  if (PlayerHealth() == 0) return;

  // The ladder that lets the body climb down is any ladder: the body descends while it
  // crouches on one.
  const bool isOnLadder = body->isOnLadder != 0;
  const bool isForward = Pressed(core::Action::WalkForward);
  const bool isBack = Pressed(core::Action::WalkBack);
  const bool isJump = Pressed(core::Action::Jump);
  body->isCrouching = (Pressed(core::Action::Duck) && !isOnLadder) || (isBack && isOnLadder) ? 1 : 0;
  core::vec3_t input;
  if (isForward && !isOnLadder) input.y = 1.0f;
  if ((isBack && !isOnLadder) || (isOnLadder && isJump)) input.y -= 1.0f;
  if (Pressed(core::Action::WalkLeft)) input.x = -1.0f;
  if (Pressed(core::Action::WalkRight)) input.x = 1.0f;
  input.normalize();
  const bool isMoving = input.x != 0.0f || input.y != 0.0f;
  // Not while a switch runs either: the old weapon's rest would take the arms back from
  // its put-away before they reach the empty hands that show the next weapon, and the
  // put-away, repeated as each state is entered, would never end.
  if (!busy && !switching) SetHandsAtRest(isMoving);
  SetFloat(core::cvar::b_noclip, 0.0f);

  const bool isRunning = GetFloat(core::cvar::p_always_run, 1.0f) == 0.0f ? Pressed(core::Action::Speed)
                                                                          : !Pressed(core::Action::Speed);
  float speedFactor = 1.0f;
  if (isRunning) {
    speedFactor = 1.5f;
    input.ScaleAssign(kRunMultiplier);
  }
  if (core::KeyPressed(core::Action::Use) && !core::KeyPressed(core::Action::Use, true)) UseAhead();

  if (isMoving && body->isOnGround) {
    bobAmount = std::fabs(std::sin(bobPhase));
    bobPhase += dt * speedFactor * kBobSpeed;
  } else {
    bobAmount = bobAmount > dt * kBobDecay ? bobAmount - dt * kBobDecay : 0.0f;
    bobPhase = kTwoPi;
  }
  const float t = static_cast<float>(landingTimer) * 0.002f;
  const float eyeZ = bobAmount * 5.0f + (t * t - t) * 100.0f + kEyeHeight;
  if (bobPhase > kTwoPi) {
    MakeNoise();
    bobPhase -= kTwoPi;
  }
  if (bobPhase > kPi && prevBobPhase <= kPi) MakeNoise();
  prevBobPhase = bobPhase;

  if ((isJump && landingTimer == -1 && !isOnLadder) || (isForward && isOnLadder)) {
    if (body->isOnGround) body->isJumpRequested = 1;
    body->isOnGround = 0;
  }
  wasOnGround = body->isOnGround;
  if (landingTimer != -1) {
    landingTimer += static_cast<int32_t>(dt);
    if (landingTimer > kLandingDipMs) landingTimer = -1;
  }
  if (isOnLadder && !onLadder) {
    weaponBeforeLadder = CurrentWeapon;
    ShowWeapon(kWeaponFreeHands);
    if (handsAnim) (void)handsAnim->ForceTransition(0, 0, 0, 0);
    onLadder = 1;
  } else if (!isOnLadder && onLadder) {
    onLadder = 0;
    SelectWeapon(weaponBeforeLadder);
  }

  const core::InputState& state = core::Input();
  TurnView(static_cast<float>(state.mousex), static_cast<float>(state.mousey));

  core::vec3_t before;
  core::vec3_t after;
  (void)owner->GetBonePosition(0, before);
  owner->MoveBoneLocal(0, input);
  (void)owner->GetBonePosition(0, after);
  (void)owner->SetBonePosition(0, before);
  // Crouched is what the body reports of its last collision (wasCrouching): a low
  // ceiling keeps it crouched whatever the hero asked for.
  const bool isCrouched = body->wasCrouching != 0;
  const float walkFactor = (isCrouched ? 3.0f : 8.0f) * 10.0f / 3.0f;
  body->walkAcceleration.x = (after.x - before.x) * walkFactor;
  body->walkAcceleration.y = (after.y - before.y) * walkFactor;

  crouchBlend += isCrouched && !isOnLadder ? dt * 0.01f : -dt * 0.01f;
  crouchBlend = std::fmin(std::fmax(crouchBlend, 0.0f), 1.0f);
  const float f = world->Interpolation();
  const core::vec3_t& current = body->point.position;
  const core::vec3_t& previous = body->point.previous;
  (void)owner->SetBonePosition(0, core::vec3_t(f * current.x + (1.0f - f) * previous.x,
                                               f * current.y + (1.0f - f) * previous.y,
                                               f * current.z + (1.0f - f) * previous.z));
  const float eyeScale = 1.0f / (1.0f + crouchBlend);
  (void)owner->SetBonePosition(1, core::vec3_t(kEyeX * eyeScale, kEyeY * eyeScale, eyeZ * eyeScale));
  AddHeroPlayTime(scene->RealFrameTime());
}

}  // namespace game
