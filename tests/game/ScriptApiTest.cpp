// The engine's own headers and their bindings, on a loaded scene: the texts compile,
// every bound name binds with the parameter block its thunk reads, the registrations
// keep their fixed order, declared-only names fail the instance by name; scripts make
// timers on their object through "self" and write log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "DadU/Src/Error.h"
#include "core/KeyBindings.h"
#include "game/MonsterScript.h"
#include "game/ScriptApi.h"
#include "game/ScriptVariables.h"
#include "objects/InterfacePlane.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"

namespace {

using game::RowBinding;
using game::ScriptApiRow;

// The registrations in their fixed order, 155 names.
const char* const kRegistrationOrder[] = {
    "WriteLog", "WriteLogParams", "sprintf", "sin", "cos", "acos", "atan2", "rand", "fabs", "sqrt",
    "vec3_t.Assign", "vec3_t.Len", "vec3_t.normalize", "vec3_t.fmul",
    "AI.SetMonsterPos", "AI.SetMonsterRot", "AI.SetMonsterWalkRadius", "AI.SwitchMonsterAI", "AI.SetMonsterState",
    "AI.GetMonsterState",
    "GAME_OBJECT.SetBonePosition", "GAME_OBJECT.SetBoneRotation", "GAME_OBJECT.SetBoneScale",
    "GAME_OBJECT.SetBoneCenter", "GAME_OBJECT.GetBonePosition", "GAME_OBJECT.GetBoneRotation",
    "GAME_OBJECT.MoveBoneLocal", "GAME_OBJECT.GetBoneBBox", "GAME_OBJECT.SetBoneBBox", "GAME_OBJECT.Attach",
    "GAME_OBJECT.Detach", "GAME_OBJECT.Selectable", "GAME_OBJECT.CreateTimer", "GAME_OBJECT.AttachAnimation",
    "GAME_OBJECT.Align", "GAME_OBJECT.GetAI", "GAME_OBJECT.GetObjectName", "GAME_OBJECT.GetBoneVector",
    "FREE_ANI.SetTargetState", "FREE_ANI.SetNotifyObj", "FREE_ANI.SetTargetForward", "RAGDOLL_ANI.SetPhysicsState",
    "FACE_ANI.SetTrack", "FACE_ANI.Play", "FACE_ANI.Stop",
    "scene", "SCENE.GetTime", "SCENE.CreateTextWindow", "SCENE.FindObjectByName", "SCENE.CreateTextWindowi",
    "SCENE.CreateIFWindow", "SCENE.CreateAviWindow", "SCENE.PostMessage", "SCENE.Delete", "SCENE.Load",
    "SCENE.DeleteObject", "SCENE.Add", "SCENE.SetCursorType", "SCENE.GetCursorType", "SCENE.CloneObject",
    "SCENE.SetCamObject", "SCENE.IsValidDynamicObject", "SCENE.GetRayCollision", "SCENE.GetSlotCount",
    "SCENE.SetActiveSlot", "SCENE.GetSaveText", "SCENE.CallLoad", "SCENE.CallSave",
    "LINK.Attach", "LINK.Detach", "LINK.GetChild", "LINK.GetAniLink", "LINK.Delete", "LINK.GetObjectClass",
    "LINK.SetVisible", "ANILINK.Attach", "ANILINK.Detach", "ANILINK.Delete", "ANILINK.GetAnimationClass",
    "ANILINK.GetChild", "PART_EMITTER.Reset", "PART_EMITTER.SetNeedPart",
    "LIGHT_SOURCE.SetPosition", "LIGHT_SOURCE.SetDirection", "LIGHT_SOURCE.SetColor", "LIGHT_SOURCE.SetRadius",
    "LIGHT_SOURCE.SetSpreadAngle", "LIGHT_SOURCE.GetPosition", "LIGHT_SOURCE.GetDirection", "LIGHT_SOURCE.GetColor",
    "LIGHT_SOURCE.GetRadius", "LIGHT_SOURCE.GetSpreadAngle", "FLARE.SetEnabled", "FLARE.GetEnabled",
    "MATERIAL.GetUVShift", "MATERIAL.SetUVShift", "LOD.GetMaterialsCount", "LOD.GetMaterial", "LOD.GetMatID",
    "LOD.SetMatID", "LOD.CreateMaterial", "LOD.FreeMaterial", "SERIAL_STREAM.TransferData",
    "sound", "SOUND.GroupSolo", "SOUND.GroupUnsolo", "SOUND.GroupVolume", "SOUND.MasterVolume", "SOUND.CreateSource",
    "SOUND.PlaySource", "SOUND.StopSource", "SOUND.DeleteSource", "SOUND.SetEnvironment",
    "IFPlane.SetEnable", "TEXT_WINDOW.SetActive", "TEXT_WINDOW.SetTransparency", "TEXT_WINDOW.SetEnable",
    "TEXT_WINDOW.SetText", "TEXT_WINDOW.SetColor", "TEXT_WINDOW.GetCharSize", "TEXT_WINDOW.GetTransparency",
    "TextWindowCreate", "TextWindowCreateTransp", "CreateIFPlane", "CreateAVIPlane", "CreateGameObject", "GameSpeed",
    "CAMERA.RotateAD", "CAMERA.MoveFVD", "CAMERA.SetCamera", "CAMERA.PlaceCamera", "CAMERA.GetCamera", "camera",
    "keys", "prevkeys", "mousex", "mousey", "KeyPressed", "KeyBind", "FindKeysByAction", "GetKeyName",
    "GetVarFloat", "SetVarFloat", "SetVarString", "ToggleVarFloat", "vecdist", "PutMarkAtDirection",
    "save_enabled", "menu_enabled", "gameDifficulty", "SaveConfig", "player_health", "player_force_gun",
    "SetUpWeapons", "SerialStream.TransferData",
};
// The table test below takes this size as the number of ordered rows, so adding or dropping a
// registration means changing the list and this number together.
static_assert(std::size(kRegistrationOrder) == 155);

// Collects the rows that carry an order number, sorts them by it and compares them place by place
// with the list above. Rows of order 0 stand outside the sequence; the two shell functions are
// among them, as they have no place in the list.
TEST(ScriptApiTableTest, RegistrationsKeepTheFixedOrderAndEveryOneIsBound) {
  std::vector<const ScriptApiRow*> ordered;
  for (const ScriptApiRow& row : game::ScriptApiRows())
    if (row.order != 0) ordered.push_back(&row);
  std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->order < b->order; });
  // Stops the test here on a mismatch, because the loop indexes the fixed list with a position in
  // ordered and could otherwise run past its end.
  ASSERT_EQ(ordered.size(), std::size(kRegistrationOrder));
  for (size_t i = 0; i < ordered.size(); ++i) {
    // Places must run from 1 without gaps or repeats. If two rows both had order 7, they would
    // sort to indexes 6 and 7, and the second would fail against the expected 8.
    EXPECT_EQ(ordered[i]->order, static_cast<int>(i + 1));
    EXPECT_STREQ(ordered[i]->name, kRegistrationOrder[i]) << "place " << i + 1;
    EXPECT_EQ(ordered[i]->binding, RowBinding::Bound) << ordered[i]->name;
  }
  std::vector<std::string> shell;
  for (const ScriptApiRow& row : game::ScriptApiRows())
    if (row.binding == RowBinding::Shell) shell.push_back(row.name);
  // Compares the names in table order, so a third shell row or a swap of the two fails as well.
  EXPECT_EQ(shell, (std::vector<std::string>{"CloseApp", "ShellExecute"}));
}

// The #define lines of a header as name -> value text.
std::map<std::string, std::string> Defines(game::ScriptHeader header) {
  // Values stay text because not all of them are numbers: ICON_VIEW is defined as ICON_LOOK and
  // UNDEFINE_Z as -100000.0. A define without a value is left out, since reading the third word
  // fails, and a repeated name keeps its last value.
  std::map<std::string, std::string> defines;
  std::istringstream lines(game::ScriptHeaderText(header));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string directive, name, value;
    if (words >> directive >> name >> value && directive == "#define") defines[name] = value;
  }
  return defines;
}

TEST(ScriptApiTableTest, TheInputHeaderDeclaresTheKeyCodesWithDirectInputValues) {
  const auto defines = Defines(game::ScriptHeader::Input);
  size_t keyCount = 0;
  // Counts the keyboard codes alone; the DIM_ mouse buttons and KB_ actions in the same header do
  // not add to the 123.
  for (const auto& [name, value] : defines) keyCount += name.starts_with("DIK_") ? 1 : 0;
  EXPECT_EQ(keyCount, 123u);
  const std::pair<const char*, int> rows[] = {
      {"DIK_ESCAPE", 0x01},     {"DIK_0", 0x0B},           {"DIK_BACK", 0x0E},      {"DIK_LCONTROL", 0x1D},
      {"DIK_MULTIPLY", 0x37},   {"DIK_CAPITAL", 0x3A},     {"DIK_DECIMAL", 0x53},   {"DIK_F11", 0x57},
      {"DIK_F15", 0x66},        {"DIK_KANA", 0x70},        {"DIK_YEN", 0x7D},       {"DIK_CIRCUMFLEX", 0x90},
      {"DIK_UNLABELED", 0x97},  {"DIK_NUMPADENTER", 0x9C}, {"DIK_SYSRQ", 0xB7},     {"DIK_RMENU", 0xB8},
      {"DIK_PRIOR", 0xC9},      {"DIK_NEXT", 0xD1},        {"DIK_APPS", 0xDD},      {"DIK_SLEEP", 0xDF},
      {"DIM_MOUSE_LEFT_BUTTON", 0xF0}, {"DIM_MOUSE_BUTTON_7", 0xF9}, {"KB_WALK_FORWARD", 0}, {"KB_PAUSE", 15},
      {"KB_WEAPON_1", 20},      {"KB_WEAPON_9", 28},       {"KB_QUICKLOAD", 32},
  };
  for (const auto& [name, value] : rows) {
    // Must stop the test on a missing name, because at() on the next line would throw.
    ASSERT_TRUE(defines.count(name)) << name;
    // Base 0 lets the prefix choose the number system, so 0x1D is read as 29 and a plain 15 as 15.
    EXPECT_EQ(std::stoi(defines.at(name), nullptr, 0), value) << name;
  }
  EXPECT_EQ(defines.count("DIK_OEM_102"), 0u) << "a key the scripts never had a name for";
}

TEST(ScriptApiTableTest, TheKorvelConstantsKeepTheirValues) {
  const auto defines = Defines(game::ScriptHeader::Korvel);
  const std::pair<const char*, const char*> rows[] = {
      {"EM_COLLISION", "1"}, {"EM_DAMAGE", "14"},      {"EN_ANIMATION", "15"}, {"EM_AISOUND", "13"},
      {"UNDEFINE_Z", "-100000.0"}, {"WALK", "1"},      {"NOTIFY_TOUCH_END", "0x104"}, {"ICON_VIEW", "ICON_LOOK"},
      {"ICON_USE", "3"},     {"CUR_DISABLE", "-1"},    {"CUR_RED_ARROW", "7"},
  };
  // The comparison is by spelling, so writing 260 for 0x104 would fail although the number is the
  // same. A missing define becomes an empty text, which equals no row's value.
  for (const auto& [name, value] : rows) EXPECT_EQ(defines.count(name) ? defines.at(name) : "", value) << name;
}

// A parameter list's declared types and what a call passes for each.
struct Call {
  // Declarations that have to stand before the call, one line for each parameter that needs a
  // variable.
  std::string locals;
  // The arguments in parameter order, separated by commas, without the parentheses.
  std::string arguments;
};

// Builds a call the script compiler accepts from nothing but the declared parameter list. For
// "float x, vec3_t& v" and row 5 the locals are "vec3_t a5_1;" and the arguments "0, a5_1": a
// plain number is passed as a literal, while references, pointers and vectors need a variable of
// the right type.
Call MakeCall(const std::string& parameters, int rowIndex) {
  Call call;
  std::istringstream list(parameters);
  int index = 0;
  for (std::string parameter; std::getline(list, parameter, ',');) {
    // Drops a default value, so "int n = 1" becomes "int n ". The argument is still passed, which
    // means the full parameter list is used and not the default.
    parameter = parameter.substr(0, parameter.find('='));
    // The ellipsis adds no argument, so a variadic function is called with its fixed parameters
    // only. A blank list, as in "( )", yields no argument either.
    if (parameter.find("...") != std::string::npos || parameter.find_first_not_of(' ') == std::string::npos) continue;
    // The row number keeps names apart between the functions of one script text. The index also
    // advances for parameters that end up as a literal 0, so the names of one call may skip
    // numbers.
    const std::string local = "a" + std::to_string(rowIndex) + "_" + std::to_string(index++);
    std::string argument = "0";
    // A reference needs a variable of the matching type and cannot take a literal, so it is tested
    // before pointers and values. Any type not listed is declared as int.
    if (parameter.find('&') != std::string::npos) {
      const std::string type = parameter.find("vec3_t") != std::string::npos ? "vec3_t"
                               : parameter.find("double") != std::string::npos ? "double"
                               : parameter.find("float") != std::string::npos ? "float"
                               : parameter.find("message") != std::string::npos ? "message" : "int";
      call.locals += "  " + type + " " + local + ";\n";
      argument = local;
    } else if (const size_t star = parameter.find('*'); star != std::string::npos) {
      std::istringstream words(parameter.substr(0, star));
      std::string type;
      // Keeps the last word that is not const, so "const char" in front of the star gives char.
      for (std::string word; words >> word;)
        if (word != "const") type = word;
      call.locals += "  " + type + "* " + local + "; " + local + " = 0;\n";
      argument = local;
    } else if (parameter.find("vec3_t") != std::string::npos) {
      // The vector stays unset. That is enough, because the generated functions are compiled and
      // bound but not run.
      call.locals += "  vec3_t " + local + ";\n";
      argument = local;
    }
    call.arguments += (call.arguments.empty() ? "" : ", ") + argument;
  }
  return call;
}

// A script that binds every bound name: one function per row, never called.
std::string UseEveryBoundName() {
  std::string text = "#include korvel\n#include input\n#include sound\n";
  int rowIndex = 0;
  for (const ScriptApiRow& row : game::ScriptApiRows()) {
    // Counted before the skips, so the number in a function's name is the row's place in the
    // table: use12 belongs to the twelfth row, whatever was left out before it.
    ++rowIndex;
    if (row.binding != RowBinding::Bound) continue;
    const std::string declaration = row.declaration;
    const std::string name = row.name;
    // The compiler refuses every float lvalue as a float& argument ("Invalid reference
    // initializer"), so no script can call this one yet.
    if (name == "LIGHT_SOURCE.GetColor") continue;
    // A declaration without a parenthesis is taken for a variable and handled apart from the
    // functions.
    const size_t open = declaration.find('(');
    const std::string function = "void use" + std::to_string(rowIndex) + "() {\n";
    if (open == std::string::npos) {  // a variable: read its first byte
      const bool isArray = declaration.find('[') != std::string::npos;
      // These three are objects and cannot be read into an int, so the script takes their address
      // instead.
      const bool isObject = name == "scene" || name == "camera" || name == "sound";
      if (isObject) {
        std::string type = name;
        // The class name is the variable's name in capitals: scene gives "SCENE* p; p = &scene;".
        std::transform(type.begin(), type.end(), type.begin(), ::toupper);
        text += function + "  " + type + "* p; p = &" + name + ";\n}\n";
      } else {
        text += function + "  int v; v = " + (isArray ? name + "[0]" : name) + ";\n}\n";
      }
      continue;
    }
    // Cuts out what lies between the first opening and the last closing parenthesis. In "float
    // f(float x)" these stand at 7 and 15, so 15 - 7 - 1 = 7 characters are taken from position 8,
    // which is "float x".
    const Call call = MakeCall(declaration.substr(open + 1, declaration.rfind(')') - open - 1), rowIndex);
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
      text += function + call.locals + "  " + name + "(" + call.arguments + ");\n}\n";
    } else {
      // A dotted name is a method and is called through a null pointer of its class. Binding needs
      // only the class and the parameters, and the call is not executed.
      text += function + call.locals + "  " + name.substr(0, dot) + "* o; o = 0;\n  o->" + name.substr(dot + 1) +
              "(" + call.arguments + ");\n}\n";
    }
  }
  return text;
}

// Fixture for the tests that compile or run scripts. The table and header tests use plain TEST,
// since they only read the rows and header texts.
class ScriptApiTest : public test::GameTest {};

// Instance creation holds every import's parameter bytes against its binding's thunk,
// so one instance proves both: every name is bound, and with the block its thunk reads.
TEST_F(ScriptApiTest, AScriptUsingEveryBoundNameInstantiates) {
  const std::string text = UseEveryBoundName();
  scScript* image = scCompile_Text(text.c_str());
  // Names declared in the headers must get past the compiler; the error line is printed too,
  // because the generated text exists nowhere else to look it up.
  ASSERT_NE(image, nullptr) << scError_Message << "\n" << scError_Line;
  scInstance* instance = scCreate_Instance(image, "every");
  EXPECT_NE(instance, nullptr) << scError_Message;
  scFree_Instance(instance);
  scFree_Script(image);
}

// Each name gets a script of its own, so every failure can be matched with the function that
// caused it. Shell rows belong here as well: they resolve once RegisterShellScriptFunctions has
// run, and this test does not call it.
TEST_F(ScriptApiTest, EachDeclaredOnlyNameFailsTheInstanceByItsName) {
  for (const ScriptApiRow& row : game::ScriptApiRows()) {
    if (row.binding != RowBinding::DeclaredOnly && row.binding != RowBinding::Shell)
      continue;
    const std::string name = row.name;
    const size_t dot = name.find('.');
    const std::string declaration = row.declaration;
    const size_t open = declaration.find('(');
    // Expects a function declaration with parentheses. Row number 0 serves for all, because each
    // text holds a single function and the local names cannot clash.
    const Call call = MakeCall(declaration.substr(open + 1, declaration.rfind(')') - open - 1), 0);
    const std::string use = dot == std::string::npos
                                ? name + "(" + call.arguments + ");"
                                : name.substr(0, dot) + "* o; o = 0; o->" + name.substr(dot + 1) + "(" +
                                      call.arguments + ");";
    const std::string text = "#include korvel\nvoid f() {\n" + call.locals + use + "\n}\n";
    scScript* image = scCompile_Text(text.c_str());
    // The header declares the name, so compiling has to succeed; the refusal is expected one step
    // later, when the instance is created.
    ASSERT_NE(image, nullptr) << name << ": " << scError_Message;
    EXPECT_EQ(scCreate_Instance(image, name.c_str()), nullptr) << name;
    // The quotes are part of the search, so a message about a longer name that merely contains
    // this one does not count.
    EXPECT_NE(std::string(scError_Message).find("`" + name + "'"), std::string::npos) << scError_Message;
    scFree_Script(image);
  }
}

TEST_F(ScriptApiTest, TheShellRegistersItsTwoFunctions) {
  // Has to precede the instance, as the two names are resolved when it is created. The compiler
  // needs no registration, only the header's declarations.
  game::RegisterShellScriptFunctions();
  scScript* image = scCompile_Text("#include korvel\nvoid f() { CloseApp(); ShellExecute(\"x\"); }\n");
  ASSERT_NE(image, nullptr) << scError_Message;
  scInstance* instance = scCreate_Instance(image, "shell");
  EXPECT_NE(instance, nullptr) << scError_Message;
  scFree_Instance(instance);
  scFree_Script(image);
}

TEST_F(ScriptApiTest, ATimerMadeThroughSelfPostsItsIdAndTheScriptLogsEachTick) {
  // The script compares the timer's id with the one CreateTimer returned and logs only on a match,
  // so a tick in the log also proves that the right id arrived.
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
  // The tail reads as due time, interval and remaining repeats: created at 16 with an interval of
  // 30, the timer is due at 46 and has 2 messages to give.
  EXPECT_TRUE(line.ends_with(":46:30:2")) << line;
  // Eight frames bring the time from 16 to 144. The timer is due at 46 and again about 30 later,
  // so both ticks fall in the frames up to 80, and a third would still fit before 144. The exact
  // count of 2 therefore shows that the repeat limit holds.
  for (int frame = 0; frame < 8; ++frame) Frame(16);
  const std::string log = LogText();
  size_t ticks = 0;
  for (size_t at = log.find("tick\n"); at != std::string::npos; at = log.find("tick\n", at + 1)) ++ticks;
  EXPECT_EQ(ticks, 2u) << log;
  // AppendObjectState adds to the text it is given, so the earlier state has to go first.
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
  // Ten frames reach 160, while the timer made at 16 is due at 26. Further messages at an interval
  // of 10 would have had time to show up.
  for (int frame = 0; frame < 10; ++frame) Frame(16);
  const std::string log = LogText();
  EXPECT_NE(log.find("once\n"), std::string::npos) << log;
  // The first and the last match are the same place only if there is one line. The check above is
  // needed with it, since two misses would be equal too.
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
  // The script is refused as a whole, so the object ends up without a controller even though
  // ON_CREATE is its only handler.
  EXPECT_EQ(ScriptOf("s"), nullptr);
  EXPECT_NE(LogText().find("Note"), std::string::npos) << LogText();
}

// The message ids the generated header defines, by name.
std::map<std::string, int> HeaderDefines(const std::string& header) {
  // Unlike Defines, this keeps integers only: a define whose value is a name, such as ICON_VIEW,
  // fails the read and is left out.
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
  // The last column is printed with a mismatch, so a failure says whether the value should follow
  // the engine or is fixed on purpose.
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
  const std::map<std::string, int> defines = HeaderDefines(game::ScriptHeaderText(game::ScriptHeader::Korvel));
  for (const Row& row : rows) {
    const auto found = defines.find(row.name);
    // The iterator is read on the next line, so a missing name has to end the test here.
    ASSERT_NE(found, defines.end()) << row.name;
    EXPECT_EQ(found->second, row.value) << row.name << ": " << row.why;
  }
  const size_t messageIds = std::count_if(defines.begin(), defines.end(), [](const auto& define) {
    return define.first.starts_with("EM_") || define.first.starts_with("EN_");
  });
  // Every row was found above, so an equal count means that the header has no further integer
  // define beginning with EM_ or EN_. A new message id for scripts needs a row here.
  EXPECT_EQ(messageIds, std::size(rows)) << "right buttons and system messages stay out of the header";
  EXPECT_NE(scene::EM_AISOUND, 13) << "the exception is one only while the engine's id differs";
}

TEST_F(ScriptApiTest, AScriptSeesTheHeadersAiSoundIdAndTheEnginesCreateId) {
  // The ids are compared inside a running script, which shows that the header's values are the
  // ones compiled in: 13 for the sound message and 3 for creation.
  WriteGameFile("ids.scv",
                "#include korvel\n"
                "export ON_CREATE;\n"
                "void ON_CREATE() { if (EM_AISOUND == 13 && EM_CREATE == 3) WriteLog(\"ids as written\"); }\n");
  LoadLevelText(Scripted("i", "ids.scv"));
  Frame(16);
  EXPECT_NE(LogText().find("ids as written\n"), std::string::npos) << LogText();
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty text and no error, so callers that need to know must
// check for it. Binary mode passes the script's bytes on unchanged.
std::string SampleScript(const char* name) {
  std::ifstream file(std::string(KORVEL_SOURCE_DIR) + "/data/scripts/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The log lines "api_test.scv" writes, in order, beginning with "api: ".
std::vector<std::string> ApiLines(const std::string& log) {
  // Only lines that start with the marker are kept, so the engine's own messages may appear in
  // between without upsetting the comparison.
  std::vector<std::string> lines;
  std::istringstream text(log);
  for (std::string line; std::getline(text, line);)
    if (line.rfind("api: ", 0) == 0) lines.push_back(line);
  return lines;
}

// A monster as the monster AI hands it to scripts: a controller of kind 1 with a
// handle of the monster kind, and operations that act on its fields.
struct StandInMonster : scene::ObjectController {
  // The kind is what marks the controller as a monster for GetAI, and the handle is what scripts
  // hold in its place.
  StandInMonster() {
    kind = kKindMonster;
    handle = scene::Services().AddHandle(this, game::kHandleKindMonster);
  }
  // Gives the handle back, so that it does not go on naming a monster that has been destroyed.
  ~StandInMonster() override { scene::Services().RemoveHandle(handle); }
  // Goes through void because the two types are unrelated to the compiler. It is valid only for a
  // pointer that started out as a StandInMonster's own address. It also drops const, which lets
  // the one helper serve both the setters and getState.
  static StandInMonster* Of(const game::ScriptMonster* monster) {
    return static_cast<StandInMonster*>(const_cast<void*>(static_cast<const void*>(monster)));
  }
  uint32_t handle = 0;
  core::vec3_t home, goal;
  float sightAngle = 0.0f, walkRadius = 0.0f;
  int32_t aiActive = 0, state = 0;
};
// The lambdas capture nothing; what they change lives in the monster they are handed, where the
// test can read it afterwards. The table itself is static and outlives its installation.
const game::MonsterScriptOps kStandInOps = {
    .handleOf = [](const scene::ObjectController* c) { return static_cast<const StandInMonster*>(c)->handle; },
    .setPosition =
        [](game::ScriptMonster* m, const core::vec3_t& p) {
          // Both points are set, so the monster's goal is the place where it was put; the test
          // reads home.x and goal.y to see that each was written.
          StandInMonster::Of(m)->home = p;
          StandInMonster::Of(m)->goal = p;
        },
    .setSightAngle = [](game::ScriptMonster* m, float angle) { StandInMonster::Of(m)->sightAngle = angle; },
    .setWalkRadius = [](game::ScriptMonster* m, float radius) { StandInMonster::Of(m)->walkRadius = radius; },
    .switchAI = [](game::ScriptMonster* m, int32_t isOn) { StandInMonster::Of(m)->aiActive = isOn; },
    .setState = [](game::ScriptMonster* m, int32_t state) { StandInMonster::Of(m)->state = state; },
    .getState = [](const game::ScriptMonster* m) { return StandInMonster::Of(m)->state; },
};

TEST_F(ScriptApiTest, TheApiSampleScriptLogsWhatEachGroupAnswers) {
  WriteGameFile("api_test.scv", SampleScript("api_test.scv"));
  LoadLevelText(Scripted("api_test", "api_test.scv") + Scripted("api_prop", ""));
  // Installed before the first frame, because the script's calls on the monster go through this
  // table.
  game::InstallMonsterScriptOps(&kStandInOps);
  auto* monsterObject = new scene::GAME_OBJECT;
  monsterObject->SetName("api_monster");
  auto* monster = new StandInMonster;
  monster->SetOwner(monsterObject);
  monsterObject->SetController(monster);
  // The monster is in the scene before any frame runs, so the script can find it from its first
  // handler on.
  Scene().Add(monsterObject, scene::kListDynamic);
  for (int frame = 0; frame < 4; ++frame) Frame(16);
  // The whole list is compared, so a missing, extra or reordered line fails. Some values can be
  // worked out: the length of 2, 4, 6 is the root of 4 + 16 + 36 = 56, or 7.48, and the math line
  // begins with the sine, cosine and arc cosine of 0.5.
  const std::vector<std::string> expected = {
      "api: start",
      "api: float 1.00",
      "api: string 0.00",
      "api: missing 0.00",
      "api: toggle 2.5 0.00",
      "api: toggle 0 1.00",
      "api: toggle string 0.00",
      "api: string into float 1.00",
      "api: jump keys 18 -1",
      "api: key name ESCAPE",
      "api: vecdist 13.00",
      "api: fmul 2.0 4.0 6.0 len 7.48",
      "api: normalize 1.000",
      "api: math 0.479 0.878 1.047 0.785 2.5 1.414",
      "api: rand in range",
      "api: sprintf abc-7 5",
      "api: bone position 1.0 2.0 3.0",
      "api: bone rotation 0.0 0.0 90.0",
      "api: no bone 99",
      "api: found api_prop",
      "api: nobody found",
      "api: timer made",
      "api: prop has no AI",
      "api: monster state 5",
      "api: plane 100.0 0.5 enabled 0 class 7",
      "api: message posted",
      "api: variables 1 1 0 77",
      "api: notify 4242",
      "api: timer fired",
  };
  EXPECT_EQ(ApiLines(LogText()), expected) << LogText();
  // The AI members reached the monster's fields.
  EXPECT_EQ(monster->home.x, 100.0f);
  // Written by the same call as home; reading another axis here shows that more than the first
  // coordinate came through.
  EXPECT_EQ(monster->goal.y, 200.0f);
  EXPECT_EQ(monster->sightAngle, 1.5f) << "stored as given";
  EXPECT_EQ(monster->walkRadius, 400.0f);
  EXPECT_EQ(monster->aiActive, 1);
  game::InstallMonsterScriptOps(nullptr);
  // What the script wrote lies where the engine reads it.
  scene::LINK* plane = scene::FirstNodeOfType(Find("api_test"), objects::kLinkTypeInterfacePlane);
  ASSERT_NE(plane, nullptr);
  // The cast relies on the search above, which asked for a node of exactly this type. The values
  // are the 0.5 and 0 that the script's plane line logged.
  EXPECT_EQ(static_cast<objects::IFPlane*>(plane)->Fields().transparency, 0.5f);
  EXPECT_EQ(static_cast<objects::IFPlane*>(plane)->Fields().enabled, 0);
  ASSERT_NE(game::Variables(), nullptr);
  EXPECT_EQ(game::Variables()->saveEnabled, 1);
  // The same 77 that ends the script's "variables" line, now read from the engine's side.
  EXPECT_EQ(game::Variables()->playerHealth, 77);
  // Entry 17 of the name table is the E key, and its code is the 18 in the "jump keys" line; the
  // -1 beside it is the empty second key.
  EXPECT_EQ(core::KeyBinding(core::kKeyNameTable[17].code), static_cast<int>(core::Action::Jump)) << "E is bound";
}

TEST_F(ScriptApiTest, TheUnboundSampleFailsAtInstanceCreation) {
  WriteGameFile("unbound.scv", SampleScript("unbound.scv"));
  LoadLevelText(Scripted("u", "unbound.scv"));
  Frame(16);
  EXPECT_EQ(ScriptOf("u"), nullptr);
  const std::string log = LogText();
  EXPECT_NE(log.find("Unresolved reference to `PickupItem'"), std::string::npos) << log;
  // The Russian text means "Script not found: unbound.scv". It is expected although the file was
  // written, since a script that cannot be instantiated is reported this way too.
  EXPECT_NE(log.find("Скрипт не найден: unbound.scv"), std::string::npos) << log;
}

}  // namespace

namespace {

TEST_F(ScriptApiTest, TheOtherSampleScriptsCompileAndInstantiate) {
  game::RegisterShellScriptFunctions();  // quit.scv's CloseApp
  // The scripts are compiled and bound but none of their handlers run, so this shows that their
  // names resolve and not what they do.
  for (const char* name : {"level.scv", "quit.scv", "menu.scv"}) {
    const std::string text = SampleScript(name);
    // A sample that is missing reads as an empty text; stopping here keeps that from looking like
    // a compiler problem.
    ASSERT_FALSE(text.empty()) << name;
    scScript* image = scCompile_Text(text.c_str());
    ASSERT_NE(image, nullptr) << name << ": " << scError_Message << "\n" << scError_Line;
    scInstance* instance = scCreate_Instance(image, name);
    EXPECT_NE(instance, nullptr) << name << ": " << scError_Message;
    scFree_Instance(instance);
    scFree_Script(image);
  }
}

TEST_F(ScriptApiTest, TheLevelSampleTicksFiveTimes) {
  WriteGameFile("level.scv", SampleScript("level.scv"));
  LoadLevelText(Scripted("level", "level.scv"));
  // Fifty frames of 16 carry the level to time 800, within which all five ticks must have come.
  for (int frame = 0; frame < 50; ++frame) Frame(16);
  const std::string log = LogText();
  size_t at = log.find("level script started\n");
  ASSERT_NE(at, std::string::npos) << log;
  for (int tick = 1; tick <= 5; ++tick) {
    // Each search starts at the previous match, so the ticks must follow the start line and one
    // another in order.
    at = log.find("tick " + std::to_string(tick) + "\n", at);
    ASSERT_NE(at, std::string::npos) << tick << "\n" << log;
  }
  // Searched from the beginning of the log, so a sixth tick anywhere fails the test.
  EXPECT_EQ(log.find("tick 6"), std::string::npos) << log;
}

}  // namespace
