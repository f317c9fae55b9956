/*
 * Checks which texts may be handed to the desktop's opener and in what form they reach it. Most
 * tests call DecideShellTarget with a text and a real temporary folder tree, and look at the
 * target, the argument and the reason it returns. The last test goes through ShellExecute itself,
 * with a script in place of xdg-open that records its arguments, and reads the log for the
 * refusals. That test depends on its order of steps: the search path, the current folder and the
 * log have to be set up before the first call.
 */
#include "core/ShellExecute.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/Log.h"
#include "TestFolder.h"
#include "FileText.h"

namespace {

namespace fs = std::filesystem;
using core::ShellTarget;

// A game folder with one of each kind of thing a level could name, and a folder beside it.
class ShellExecuteTest : public ::testing::Test {
 protected:
  // Builds the tree anew for each test. The names are lower case on purpose, so the rows that
  // spell them differently can succeed only through a search that ignores case.
  void SetUp() override {
    root = folder.path;
    game = root / "game";
    fs::create_directories(game / "docs");
    fs::create_directories(root / "outside");
    std::ofstream(game / "readme.txt") << "text";
    std::ofstream(game / "\u0421\u043F\u0440\u0430\u0432\u043A\u0430.txt") << "text";  // Справка.txt
    std::ofstream(game / "docs" / "manual.html") << "<html/>";
    // Has the same name as the file one level up, so a lookup that ignored the folder part would
    // find the wrong one.
    std::ofstream(game / "docs" / "readme.txt") << "text";
    std::ofstream(game / "tool.sh") << "#!/bin/sh\n";
    // Adds the one bit to whatever the file was created with. The content does not matter here;
    // the permission decides.
    fs::permissions(game / "tool.sh", fs::perms::owner_exec, fs::perm_options::add);
    std::ofstream(game / "group.sh") << "#!/bin/sh\n";
    // Executable by the group but not by its owner: a check of the owner's bit alone would let
    // this file through.
    fs::permissions(game / "group.sh", fs::perms::group_exec, fs::perm_options::add);
    std::ofstream(root / "outside" / "secret.txt") << "no";
    // The link lies in the game folder and its target does not, so the decision has to rest on the
    // resolved path and not on the name.
    fs::create_symlink(root / "outside" / "secret.txt", game / "link.txt");
    fs::create_symlink(game / "readme.txt", game / "inner-link.txt");
    ::mkfifo((game / "pipe").c_str(), 0600);
  }
  TestFolder folder{"korvel-shellexec"};
  // The root holds both the game folder and the one beside it, which makes "../outside" a path
  // that really exists. Those rows are therefore refused for leaving the folder and not for a
  // missing file.
  fs::path root, game;
};

// Each row is decided on its own against the same tree. The rows in another case repeat earlier
// refusals, because finding a file by a looser comparison must not skip the checks for executables
// and for links that lead outside.
TEST_F(ShellExecuteTest, OnlySafeAddressesAndPlainFilesInsideTheGameFolderAreOpened) {
  struct Row {
    std::string text;
    ShellTarget target;
    const char* reason;
  } const rows[] = {
      {"http://example.com/", ShellTarget::Address, "web address"},
      {"https://example.com/a?b=c&d", ShellTarget::Address, "secure web address with a query"},
      {"HTTPS://EXAMPLE.COM", ShellTarget::Address, "schemes compare without case"},
      {"mailto:team@example.com", ShellTarget::Address, "mail address"},
      {"http://", ShellTarget::Refused, "a scheme with nothing after it"},
      {"file:///etc/passwd", ShellTarget::Refused, "file addresses could reach anything"},
      {"javascript:alert(1)", ShellTarget::Refused, "script addresses"},
      {"smb://server/share", ShellTarget::Refused, "other schemes"},
      {"C:\\Windows\\notepad.exe", ShellTarget::Refused, "a Windows drive path"},
      {"https://a.com/\nrm", ShellTarget::Refused, "control characters"},
      {"", ShellTarget::Refused, "empty text"},
      {"readme.txt", ShellTarget::File, "a plain file of the game folder"},
      {"docs\\manual.html", ShellTarget::File, "backslashes as the level wrote them"},
      {"docs/manual.html", ShellTarget::File, "forward slashes too"},
      {"docs", ShellTarget::File, "a folder"},
      {".", ShellTarget::File, "the game folder itself"},
      {"inner-link.txt", ShellTarget::File, "a link that stays inside"},
      {"tool.sh", ShellTarget::Refused, "executable by its owner"},
      {"group.sh", ShellTarget::Refused, "executable by its group"},
      {"missing.txt", ShellTarget::Refused, "a file that does not exist"},
      {"../outside/secret.txt", ShellTarget::Refused, "climbing out of the game folder"},
      {"docs/../../outside", ShellTarget::Refused, "climbing out through a subfolder"},
      {"link.txt", ShellTarget::Refused, "a link that leads outside"},
      {"pipe", ShellTarget::Refused, "neither a file nor a folder"},
      {"/etc/hostname", ShellTarget::Refused, "an absolute path outside"},
      {"-readme.txt", ShellTarget::Refused, "no option-like name exists to open"},
      {"Docs\\Readme.TXT", ShellTarget::File, "any case and backslashes, as levels written on Windows name files"},
      {"README.TXT", ShellTarget::File, "a file in another case"},
      {"DOCS", ShellTarget::File, "a folder in another case"},
      {"Tool.SH", ShellTarget::Refused, "an executable found by another case is still refused"},
      {"LINK.TXT", ShellTarget::Refused, "a link found by another case still may not lead outside"},
      {"Docs\\..\\..\\outside\\secret.txt", ShellTarget::Refused, "climbing out with backslashes"},
      {"\\etc\\hostname", ShellTarget::Refused, "an absolute path outside, with backslashes"},
      {"\u0441\u043F\u0440\u0430\u0432\u043A\u0430.TXT", ShellTarget::File,
       "a Cyrillic name in another case (справка.TXT)"},
  };
  for (const Row& row : rows) {
    // The folder is passed in, so these rows do not depend on the current folder of the process.
    const core::ShellDecision decision = core::DecideShellTarget(row.text, game);
    EXPECT_EQ(decision.target, row.target) << row.reason << ": " << row.text;
    if (decision.target == ShellTarget::Refused) {
      // A refusal must carry no argument, so a caller that overlooks the target has nothing to
      // open, and must give a reason, which ShellExecute writes to the log.
      EXPECT_TRUE(decision.argument.empty()) << row.reason;
      EXPECT_STRNE(decision.reason, "") << row.reason;
    }
  }
}

// A full path starts with a slash, so no file name can be taken for an option by the opener, even
// one that begins with a dash.
TEST_F(ShellExecuteTest, FilesArePassedAsFullPathsSoTheOpenerNeverSeesAnOption) {
  const core::ShellDecision decision = core::DecideShellTarget("docs\\manual.html", game);
  ASSERT_EQ(decision.target, ShellTarget::File);
  // The expected path is canonical as well; otherwise a link somewhere above the temporary folder
  // would make two names of the same file differ.
  EXPECT_EQ(decision.argument, fs::canonical(game / "docs" / "manual.html").string());
}

// On a file system that respects case, the spelling of the level would name nothing, so the opener
// needs the spelling found on disk, for the folder and the file alike.
TEST_F(ShellExecuteTest, NameInAnotherCaseIsPassedAsSpelledOnDisk) {
  const core::ShellDecision decision = core::DecideShellTarget("Docs\\Readme.TXT", game);
  ASSERT_EQ(decision.target, ShellTarget::File);
  EXPECT_EQ(decision.argument, fs::canonical(game / "docs" / "readme.txt").string());
}

// An absolute path is not refused as such; what counts is where it leads. Compare "/etc/hostname"
// in the table above.
TEST_F(ShellExecuteTest, AbsolutePathInsideTheGameFolderIsOpened) {
  const core::ShellDecision decision = core::DecideShellTarget((game / "readme.txt").string(), game);
  EXPECT_EQ(decision.target, ShellTarget::File);
}

// The engine function with a stand-in opener first in PATH that writes down each
// argument it gets on a line of its own.
TEST_F(ShellExecuteTest, OpenerGetsTheTextAsOneArgumentAndRefusalsAreLogged) {
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  const fs::path record = root / "opened.txt";
  // Writes each argument in brackets on its own line. A text split at its blank would give two
  // lines, and one run by a shell would lose its "$(reboot)".
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\" >> '" << record.string() << "'; done\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // The new folder goes in front, so this script is found before an installed xdg-open, while the
  // rest stays reachable for the shell that runs it.
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  // ShellExecute takes no folder, so "tool.sh" is found only if the process stands in the game
  // folder.
  fs::current_path(game);
  core::OpenLog(game.c_str());

  core::ShellExecute("https://example.com/a b;$(reboot)");
  core::ShellExecute("tool.sh");
  // A null pointer has to be treated like an empty text; the last check looks for exactly that
  // line in the log.
  core::ShellExecute(nullptr);

  // The opener runs beside the test, so its file may appear later. The wait ends as soon as the
  // file exists, after about 2 seconds at most (200 times 10 ms).
  for (int i = 0; i < 200 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The shell creates the file before echo has written to it, so its existence alone does not mean
  // that the line is complete. The pause also gives a wrongly started second opener time to show
  // up.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The whole content is compared, so this also proves that neither refused text reached the
  // opener.
  EXPECT_EQ(ReadText(record), "[https://example.com/a b;$(reboot)]\n");
  const std::string log = ReadText(game / "log.out");
  EXPECT_NE(log.find("ShellExecute: \"tool.sh\" ignored: an executable file"), std::string::npos) << log;
  EXPECT_NE(log.find("ShellExecute: \"\" ignored: empty text"), std::string::npos) << log;
}

}  // namespace
