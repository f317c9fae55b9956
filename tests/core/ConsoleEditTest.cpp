// The console's line editing: the toggle key and its switch, typed characters and the
// input line's limit, Enter with the line kept verbatim, Escape, Page Up and Down, the
// history walk over the log's command lines and Tab completion over the entry list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFolder.h"
#include "core/Console.h"
#include "core/KeyBindings.h"
#include "core/Log.h"

namespace {

// OnKey takes these codes with true as its second argument; with false the number is a typed
// character. The two ranges overlap, so the flag decides: 0x21 is Page Up as a key and '!' as a
// character, 0x28 is Down or '('.
constexpr int kGrave = 0xC0;
constexpr int kBackspace = 0x08;
constexpr int kTab = 0x09;
constexpr int kEnter = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kPageUp = 0x21;
constexpr int kPageDown = 0x22;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kDown = 0x28;

// No test here calls Draw, so the slide stands still and an opened console stays in its opening
// state. That is enough for OnKey, which depends on the direction of the slide and not on how far
// it has come.
class ConsoleEditTest : public ::testing::Test {
 protected:
  ConsoleEditTest() : console("/korvel/game") {
    core::OpenLog(folder.path.c_str());
    core::ClearKeyBindings();
  }

  // ASSERT_TRUE in a helper leaves only the helper; the calling test goes on.
  void Open() { ASSERT_TRUE(console.OnKey(kGrave, true)); }
  void Type(const std::string& text) {
    for (char c : text) console.OnKey(static_cast<unsigned char>(c), false);
  }
  void Key(int code) { EXPECT_TRUE(console.OnKey(code, true)) << "key " << code; }
  void Enter(const std::string& line) {
    Type(line);
    Key(kEnter);
  }

  TestFolder folder{"korvel-console-edit"};
  core::Console console;
};

TEST_F(ConsoleEditTest, KeysAreTakenOnlyWhileTheConsoleIsOpenAndNotClosing) {
  EXPECT_FALSE(console.OnKey('a', false)) << "closed";
  EXPECT_FALSE(console.OnKey(kEnter, true));
  Open();
  EXPECT_TRUE(console.IsOpen());
  Type("ab");
  EXPECT_EQ(console.InputLine(), "ab");
  // Opening still: the grave key turns it round, to closing; keys go past it then.
  Key(kGrave);
  EXPECT_FALSE(console.OnKey('c', false));
  EXPECT_EQ(console.InputLine(), "ab");
  Key(kGrave);  // opening again
  Type("`c");
  EXPECT_EQ(console.InputLine(), "abc") << "the grave accent's character is swallowed";
  Key(kBackspace);
  // Left removes the last character just as Backspace does: abc becomes ab, then a.
  Key(kLeft);
  EXPECT_EQ(console.InputLine(), "a");
  Key(kEscape);
  EXPECT_EQ(console.InputLine(), "");
  Key(kBackspace);  // an empty line stays empty
  EXPECT_EQ(console.InputLine(), "");
  EXPECT_TRUE(console.OnKey(0x70, true)) << "every virtual key is taken, even one that does nothing";
}

TEST_F(ConsoleEditTest, TheConsoleKeyDoesNothingWhenTheConsoleIsSwitchedOff) {
  ASSERT_TRUE(console.ExecuteLine("n_enableconsole 0"));
  // The key is still reported as taken although it opens nothing, so the result alone does not
  // tell whether the console reacted.
  EXPECT_TRUE(console.OnKey(kGrave, true));
  EXPECT_FALSE(console.IsOpen());
  EXPECT_FALSE(console.OnKey('a', false));
  ASSERT_TRUE(console.ExecuteLine("n_enableconsole 1"));
  Open();
  EXPECT_TRUE(console.IsOpen());
}

TEST_F(ConsoleEditTest, TheInputLineHoldsSixtyThreeCharacters) {
  Open();
  const std::string line62(62, 'x');
  Type(line62);
  EXPECT_EQ(console.InputLine(), line62);
  Type("y");
  EXPECT_EQ(console.InputLine(), line62 + "y") << "the 63rd character is taken";
  Type("zzz");
  EXPECT_EQ(console.InputLine(), line62 + "y") << "the 64th and later are refused";
  // A history line longer than the input line comes back cut.
  Key(kEscape);
  console.AppendLine(std::string(80, 'h'), true);
  Key(kUp);
  EXPECT_EQ(console.InputLine(), std::string(63, 'h'));
}

TEST_F(ConsoleEditTest, EnterLogsTheLineVerbatimExecutesItAndClearsIt) {
  Open();
  Enter("r_gamma 2");
  EXPECT_EQ(console.InputLine(), "");
  EXPECT_FLOAT_EQ(console.FindEntry("r_gamma")->Float(), 2.0f);
  const std::vector<core::ConsoleLine> lines(console.Lines().begin(), console.Lines().end());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, "r_gamma 2");
  EXPECT_TRUE(lines.back().isCommand);

  Enter("bogus %s %n 100%");
  const std::vector<core::ConsoleLine> after(console.Lines().begin(), console.Lines().end());
  // The echo is logged before the line is run, so the complaint comes after it: command second to
  // last, message last.
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[after.size() - 2].text, "bogus %s %n 100%") << "no format is applied to the echo";
  EXPECT_TRUE(after[after.size() - 2].isCommand);
  EXPECT_EQ(after.back().text, "Unknown function or variable: bogus");
  EXPECT_FALSE(after.back().isCommand);
  Key(kEnter);  // an empty line logs nothing
  EXPECT_EQ(console.Lines().size(), after.size());
}

TEST_F(ConsoleEditTest, PageUpAndPageDownMoveTheViewWithinTheLog) {
  Open();
  for (int i = 0; i < 3; ++i) console.Printf("line %d", i);
  // viewPosition counts the lines up to the last one shown, so 3 means the end of a log of three,
  // and Page Up stops at 1.
  ASSERT_EQ(console.viewPosition, 3);
  const struct {
    int key;
    int expected;
    const char* reason;
  } steps[] = {
      {kPageUp, 2, "one line back"},
      {kPageUp, 1, "to the first line"},
      {kPageUp, 1, "not above the first"},
      {kPageDown, 2, "forward again"},
      {kPageDown, 3, "to the last"},
      {kPageDown, 3, "not past the count"},
  };
  for (const auto& step : steps) {
    Key(step.key);
    EXPECT_EQ(console.viewPosition, step.expected) << step.reason;
  }
}

TEST_F(ConsoleEditTest, HistoryWalksBackAndForthOverTheCommandLines) {
  Open();
  console.Printf("hello");
  Enter("r_gamma 2");
  console.Printf("a message");
  Enter("con_speed 3");  // sets quietly: the command is the last log line
  ASSERT_EQ(console.Lines().back().text, "con_speed 3");
  // The log reads hello, r_gamma 2, a message, con_speed 3. Up looks for a command before the
  // cursor, or from the end when there is none, and Down for one after it. Messages are skipped
  // both ways. Reaching the very last log line going down clears the cursor but keeps the text, so
  // the following Down changes nothing and the following Up finds con_speed 3 again.
  const struct {
    int key;
    const char* input;
    bool hasCursor;
    const char* reason;
  } steps[] = {
      {kUp, "con_speed 3", true, "the later command"},
      {kUp, "r_gamma 2", true, "the earlier command"},
      {kUp, "r_gamma 2", true, "nothing earlier: the earlier one stays"},
      {kDown, "con_speed 3", false, "the later one again; it is the last log line, so the cursor goes"},
      {kDown, "con_speed 3", false, "without a cursor Down does nothing"},
      {kUp, "con_speed 3", true, "a fresh walk starts at the end"},
  };
  for (const auto& step : steps) {
    Key(step.key);
    EXPECT_EQ(console.InputLine(), step.input) << step.reason;
    EXPECT_EQ(console.historyCursor != nullptr, step.hasCursor) << step.reason;
  }
  console.Printf("news");
  EXPECT_EQ(console.historyCursor, nullptr) << "a new log line ends the walk";
}

TEST_F(ConsoleEditTest, UpOnAMessageLastTakesTheCommandBeforeItAndDownPassesMessages) {
  Open();
  Enter("r_gamma 2");
  console.Printf("one");
  Enter("con_speed 3");
  console.Printf("two");
  console.Printf("three");
  // Here the newest command has two messages behind it, so going down to con_speed 3 keeps the
  // cursor. Another Down finds no command among "two" and "three", and that empties the input line
  // and ends the walk.
  Key(kUp);
  EXPECT_EQ(console.InputLine(), "con_speed 3");
  Key(kUp);
  EXPECT_EQ(console.InputLine(), "r_gamma 2");
  Key(kUp);  // the first log line: it stays
  EXPECT_EQ(console.InputLine(), "r_gamma 2");
  Key(kDown);
  EXPECT_EQ(console.InputLine(), "con_speed 3");
  EXPECT_NE(console.historyCursor, nullptr) << "messages follow it";
  Key(kDown);  // no command after it
  EXPECT_EQ(console.InputLine(), "");
  EXPECT_EQ(console.historyCursor, nullptr);
}

TEST_F(ConsoleEditTest, TabStepsThroughTheSortedEntries) {
  const core::ConsoleEntry* last = console.FirstEntry();
  while (last->next) last = last->next;
  // The first Tab trims the text and takes the first entry that does not sort before it, or the
  // head of the list if there is none; further Tabs take the next entry. The trailing blank lets a
  // value be typed at once. With r_t the search lands on r_target_size, and the list then gives
  // r_texture_lod and r_trilinear.
  const struct {
    std::string typed;
    std::vector<std::string> completions;  // after each Tab; "" a cleared line
    const char* reason;
  } cases[] = {
      {"r_t", {"r_target_size ", "r_texture_lod ", "r_trilinear "}, "a prefix, then the entries after it"},
      {"zz", {"b_god "}, "nothing sorts after it: the head of the list"},
      {"  r_gamma ", {"r_gamma "}, "blanks around the text are trimmed; an exact name"},
      {last->name, {last->name + " ", ""}, "past the last entry the line is cleared"},
  };
  Open();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reason);
    Key(kEscape);
    Type(row.typed);
    for (const std::string& expected : row.completions) {
      Key(kTab);
      EXPECT_EQ(console.InputLine(), expected);
    }
  }
}

TEST_F(ConsoleEditTest, AnyOtherKeyEndsATabCycle) {
  Open();
  Type("r_t");
  Key(kTab);
  ASSERT_EQ(console.InputLine(), "r_target_size ");
  // Typing x and deleting it restores the text but ends the cycle. The next Tab therefore searches
  // again, trims the blank and finds r_target_size itself; a cycle still running would have gone
  // to r_texture_lod.
  Type("x");
  Key(kBackspace);
  Key(kTab);
  EXPECT_EQ(console.InputLine(), "r_target_size ") << "a new cycle finds the exact name again";
  Key(kTab);
  EXPECT_EQ(console.InputLine(), "r_texture_lod ");
  Key(kEscape);
  // An empty line is not searched, or the head of the list would come up as a match.
  Key(kTab);
  EXPECT_EQ(console.InputLine(), "") << "Tab on an empty line does nothing";
}

}  // namespace
