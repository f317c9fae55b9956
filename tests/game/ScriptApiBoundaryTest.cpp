// Script-chosen addresses, sizes, codes and objects at the edges of what the engine
// takes, through the real bindings: each row runs in a script's ON_CREATE and says
// whether the call is a runtime error (the handler stops, the controller logs it) or
// is answered quietly, what the log then shows, and that the engine's state is intact.
#include <gtest/gtest.h>

#include <string>

#include "GameFixture.h"
#include "core/KeyBindings.h"
#include "game/ScriptApi.h"
#include "scene/SerialStream.h"

namespace {

// Turns table rows into small scripts, runs them through the loaded level or a direct call, and
// judges each by the log it leaves. The row's index is built into the names of its script file,
// its object and its log lines, as in edge3 or saver1, and so ties a result back to its row. All
// script files are written before the level that names them is loaded, and the log is read after a
// frame has run. The first test lets a frame start the handlers, while the second calls Serialize
// itself and also measures the stream.
class ScriptApiBoundaryTest : public test::GameTest {};

// A pointer 16 bytes above null: inside the null zone, never script memory.
constexpr const char* kLowPointer =
    "  char* low; low = 0; low = low + 16;\n  int* lowInt; lowInt = 0; lowInt = lowInt + 4;\n";

// The body is pasted in after the declarations of v, low and lowInt, so a row may use those three
// names without declaring them.
struct BoundaryCase {
  const char* body;      // ON_CREATE's statements before WriteLog("after")
  const char* logged;    // a fragment the log must hold
  // Decides two checks at once: a runtime error line must be present and the closing "after" line
  // missing, or the reverse.
  bool isRuntimeError;   // the handler stops before "after"
  const char* reason;
};

TEST_F(ScriptApiBoundaryTest, ScriptChosenRangesAndObjectsAreRefusedOrAnsweredWithoutHarm) {
  // Sizes in the expected texts follow from the call: sprintf of 5 needs one digit and a
  // terminator, hence 2 bytes, and lowInt + 4 moves four ints of 4 bytes, hence address 16.
  const BoundaryCase cases[] = {
      {"  scene.GetSaveText(low);\n", "GetSaveText: 33 bytes at 16 lie outside the script space", true,
       "the save text's 33 bytes must lie in the space"},
      {"  char text[33];\n  scene.GetSaveText(&text[0]);\n  WriteLog(\"saved text read\");\n", "saved text read",
       false, "a buffer of exactly 33 bytes is taken"},
      {"  int k1; int k2;\n  FindKeysByAction(0, lowInt, &k2);\n", "4 bytes at 16 outside the script space", true,
       "a pointer parameter outside the space"},
      {"  KeyBind(300, 0);\n", "Key code 300 cannot be bound", false,
       "a key code without a slot is refused by the bindings"},
      {"  if (GetKeyName(-5) == 0) WriteLog(\"no key name\");\n", "no key name", false,
       "a code without a name gives none"},
      {"  sprintf(low, \"%d\", 5);\n", "sprintf of 2 bytes at 16 outside the script space", true,
       "sprintf's target must hold the text"},
      {"  WriteLogParams(\"%s\", low);\n", "Text at 16 outside the script space", true,
       "a %s argument is a checked script text"},
      {"  message m;\n  int i; for (i = 0; i < 32; i = i + 1) m.targetname[i] = 'a';\n  m.p_target = 0;\n"
       "  m.message_id = EM_NOTIFY;\n  scene.PostMessage(m);\n",
       "after", false, "an unterminated target name is cut and finds nobody"},
      {"  GAME_OBJECT* g; g = CreateGameObject(1, \"\", v, v);\n  LINK* l; l = g;\n  l->Delete();\n"
       "  g->Selectable(1);\n",
       "names no node", true, "a handle of a deleted object is stale"},
      {"  LINK* plane; plane = CreateIFPlane(v, v, v, v, \"x\");\n  LINK* me; me = self;\n  me->Attach(plane);\n"
       "  GAME_OBJECT* g; g = plane;\n"
       "  g->Selectable(1);\n",
       "names no node of this type", true, "a plane record is no game object"},
      {"  GAME_OBJECT* g; g = 0;\n  g->Selectable(1);\n  if (g->CreateTimer(10) == 0) WriteLog(\"none\");\n",
       "none", false, "a null object is answered with 0"},
      {"  AI* ai; GAME_OBJECT* g; g = self; ai = g;\n  ai->SetMonsterState(3);\n",
       "names no engine object of this kind", true, "an object's handle is no monster's"},
      {"  AI* ai; ai = 0;\n  ai->SwitchMonsterAI(1);\n  if (ai->GetMonsterState() == 0) WriteLog(\"no state\");\n",
       "no state", false, "a null monster is answered with 0"},
      {"  if (self->GetAI() == 0) WriteLog(\"a script's object has no AI\");\n", "a script's object has no AI",
       false, "GetAI hands out a controller of kind 1 only"},
  };
  // One object a case, each with a script of its own, in one level.
  std::string objects;
  for (size_t index = 0; index < std::size(cases); ++index) {
    const std::string name = "edge" + std::to_string(index);
    // The closing WriteLog carries the row's own name, so whether a handler ran to its end can be
    // told apart for each script in the shared log.
    WriteGameFile((name + ".scv").c_str(),
                  std::string("#include korvel\n#include input\nexport ON_CREATE;\nvoid ON_CREATE() {\n  vec3_t v;\n") +
                      kLowPointer + cases[index].body + "  WriteLog(\"after " + name + "\");\n}\n");
    objects += Scripted(name, name + ".scv");
  }
  // Gives the bindings a known start before any script runs: only key 16 holds an action, which
  // the checks at the end compare with.
  core::ClearKeyBindings();
  (void)core::SetKeyBinding(16, 0);
  LoadLevelText(objects);
  Frame(16);
  const std::string log = LogText();
  for (size_t index = 0; index < std::size(cases); ++index) {
    const BoundaryCase& c = cases[index];
    SCOPED_TRACE(c.reason);
    const std::string name = "edge" + std::to_string(index);
    // The comma after the name matters: without it, edge1 would also match the lines of edge10 to
    // edge13.
    const std::string errorLine = "Script " + name + ", ON_CREATE: Runtime error";
    const size_t error = log.find(errorLine);
    EXPECT_EQ(error != std::string::npos, c.isRuntimeError) << log;
    if (c.isRuntimeError && error != std::string::npos) {
      // Both searches give the same place only if the fragment does not begin within the prefix
      // itself. A missing fragment gives npos twice and passes here, so the next check is needed
      // to catch it.
      EXPECT_EQ(log.find(c.logged, error), log.find(c.logged, error + errorLine.size())) << "on the error line";
      // The fragment must begin before the error line ends, which stops another script's message
      // from counting. A missing fragment is npos, which is not less than the line's end, and
      // fails.
      EXPECT_LT(log.find(c.logged, error), log.find('\n', error)) << log.substr(error, 200);
    } else {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    // The newline in the search keeps "after edge1" from matching "after edge10".
    EXPECT_EQ(log.find("after " + name + "\n") == std::string::npos, c.isRuntimeError) << log;
  }
  EXPECT_EQ(core::KeyBinding(16), 0) << "the bindings are as they were";
  // No row binds code 255, so it must still be without an action after the attempt to bind 300.
  EXPECT_EQ(core::KeyBinding(255), core::kNoAction);
  // The empty check comes first because front() may not be called on an empty queue.
  EXPECT_TRUE(Scene().Queue().empty() || Scene().Queue().front().message_id != scene::EM_NOTIFY)
      << "the message for nobody was not posted";
}

// TransferData takes a script address and a size: a range that leaves the space moves
// nothing, one inside it moves its bytes.
TEST_F(ScriptApiBoundaryTest, TransferDataOutsideTheScriptSpaceMovesNothing) {
  const struct {
    const char* call;
    // The bytes the stream must hold afterwards; 0 also marks the row as one that is refused.
    int size;
    // Must appear for a refused row and must not appear for the accepted one, where it is the
    // start of an error line.
    const char* logged;
  } rows[] = {
      {"s->TransferData(low, 4);", 0, "TransferData: 4 bytes at 16 lie outside the script space"},
      {"s->TransferData(&field[0], 0x7FFFFF00);", 0, "TransferData: 2147483392 bytes at"},
      {"field[0] = 'k'; s->TransferData(&field[0], 4);", 4, "Script saver2, Serialize"},
  };
  std::string objects;
  for (size_t index = 0; index < std::size(rows); ++index) {
    const std::string name = "saver" + std::to_string(index);
    // Only Serialize is exported, so the transfer happens when the test calls it and not during
    // the frame.
    WriteGameFile((name + ".scv").c_str(), std::string("#include korvel\nexport Serialize;\nchar field[4];\n"
                                                       "void Serialize(SERIAL_STREAM* s) {\n"
                                                       "  char* low; low = 0; low = low + 16;\n  ") +
                                               rows[index].call + "\n}\n");
    objects += Scripted(name, name + ".scv");
  }
  LoadLevelText(objects);
  Frame(16);
  for (size_t index = 0; index < std::size(rows); ++index) {
    const std::string name = "saver" + std::to_string(index);
    game::ScriptController* script = ScriptOf(name.c_str());
    ASSERT_NE(script, nullptr);
    // A new stream for each row, so that Size counts this row's bytes alone.
    scene::SerialStream stream;
    script->Serialize(&stream);
    EXPECT_EQ(stream.Size(), rows[index].size) << name;
    const bool isRefused = rows[index].size == 0;
    // Rows saver0 and saver1 must have logged their refusal. For saver2 the size is 4, isRefused
    // is false, and the same comparison demands that no error line exists.
    EXPECT_EQ(LogText().find(rows[index].logged) != std::string::npos, isRefused) << LogText();
  }
}

}  // namespace
