// The engine's own "korvel" header and its bindings, on a loaded scene: scripts make
// timers on their object through "self", write log lines, and a script that names what
// the header does not declare fails to load by that name.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "GameFixture.h"
#include "game/ScriptApi.h"
#include "scene/Message.h"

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

// The message ids the generated header defines, by name.
std::map<std::string, int> HeaderDefines(const std::string& header) {
  std::map<std::string, int> defines;
  std::istringstream lines(header);
  std::string word, name;
  int value = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    if (fields >> word >> name >> value && word == "#define") defines[name] = value;
  }
  return defines;
}

TEST(KorvelHeaderTest, DefinesEachScriptVisibleMessageIdWithTheEnginesValue) {
  struct Row {
    const char* name;
    int value;
    const char* why;
  };
  const Row rows[] = {
      {"EM_COLLISION", scene::EM_COLLISION, "the engine's id"},
      {"EM_MOUSEOVER", scene::EM_MOUSEOVER, "the engine's id"},
      {"EM_CREATE", scene::EM_CREATE, "the engine's id"},
      {"EM_DESTROY", scene::EM_DESTROY, "the engine's id"},
      {"EM_TIME", scene::EM_TIME, "the engine's id"},
      {"EM_LMOUSEDOWN", scene::EM_LMOUSEDOWN, "declared though never sent"},
      {"EM_RESUME", scene::EM_RESUME, "declared though never sent"},
      {"EM_LBUTTONDOWN", scene::EM_LBUTTONDOWN, "the engine's id"},
      {"EM_LBUTTONUP", scene::EM_LBUTTONUP, "the engine's id"},
      {"EM_SETFOCUS", scene::EM_SETFOCUS, "the engine's id"},
      {"EM_KILLFOCUS", scene::EM_KILLFOCUS, "the engine's id"},
      {"EM_NOTIFY", scene::EM_NOTIFY, "the engine's id"},
      {"EM_SOUND", scene::EM_SOUND, "the engine's id"},
      {"EM_DAMAGE", scene::EM_DAMAGE, "the engine's id"},
      {"EN_ANIMATION", scene::EN_ANIMATION, "the engine's id"},
      {"EM_AISOUND", 13, "the named exception: scripts compare with 13, the engine posts 16"},
  };
  const std::map<std::string, int> defines = HeaderDefines(game::KorvelHeaderText());
  for (const Row& row : rows) {
    const auto found = defines.find(row.name);
    ASSERT_NE(found, defines.end()) << row.name;
    EXPECT_EQ(found->second, row.value) << row.name << ": " << row.why;
  }
  EXPECT_EQ(defines.size(), std::size(rows)) << "right buttons and system messages stay out of the header";
  EXPECT_NE(scene::EM_AISOUND, 13) << "the exception is one only while the engine's id differs";
}

TEST_F(ScriptApiTest, AScriptSeesTheHeadersAiSoundIdAndTheEnginesCreateId) {
  WriteGameFile("ids.scv",
                "#include korvel\n"
                "export ON_CREATE;\n"
                "void ON_CREATE() { if (EM_AISOUND == 13 && EM_CREATE == 3) WriteLog(\"ids as written\"); }\n");
  LoadLevelText(Scripted("i", "ids.scv"));
  Frame(16);
  EXPECT_NE(LogText().find("ids as written\n"), std::string::npos) << LogText();
}

}  // namespace
