// Save games: the header's fields at their offsets, the slot functions and texts,
// headers that lie, failed writes, a writer killed half way, and the quick keys.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "SceneFileFixture.h"

namespace {

using test::ObjectXml;
namespace fs = std::filesystem;

// Drives the real save and load functions of a scene against files in the test's saves folder,
// then checks the bytes, log lines and notes they leave. The fixture fixes the clock, the
// difficulty and the pressed key through hooks. A scene gets its hooks when it is made, so a test
// that changes one makes the scene anew or hands the set over with SetHooks. Saves come from
// SaveGame, from a quick key or from WriteHeader, which forges a header, and a forked child plays
// the writer that dies.
constexpr size_t kHeaderBytes = 131096;
// "Ошибка сохранения игры", "Игра сохранена успешно", "Быстрое сохранение не найдено!"
const char kSaveFailed[] = "\xCE\xF8\xE8\xE1\xEA\xE0 \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xFF \xE8\xE3\xF0\xFB";
// One byte per letter, written as escapes, so the comparison with a note does not depend on how
// this source file is encoded.
const char kSaved[] = "\xC8\xE3\xF0\xE0 \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE0 \xF3\xF1\xEF\xE5\xF8\xED\xEE";
const char kNoQuickSave[] =
    "\xC1\xFB\xF1\xF2\xF0\xEE\xE5 \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE5 \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE!";

// Reads low byte first by going down from the highest byte: 53 41 56 00 gives 0x00564153. The
// caller must make sure that four bytes exist at the offset.
uint32_t U32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}
uint16_t U16(const std::string& bytes, size_t at) {
  // Without the casts to uint8_t a signed char such as 0xEA would extend its sign over the high
  // byte; EA 07 must give 2026.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

class SaveGamesTest : public test::SceneFileTest {
 protected:
  void SetUp() override {
    // The hooks are set before the base SetUp because that makes the scene from them. The lambda
    // reads time when it is called, so the fields may be filled in afterwards.
    hooks.localTime = [this] { return time; };
    hooks.gameDifficulty = [] { return 3u; };
    hooks.setGameDifficulty = [this](uint32_t difficulty) { difficulty_ = difficulty; };
    hooks.isSaveEnabled = [] { return true; };
    hooks.isMenuEnabled = [] { return true; };
    // The previous state is never reported as down, so a key left in pressedAction counts as a new
    // press on every frame until the test clears it.
    hooks.isActionPressed = [this](int action, bool prev) { return !prev && action == pressedAction; };
    test::SceneFileTest::SetUp();
    // tm counts years from 1900 and months from 0, so 11 is December and must reach the header as
    // 12.
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 17;
    time.tm_wday = 4;
    time.tm_hour = 7;
    time.tm_min = 5;
    time.tm_sec = 9;
  }
  fs::path SavePath(const char* name) const { return root / "saves" / name; }
  std::string SaveBytes(const char* name) const { return ReadText(SavePath(name)); }
  void LoadSmallLevel() {
    Scene().LoadLevelFromText("<scene><dynamic_objects>" + ObjectXml("name=\"hero\" scriptname=\"hero\"", 3) +
                              "</dynamic_objects></scene>");
    Scene().DispatchMessages();
  }
  // A file in saves/ with a header whose time fields are given and the rest zero.
  void WriteHeader(const char* name, std::initializer_list<uint16_t> timeFields, uint32_t magic = 0x00564153) {
    std::string bytes(kHeaderBytes, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(magic >> (8 * i));
    // The time fields start after 4 bytes of magic and 256 x 128 pixels of 4 bytes: 4 + 131072 =
    // 131076. Eight fields fill the 16 bytes up to the difficulty at 131092; a ninth would run
    // into it.
    size_t at = 131076;
    for (uint16_t field : timeFields) {
      bytes[at++] = static_cast<char>(field);
      bytes[at++] = static_cast<char>(field >> 8);
    }
    test::WriteFileBytes(SavePath(name), bytes + "<scene/>");
  }

  std::tm time{};
  // Stays 0 until a load hands over a difficulty. The hook above reports 3 when saving, so the two
  // cannot be confused.
  uint32_t difficulty_ = 0;
  int pressedAction = 0;
};

TEST_F(SaveGamesTest, TheHeaderHoldsItsFieldsAtTheirOffsets) {
  // A grab of 512 x 256: each thumbnail pixel is the pixel at twice its place.
  hooks.grabScreen = [](int& width, int& height, std::vector<uint8_t>& pixels) {
    width = 512;
    height = 256;
    pixels.assign(512 * 256 * 4, 0);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 512; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * 512 + x) * 4];
        // The byte wraps at 256, so a column tells itself apart only in the left half of the grab;
        // the pixel checked below comes from x = 200.
        p[0] = static_cast<uint8_t>(x);
        p[1] = static_cast<uint8_t>(y);
        p[2] = 7;
        p[3] = 255;
      }
    }
    return true;
  };
  MakeScene();
  LoadSmallLevel();
  ASSERT_TRUE(Scene().SaveGame(4));
  const std::string bytes = SaveBytes("savegame_004.sav");
  ASSERT_GT(bytes.size(), kHeaderBytes);
  EXPECT_EQ(bytes.substr(0, 4), std::string("SAV\0", 4));
  // Rows are 256 pixels wide, so the offset is 4 + (10 x 256 + 100) x 4 = 10644. That pixel comes
  // from x = 200, y = 20 of the grab.
  const size_t pixel = 4 + (static_cast<size_t>(10) * 256 + 100) * 4;  // row 10, column 100
  EXPECT_EQ(static_cast<uint8_t>(bytes[pixel]), 200);
  EXPECT_EQ(static_cast<uint8_t>(bytes[pixel + 1]), 20);
  EXPECT_EQ(static_cast<uint8_t>(bytes[pixel + 2]), 7);
  EXPECT_EQ(static_cast<uint8_t>(bytes[pixel + 3]), 255);
  // The weekday stands between month and day. The last field is 0, since tm holds nothing finer
  // than seconds.
  const uint16_t expected[8] = {2026, 12, 4, 17, 7, 5, 9, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(U16(bytes, 131076 + 2 * i), expected[i]) << "time field " << i;
  EXPECT_EQ(U32(bytes, 131092), 3u);
  EXPECT_EQ(bytes.substr(kHeaderBytes), Scene().WriteSceneXml()) << "the document follows, without a zero";
  EXPECT_FALSE(fs::exists(SavePath("savegame_004.sav.tmp")));
}

TEST_F(SaveGamesTest, WithoutAGrabTheThumbnailIsBlack) {
  ASSERT_TRUE(Scene().SaveGame(-1));
  const std::string bytes = SaveBytes("quicksave.sav");
  ASSERT_GE(bytes.size(), kHeaderBytes);
  EXPECT_EQ(bytes.substr(4, 4), std::string("\0\0\0\xFF", 4));
  // The last of the 32768 pixels, 4 bytes before the time fields, shows that the whole thumbnail
  // was filled and not just its start.
  EXPECT_EQ(bytes.substr(131072, 4), std::string("\0\0\0\xFF", 4));
  EXPECT_FALSE(Scene().SaveGame(-2)) << "below the quick save";
  EXPECT_FALSE(Scene().SaveGame(1000)) << "past the last slot";
}

TEST_F(SaveGamesTest, SlotsAreCountedAndChosenAmongTheFilesThatExist) {
  int shots = 0;
  int resets = 0;
  hooks.showSaveShot = [&](const std::vector<uint8_t>& pixels) {
    EXPECT_EQ(pixels.size(), 256u * 128 * 4);
    ++shots;
  };
  hooks.resetSaveShot = [&] { ++resets; };
  MakeScene();
  EXPECT_EQ(Scene().GetSlotCount(), 0);
  // The argument is a position among the existing files, not a slot number, so with no files even
  // 0 is out of range.
  Scene().SetActiveSlot(0, true);
  EXPECT_EQ(Scene().activeSaveSlot, 0) << "no file: nothing changes";
  EXPECT_EQ(shots, 0);

  WriteHeader("quicksave.sav", {2026, 1, 0, 2, 3, 4, 5, 6});
  WriteHeader("savegame_003.sav", {2026, 12, 4, 17, 7, 5, 9, 0});
  test::WriteFileBytes(SavePath("savegame_005.sav.tmp"), std::string("left over"));
  EXPECT_EQ(Scene().GetSlotCount(), 2) << "a leftover .tmp is no slot";
  // The quick save comes first in the order, so position 1 is savegame_003, whose slot number is
  // 3. With false as the second argument no picture is shown.
  Scene().SetActiveSlot(1, false);
  EXPECT_EQ(Scene().activeSaveSlot, 3);
  EXPECT_EQ(shots, 0);
  Scene().SetActiveSlot(0, true);
  EXPECT_EQ(Scene().activeSaveSlot, -1);
  EXPECT_EQ(shots, 1);
  Scene().SetActiveSlot(2, true);
  EXPECT_EQ(Scene().activeSaveSlot, -1) << "past the files: nothing changes";

  char text[40];
  std::memset(text, '#', sizeof text);
  Scene().SetActiveSlot(1, false);
  Scene().GetSaveText(text);
  // The literal is split after each \x01 because a hex escape takes in all hex digits that follow,
  // here the 17 of the date.
  EXPECT_STREQ(text, "savegame_003\x01" "17-12-2026\x01" "07-05-09");

  // Position -1 asks for a new save. It must not be mixed up with slot number -1, which is the
  // quick save.
  Scene().SetActiveSlot(-1, false);
  EXPECT_EQ(Scene().activeSaveSlot, scene::kNewSaveSlot);
  Scene().GetSaveText(text);
  EXPECT_STREQ(text, "\xCD\xEE\xE2\xFB\xE9 \xF1\xEB\xEE\xF2\x01\x01");
  EXPECT_GE(resets, 2);

  // A new slot saves into the lowest number without a file.
  WriteHeader("savegame_000.sav", {2026});
  WriteHeader("savegame_001.sav", {2026});
  Scene().CallSave();
  EXPECT_TRUE(Scene().isSaveRequested);
  EXPECT_EQ(Scene().saveSlot, 2);
}

TEST_F(SaveGamesTest, TheSaveTextNeverPassesItsBufferAndNamesAMissingOrBadFile) {
  const struct {
    int slot;
    const char* file;  // written with a five-digit year; null: none
    uint32_t magic;
    const char* text;
    const char* reason;
  } cases[] = {
      {999, "savegame_999.sav", 0x00564153, "savegame_999\x01" "31-12-10000\x01" "23-59-5", "the seconds cut at 32 bytes"},
      {7, nullptr, 0, "savegame_007\x01\x01", "no file"},
      {8, "savegame_008.sav", 0x12345678, "savegame_008\x01\x01", "another magic"},
  };
  for (const auto& row : cases) {
    if (row.file) WriteHeader(row.file, {10000, 12, 0, 31, 23, 59, 59, 0}, row.magic);
    // Set directly because SetActiveSlot picks among existing files and could not reach slot 7,
    // which has none.
    Scene().activeSaveSlot = row.slot;
    char text[40];
    std::memset(text, '#', sizeof text);
    Scene().GetSaveText(text);
    EXPECT_STREQ(text, row.text) << row.reason;
    // The first row needs 12 + 1 + 11 + 1 + 8 = 33 characters. It is cut to 32, the terminator
    // goes to index 32, and index 33 must keep its filler.
    EXPECT_EQ(text[33], '#') << row.reason << ": nothing past the 33 bytes";
  }
  // A file shorter than a header is no save either.
  test::WriteFileBytes(SavePath("savegame_009.sav"), std::string("SAV\0short", 9));
  Scene().activeSaveSlot = 9;
  char text[40];
  Scene().GetSaveText(text);
  EXPECT_STREQ(text, "savegame_009\x01\x01");
}

TEST_F(SaveGamesTest, ShortAndForeignFilesAreNotLoaded) {
  LoadSmallLevel();
  const struct {
    const char* name;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"savegame_001.sav", std::string(kHeaderBytes - 1, 'S'), "shorter than a save header"},
      {"savegame_002.sav", std::string(kHeaderBytes, 'X') + "<scene/>", "no save magic"},
  };
  for (const auto& row : cases) {
    test::WriteFileBytes(SavePath(row.name), row.bytes);
    Scene().isLevelPresent = false;
    physicsSteps = 0;
    // The names are "savegame_00" and one digit, so index 11 is the last digit of the slot number.
    Scene().LoadGame(row.name[11] - '0');
    EXPECT_EQ(physicsSteps, 0) << row.name << ": nothing loaded";
    EXPECT_NE(LogText().find(std::string(row.name) + ": " + row.line), std::string::npos) << LogText();
  }
  EXPECT_EQ(difficulty_, 0u);
}

TEST_F(SaveGamesTest, AFailedSaveReturnsFalseShowsTheErrorAndKeepsTheOldSave) {
  LoadSmallLevel();
  ASSERT_TRUE(Scene().SaveGame(-1));
  const std::string old = SaveBytes("quicksave.sav");
  // A folder holding the temporary's name makes opening it as a file fail, whatever the rights of
  // the user running the test.
  fs::create_directories(SavePath("quicksave.sav.tmp"));  // the temporary cannot be made
  Scene().isSaveRequested = true;
  Scene().saveSlot = -1;
  Frame(16);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(), std::string("2 ") + kSaveFailed);
  EXPECT_EQ(SaveBytes("quicksave.sav"), old);
}

// The child saves through the real SaveGame and stops once the header is on disk; it
// is killed there. The old save must be whole and load, and the next save succeed.
TEST_F(SaveGamesTest, AWriterKilledHalfWayLeavesThePreviousSaveWhole) {
  LoadSmallLevel();
  ASSERT_TRUE(Scene().SaveGame(5));
  const std::string old = SaveBytes("savegame_005.sav");
  // The new save must differ from the old one, or equal bytes below would prove nothing.
  Scene().DynamicObjects()[0]->SetName("changed");

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    scene::SceneHooks childHooks = hooks;
    // The pipe tells the parent that the header is written. The child then waits in a loop, since
    // pause returns after a handled signal, and SaveGame gets no further.
    childHooks.savedFirstBlock = [&] {
      const char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      for (;;) ::pause();
    };
    // After the fork the child has its own copy of the scene, so the parent's hooks stay as they
    // were.
    Scene().SetHooks(childHooks);
    (void)Scene().SaveGame(5);
    ::_exit(3);  // never reached while the test works
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  // Waiting makes sure the child is gone before its files are looked at. Being ended by a signal
  // also rules out the _exit(3) path.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  ::close(ready[0]);
  ::close(ready[1]);

  EXPECT_EQ(SaveBytes("savegame_005.sav"), old) << "the previous save, byte for byte";
  EXPECT_EQ(Scene().GetSlotCount(), 1) << "the temporary the child left is no slot";
  Scene().Delete(scene::kDeleteAll);
  Scene().DispatchMessages();
  Scene().LoadGame(5);
  ASSERT_EQ(Scene().DynamicObjects().size(), 1u);
  EXPECT_STREQ(Scene().DynamicObjects()[0]->name, "hero");
  EXPECT_EQ(difficulty_, 3u);
  EXPECT_NE(LogText().find("Difficulty set to 3"), std::string::npos);
  // The child's leftover temporary must not block a later save to the same slot.
  EXPECT_TRUE(Scene().SaveGame(5)) << "the next save succeeds";
}

TEST_F(SaveGamesTest, TheQuickKeysSaveAndBringTheGameBack) {
  LoadSmallLevel();
  Frame(16);
  pressedAction = scene::kQuickLoadAction;
  Frame(16);
  EXPECT_EQ(notes.back(), std::string("2 ") + kNoQuickSave) << "no quick save yet";
  EXPECT_EQ(Scene().DynamicObjects().size(), 1u) << "and nothing cleared";

  pressedAction = scene::kQuickSaveAction;
  Frame(16);
  EXPECT_EQ(notes.back(), std::string("0 ") + kSaved);
  ASSERT_TRUE(fs::exists(SavePath("quicksave.sav")));

  Scene().DynamicObjects()[0]->SetName("moved on");
  // Were the save key still set, this frame would save again and put "moved on" into the quick
  // save that the load has to undo.
  pressedAction = 0;
  Frame(16);
  pressedAction = scene::kQuickLoadAction;
  Frame(16);  // queues the clearing and the load
  // Cleared before the delivering frame, or that frame would count a second press and ask for
  // another load.
  pressedAction = 0;
  Frame(16);  // delivers them
  ASSERT_EQ(Scene().DynamicObjects().size(), 1u);
  EXPECT_STREQ(Scene().DynamicObjects()[0]->name, "hero");
  EXPECT_EQ(Scene().activeSaveSlot, -1);
}

}  // namespace
