// A script holding a monster: GAME_OBJECT.GetAI hands out the monster's handle, the AI
// members act on the monster base's fields, and a handle kept past the monster's
// deletion is refused with a runtime error.
#include <gtest/gtest.h>

#include <string>

#include "MonsterFixture.h"

namespace {

using core::vec3_t;
using game::ai::MonsterAI;

// Adds nothing to the monster fixture but a suite name of its own; the scene, the log and the
// level helpers used below come from there.
class MonsterScriptTest : public test::MonsterTest {};

// The script keeps the handle in the global kept, so ON_NOTIFY can use it long after ON_TIME
// fetched it. ON_NOTIFY logs only after its member call, so the log shows whether the handler got
// past it.
constexpr const char* kDriver = R"(#include korvel
export ON_TIME;
export ON_NOTIFY;
export ON_CREATE;
AI* kept;
void ON_CREATE() { self->CreateTimer(10, 1); }
void ON_TIME(int id) {
  GAME_OBJECT* monster;
  monster = scene.FindObjectByName("walker");
  kept = monster->GetAI();
  if (kept == 0) { WriteLog("ai: none"); return; }
  vec3_t home;
  home.Assign(100, 200, 30);
  kept->SetMonsterPos(home);
  kept->SetMonsterRot(1.5);
  kept->SetMonsterWalkRadius(400);
  kept->SwitchMonsterAI(0);
  kept->SetMonsterState(5);
  WriteLogParams("ai: state %d", kept->GetMonsterState());
}
void ON_NOTIFY(int code) {
  kept->SetMonsterState(7);
  WriteLog("ai: after the stale handle");
}
)";

TEST_F(MonsterScriptTest, TheAiMembersActOnTheMonsterAndAStaleHandleIsRefused) {
  WriteGameFile("driver.scv", kDriver);
  LoadLevelText(Scripted("driver", "driver.scv"));
  MonsterAI* monster = SpawnMonster("walker", vec3_t(0, 0, 40));
  ASSERT_NE(monster, nullptr);
  // ON_CREATE only sets a timer, so some frames must pass before ON_TIME has run and the fields
  // can be checked.
  RunFrames(4);
  const std::string log = LogText();
  ASSERT_NE(log.find("ai: state 5"), std::string::npos) << log;
  EXPECT_EQ(monster->homePosition.y, 200.0f);
  EXPECT_EQ(monster->goalPosition.x, 100.0f) << "the goal too";
  EXPECT_EQ(monster->frustrum_angle, 1.5f) << "stored as given";
  EXPECT_EQ(monster->walkRadius, 400.0f);
  EXPECT_EQ(monster->aiActive, 0);
  EXPECT_EQ(monster->state, 5);

  // From here on the local pointer dangles just like the script's handle, so nothing below reads
  // through it.
  Scene().DeleteObjectNow(monster->owner);
  // Only the text behind this length is searched, which keeps the first handler's lines out of the
  // check.
  const size_t mark = LogText().size();
  scene::message m = scene::MakeMessage(scene::EM_NOTIFY, 0);
  Deliver(Find("driver"), m);
  const std::string after = LogText().substr(mark);
  EXPECT_NE(after.find("Runtime error"), std::string::npos) << after;
  EXPECT_NE(after.find("names no engine object of this kind"), std::string::npos) << after;
  EXPECT_EQ(after.find("ai: after the stale handle"), std::string::npos) << after;
}

}  // namespace
