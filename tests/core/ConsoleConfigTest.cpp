/*
 * Checks how the console saves its settings and key bindings to config.cfg and reads them back.
 * The tests work in a folder of their own: a test changes settings or writes a file by hand, calls
 * SaveConfig or LoadConfig, then compares the file's text, the entries, the bindings or log.out
 * with exact expectations. Entry values belong to the console object, while the bindings, the log
 * and the resource list belong to the whole process. The fixture therefore resets those before a
 * test and rebuilds the console when a test needs the defaults again.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DecimalCommaLocale.h"
#include "FileText.h"
#include "TestFolder.h"
#include "core/Console.h"
#include "core/KeyBindings.h"
#include "core/Log.h"
#include "core/ResourceList.h"

namespace {

// What a console with every default writes, its base_dir being "/korvel/game".
const char* const kDefaultConfig =
    "bind ESCAPE MENU\n"
    "bind 1 WEAPON_1\nbind 2 WEAPON_2\nbind 3 WEAPON_3\nbind 4 WEAPON_4\nbind 5 WEAPON_5\n"
    "bind 6 WEAPON_6\nbind 7 WEAPON_7\nbind 8 WEAPON_8\nbind 9 WEAPON_9\n"
    "bind W WALK_FORWARD\nbind E USE\nbind R RELOAD\nbind [ PREV_WEAPON\n"
    "bind ] NEXT_WEAPON\nbind LEFT_CTRL ATTACK\nbind A WALK_LEFT\nbind S WALK_BACK\n"
    "bind D WALK_RIGHT\nbind ' CONSOLE\nbind LEFT_SHIFT SPEED\nbind Z DUCK\n"
    "bind SPACE JUMP\nbind F5 QUICK_SAVE\nbind F9 QUICK_LOAD\nbind PRINTSCR SCREENSHOT\n"
    "bind UPARROW WALK_FORWARD\nbind LEFTARROW WALK_LEFT\nbind RIGHTARROW WALK_RIGHT\n"
    "bind DOWNARROW WALK_BACK\nbind MOUSE0 ATTACK\nbind MOUSE1 ALT_ATTACK\n"
    "bind MOUSE2 USE\nbind MWHEELUP PREV_WEAPON\nbind MWHEELDOWN NEXT_WEAPON\n"
    "b_god 0.0000\nb_noclip 0.0000\nbase_dir \"/korvel/game\"\ncon_speed 1.0000\n"
    "m_filter 1.0000\nm_pitch 0.2000\nm_yaw 0.2000\n"
    "n_drawcounters 0.0000\nn_drawfps 0.0000\nn_enableconsole 1.0000\nn_ingame 0.0000\n"
    "p_always_run 1.0000\np_player_speed 8.0000\n"
    "r_anisotropy 1.0000\nr_clear_bb 1.0000\nr_draw_sky 1.0000\nr_effect \"_default\"\n"
    "r_environment 1.0000\nr_flares 1.0000\nr_gamma 1.0000\nr_lod_bias 0.0000\n"
    "r_mode 2.0000\nr_renderpath -1.0000\nr_samples 0.0000\nr_scissor 1.0000\n"
    "r_shadows 1.0000\nr_target_size 512.0000\nr_texture_lod 0.0000\nr_trilinear 1.0000\n"
    "r_wireframe 0.0000\ns_refreshrate 100.0000\ns_showconfigonstartup 1.0000\n"
    "s_texturepack \"texturepack_hi.ezd\"\nsnd_device -1.0000\nsnd_music 0.8000\n"
    "snd_volume 1.0000\n"
    "w_ak 20.0000\nw_axe 35.0000\nw_brick 25.0000\nw_fists 20.0000\nw_grenade 250.0000\n"
    "w_groza 25.0000\nw_horn 20.0000\nw_katana 50.0000\nw_knife 25.0000\n"
    "w_makarov 20.0000\nw_minigun 30.0000\nw_saw 10.0000\nw_throw 50.0000\n";

// Members are built in the order they are declared and destroyed in reverse, so folder exists
// before OpenLog uses its path and outlives the console. The console is made last in the
// constructor body, once the log is open and the bindings and resource list shared by the process
// are empty.
class ConsoleConfigTest : public ::testing::Test {
 protected:
  ConsoleConfigTest() {
    core::OpenLog(folder.path.c_str());
    core::ClearKeyBindings();
    core::ResetResourceList(0);  // each test starts with the empty list of a fresh run
    console = std::make_unique<core::Console>("/korvel/game");
  }

  // A fresh console, as at the next start of the program.
  void Restart() {
    // The old console is destroyed before the next one is built; with the assignment alone,
    // make_unique would construct the second while the first still lived. Bindings survive this,
    // since they are not part of the console.
    console.reset();
    console = std::make_unique<core::Console>("/korvel/game");
  }

  // log.out without its first line.
  std::string LogLines() {
    const std::string log = ReadText(folder.path / "log.out");
    // Without a line feed find returns npos, and npos + 1 wraps to 0, so the whole text comes back
    // instead of an exception.
    return log.substr(log.find('\n') + 1);
  }

  float Value(const char* name) { return console->FindEntry(name)->Float(); }

  TestFolder folder{"korvel-console"};
  std::unique_ptr<core::Console> console;
};

TEST_F(ConsoleConfigTest, DefaultsAreWrittenInTheExactFormat) {
  core::ApplyDefaultKeyBindings();
  ASSERT_TRUE(console->SaveConfig(folder.path.string()));
  EXPECT_EQ(ReadText(folder.path / "config.cfg"), kDefaultConfig);
  EXPECT_FALSE(std::filesystem::exists((folder.path / "config.cfg.tmp").string()));
}

TEST_F(ConsoleConfigTest, NumbersAreReadAndWrittenInTheCLocaleWhateverTheProcessUses) {
  if (!UseDecimalCommaLocale(folder)) GTEST_SKIP() << "no locale with a decimal comma";
  char sample[16];
  std::snprintf(sample, sizeof sample, "%.1f", 1.5);
  EXPECT_STREQ(sample, "1,5") << "the process really uses a decimal comma";
  console->ExecuteLine("r_gamma 1.5");
  EXPECT_FLOAT_EQ(Value("r_gamma"), 1.5f);
  console->ExecuteLine("r_gamma");
  EXPECT_EQ(console->LastLine(), "r_gamma = 1.500000");
  const bool isSaved = console->SaveConfig(folder.path.string());
  // The locale is set back before the first ASSERT after the save, because a failing ASSERT leaves
  // the test at once and the tests after it would run with the decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_TRUE(isSaved);
  EXPECT_NE(ReadText(folder.path / "config.cfg").find("\nr_gamma 1.5000\n"), std::string::npos);
}

TEST_F(ConsoleConfigTest, SavedFileRoundTripsByteForByte) {
  core::ApplyDefaultKeyBindings();
  const std::string currentDir = std::filesystem::current_path().string();
  // The numbers have at most four decimals, so the file's format holds them fully: 1.37 becomes
  // 1.3700 and -0.125 becomes -0.1250. base_dir is set to the current folder because loading puts
  // that folder there anyway; with the fixture's /korvel/game the second file would differ from
  // the first.
  for (const std::string& line : std::initializer_list<std::string>{
           "bind mouse1 jump", "unbind W", "bind KP_5 ZOOM", "bind CONTROLLER5 PAUSE",
        "r_gamma 1.37", "snd_device 3", "m_yaw -0.125", "r_effect \"night vision\"",
        "r_field 1", "base_dir \"" + currentDir + "\""}) {
    console->ExecuteLine(line.c_str());
  }
  ASSERT_TRUE(console->SaveConfig(folder.path.string()));
  const std::string first = ReadText(folder.path / "config.cfg");
  EXPECT_EQ(first.find("r_field"), std::string::npos) << "r_field is never saved";
  EXPECT_NE(first.find("\nr_effect \"night vision\"\n"), std::string::npos);

  // A new console alone does not clear the key table; without this call the checks on keys 241 and
  // 17 could pass on what was left from before the load.
  core::ClearKeyBindings();
  Restart();
  console->LoadConfig(folder.path.string());
  EXPECT_FLOAT_EQ(Value("r_gamma"), 1.37f);
  EXPECT_EQ(console->FindEntry("r_effect")->stringValue, "night vision");
  EXPECT_EQ(core::KeyBinding(241), int(core::Action::Jump));
  EXPECT_EQ(core::KeyBinding(17), core::kNoAction);
  ASSERT_TRUE(console->SaveConfig(folder.path.string()));
  EXPECT_EQ(ReadText(folder.path / "config.cfg"), first);
  EXPECT_EQ(LogLines(), "") << "a saved file loads without a complaint";
}

TEST_F(ConsoleConfigTest, MissingFileGivesDefaultBindingsAndBaseDirIsTheCurrentFolder) {
  console->LoadConfig(folder.path.string());
  int key1 = 0, key2 = 0;
  core::FindKeysByAction(int(core::Action::WalkForward), key1, key2);
  EXPECT_EQ(key1, 17);
  EXPECT_EQ(key2, 200);
  EXPECT_EQ(console->FindEntry("base_dir")->stringValue, std::filesystem::current_path().string());
}

TEST_F(ConsoleConfigTest, CurrentFolderBecomesBaseDirAndIsSearchedForFiles) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path);
  WriteText(folder.path / "thing.txt", "x");
  WriteText(folder.path / "config.cfg", "base_dir \"/elsewhere\"\n");
  console->LoadConfig(folder.path.string());
  // The current folder belongs to the process, so it is restored before a failing check can end
  // the test.
  std::filesystem::current_path(previous);
  EXPECT_EQ(console->FindEntry("base_dir")->stringValue, folder.path.string());
  EXPECT_EQ(core::GetResourceList().GameFolder(), folder.path.string());
  ASSERT_EQ(core::GetResourceList().Count(), 1);
  core::ResourceSupplier supplier;
  EXPECT_TRUE(core::GetResourceList().FindSupplier("THING.TXT", supplier));
  EXPECT_EQ(LogLines(), "") << "the folder lies inside the game folder";
}

TEST_F(ConsoleConfigTest, FileWithoutBindLinesLeavesEveryKeyUnbound) {
  // The defaults are set first so that the load has something to remove. A file that exists
  // replaces the whole table, even with no bind line, whereas a missing one brings the default
  // bindings.
  core::ApplyDefaultKeyBindings();
  WriteText(folder.path / "config.cfg", "r_gamma 2\n");
  console->LoadConfig(folder.path.string());
  for (int key = 0; key < core::kBindingSlotCount; ++key) {
    EXPECT_EQ(core::KeyBinding(key), core::kNoAction) << key;
  }
  EXPECT_FLOAT_EQ(Value("r_gamma"), 2.0f);
}

TEST_F(ConsoleConfigTest, CrLfLinesAndAMissingLastLineFeedReadLikeLfLines) {
  WriteText(folder.path / "config.cfg", "bind W JUMP\r\nr_gamma 2\r\nr_mode 1");
  console->LoadConfig(folder.path.string());
  EXPECT_EQ(core::KeyBinding(17), int(core::Action::Jump));
  EXPECT_FLOAT_EQ(Value("r_gamma"), 2.0f);
  EXPECT_FLOAT_EQ(Value("r_mode"), 1.0f) << "the last line without a line feed still runs";
  EXPECT_EQ(LogLines(), "");
}

TEST_F(ConsoleConfigTest, HandWrittenFileLoadsWhatIsValidAndLogsTheRest) {
  const std::string overlong = "s_texturepack \"" + std::string(2000, 'x') + "\"";
  WriteText(folder.path / "config.cfg",
               "bind W WALK_FORWARD\n"
               "bind Q FLY\n"
               "bind CONTROLLER6 JUMP\n"
               "bind NOSUCHKEY JUMP\n"
               "r_gamma 2.5\n"
               "r_gama 2\n"
               "m_pitch abc\n" +
                   overlong +
                   "\n"
                   "s_texturepack \"my pack.ezd\"\n"
                   "r_mode 1 2\n"
                   "unbind Q\n"
                   "w_ak 1e3 // stronger\n"
                   "# not a comment\n");
  console->LoadConfig(folder.path.string());
  EXPECT_EQ(core::KeyBinding(17), int(core::Action::WalkForward));
  EXPECT_EQ(core::KeyBinding(16), core::kNoAction);
  EXPECT_FLOAT_EQ(Value("r_gamma"), 2.5f);
  EXPECT_FLOAT_EQ(Value("m_pitch"), 0.0f) << "text without a number reads as 0, as atof did";
  EXPECT_FLOAT_EQ(Value("r_mode"), 2.0f);
  // The exponent form is read, and the text from // on is dropped, so it does not count as a
  // second parameter.
  EXPECT_FLOAT_EQ(Value("w_ak"), 1000.0f);
  EXPECT_EQ(console->FindEntry("s_texturepack")->stringValue, "my pack.ezd");
  EXPECT_EQ(LogLines(),
            "config.cfg:2: bind: invalid action\n"
            "config.cfg:3: bind: invalid key\n"
            "config.cfg:4: bind: invalid key\n"
            "config.cfg:6: Unknown function or variable: r_gama\n"
            "config.cfg:7: set var: abc is not a number, read as 0.000000\n"
            "config.cfg:8: line longer than 1023 characters, ignored\n"
            "config.cfg:10: set var: expected 1 parameter\n"
            "config.cfg:13: Unknown function or variable: #\n");
}

TEST_F(ConsoleConfigTest, LineOf1023CharactersIsReadAndOneMoreIsIgnored) {
  // "r_gamma 2.5 //" padded with the comment to the length of the row.
  const auto Line = [](size_t length) {
    // The start is 14 characters long, so Line(1023) adds 1009. A length below 14 would wrap the
    // unsigned subtraction to a huge count.
    const std::string start = "r_gamma 2.5 //";
    return start + std::string(length - start.size(), 'c');
  };
  struct Row {
    std::string text;
    float gamma;
    const char* log;
    const char* reason;
  };
  const Row rows[] = {
      {Line(1023), 2.5f, "", "1023 characters: the most a line holds"},
      {Line(1024), 1.0f, "config.cfg:1: line longer than 1023 characters, ignored\n", "one more"},
      {Line(1023) + "\r\n", 2.5f, "", "a carriage return is no part of the line"},
  };
  for (const Row& row : rows) {
    // Reopening starts log.out afresh, so the complaint of the second row does not show up in the
    // third. Restart brings r_gamma back to 1, which the second row must still read after its line
    // is ignored.
    core::OpenLog(folder.path.c_str());
    Restart();
    WriteText(folder.path / "config.cfg", row.text);
    console->LoadConfig(folder.path.string());
    EXPECT_FLOAT_EQ(Value("r_gamma"), row.gamma) << row.reason;
    EXPECT_EQ(LogLines(), row.log) << row.reason;
  }
}

TEST_F(ConsoleConfigTest, SaveReplacesTheOldFileAndFailureKeepsIt) {
  WriteText(folder.path / "config.cfg", "old settings\n");
  ASSERT_TRUE(console->SaveConfig(folder.path.string()));
  EXPECT_NE(ReadText(folder.path / "config.cfg"), "old settings\n");

  WriteText(folder.path / "config.cfg", "old settings\n");
  // A folder of that name makes the save fail before config.cfg is touched, and the log then names
  // the temporary file.
  std::filesystem::create_directory((folder.path / "config.cfg.tmp").string());  // cannot be opened
  EXPECT_FALSE(console->SaveConfig(folder.path.string()));
  EXPECT_EQ(ReadText(folder.path / "config.cfg"), "old settings\n");
  EXPECT_NE(LogLines().find("config.cfg.tmp"), std::string::npos);

  EXPECT_FALSE(console->SaveConfig((folder.path / "no/such/folder").string()));
}

}  // namespace
