// The third-person player: the walker states it asks for (forward, speed, back, idle),
// the frame it skips after a pause, the ground it keeps, what it tells a selectable
// object in front of it (seen every frame, used at most every 300 ms), and the links it
// takes as its walker and ragdoll, checked by class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectFixture.h"
#include "anim/FreeWalk.h"
#include "core/ConsoleVars.h"
#include "core/KeyBindings.h"
#include "game/ScriptVariables.h"
#include "game/TpsPlayer.h"
#include "physics/RagdollAnimation.h"

namespace {

using core::vec3_t;
using game::TPSPlayerController;

constexpr int kKeyForward = 200, kKeyBack = 201, kKeyLeft = 202, kKeyRight = 203, kKeyUse = 206, kKeySpeed = 207;

// A walker that reaches every state it is asked for at once and reports it entered (event
// 1) to the player, as a FreeWalk does at its next update.
class RecordingWalker : public game::TpsWalker {
 public:
  RecordingWalker(std::vector<int>& requestJournal, uint32_t playerHandle)
      : requests(requestJournal), player(playerHandle) {}
  int SetTargetState(int state) override {
    requests.push_back(state);
    if (state == current) return 2;
    current = state;
    scene::message entered = scene::MakeMessage(scene::EN_ANIMATION, 0);
    entered.lparam = 1;
    entered.rparam = state;
    game::PostTo(game::ObjectOf(player), entered);
    return 1;
  }
  void SetTargetHeading(float headingDeg) override { heading = headingDeg; }
  void SetGroundHeight(float z) override { ground = z; }

  std::vector<int>& requests;
  uint32_t player;
  int current = 0;
  static inline float heading = 0.0f;
  static inline float ground = -1.0f;
};

// Writes the notify codes it gets into a journal.
class NotifyJournal : public game::Controller {
 public:
  explicit NotifyJournal(std::vector<int>& journal) : Controller(game::ControllerType::Default), codes(journal) {}
  void OnEvent(scene::message* m) override {
    if (m->message_id == scene::EM_NOTIFY) codes.push_back(m->lparam);
  }
  std::vector<int>& codes;
};

class TpsPlayerTest : public test::EffectTest {
 protected:
  void SetUp() override {
    test::EffectTest::SetUp();
    const int bindings[][2] = {{kKeyForward, 0}, {kKeyBack, 1}, {kKeyLeft, 2},
                               {kKeyRight, 3},   {kKeyUse, 7},  {kKeySpeed, 9}};
    for (const auto& binding : bindings) (void)core::SetKeyBinding(binding[0], binding[1]);
    core::cvar::m_gamespeed->floatValue = 1.0f;
    game::SetTpsWalkerBinder([this](scene::GAME_OBJECT& object) -> std::unique_ptr<game::TpsWalker> {
      return std::make_unique<RecordingWalker>(requests, object.Handle());
    });
  }
  void TearDown() override {
    game::SetTpsWalkerBinder(nullptr);
    for (int code = kKeyForward; code <= kKeySpeed; ++code) (void)core::SetKeyBinding(code, -1);
    for (int code : {kKeyForward, kKeyBack, kKeyLeft, kKeyRight, kKeyUse, kKeySpeed}) Press(code, false);
    test::EffectTest::TearDown();
  }
  static void Press(int code, bool isDown = true) { game::Variables()->input.keys[code] = isDown ? 1 : 0; }

  // The player at position, its EM_CREATE delivered and one paused frame run (the
  // pause is shared by all players): the next frame is skipped, the one after steps.
  TPSPlayerController* MakePlayer(vec3_t position) {
    player = MakeBody("tps", 1, position, 20.0f);
    player->CreateController("_tps_player", nullptr);
    Post(player, scene::EM_CREATE);
    Scene().DispatchMessages();
    Scene().isPlayerView = false;
    Frame(16);
    Scene().isPlayerView = true;
    return ControllerOf<TPSPlayerController>(player);
  }
  std::string TakeRequests() {
    std::string text;
    for (int state : requests) text += (text.empty() ? "" : " ") + std::to_string(state);
    requests.clear();
    return text;
  }

  scene::GAME_OBJECT* player = nullptr;
  std::vector<int> requests;
};

TEST_F(TpsPlayerTest, ForwardWithSpeedRunsReleasingSpeedWalksAndTheFirstFrameAfterAPauseDoesNothing) {
  TPSPlayerController* tps = MakePlayer(vec3_t(0, 0, 100));
  ASSERT_NE(tps, nullptr);
  Frame(16);  // the skipped first frame
  EXPECT_EQ(TakeRequests(), "");
  Frame(16);
  EXPECT_LT(tps->animState, 3) << "no key: an idle state";
  TakeRequests();
  Press(kKeyForward);
  Press(kKeySpeed);
  Frame(16);
  EXPECT_EQ(tps->animState, 4);
  EXPECT_EQ(TakeRequests(), "4");
  Frame(16);  // the walker reports state 4 entered: nothing pending any more
  EXPECT_EQ(tps->pendingState, -1);
  Press(kKeySpeed, false);
  Frame(16);
  EXPECT_EQ(tps->animState, 3);
  EXPECT_EQ(TakeRequests(), "3");

  // Paused (another camera view): nothing, then the first frame after does nothing.
  Press(kKeyForward, false);
  Press(kKeyBack);
  Scene().isPlayerView = false;
  Frame(16);
  Scene().isPlayerView = true;
  Frame(16);
  EXPECT_EQ(tps->animState, 3);
  EXPECT_EQ(TakeRequests(), "");
  Frame(16);
  EXPECT_EQ(tps->animState, 5);
  EXPECT_EQ(TakeRequests(), "5");
}

TEST_F(TpsPlayerTest, TheKeysAndTheMouseTurnTheCharacter) {
  TPSPlayerController* tps = MakePlayer(vec3_t(0, 0, 100));
  Frame(16);
  Frame(16);
  const float start = tps->heading;
  Press(kKeyLeft);
  Frame(20);
  EXPECT_NEAR(tps->heading, start + 20 * 0.15f, 1e-4f);
  EXPECT_EQ(RecordingWalker::heading, tps->heading);
  Press(kKeyLeft, false);
  game::Variables()->input.mousex = 10;
  Frame(20);
  game::Variables()->input.mousex = 0;
  EXPECT_NEAR(tps->heading, start + 3.0f - 10 * core::cvar::m_yaw->floatValue, 1e-4f);
}

// The pillar's top is at z 500 (x 900 .. 1100), the floor's at 0.
TEST_F(TpsPlayerTest, TheGroundBelowWithin500IsFollowedAndNoneKeepsTheLastHeight) {
  TPSPlayerController* tps = MakePlayer(vec3_t(1000, 0, 600));
  Frame(16);
  Frame(16);
  EXPECT_EQ(tps->groundHeight, 500.0f);
  EXPECT_EQ(RecordingWalker::ground, 500.0f);
  (void)player->SetBonePosition(0, vec3_t(0, 0, 1000));
  Frame(16);
  Frame(16);
  EXPECT_EQ(tps->groundHeight, 500.0f) << "the floor is 1000 below";
  (void)player->SetBonePosition(0, vec3_t(0, 0, 400));
  Frame(16);
  Frame(16);
  EXPECT_EQ(tps->groundHeight, 0.0f);
}

TEST_F(TpsPlayerTest, UseHeldForASecondUsesTheObjectInFrontThreeOrFourTimesAndSeesItInEveryOtherFrame) {
  // A selectable lever 50 ahead (+y of the player's unturned bone 0); the ray finds it
  // by its occluder volume.
  scene::GAME_OBJECT* lever = MakeBody("lever", 1, vec3_t(0, 60, 100), 10.0f);
  lever->Selectable(true);
  auto* occluder = new test::FakeOccluderNode;
  lever->Attach(occluder);
  scene::OccluderBox box;
  box.halfSize = vec3_t(10, 10, 10);
  geometry.boxes[occluder] = {box};
  std::vector<int> codes;
  auto* journal = new NotifyJournal(codes);
  journal->SetOwner(lever);
  lever->SetController(journal);

  MakePlayer(vec3_t(0, 0, 100));
  Frame(16);
  Frame(16);
  Frame(16);  // the notice of the first step arrives
  ASSERT_FALSE(codes.empty()) << "seen";
  EXPECT_EQ(codes.back(), game::kNotifySee);
  codes.clear();
  game::lastUseTime = Scene().GetTime();
  Press(kKeyUse);
  int frames = 0;
  for (uint32_t start = Scene().GetTime(); Scene().GetTime() - start < 1000; ++frames) Frame(16);
  Press(kKeyUse, false);
  int uses = 0;
  int sees = 0;
  for (int code : codes) {
    uses += code == game::kNotifyUse;
    sees += code == game::kNotifySee;
  }
  EXPECT_GE(uses, 3);
  EXPECT_LE(uses, 4);
  EXPECT_EQ(uses + sees, static_cast<int>(codes.size()));
  EXPECT_GE(uses + sees, frames - 1) << "one notice a frame";

  // Out of the way: nothing is told any more.
  (void)lever->SetBonePosition(0, vec3_t(500, 500, 100));
  lever->UpdateBones(Scene().GetTime() + 1);
  Frame(16);
  codes.clear();
  Frame(16);
  Frame(16);
  EXPECT_TRUE(codes.empty());
}

TEST_F(TpsPlayerTest, TheWalkerAndTheRagdollAreTakenOnlyOfTheirClasses) {
  game::SetTpsWalkerBinder(nullptr);
  struct Row {
    bool isWalkerFirst;
    bool isRagdollSecond;
    bool hasWalker;
    const char* log;
  };
  const Row rows[] = {
      {true, true, true, ""},
      {false, true, false, "tps: the first animation link is no FreeWalk: the character does not walk.\n"},
      {true, false, true, "tps: the second animation link is no ragdoll: left alone.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.log);
    scene::GAME_OBJECT* object = MakeBody("tps", 1, vec3_t(0, 0, 100), 20.0f);
    if (row.isWalkerFirst) {
      object->AppendAniLink(new anim::FreeWalkAnimation(object));
    } else {
      (void)object->CreateTimer(1000, -1);
    }
    physics::RAGDOLL_ANI* ragdoll = nullptr;
    if (row.isRagdollSecond) {
      ragdoll = new physics::RAGDOLL_ANI(object);
      object->AppendAniLink(ragdoll);
      ragdoll->SetPhysicsState(physics::kRagdollStateSimulated);
    } else {
      (void)object->CreateTimer(1000, -1);
    }
    const std::string before = LogText();
    const std::unique_ptr<game::TpsWalker> walker = game::BindTpsLinks(*object);
    EXPECT_EQ(walker != nullptr, row.hasWalker);
    EXPECT_EQ(LogText(), before + row.log);
    if (ragdoll) {
      EXPECT_EQ(ragdoll->State(), 0) << "kept passive";
    }
    Scene().DeleteObjectNow(object);
  }
}

}  // namespace
