// The engine's own "korvel" header and its bindings, on a loaded scene: scripts make
// timers on their object through "self", write log lines, and a script that names what
// the header does not declare fails to load by that name.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "game/ScriptApi.h"

namespace {

class ScriptApiTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game::RegisterScriptApi();  // in place of the fixture's stand-in header
  }
};

TEST_F(ScriptApiTest, ATimerMadeThroughSelfPostsItsIdAndTheScriptLogsEachTick) {
  WriteGameFile("ticker.scv",
                "#include korvel\n"
                "export ON_CREATE;\nexport ON_TIME;\n"
                "int id; int ticks;\n"
                "void ON_CREATE() { id = self->CreateTimer(30, 2); }\n"
                "void ON_TIME(int timer) { if (timer == id) { ticks = ticks + 1; WriteLog(\"tick\"); } }\n");
  LoadLevelText(Scripted("t", "ticker.scv"));
  Frame(16);  // EM_CREATE at 16: due at 46
  std::string line;
  game::AppendObjectState(line, *Find("t"));
  EXPECT_NE(line.find(" timers="), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(":46:30:2")) << line;
  for (int frame = 0; frame < 8; ++frame) Frame(16);
  const std::string log = LogText();
  size_t ticks = 0;
  for (size_t at = log.find("tick\n"); at != std::string::npos; at = log.find("tick\n", at + 1)) ++ticks;
  EXPECT_EQ(ticks, 2u) << log;
  line.clear();
  game::AppendObjectState(line, *Find("t"));
  EXPECT_TRUE(line.ends_with(" timers=none")) << "the used-up timer is gone: " << line;
}

TEST_F(ScriptApiTest, TheRepeatCountDefaultsToOneAndANullObjectGetsNoTimer) {
  WriteGameFile("once.scv",
                "#include korvel\n"
                "export ON_CREATE;\nexport ON_TIME;\n"
                "void ON_CREATE() {\n"
                "  GAME_OBJECT* nobody; nobody = 0;\n"
                "  if (nobody->CreateTimer(10) == 0) WriteLog(\"no timer\");\n"
                "  self->CreateTimer(10);\n"
                "}\n"
                "void ON_TIME(int timer) { WriteLog(\"once\"); }\n");
  LoadLevelText(Scripted("o", "once.scv"));
  for (int frame = 0; frame < 10; ++frame) Frame(16);
  const std::string log = LogText();
  EXPECT_NE(log.find("once\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("once\n"), log.rfind("once\n")) << "one message by default: " << log;
  EXPECT_NE(log.find("no timer\n"), std::string::npos) << log;
}

TEST_F(ScriptApiTest, AFunctionTheHeaderDoesNotDeclareFailsTheScriptByItsName) {
  WriteGameFile("stray.scv",
                "#include korvel\n"
                "export ON_CREATE;\n"
                "void ON_CREATE() { Note(\"x\"); }\n");
  LoadLevelText(Scripted("s", "stray.scv"));
  Frame(16);
  EXPECT_EQ(ScriptOf("s"), nullptr);
  EXPECT_NE(LogText().find("Note"), std::string::npos) << LogText();
}

}  // namespace
