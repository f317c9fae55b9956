/*
 * Drives the console through its text interface and checks what it prints, returns and leaves
 * behind in its entries, the key bindings and the hooks. The tokenizer tests call it directly with
 * a buffer and a position. The fixture's tests start from a new console with default bindings and
 * feed it whole lines, often through a helper that gives back just the text printed by that call,
 * then read variables back as entries found by name. Bindings and variable pointers are reached
 * without a console object, so they are state shared between tests, and the fixture sets them up
 * again each time.
 */
#include "core/Console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FileText.h"
#include "TestFolder.h"
#include "core/KeyBindings.h"
#include "core/Log.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the folder exists when the log is opened in
  // it. The path given here becomes the value of base_dir, which later tests look for.
  ConsoleTest() : console("/korvel/game") {
    core::OpenLog(folder.path.c_str());
    // The binding table belongs to no console, so a binding made by an earlier test would outlive
    // that test's console. Clearing comes first because the defaults alone need not overwrite
    // every key.
    core::ClearKeyBindings();
    core::ApplyDefaultKeyBindings();
  }

  // The log lines printed by one console line, joined by line feeds.
  std::string Run(const std::string& line) {
    // Lines already present are counted before the call and skipped after it: with 3 old lines and
    // 2 new ones, indexes 0 to 2 are passed over and 3 and 4 are joined. This needs a command that
    // removes no older lines from the front.
    const size_t before = console.Lines().size();
    console.ExecuteLine(line.c_str());
    std::string printed;
    size_t index = 0;
    for (const core::ConsoleLine& logged : console.Lines()) {
      if (index++ < before) continue;
      // The feed goes before a line, not after it, so the result has no trailing feed and one
      // printed line compares equal to its bare text.
      if (!printed.empty()) printed += '\n';
      printed += logged.text;
    }
    return printed;
  }

  // The name must be registered and in lower case: FindEntry gives null for anything else, and the
  // result is dereferenced at once.
  float Value(const char* name) { return console.FindEntry(name)->Float(); }

  // Declared before the console so that it is built first and destroyed last; the constructor body
  // needs its path for the log.
  TestFolder folder{"korvel-console"};
  core::Console console;
};

// GetToken reads from pos and moves pos to where the next call should start. In the text a "b c" d
// the quotes sit at 2 and 6, so starting at 2 gives b c and leaves pos at 7, on the blank.
// Starting at 7 then gives an empty token and pos stays, so a caller looping over tokens has to
// stop at an empty one.
TEST(GetTokenTest, SplitsOnSingleSeparatorsAndQuotes) {
  struct Row {
    const char* text;
    int pos;
    const char* token;
    int nextPos;
    const char* reason;
  };
  // The unclosed quote leaves pos at 6 although the text has 5 characters, as if a closing quote
  // had been passed. The row that starts at 9 in a 3-character text covers that case: a pos beyond
  // the terminator must give an empty token without reading there.
  const Row rows[] = {
      {"bind W", 0, "bind", 5, "a token ends at a blank, pos moves past it"},
      {"bind\tW", 0, "bind", 5, "a tab separates too"},
      {"bind  W", 5, "", 5, "a second separator gives an empty token, pos stays"},
      {"a \"b c\" d", 2, "b c", 7, "a quoted token keeps its blanks, pos passes the quote"},
      {"a \"b c\" d", 7, "", 7, "a separator right after the closing quote is empty"},
      {"x \"\"", 2, "", 3, "an empty quoted token leaves pos past the opening quote"},
      {"\"open", 0, "open", 6, "an unclosed quote runs to the end"},
      {"abc", 3, "", 3, "at the end the token is empty"},
      {"abc", 9, "", 9, "past the end too"},
      {"", 0, "", 0, "an empty text"},
  };
  for (const Row& row : rows) {
    char token[core::kConsoleTokenSize];
    int pos = row.pos;
    core::GetToken(row.text, token, sizeof token, pos);
    EXPECT_STREQ(token, row.token) << row.reason;
    EXPECT_EQ(pos, row.nextPos) << row.reason;
  }
}

// The buffer size includes the terminator, so 8 bytes keep 7 characters, while pos still moves
// over the whole token: 100 characters and a blank give 101. If pos stopped at the cut, the rest
// of the long token would come back as the next one.
TEST(GetTokenTest, CutsLongTokenToBufferButSkipsAllOfIt) {
  struct Row {
    std::string text;
    int bufferSize;
    size_t keptLength;
    int nextPos;
    const char* nextToken;
    const char* reason;
  };
  const std::string x63(63, 'x');
  // In the last row the quotes are at 0 and 65 around 64 characters, so pos becomes 66. That is
  // the blank before next, hence the empty second token; an unquoted token has its blank consumed
  // and goes straight on to next.
  const Row rows[] = {
      {std::string(100, 'x') + " next", 8, 7, 101, "next", "cut to the buffer, all of it skipped"},
      {x63 + " next", core::kConsoleTokenSize, 63, 64, "next", "63 characters fill a console token"},
      {x63 + "x next", core::kConsoleTokenSize, 63, 65, "next", "one more is cut"},
      {"\"" + x63 + "x\" next", core::kConsoleTokenSize, 63, 66, "",
       "a quoted token is cut the same way and pos passes its closing quote"},
  };
  for (const Row& row : rows) {
    // Filled with a non-zero character so that the terminator found by the comparison has to be
    // one GetToken wrote.
    std::vector<char> token(row.bufferSize, '?');
    int pos = 0;
    core::GetToken(row.text.c_str(), token.data(), row.bufferSize, pos);
    EXPECT_EQ(token.data(), std::string(row.keptLength, 'x')) << row.reason;
    EXPECT_EQ(pos, row.nextPos) << row.reason;
    // Continues from the pos left by the first call, which shows that the position is usable and
    // not just the expected number.
    core::GetToken(row.text.c_str(), token.data(), row.bufferSize, pos);
    EXPECT_STREQ(token.data(), row.nextToken) << row.reason;
  }
}

// Walks the linked list once, checking order and counting kinds. The comparison is strict, so a
// name registered twice would fail as well as one out of place.
TEST_F(ConsoleTest, RegistersTenCommandsAndFiftySixVariablesSortedByName) {
  int commands = 0, variables = 0;
  std::string previous;
  for (const core::ConsoleEntry* entry = console.FirstEntry(); entry; entry = entry->next) {
    // The first name is compared with an empty string and passes if it is not empty. In byte order
    // the underscore comes before lower-case letters, so b_god precedes base_dir.
    EXPECT_LT(previous, entry->name) << "the list is sorted in byte order";
    previous = entry->name;
    (entry->type == core::EntryType::Command ? commands : variables)++;
  }
  EXPECT_EQ(commands, core::kCommandCount);
  EXPECT_EQ(variables, core::kConsoleVariableCount);
  EXPECT_EQ(console.FindEntry("base_dir")->stringValue, "/korvel/game");
  EXPECT_FLOAT_EQ(Value("snd_device"), -1.0f);
  EXPECT_EQ(Value("m_pitch"), 0.2f);
  // The global pointer and the lookup must lead to the same entry, or a value typed in the console
  // would not reach code that reads the pointer.
  EXPECT_EQ(core::cvar::r_gamma, console.FindEntry("r_gamma"));
  // A variable starts out marked as modified although nothing has assigned it yet; a command does
  // not.
  EXPECT_TRUE(core::cvar::r_gamma->modified);
  EXPECT_FALSE(console.FindEntry("quit")->modified);
}

// Collects variables whose archive flag is off. The expected names are in list order, so a new
// unsaved variable has to be inserted here at its sorted place.
TEST_F(ConsoleTest, UnsavedVariablesAreExactlyTheSevenRuntimeOnes) {
  std::vector<std::string> unsaved;
  for (const core::ConsoleEntry* entry = console.FirstEntry(); entry; entry = entry->next) {
    if (entry->type != core::EntryType::Command && !entry->archive) unsaved.push_back(entry->name);
  }
  EXPECT_EQ(unsaved, (std::vector<std::string>{"e_effect_param_0", "e_effect_param_1",
                                                "e_effect_used", "e_glow_add", "e_glow_mul",
                                                "m_gamespeed", "r_field"}));
}

// The value is set to 3 first so that it differs from the default of 1 passed in the second
// registration; a replaced or reset entry would then show. The type is kept too: asking for a
// string variable under this name returns the Float entry, so a caller can't rely on the kind it
// asked for.
TEST_F(ConsoleTest, RegisteringAnExistingNameKeepsTheEntry) {
  console.ExecuteLine("r_gamma 3");
  core::ConsoleEntry* entry = console.RegisterFloatVar("r_gamma", 1.0f, "other");
  EXPECT_EQ(entry, core::cvar::r_gamma);
  EXPECT_FLOAT_EQ(entry->Float(), 3.0f);
  EXPECT_STREQ(entry->description, "gamma control (from 0.4 to 4.0)");
  EXPECT_EQ(console.RegisterStringVar("r_gamma", "x", nullptr)->type, core::EntryType::Float);
}

// The rows share one console and none of them may assign, which is why r_gamma can be expected to
// print its starting value in several places. A name alone is a query, one value is an assignment,
// and more are refused with the value left alone.
TEST_F(ConsoleTest, ExecuteLineAnswersAsDocumented) {
  struct Row {
    const char* line;
    const char* printed;
    const char* reason;
  };
  const Row rows[] = {
      {"r_gamma", "r_gamma = 1.000000", "a variable alone prints its value"},
      {"r_gamma 1 2", "set var: expected 1 parameter", "two values are refused"},
      {"R_GAMMA", "r_gamma = 1.000000", "the name is lower-cased before lookup"},
      {"r_effect", "r_effect = _default", "a string prints as it is"},
      {"base_dir \"\"", "base_dir = /korvel/game", "an empty quoted value is no parameter"},
      {"nothing_here 1", "Unknown function or variable: nothing_here", "unknown name"},
      {"NOTHING", "Unknown function or variable: nothing", "printed lower-cased"},
      {"", "", "an empty line does nothing"},
      {"   \t ", "", "blanks only do nothing"},
      {"//r_gamma 2", "", "a whole-line comment does nothing"},
      {"r_gamma 1 2 3 4 5 6 7 8 9 10", "set var: expected 1 parameter",
       "tokens past the eighth still count"},
  };
  for (const Row& row : rows) EXPECT_EQ(Run(row.line), row.printed) << row.reason;
  EXPECT_FLOAT_EQ(Value("r_gamma"), 1.0f) << "none of the rows changed r_gamma";
}

// Assignments run in sequence on the same entries, so a row may start from the value an earlier
// one left. The nan row leaves r_gamma at 0 and the -INF row assigns 0 again, yet modified must be
// set: the flag records an assignment, not a difference in value.
TEST_F(ConsoleTest, AssignmentsSetValuesAndModifiedFlag) {
  struct Row {
    const char* line;
    const char* name;
    float value;
    const char* reason;
  };
  const Row rows[] = {
      {"R_GAMMA 2", "r_gamma", 2.0f, "upper-case name still assigns"},
      {"r_gamma 2.5 // brighter", "r_gamma", 2.5f, "a comment after the value is cut"},
      {"  r_gamma 3  ", "r_gamma", 3.0f, "leading and trailing blanks are dropped"},
      {"m_pitch -0.5e1", "m_pitch", -5.0f, "sign and exponent as atof reads them"},
      {"m_yaw 1.5x", "m_yaw", 1.5f, "the leading number of the text"},
      {"r_mode abc", "r_mode", 0.0f, "text without a number gives 0"},
      {"r_gamma nan", "r_gamma", 0.0f, "nan is text, not a number"},
      {"r_gamma -INF", "r_gamma", 0.0f, "nor is infinity"},
      {"r_gamma 0x10", "r_gamma", 0.0f, "decimals only: the leading 0 of a hex number"},
      {"r_gamma .5e", "r_gamma", 0.5f, "an exponent without digits is not part of it"},
  };
  for (const Row& row : rows) {
    core::ConsoleEntry* entry = console.FindEntry(row.name);
    // Cleared for each row because entries start with the flag set, and an earlier row may have
    // set it again.
    entry->modified = false;
    console.ExecuteLine(row.line);
    EXPECT_FLOAT_EQ(entry->Float(), row.value) << row.reason;
    EXPECT_TRUE(entry->modified) << row.reason;
  }
  // Lower-casing is done by ExecuteLine on the typed name, not by the lookup, so code that calls
  // FindEntry has to pass the registered spelling.
  EXPECT_EQ(console.FindEntry("R_GAMMA"), nullptr) << "FindEntry is case-sensitive";
}

// A false result does not mean that the assignment was skipped: the text is reported, and the
// number read from it, 0 for abc, is stored all the same. A number may end in its decimal point,
// as 7. does.
TEST_F(ConsoleTest, ValueThatIsNotANumberIsReportedAndReadAsAtofDoes) {
  EXPECT_FALSE(console.ExecuteLine("r_mode abc"));
  EXPECT_EQ(console.LastLine(), "set var: abc is not a number, read as 0.000000");
  EXPECT_TRUE(console.ExecuteLine("r_mode 3"));
  EXPECT_TRUE(console.ExecuteLine("r_mode -2.5e-1"));
  EXPECT_TRUE(console.ExecuteLine("r_mode 7."));
  EXPECT_FALSE(console.ExecuteLine("r_mode nan"));
  EXPECT_EQ(console.LastLine(), "set var: nan is not a number, read as 0.000000");
}

// Without the quotes the blank in the path would split it into two parameters and the line would
// be refused. Backslashes are kept as typed, with no escape handling.
TEST_F(ConsoleTest, StringValuesKeepBlanksAndAreCutAtTokenSize) {
  Run("base_dir \"C:\\games\\my game\"");
  EXPECT_EQ(console.FindEntry("base_dir")->stringValue, "C:\\games\\my game");
  for (const size_t length : {63, 64, 200}) {  // 63 characters fit a token
    SCOPED_TRACE(length);
    // Lengths 63, 64 and 200 lie at, just above and far above the limit, and each must leave the
    // same 63 characters.
    Run("s_texturepack " + std::string(length, 'p'));
    EXPECT_EQ(console.FindEntry("s_texturepack")->stringValue, std::string(63, 'p'));
    // The name goes through the same token limit, so the lookup and the message both see the cut
    // form.
    Run(std::string(length, 'q') + " 1");
    EXPECT_EQ(console.LastLine(), "Unknown function or variable: " + std::string(63, 'q'));
  }
}

// The three long lines and "second" make four, and viewPosition equals the line count while the
// view is at the end. Set back to 3, it no longer matches the end, so the fifth line leaves it
// alone.
TEST_F(ConsoleTest, PrintfCutsLongLinesAndViewFollowsTheEnd) {
  for (const size_t length : {1023, 1024, 5000}) {  // 1023 characters fit a line
    console.Printf("%s", std::string(length, 'x').c_str());
    EXPECT_EQ(console.LastLine(), std::string(core::kConsolePrintfSize - 1, 'x')) << length;
  }
  console.Printf("second");
  EXPECT_EQ(console.viewPosition, 4) << "the view follows the end";
  console.viewPosition = 3;
  console.Printf("more");
  EXPECT_EQ(console.viewPosition, 3) << "a view scrolled back stays where it is";
  EXPECT_EQ(console.LineCount(), 5);
}

// No hooks are installed here, so quit, map and spawn get past their parameter checks and then
// report that they are not available. Parameters are checked first: quit 1 does not print the exit
// message. In the row with two blanks, the empty token after bind ends the count, so W and ATTACK
// are not seen.
TEST_F(ConsoleTest, CommandsPrintTheirAnswers) {
  struct Row {
    const char* line;
    const char* printed;
    const char* reason;
  };
  const Row rows[] = {
      {"quit 1", "quit: no params expected", "quit takes nothing"},
      {"quit", "Exiting...\nquit: not available yet", "no window hook installed"},
      {"bind W", "bind: 2 params expected", "bind needs key and action"},
      {"bind  W ATTACK", "bind: 2 params expected", "two blanks end the tokens"},
      {"bind W RUN", "bind: invalid action", "unknown action"},
      {"bind NOKEY JUMP", "bind: invalid key", "unknown key"},
      {"bind CONTROLLER6 JUMP", "bind: invalid key", "key 255 has no slot"},
      {"unbind", "unbind: 1 param expected", "unbind needs a key"},
      {"unbind NOKEY", "bind: invalid key", "unbind's unknown key text"},
      {"unbind controller6", "bind: invalid key", "key 255 has no slot"},
      {"help me", "help: no params expected", "help takes nothing"},
      {"map", "map: name expected", "map needs a name"},
      {"map a b", "map: name expected", "exactly one name"},
      {"map e1", "map: not available yet", "no scene hook installed"},
      {"spawn", "spawn: item name expected", "spawn needs a name"},
      {"spawn medkit", "spawn: not available yet", "no scene hook installed"},
  };
  for (const Row& row : rows) EXPECT_EQ(Run(row.line), row.printed) << row.reason;
  // Keys 17 and 57 are W and the default jump key. A bind that stored its action before validating
  // it would show up here.
  EXPECT_EQ(core::KeyBinding(17), int(core::Action::WalkForward)) << "refused lines change nothing";
  EXPECT_EQ(core::KeyBinding(57), int(core::Action::Jump));
}

// The hooks are given by position: close, map, spawn. The console turns the typed word into the
// name passed on, e1m1 into start_level_e1m1.xml and medkit into item_medkit, so a hook receives
// the full name.
TEST_F(ConsoleTest, QuitMapAndSpawnReachTheirHooks) {
  int closeCount = 0;
  std::string mapFile, spawnName;
  bool isItemThere = false;
  // The lambdas refer to locals of this test, so changing isItemThere later changes the spawn
  // hook's answer without installing it again. A false answer is what makes spawn print that the
  // item was not found.
  console.SetHooks({
      [&] { ++closeCount; },
      [&](const char* levelFile) { mapFile = levelFile; },
      [&](const char* poolName) {
        spawnName = poolName;
        return isItemThere;
      },
  });
  EXPECT_EQ(Run("quit"), "Exiting...");
  EXPECT_EQ(closeCount, 1);
  EXPECT_EQ(Run("map e1m1"), "");
  EXPECT_EQ(mapFile, "start_level_e1m1.xml");
  EXPECT_EQ(Run("spawn medkit"), "spawn: item not found");
  EXPECT_EQ(spawnName, "item_medkit");
  isItemThere = true;
  EXPECT_EQ(Run("spawn ak"), "");
  EXPECT_EQ(spawnName, "item_ak");
}

// The commands flip the variable instead of taking a value: god 7 after god switches it off. With
// b_noclip at 5 the first noclip goes to off and the second to on, so on is decided by being
// non-zero and not by equality with 1.
TEST_F(ConsoleTest, GodAndNoclipToggleTheirVariablesIgnoringParameters) {
  EXPECT_EQ(Run("god"), "God mode ON");
  EXPECT_FLOAT_EQ(Value("b_god"), 1.0f);
  EXPECT_EQ(Run("god 7"), "God mode OFF");
  EXPECT_FLOAT_EQ(Value("b_god"), 0.0f);
  Run("b_noclip 5");
  EXPECT_EQ(Run("noclip"), "NoClip mode OFF") << "any non-zero value counts as on";
  EXPECT_EQ(Run("NOCLIP"), "NoClip mode ON");
}

// The command prints nothing and just raises a flag on the console.
TEST_F(ConsoleTest, ScreenshotSetsTheRequest) {
  EXPECT_FALSE(console.isScreenshotRequested);
  EXPECT_EQ(Run("screenshot"), "");
  EXPECT_TRUE(console.isScreenshotRequested);
}

// Key and action names are accepted in lower case. A key holds one action while an action may have
// several keys: giving mouse1 to jump takes it from ALT_ATTACK, and jump then has keys 57 and 241.
TEST_F(ConsoleTest, BindAndUnbindChangeTheTable) {
  Run("bind w walk_forward");
  EXPECT_EQ(core::KeyBinding(17), int(core::Action::WalkForward));
  Run("bind mouse1 jump");
  EXPECT_EQ(core::KeyBinding(241), int(core::Action::Jump));
  int key1 = 0, key2 = 0;
  // The two keys come back in ascending code order, with -1 for a place that has no key. After W
  // is unbound, the second key of WALK_FORWARD, 200, moves up to the first place.
  core::FindKeysByAction(int(core::Action::AltAttack), key1, key2);
  EXPECT_EQ(key1, -1) << "ALT_ATTACK lost its only key";
  core::FindKeysByAction(int(core::Action::Jump), key1, key2);
  EXPECT_EQ(key1, 57);
  EXPECT_EQ(key2, 241);
  Run("unbind W");
  core::FindKeysByAction(int(core::Action::WalkForward), key1, key2);
  EXPECT_EQ(key1, 200);
  EXPECT_EQ(key2, -1);
}

TEST_F(ConsoleTest, BindlistListsBoundKeysInKeyCodeOrder) {
  // The defaults have to go, or they would be listed among the three bindings made here. Those are
  // bound out of code order so that the sorted output can't come from the order of the calls.
  core::ClearKeyBindings();
  Run("bind MWHEELDOWN NEXT_WEAPON");
  Run("bind ESCAPE MENU");
  Run("bind \\ CONSOLE");
  core::SetKeyBinding(58, int(core::Action::Jump));  // 58 has no key name
  core::SetKeyBinding(59, 17);                        // 17 has no action name
  EXPECT_EQ(Run("bindlist"), "bind ESCAPE MENU\nbind \\ CONSOLE\nbind MWHEELDOWN NEXT_WEAPON");
}

// The text before the first " god" is the heading and the first two commands, each ending in a
// feed. The last 25 characters are a feed and the w_throw line, which proves that nothing follows
// it.
TEST_F(ConsoleTest, HelpListsCommandsThenVariablesInNameOrder) {
  const std::string printed = Run("help");
  EXPECT_EQ(printed.substr(0, printed.find(" god")),
            "Commands list:\n"
            " bind: bind [KEY] [COMMAND]: bind command to a key\n"
            " bindlist: see binding list\n");
  const size_t variables =
      printed.find("Variables list:\n b_god: god mode\n b_noclip: noclip mode\n");
  EXPECT_NE(variables, std::string::npos);
  EXPECT_LT(printed.find(" unbind: unbind [KEY]: unbind command from key"), variables);
  EXPECT_NE(printed.find("\n m_gamespeed: no description\n"), std::string::npos);
  EXPECT_EQ(printed.substr(printed.size() - 25), "\n w_throw: no description");
  // Two headings and one line for each entry. It also shows that the console held no lines before
  // help ran.
  EXPECT_EQ(console.LineCount(), 2 + core::kCommandCount + core::kConsoleVariableCount);
}

// Every description is text the player reads; a slip in one shows here.
TEST_F(ConsoleTest, HelpGivesEveryDescriptionWordForWord) {
  // The helper leaves out the last feed, so one is added to let every expected line end the same
  // way. A new, renamed or reworded entry has to be entered here at its sorted place.
  EXPECT_EQ(Run("help") + "\n",
            "Commands list:\n"
            " bind: bind [KEY] [COMMAND]: bind command to a key\n"
            " bindlist: see binding list\n"
            " god: toggle god mode\n"
            " help: see this listing\n"
            " map: load a map\n"
            " noclip: toggle noclip mode\n"
            " quit: quit program\n"
            " screenshot: get screenshot\n"
            " spawn: spawn item\n"
            " unbind: unbind [KEY]: unbind command from key\n"
            "Variables list:\n"
            " b_god: god mode\n"
            " b_noclip: noclip mode\n"
            " base_dir: base game folder (need restart)\n"
            " con_speed: console speed\n"
            " e_effect_param_0: no description\n"
            " e_effect_param_1: no description\n"
            " e_effect_used: no description\n"
            " e_glow_add: no description\n"
            " e_glow_mul: no description\n"
            " m_filter: use smooth mouse filter\n"
            " m_gamespeed: no description\n"
            " m_pitch: mouse vertical sensitivity\n"
            " m_yaw: mouse horisontal sensitivity\n"
            " n_drawcounters: draw engine counters\n"
            " n_drawfps: draw fps\n"
            " n_enableconsole: enable console\n"
            " n_ingame: draw time spend in game\n"
            " p_always_run: no description\n"
            " p_player_speed: no description\n"
            " r_anisotropy: anisotropy level (need restart)\n"
            " r_clear_bb: clear back buffer\n"
            " r_draw_sky: draw sky\n"
            " r_effect: choose visual effect\n"
            " r_environment: environment mapping\n"
            " r_field: top-bottom field [0..1]\n"
            " r_flares: draw light flares\n"
            " r_gamma: gamma control (from 0.4 to 4.0)\n"
            " r_lod_bias: lod bias control [-8.0..+8.0]\n"
            " r_mode: video mode (need restart)\n"
            " r_renderpath: render path (need restart)\n"
            " r_samples: antialiasing control (need restart)\n"
            " r_scissor: use light scissoring\n"
            " r_shadows: draw shadows\n"
            " r_target_size: base offscreen size (256, 512, 1024)\n"
            " r_texture_lod: texture simplification (need restart)\n"
            " r_trilinear: trilinear filtering (need restart)\n"
            " r_wireframe: wireframe mode\n"
            " s_refreshrate: video refresh rate\n"
            " s_showconfigonstartup: show configuration window on startup\n"
            " s_texturepack: used texture pack\n"
            " snd_device: sound renderer\n"
            " snd_music: music volume\n"
            " snd_volume: sound volume\n"
            " w_ak: no description\n"
            " w_axe: no description\n"
            " w_brick: no description\n"
            " w_fists: no description\n"
            " w_grenade: no description\n"
            " w_groza: no description\n"
            " w_horn: no description\n"
            " w_katana: no description\n"
            " w_knife: no description\n"
            " w_makarov: no description\n"
            " w_minigun: no description\n"
            " w_saw: no description\n"
            " w_throw: no description\n");
}

// config.cfg never holds these, so only their registration sets them at each start.
TEST_F(ConsoleTest, UnsavedVariablesStartAtTheirDefaults) {
  struct Row {
    const char* name;
    float value;
    const char* reason;
  };
  const Row rows[] = {
      {"r_field", 0.0f, "the top field"},
      {"m_gamespeed", 1.0f, "the game runs at normal speed"},
      {"e_effect_used", 0.0f, "no hero effect"},
      {"e_effect_param_0", 0.0f, "no hero effect"},
      {"e_effect_param_1", 0.0f, "no hero effect"},
      {"e_glow_mul", 1.0f, "glow unscaled"},
      {"e_glow_add", 0.0f, "no glow added"},
  };
  // Exact comparison is fine because 0 and 1 have exact float values.
  for (const Row& row : rows) {
    EXPECT_EQ(Value(row.name), row.value) << row.name << ": " << row.reason;
  }
}

// The stored value can be anything, so the accessors limit it when it is read. Converting 1e30 or
// NaN to int is undefined in C++, so the range has to be applied before the conversion. NaN fails
// ordinary comparisons and needs an outcome of its own, the low end.
TEST_F(ConsoleTest, ClampedAccessorsHoldNonsenseInRange) {
  struct Row {
    float value;
    int clampedInt;
    float clampedFloat;
    const char* reason;
  };
  const Row rows[] = {
      {2.7f, 2, 2.7f, "in range: truncated"},
      {-1.0f, 0, 0.0f, "a -1 list selection"},
      {1e30f, 5, 5.0f, "far too large"},
      {NAN, 0, 0.0f, "not a number gives the low end"},
  };
  core::ConsoleEntry* entry = console.FindEntry("r_mode");
  for (const Row& row : rows) {
    // Written straight into the entry because a typed nan would be stored as 0 and not reach the
    // accessors.
    entry->floatValue = row.value;
    EXPECT_EQ(entry->ClampedInt(0, 5), row.clampedInt) << row.reason;
    EXPECT_FLOAT_EQ(entry->ClampedFloat(0.0f, 5.0f), row.clampedFloat) << row.reason;
  }
}

// Uses no fixture, since the fixture's own console would make Current non-null from the start. The
// inner block ends the console's life, after which Current and the variable pointers must be null
// again, so code that keeps using such a pointer needs a living console.
TEST(ConsoleLifetimeTest, VariablePointersLiveWithTheConsole) {
  EXPECT_EQ(core::Console::Current(), nullptr);
  {
    core::Console console("/x");
    EXPECT_EQ(core::Console::Current(), &console);
    EXPECT_NE(core::cvar::m_filter, nullptr);
  }
  EXPECT_EQ(core::Console::Current(), nullptr);
  EXPECT_EQ(core::cvar::m_filter, nullptr);
}

}  // namespace
