// Objects run by script files: the shared compiled record, the event calls and their
// blocks, the failures the factory reports, saving, cloning and the step budget.
#include <gtest/gtest.h>

#include <bit>

#include "GameFixture.h"
#include "game/ControllerFactory.h"
#include "core/Cp1251.h"

namespace {

using game::ScriptController;

// Counts its ON_CREATE calls in a variable of its own instance.
constexpr const char* kCounterScript =
    "#include korvel\n#include journal\n"
    "export ON_CREATE;\n"
    "int created;\n"
    "void ON_CREATE() { created++; NoteInt(\"created\", created); }\n";

// The suite adds nothing to GameTest; the journal, cache, log and scene helpers used below all
// come from that base.
class ScriptControllerTest : public test::GameTest {};

// The three names differ in folder, letter case and extension, yet each is reduced to the key
// "counter", so the second and third objects must join the record the first one made.
TEST_F(ScriptControllerTest, NamesDifferingInCaseFolderOrExtensionShareOneRecord) {
  // The same text stands under every path, so whichever file is opened compiles. The journal alone
  // therefore cannot prove sharing; the slot index and the reference count below do.
  WriteGameFile("counter.scv", kCounterScript);
  WriteGameFile("scripts/counter.scv", kCounterScript);
  WriteGameFile("scripts/counter.txt", kCounterScript);
  LoadLevelText(Scripted("a", "counter.scv") + Scripted("b", "SCRIPTS\\COUNTER.SCV") +
                Scripted("c", "scripts/counter.txt"));
  Frame(16);
  EXPECT_EQ(TakeJournal(), "created 1|created 1|created 1") << "one instance, one variable each";
  ASSERT_NE(ScriptOf("a"), nullptr);
  const int slot = ScriptOf("a")->cacheIndex;
  EXPECT_EQ(ScriptOf("b")->cacheIndex, slot);
  EXPECT_EQ(ScriptOf("c")->cacheIndex, slot);
  // Each live instance holds one reference on the shared record, hence three for a, b and c.
  EXPECT_EQ(cache.Slot(slot)->referenceCount, 3);
  EXPECT_EQ(cache.Slot(slot)->name, "counter");
  EXPECT_EQ(std::string(ScriptOf("b")->name), "SCRIPTS\\COUNTER.SCV") << "saved back as it was written";
}

// The two names agree in their first 32 characters, 31 times k and the underscore, and differ from
// the 33rd on. A key cut to 32 characters would give the second object the first one's record, and
// the journal would read "one|one".
TEST_F(ScriptControllerTest, LongKeysStayWholeSoACommonPrefixSharesNothing) {
  const std::string prefix(31, 'k');
  WriteGameFile((prefix + "_one.scv").c_str(), "#include korvel\n#include journal\nexport ON_CREATE;\nvoid ON_CREATE() { Note(\"one\"); }\n");
  WriteGameFile((prefix + "_two.scv").c_str(), "#include korvel\n#include journal\nexport ON_CREATE;\nvoid ON_CREATE() { Note(\"two\"); }\n");
  LoadLevelText(Scripted("a", prefix + "_one.scv") + Scripted("b", prefix + "_two.scv"));
  Frame(16);
  EXPECT_EQ(TakeJournal(), "one|two");
  EXPECT_NE(ScriptOf("a")->cacheIndex, ScriptOf("b")->cacheIndex);
}

// Message words are 32-bit integers, so a float travels as its bit pattern. An ordinary conversion
// would turn 1.5 into 1, while the bit cast gives 0x3FC00000, which the receiving side can read
// back as 1.5.
int32_t FloatWord(float value) { return std::bit_cast<int32_t>(value); }

// The script notes every argument it receives, so the journal shows how the five message words
// were laid out for each function. A wrong offset or width would change the noted numbers.
TEST_F(ScriptControllerTest, EachEventGetsItsExactBlock) {
  WriteGameFile("events.scv",
                "#include korvel\n#include journal\n"
                "export ON_COLLISION;export ON_MOUSEOVER;export ON_CREATE;export ON_DESTROY;export ON_TIME;export ON_LBUTTONDOWN;export ON_LBUTTONUP;\n"
                "export ON_SETFOCUS;export ON_KILLFOCUS;export ON_NOTIFY;export ON_SOUND;export ON_DAMAGE;export ON_ANIMATION;export ON_AISOUND;\n"
                "void V(vec3_t v) { NoteDouble(\"x\", v.x); NoteDouble(\"y\", v.y); NoteDouble(\"z\", v.z); }\n"
                "void ON_COLLISION() { Note(\"collision\"); }\n"
                "void ON_MOUSEOVER(vec3_t v) { Note(\"mouseover\"); V(v); }\n"
                "void ON_CREATE() { Note(\"create\"); }\n"
                "void ON_DESTROY() { Note(\"destroy\"); }\n"
                "void ON_TIME(int id) { NoteInt(\"time\", id); }\n"
                "void ON_LBUTTONDOWN() { Note(\"ldown\"); }\n"
                "void ON_LBUTTONUP() { Note(\"lup\"); }\n"
                "void ON_SETFOCUS() { Note(\"setfocus\"); }\n"
                "void ON_KILLFOCUS() { Note(\"killfocus\"); }\n"
                "void ON_NOTIFY(int code) { NoteInt(\"notify\", code); }\n"
                "void ON_SOUND(vec3_t v, double d, int n) { Note(\"sound\"); V(v); NoteDouble(\"d\", d); NoteInt(\"n\", n); }\n"
                "void ON_DAMAGE(double d, vec3_t v, int n) { NoteDouble(\"damage\", d); V(v); NoteInt(\"n\", n); }\n"
                "void ON_ANIMATION(int a, int b) { NoteInt(\"animation\", a); NoteInt(\"b\", b); }\n"
                "void ON_AISOUND(vec3_t v, double d, int n) { Note(\"aisound\"); V(v); NoteDouble(\"d\", d); NoteInt(\"n\", n); }\n");
  LoadLevelText(Scripted("o", "events.scv"));
  Frame(16);
  // The first frame delivers EM_CREATE. Taking its entry here keeps it out of the first row's
  // result.
  ASSERT_EQ(TakeJournal(), "create");
  ScriptController* script = ScriptOf("o");
  ASSERT_NE(script, nullptr);
  // The five words are listed in message order: lparam, rparam, then i[0] to i[2]. An empty
  // expected string means that no script function may run.
  struct Row {
    int id;
    int32_t lparam, rparam, i0, i1, i2;
    const char* expected;
    const char* reason;
  };
  // Words that an event does not pass on are filled with other values in some rows, such as the
  // two nines of EM_MOUSEOVER, so that passing one by mistake would show. The floats are all exact
  // in binary, so widening 12.5 to a double still notes 12.5.
  const Row rows[] = {
      {scene::EM_COLLISION, 1, 2, 3, 4, 5, "collision", "no arguments"},
      {scene::EM_MOUSEOVER, FloatWord(1.5f), FloatWord(-2), FloatWord(3.25f), 9, 9, "mouseover|x 1.5|y -2|z 3.25",
       "lparam, rparam and i[0] as a vector of floats"},
      {scene::EM_DESTROY, 0, 0, 0, 0, 0, "destroy", "no arguments"},
      {scene::EM_TIME, 7, 42, 0, 0, 0, "time 42", "rparam: the timer id"},
      {6, 0, 0, 0, 0, 0, "", "EM_LMOUSEDOWN has no function"},
      {7, 0, 0, 0, 0, 0, "", "EM_RESUME has no function"},
      {scene::EM_LBUTTONDOWN, 0, 0, 0, 0, 0, "ldown", ""},
      {scene::EM_LBUTTONUP, 0, 0, 0, 0, 0, "lup", ""},
      {scene::EM_SETFOCUS, 0, 0, 0, 0, 0, "setfocus", ""},
      {scene::EM_KILLFOCUS, 0, 0, 0, 0, 0, "killfocus", ""},
      {scene::EM_NOTIFY, 1000, 5, 0, 0, 0, "notify 1000", "lparam: the notify code"},
      {scene::EM_SOUND, FloatWord(1), FloatWord(2), FloatWord(3), FloatWord(0.5f), -4,
       "sound|x 1|y 2|z 3|d 0.5|n -4", "a vector, i[1] widened to a double, i[2]: 24 bytes"},
      {scene::EM_DAMAGE, FloatWord(12.5f), FloatWord(4), FloatWord(5), FloatWord(6), 77,
       "damage 12.5|x 4|y 5|z 6|n 77", "lparam widened to a double, then the vector and i[2]"},
      {scene::EN_ANIMATION, 3, -1, 0, 0, 0, "animation 3|b -1", "two ints"},
      {scene::EM_AISOUND, FloatWord(-1), FloatWord(0), FloatWord(1), FloatWord(2), 8, "aisound|x -1|y 0|z 1|d 2|n 8",
       "as EM_SOUND"},
      {scene::EM_RBUTTONDOWN, 0, 0, 0, 0, 0, "", "an object made from a file ignores the right button"},
      {scene::EM_RBUTTONUP, 0, 0, 0, 0, 0, "", ""},
      {19, 0, 0, 0, 0, 0, "", "past the table"},
      {-3, 0, 0, 0, 0, 0, "", "below it"},
  };
  for (const Row& row : rows) {
    scene::message m = scene::MakeMessage(row.id, Find("o")->Handle());
    m.lparam = row.lparam;
    m.rparam = row.rparam;
    m.i[0] = row.i0;
    m.i[1] = row.i1;
    m.i[2] = row.i2;
    // The message goes straight to the controller and not through the scene's queue. The
    // EM_DESTROY row thus only runs the script's function, and the object is still there for the
    // rows after it.
    script->OnEvent(&m);
    EXPECT_EQ(TakeJournal(), row.expected) << "id " << row.id << ": " << row.reason;
  }
}

// A function that the script does not export is a normal case: the event is dropped without a
// journal entry and without a line in the log.
TEST_F(ScriptControllerTest, AScriptWithOnlyOnCreateIgnoresEverythingElse) {
  WriteGameFile("counter.scv", kCounterScript);
  LoadLevelText(Scripted("a", "counter.scv"));
  Frame(16);
  ASSERT_EQ(TakeJournal(), "created 1");
  for (int id = 0; id <= scene::EM_RBUTTONUP; ++id) {
    // EM_CREATE would run the counter again and note "created 2", so it is left out of the sweep.
    if (id == scene::EM_CREATE || id == scene::EM_DESTROY) continue;
    scene::message m = scene::MakeMessage(id, Find("a")->Handle());
    ScriptOf("a")->OnEvent(&m);
  }
  EXPECT_EQ(TakeJournal(), "");
  EXPECT_EQ(LogText().find("Script"), std::string::npos) << LogText();
}

// Each row creates an object from a script that cannot run. The object itself must still be made,
// with a null controller, and the log must end with the line that names the script.
TEST_F(ScriptControllerTest, FailuresLeaveTheObjectWithoutAControllerAndSaySo) {
  // The semicolon after the Note call is left out on purpose, which makes this a compile error.
  WriteGameFile("broken.scv", "#include korvel\n#include journal\nexport ON_CREATE;\nvoid ON_CREATE() { Note(\"x\") }\n");
  // This text compiles, since Missing is declared as an import. It fails only when an instance is
  // made and the import has to be resolved, which is why its record stays in the cache while that
  // of broken.scv does not.
  WriteGameFile("unresolved.scv", "#include korvel\n#include journal\nimport void Missing();\nexport ON_CREATE;\n"
                                  "void ON_CREATE() { Missing(); }\n");
  WriteGameFile("empty.scv", "");
  // An empty logged text is found in any string, so for those rows only the check of the final
  // line says something about the log.
  struct Row {
    const char* scriptName;
    const char* key;     // of the cache
    const char* logged;  // besides the final line
    bool staysCached;
    const char* reason;
  };
  const Row rows[] = {
      {"broken.scv", "broken", "\n> void ON_CREATE() { Note(\"x\") }\n\n", false, "the compile error, then its line"},
      {"nothing.scv", "nothing", "", false, "a missing file logs nothing of its own"},
      {"empty.scv", "empty", "", false, "an empty file counts as missing"},
      {"unresolved.scv", "unresolved", "Unresolved reference to `Missing'", true, "the import fails the instance"},
  };
  for (const Row& row : rows) {
    // The log keeps growing from row to row. Remembering it here lets the row look only at what
    // its own object added.
    const std::string before = LogText();
    scene::GAME_OBJECT* object = scene::CreateGameObject(1, row.scriptName, {}, {1, 1, 1});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetController(), nullptr) << row.reason;
    const std::string logged = LogText().substr(before.size());
    EXPECT_NE(logged.find(row.logged), std::string::npos) << row.reason << "\n" << logged;
    // The expected text is spelled in CP1251 bytes and converted, because the log is compared as
    // UTF-8. The script name follows as it was passed in, extension included, and not as the cache
    // key.
    const std::string last = core::Cp1251ToUtf8("\xd1\xea\xf0\xe8\xef\xf2 \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed: ") +
                             row.scriptName + "\n";
    EXPECT_TRUE(logged.ends_with(last)) << row.reason << "\n" << logged;
    // Find gives a negative index for a key that is not cached.
    EXPECT_EQ(cache.Find(row.key) >= 0, row.staysCached)
        << row.reason;
    // The object was never added to a scene, so the test deletes it itself.
    delete object;
  }
  // A failed compile is not remembered: the next object compiles and logs again.
  const size_t lines = LogText().size();
  delete scene::CreateGameObject(1, "broken.scv", {}, {1, 1, 1});
  // The search starts at the log size taken just before this creation; from the beginning, it
  // would find the error already logged by the first row.
  EXPECT_NE(LogText().find("> void ON_CREATE", lines), std::string::npos);
}

// One instance writes its variables, a second one reads them and writes them again. Equal bytes
// show that both variables arrived, as an instance that had read nothing would write its initial
// values.
TEST_F(ScriptControllerTest, SerializeWritesReadsIntoAFreshInstanceAndWritesTheSameBytes) {
  WriteGameFile("saver.scv",
                "#include korvel\n#include journal\n"
                "export ON_NOTIFY;export Serialize;\n"
                "int a; int b;\n"
                "void ON_NOTIFY(int code) { a = code; b = code * 3; }\n"
                "void Serialize(int stream) { TransferInt(stream, &a); TransferInt(stream, &b); }\n");
  WriteGameFile("quiet.scv", "#include korvel\n#include journal\nint a;\n");
  LoadLevelText(Scripted("s", "saver.scv") + Scripted("q", "quiet.scv"));
  Frame(16);
  scene::message m = scene::MakeMessage(scene::EM_NOTIFY, Find("s")->Handle());
  // The four bytes of this value all differ, so a swapped or dropped byte would show. The script
  // stores it in a and three times it, 0x0306090C, in b.
  m.lparam = 0x01020304;
  ScriptOf("s")->OnEvent(&m);

  scene::SerialStream written;
  ScriptOf("s")->Serialize(&written);
  // Two ints of four bytes each.
  ASSERT_EQ(written.Size(), 8);
  // The new controller is created for object q but not attached to it, so q keeps its own and the
  // unique_ptr owns this one.
  auto fresh = std::unique_ptr<scene::ObjectController>(game::CreateController(*Find("q"), "saver.scv", nullptr));
  ASSERT_NE(fresh, nullptr);
  scene::SerialStream reading;
  const std::string hex = written.ToHex();
  // ToHex wraps the digits in a nine-character opening marker and a three-character closing one.
  // The part from position 9 with a length of size minus 12 is the digits alone.
  reading.FromHex(std::string_view(hex).substr(9, hex.size() - 12));  // without the CDATA markers
  // The direction is a setting shared by the streams and not a property of one, so it has to be
  // switched before Serialize is called for reading.
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  fresh->Serialize(&reading);
  scene::SerialStream again;  // writing again
  fresh->Serialize(&again);
  EXPECT_EQ(again.ToHex(), written.ToHex());

  scene::SerialStream none;
  // The quiet script does have a variable, but without an exported Serialize nothing is written
  // for it.
  ScriptOf("q")->Serialize(&none);
  EXPECT_EQ(none.Size(), 0) << "a script without Serialize saves nothing";
}

// The original is pressed once before it is cloned, which leaves its presses at 1. Any state
// carried over to the copy would show as a count one too high.
TEST_F(ScriptControllerTest, ClonesStartFreshAndAnswerTheRightButtonThroughTheLeft) {
  WriteGameFile("button.scv",
                "#include korvel\n#include journal\n"
                "export ON_CREATE;export ON_LBUTTONDOWN;export ON_LBUTTONUP;\n"
                "int presses;\n"
                "void ON_CREATE() { NoteInt(\"create, presses\", presses); }\n"
                "void ON_LBUTTONDOWN() { presses++; NoteInt(\"down\", presses); }\n"
                "void ON_LBUTTONUP() { NoteInt(\"up\", presses); }\n");
  LoadLevelText(Scripted("button", "button.scv"));
  Frame(16);
  ASSERT_EQ(TakeJournal(), "create, presses 0");
  scene::GAME_OBJECT* original = Find("button");
  Post(original, scene::EM_LBUTTONDOWN);
  // Both buttons are posted before a single frame, so one entry in the journal means that the
  // right one had no effect.
  Post(original, scene::EM_RBUTTONDOWN);
  Frame(16);
  EXPECT_EQ(TakeJournal(), "down 1") << "an object made from a file ignores the right button";

  auto* copy = static_cast<scene::GAME_OBJECT*>(original->Clone());
  Scene().Add(copy, scene::kListDynamic);
  EXPECT_EQ(createdNames, std::vector<std::string>{"button"}) << "EM_CREATE posted to the copy";
  Frame(16);
  // A copied variable would give "create, presses 1" here.
  EXPECT_EQ(TakeJournal(), "create, presses 0") << "the copy's variables start from their initial values";
  // The copy bears the same name as the original, so its script is reached through the pointer and
  // not looked up by name.
  auto* copyScript = game::ControllerCast<ScriptController>(copy->GetController());
  ASSERT_NE(copyScript, nullptr);
  EXPECT_EQ(copyScript->cacheIndex, game::ControllerCast<ScriptController>(original->GetController())->cacheIndex);
  // Cloning takes a second reference on the same compiled record; only the variables are separate.
  EXPECT_EQ(cache.Slot(copyScript->cacheIndex)->referenceCount, 2);
  Post(copy, scene::EM_RBUTTONDOWN);
  Post(copy, scene::EM_RBUTTONUP);
  Frame(16);
  // The right button reached ON_LBUTTONDOWN and ON_LBUTTONUP, the only button functions the script
  // has.
  EXPECT_EQ(TakeJournal(), "down 1|up 1");
}

// Deleting the last user lowers the count to 0 but keeps the slot and its compiled image, and the
// next object of that name takes them up again.
TEST_F(ScriptControllerTest, ARecordAtCountZeroIsFoundAgainWithoutCompiling) {
  WriteGameFile("counter.scv", kCounterScript);
  scene::GAME_OBJECT* first = scene::CreateGameObject(1, "counter.scv", {}, {1, 1, 1});
  const int slot = game::ControllerCast<ScriptController>(first->GetController())->cacheIndex;
  delete first;
  EXPECT_EQ(cache.Slot(slot)->referenceCount, 0);
  ASSERT_NE(cache.Slot(slot)->image, nullptr) << "the compiled image stays cached";
  // With this text on disk a second compile would fail and leave the controller null, so a working
  // controller proves that the cached image was used.
  WriteGameFile("counter.scv", "this would not compile");
  scene::GAME_OBJECT* second = scene::CreateGameObject(1, "counter.scv", {}, {1, 1, 1});
  ASSERT_NE(second->GetController(), nullptr);
  EXPECT_EQ(game::ControllerCast<ScriptController>(second->GetController())->cacheIndex, slot);
  EXPECT_EQ(cache.Slot(slot)->referenceCount, 1);
  delete second;
}

// Here EM_DESTROY goes through the scene, which runs the script's function and then removes the
// object, unlike a direct call of OnEvent.
TEST_F(ScriptControllerTest, ADestroyedObjectHearsOnDestroyAndGivesItsRecordBack) {
  WriteGameFile("mortal.scv", "#include korvel\n#include journal\nexport ON_DESTROY;\nvoid ON_DESTROY() { Note(\"destroy\"); }\n");
  LoadLevelText(Scripted("a", "mortal.scv") + Scripted("b", "mortal.scv"));
  Frame(16);
  // The addresses are taken while both objects live. Later they are only compared with the
  // released owners and never followed.
  const scene::LINK* const objects[] = {Find("a"), Find("b")};
  const int slot = ScriptOf("a")->cacheIndex;
  ASSERT_EQ(cache.Slot(slot)->referenceCount, 2);
  Post(Find("a"), scene::EM_DESTROY);
  Post(Find("b"), scene::EM_DESTROY);
  Frame(16);
  EXPECT_EQ(TakeJournal(), "destroy|destroy");
  EXPECT_EQ(Find("a"), nullptr);
  EXPECT_EQ(Find("b"), nullptr);
  // The comparison is ordered: a was posted its EM_DESTROY first, so it must be released first.
  EXPECT_EQ(releasedOwners, std::vector<const scene::LINK*>(std::begin(objects), std::end(objects)))
      << "each went with its sounds";
  EXPECT_EQ(cache.Slot(slot)->referenceCount, 0) << "the record stays, unreferenced";
  EXPECT_EQ(cache.Find("mortal"), slot);
}

// A function that runs out of steps is cut off in the middle, but its instance stays usable: the
// same object takes five events in this test.
TEST_F(ScriptControllerTest, AnEndlessHandlerStopsWithOneLoggedErrorAndTheGameGoesOn) {
  WriteGameFile("loop.scv",
                "#title \"loop\"\n#include korvel\n#include journal\n"
                "export ON_NOTIFY;export ON_TIME;export ON_KILLFOCUS;\n"
                "int x; int y;\n"
                "void ON_NOTIFY(int code) { Note(\"before\"); while (code > 0) { code = code + 1; } Note(\"after\"); }\n"
                "void ON_KILLFOCUS() { for (;;) { x = y; } }\n"
                "void ON_TIME(int id) { int i; for (i = 0; i < 100000; i++) { } NoteInt(\"loop done\", i); }\n");
  LoadLevelText(Scripted("l", "loop.scv"));
  Frame(16);
  for (int round = 0; round < 2; ++round) {
    scene::message m = scene::MakeMessage(scene::EM_NOTIFY, Find("l")->Handle());
    // The value must be above 0, or the while loop would not be entered at all.
    m.lparam = 1;
    ScriptOf("l")->OnEvent(&m);
  }
  // Each round notes "before" and never "after", so both calls were stopped inside the loop and
  // the second was not refused.
  EXPECT_EQ(TakeJournal(), "before|before");
  const std::string log = LogText();
  const size_t first = log.find("Script loop, ON_NOTIFY: ");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("budget", first), std::string::npos) << log;
  // Searching from one character past the first hit finds only a second report. The second round
  // ran out as well but must not log again.
  EXPECT_EQ(log.find("Script loop, ON_NOTIFY", first + 1), std::string::npos) << "once per script and function";
  scene::message focus = scene::MakeMessage(scene::EM_KILLFOCUS, Find("l")->Handle());
  ScriptOf("l")->OnEvent(&focus);
  // Another function of the same script has its own report, although ON_NOTIFY has already used up
  // its one.
  EXPECT_NE(LogText().find("Script loop, ON_KILLFOCUS: "), std::string::npos) << "a loop that takes no jump of its own";
  scene::message m = scene::MakeMessage(scene::EM_TIME, Find("l")->Handle());
  ScriptOf("l")->OnEvent(&m);
  // Earlier calls on this instance ran out of steps. A budget carried over from call to call would
  // stop this loop too, so each call must start with a full one.
  EXPECT_EQ(TakeJournal(), "loop done 100000") << "a long but finite handler runs to its end";
}

// Passing self to CreateTimer only works if self was set before ON_CREATE runs. The second script
// shows that a missing self is reported but does not keep the script from running.
TEST_F(ScriptControllerTest, SelfHoldsTheObjectAndAScriptWithoutItRunsLoggedOnce) {
  WriteGameFile("timer.scv",
                "#include korvel\n#include journal\n"
                "export ON_CREATE;export ON_TIME;\n"
                "void ON_CREATE() { NoteInt(\"timer\", CreateTimer(self, 10, 1) != 0); }\n"
                "void ON_TIME(int id) { Note(\"tick\"); }\n");
  // This script includes neither header and declares Note itself, so nothing in it defines self.
  WriteGameFile("selfless.scv", "export ON_CREATE;\nimport void Note(char* text);\nvoid ON_CREATE() { Note(\"selfless\"); }\n");
  // Two objects run the selfless script, since one alone could not show that the message comes
  // once per script.
  LoadLevelText(Scripted("t", "timer.scv") + Scripted("s1", "selfless.scv") + Scripted("s2", "selfless.scv"));
  Frame(16);
  EXPECT_EQ(TakeJournal(), "timer 1|selfless|selfless");
  Frame(16);
  Frame(16);
  // The timer is made at 16 and due at 26, so it ticks in the frame at 32. Its repeat count is 1,
  // and the frame at 48 adds nothing.
  EXPECT_EQ(TakeJournal(), "tick") << "the timer found its object through self";
  const std::string log = LogText();
  const size_t at = log.find("Script selfless has no variable self");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("Script selfless has no variable self", at + 1), std::string::npos);
}

}  // namespace

namespace {

// A level script nested past the compiler's limit: the level loads, the compile error is
// logged, and the level's other scripts run on.
TEST_F(ScriptControllerTest, AScriptNestedPastTheLimitIsACompileErrorAndTheLevelRunsOn) {
  // The 5000 braces are five times the limit of 1000. They are balanced, so depth is the only
  // thing wrong with the text.
  WriteGameFile("deep.scv", "#include korvel\n#include journal\nexport ON_CREATE;\nvoid ON_CREATE() " +
                                std::string(5000, '{') + "Note(\"deep\");" + std::string(5000, '}') + "\n");
  WriteGameFile("counter.scv", kCounterScript);
  LoadLevelText(Scripted("deep", "deep.scv") + Scripted("a", "counter.scv"));
  Frame(16);
  // Only the counter script was heard, so the failed one neither ran nor kept the other from
  // starting.
  EXPECT_EQ(TakeJournal(), "created 1");
  EXPECT_EQ(ScriptOf("deep"), nullptr);
  EXPECT_NE(LogText().find("Statements nested deeper than 1000 levels"), std::string::npos) << LogText();
  EXPECT_TRUE(Scene().isLevelPresent);
}

}  // namespace
