/*
 * Checks how a name becomes bytes: the tests write files and packs into a temporary game folder,
 * enter them in the process-wide resource list, then open names through ResourceFile and compare
 * content, mode, list index and log text. The list is searched in the order of its entries, so the
 * index an Add call returns is also the entry's rank. The list outlives a test, so the fixture
 * empties it before and after the test body.
 */
#include "core/ResourceFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PackBomb.h"
#include "TempFolder.h"
#include "core/Cp1251.h"
#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "tools/ezd/PackBuilder.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The game folder is root/game; root itself holds what must stay out of reach.
class ResourceFileTest : public test::TempFolderTest {
 protected:
  // The base class runs first because root comes from it, and the folder is created before the
  // list is told of it. Resetting to 0 entries drops what an earlier test left, so the first index
  // a test gets is 0.
  void SetUp() override {
    TempFolderTest::SetUp();
    game = root / "game";
    std::filesystem::create_directories(game);
    core::GetResourceList().SetGameFolder(game.string());
    core::ResetResourceList(0);
    core::OpenLog(root.c_str());
  }
  void TearDown() override {
    core::ResetResourceList(0);
    TempFolderTest::TearDown();
  }
  // Opens the name and reads it whole; "<missing>" when it does not open.
  static std::string ReadWhole(std::string_view name) {
    core::ResourceFile file;
    file.Open(name);
    if (file.GetSize() == 0) return "<missing>";
    std::string text(file.GetSize(), '\0');
    // Asks for 10 bytes more than the file has; the count must still be the file's size, which
    // shows that a read stops at the end.
    EXPECT_EQ(file.Read(text.data(), text.size() + 10), text.size());
    return text;
  }
  void WritePack(const std::string& name, const std::vector<ezd::PackSource>& sources) {
    test::WriteFileBytes(game / name, ezd::BuildPack(sources));
  }
  std::filesystem::path game;
};

// An Add call returns the entry's index. The three spellings of the folder become one stored
// string, so the second and third calls give back 0 instead of adding. The repeated disk file does
// take a new index, 2, which is why the pack comes at 3.
TEST_F(ResourceFileTest, AddPathStoresLowerCaseWithBackslashAndFindsItAgain) {
  EXPECT_EQ(core::AddPath("Data\\Levels"), 0);
  EXPECT_EQ(core::GetResourceList().EntryPath(0), "data\\levels\\");
  EXPECT_EQ(core::AddPath("data\\levels\\"), 0);
  EXPECT_EQ(core::AddPath("DATA/LEVELS/"), 0);
  EXPECT_EQ(core::AddDiskFile("a.xml"), 1);
  EXPECT_EQ(core::AddDiskFile("a.xml"), 2) << "disk files are appended without a check";
  EXPECT_EQ(core::AddPackFile("P.ezd"), 3);
  EXPECT_EQ(core::AddPackFile("p.EZD"), 3);
}

TEST_F(ResourceFileTest, FindsFilesOnDiskUnderPathsAndInPacksByAnyCaseAndSlash) {
  test::WriteFileBytes(game / "Maps" / "Level1.xml", "disk file");
  test::WriteFileBytes(game / "Data" / "Textures" / "Wall.DDS", "under a path");
  WritePack("Packed.ezd", {{"Sounds\\Shot.ogg", Bytes("in a pack"), true}});
  // Names from data are Windows-1251; the names on the disk are UTF-8.
  test::WriteFileBytes(game / "Data" / "Текстуры" / "Стена.dds", "wall");
  // In Windows-1251 this letter is byte C0 and its lower case E0; in UTF-8 it is D0 90. The table
  // asks by E0 and by D0 90, and the pair must miss because each of its bytes is read as a letter
  // of its own.
  test::WriteFileBytes(game / "Data" / "А.txt", "cyrillic a");
  test::WriteFileBytes(game / "Data" / "Ё.txt", "yo");
  // Windows-1251 has no byte for this character and conversion puts ? in its place, so a plain
  // comparison of converted names would take it for ?.txt.
  test::WriteFileBytes(game / "Data" / "中.txt", "han");
  core::AddDiskFile("maps\\level1.xml");
  core::AddPath("data");
  core::AddPackFile("packed.ezd");
  struct Case {
    const char* name;
    const char* content;
    const char* reason;
  } cases[] = {
      {"maps\\level1.xml", "disk file", "a disk file, lower case against a mixed-case disk name"},
      {"Maps/Level1.XML", "disk file", "a disk file by another case and the other slash"},
      {"textures\\wall.dds", "under a path", "under a path, every folder matched by any case"},
      {"TEXTURES/WALL.dds", "under a path", "under a path with forward slashes"},
      {"textures\\\\wall.dds", "under a path", "an empty folder part is dropped"},
      {"sounds\\shot.ogg", "in a pack", "inside a pack"},
      {"SOUNDS/Shot.OGG", "in a pack", "inside a pack by any case and slash"},
      {".\\sounds\\\\shot.ogg", "in a pack", "inside a pack, empty and . parts dropped as on disk"},
      {"./Maps/Level1.xml", "disk file", "a disk file, the . part dropped"},
      {"sounds\\none.ogg", "<missing>", "found nowhere"},
      {"\xD2\xE5\xEA\xF1\xF2\xF3\xF0\xFB\\\xD1\xF2\xE5\xED\xE0.dds", "wall", "Текстуры\\Стена.dds as on disk"},
      {"\xF2\xE5\xEA\xF1\xF2\xF3\xF0\xFB/\xF1\xF2\xE5\xED\xE0.DDS", "wall", "текстуры/стена.DDS: Cyrillic in any case"},
      {"\xE0.txt", "cyrillic a", "а.txt finds А.txt"},
      {"\xB8.TXT", "yo", "ё.TXT finds Ё.txt"},
      {"\xD0\x90.txt", "<missing>", "Рђ.txt: its bytes spell А in UTF-8, but it names other letters"},
      {"\xF0\x90.txt", "<missing>", "рђ.txt: nor does its lower case"},
      {"?.txt", "<missing>", "a disk name the code page cannot spell is not matched by ?"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadWhole(c.name), c.content) << c.reason;
  EXPECT_EQ(LogText(), "");
}

// The console adds base_dir to the list in Windows-1251; the game folder is the disk's.
TEST_F(ResourceFileTest, AbsoluteSearchFolderInsideAGameFolderWithNonAsciiName) {
  struct Case {
    const char* folderName;
    const char* reason;
  } cases[] = {
      {"Игра", "Cyrillic, which Windows-1251 spells"},
      {"José", "a letter Windows-1251 lacks becomes ? on both sides"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path folder = root / c.folderName;
    test::WriteFileBytes(folder / "Data" / "a.txt", "inside");
    core::GetResourceList().SetGameFolder(folder.string());
    core::ResetResourceList(0);
    core::OpenLog(root.c_str());
    // The folder is passed converted and in capitals, while SetGameFolder got UTF-8. To see that
    // it lies inside, both must be compared in one code page, yet the folder still has to be
    // opened by its disk name.
    core::AddPath(core::Utf8ToCp1251((folder / "DATA").string()));
    EXPECT_EQ(ReadWhole("a.txt"), "inside") << c.reason;
    EXPECT_EQ(LogText(), "") << c.reason;
  }
}

TEST_F(ResourceFileTest, ModeAndNameTellWhereTheFileCameFrom) {
  test::WriteFileBytes(game / "Data" / "a.txt", "folder");
  WritePack("p.ezd", {{"B.TXT", Bytes("pack"), false}});
  core::AddPath("data");
  core::AddPackFile("p.ezd");
  core::ResourceFile file;
  file.Open("A.txt");
  EXPECT_EQ(file.Mode(), core::ResourceFileMode::PathFile);
  EXPECT_EQ(file.Name(), "A.txt");
  EXPECT_EQ(file.ListIndex(), 0);
  file.Open("b.txt");
  EXPECT_EQ(file.Mode(), core::ResourceFileMode::Memory);
  EXPECT_EQ(file.Name(), "b.txt") << "a pack entry keeps its own lower-case name";
  EXPECT_EQ(file.ListIndex(), 1);
}

TEST_F(ResourceFileTest, EarlierEntryWinsOverALaterOne) {
  test::WriteFileBytes(game / "a.txt", "folder");
  WritePack("a.ezd", {{"a.txt", Bytes("pack"), false}});
  core::AddPath(game.string());
  core::AddPackFile((game / "a.ezd").string());
  EXPECT_EQ(ReadWhole("a.txt"), "folder");
  // The same folder and pack are added again in reverse order, spelled relative this time, and the
  // answer changes with the order.
  core::ResetResourceList(0);
  core::AddPackFile("a.ezd");
  core::AddPath(".");
  EXPECT_EQ(ReadWhole("a.txt"), "pack");
}

TEST_F(ResourceFileTest, PackEntryFoundByBareNameOnlyThroughAShortRelativePath) {
  WritePack("t.ezd", {{"textures\\wall.dds", Bytes("wall"), false}});
  struct Case {
    const char* path;
    const char* content;
    const char* reason;
  } cases[] = {
      {".\\textures\\", "wall", "the folder part after .\\ names the pack directory"},
      {"\\textures\\", "wall", "the folder part after a leading backslash names it too"},
      {"c:\\game\\textures\\", "<missing>", "a first backslash past the second character never does"},
      {".\\sky\\", "<missing>", "another folder does not"},
  };
  for (const Case& c : cases) {
    core::ResetResourceList(0);
    core::AddPackFile("t.ezd");
    core::AddPath(c.path);
    EXPECT_EQ(ReadWhole("wall.dds"), c.content) << c.reason;
    EXPECT_EQ(ReadWhole("textures\\wall.dds"), "wall") << c.reason;
  }
}

TEST_F(ResourceFileTest, NamesLeavingTheGameFolderAreRefusedAndLogged) {
  test::WriteFileBytes(root / "secret.txt", "secret");
  test::WriteFileBytes(game / "data" / "a.txt", "a");
  core::AddPath("data");
  core::AddDiskFile("..\\secret.txt");
  const std::string names[] = {
      "../secret.txt", "..\\secret.txt", "data/../../secret.txt",
      "data\\..\\a.txt",  // stays inside, but ".." is refused wherever it stands
      (root / "secret.txt").string(), "\\secret.txt", "c:\\secret.txt",
  };
  for (const std::string& name : names) {
    // The log is started over for each name, so a refusal written for an earlier one cannot
    // satisfy the search below.
    core::OpenLog(root.c_str());
    core::ResourceFile file;
    EXPECT_FALSE(file.Locate(name)) << name;
    EXPECT_EQ(ReadWhole(name), "<missing>") << name;
    EXPECT_NE(LogText().find("File name leaves the game folder, refused: "), std::string::npos) << name;
  }
}

TEST_F(ResourceFileTest, SearchFoldersOutsideTheGameFolderAreKeptButNeverRead) {
  test::WriteFileBytes(root / "secret.txt", "secret");
  test::WriteFileBytes(root / "outside.ezd", ezd::BuildPack({{"packed.txt", Bytes("secret"), false}}));
  test::WriteFileBytes(game / "sub" / "inside.txt", "inside");
  // Entries outside the game folder still take indexes 0 to 2, so the indexes after them do not
  // shift. A lookup passes over them and finds inside.txt through entry 3.
  EXPECT_EQ(core::AddPath(".."), 0);
  EXPECT_EQ(core::AddPath(root.string()), 1);
  EXPECT_EQ(core::AddPackFile("..\\outside.ezd"), 2);
  EXPECT_EQ(core::AddPath((game / "Sub").string()), 3) << "absolute inside the game folder is fine";
  EXPECT_EQ(ReadWhole("secret.txt"), "<missing>");
  EXPECT_EQ(ReadWhole("packed.txt"), "<missing>");
  EXPECT_EQ(ReadWhole("inside.txt"), "inside");
  const std::string log = LogText();
  EXPECT_NE(log.find("Folder outside the game folder, not searched: ..\\"), std::string::npos) << log;
  EXPECT_NE(log.find("Pack outside the game folder, not read: ..\\outside.ezd"), std::string::npos) << log;
}

TEST_F(ResourceFileTest, AFolderIsNoFile) {
  std::filesystem::create_directories(game / "data" / "sub");
  // Both routes lead to a real folder: data\sub matches this entry, sub lies under the path data.
  // Open must leave the file closed for them.
  core::AddDiskFile("data\\sub");
  core::AddPath("data");
  for (const char* name : {"data\\sub", "sub", ".", "./"}) {
    core::ResourceFile file;
    file.Open(name);
    EXPECT_EQ(file.GetSize(), 0u) << name;
    EXPECT_EQ(file.Mode(), core::ResourceFileMode::Closed) << name;
  }
}

TEST_F(ResourceFileTest, EmptyFileReadsAsMissing) {
  test::WriteFileBytes(game / "empty.txt", "");
  core::AddPath(".");
  core::ResourceFile file;
  // Locate finds the file, yet its size after Open is 0, as for a missing one; Locate tells the
  // two apart.
  EXPECT_TRUE(file.Locate("empty.txt"));
  file.Open("empty.txt");
  EXPECT_EQ(file.GetSize(), 0u);
}

TEST_F(ResourceFileTest, DamagedPackEntryIsMissingAndNotLookedForFurther) {
  std::vector<uint8_t> pack = ezd::BuildPack({{"a.txt", Bytes(std::string(500, 'a')), true}});
  // Inverting one byte near the end damages the packed data, while the pack must stay readable
  // enough to claim a.txt.
  pack[pack.size() - 10] ^= 0xFF;
  test::WriteFileBytes(game / "bad.ezd", pack);
  // The same name exists on disk behind the pack. Were the search to go on after the damaged
  // entry, the size would be 7 instead of 0.
  test::WriteFileBytes(game / "a.txt", "on disk");
  core::AddPackFile("bad.ezd");
  core::AddPath(".");
  core::ResourceFile file;
  file.Open("a.txt");
  EXPECT_EQ(file.GetSize(), 0u);
  EXPECT_EQ(file.ListIndex(), 0) << "the pack claims the name";
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_EQ(file.Seek(0, 0), -1);
  EXPECT_NE(LogText().find("input data was corrupted"), std::string::npos) << LogText();
}

TEST_F(ResourceFileTest, MemoryCopyReadSeekAndTell) {
  WritePack("p.ezd", {{"ten.bin", Bytes("0123456789"), true}});
  core::AddPackFile("p.ezd");
  core::ResourceFile file;
  file.Open("ten.bin");
  ASSERT_EQ(file.GetSize(), 10u);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(file.Tell(), 4u);
  // For a file held in memory Seek returns 1 when the new position is inside, 0 when it is not,
  // and -1 when nothing is open. With whence 2 the offset is subtracted from the size, so 1 gives
  // 10 - 1 = 9. The rows build on each other: from 9, an offset of -10 gives -1, which as an
  // unsigned position is 0xFFFFFFFF.
  struct Case {
    int32_t offset;
    int whence;
    int32_t result;
    uint32_t position;
    const char* reason;
  } cases[] = {
      {3, 0, 1, 3, "from the start, inside"},
      {2, 1, 1, 5, "from the position, inside"},
      {0, 2, 0, 10, "from the end by 0 is at the end: not inside"},
      {1, 2, 1, 9, "from the end by 1"},
      {-10, 1, 0, 0xFFFFFFFFu, "before the start wraps and reads nothing"},
      {11, 0, 0, 11, "past the end"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.Seek(c.offset, c.whence), c.result) << c.reason;
    EXPECT_EQ(file.Tell(), c.position) << c.reason;
    // Outside the ten bytes a read must return 0, also at the wrapped position, where adding the 4
    // bytes asked for would overflow to 3.
    if (c.position >= 10) {
      EXPECT_EQ(file.Read(buffer, 4), 0u) << c.reason;
    }
  }
  file.Seek(8, 0);
  EXPECT_EQ(file.Read(buffer, 16), 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  file.Close();
  EXPECT_EQ(file.GetSize(), 0u);
  EXPECT_EQ(file.Tell(), 0u);
  EXPECT_EQ(file.Seek(0, 0), -1);
}

TEST_F(ResourceFileTest, DiskFileSeekAndTellAreTheStreams) {
  test::WriteFileBytes(game / "d" / "f.bin", "abcdef");
  core::AddPath("d");
  core::ResourceFile file;
  file.Open("f.bin");
  ASSERT_EQ(file.GetSize(), 6u);
  // Here the offset from the end is added, not subtracted: 6 - 2 = 4. The result 0 means success,
  // as with fseek, whereas for a memory copy it means outside, so a caller has to know which kind
  // of file it holds.
  EXPECT_EQ(file.Seek(-2, 2), 0);
  EXPECT_EQ(file.Tell(), 4u);
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, 4), 2u);
  EXPECT_EQ(std::string(buffer, 2), "ef");
}

// The sound watchdog opens streams while a level load changes the list.
TEST_F(ResourceFileTest, FilesOpenOnAnotherThreadWhileTheListChanges) {
  WritePack("p.ezd", {{"music.ogg", Bytes("stream"), true}});
  // This pack is entry 0 and the resets below keep one entry, so the stream can be found at any
  // moment and a failed read is an error.
  core::AddPackFile("p.ezd");
  std::atomic<bool> isDone = false;
  std::atomic<int> failures = 0;
  std::thread watchdog([&] {
    while (!isDone) {
      if (ReadWhole("music.ogg") != "stream") ++failures;
    }
  });
  for (int i = 0; i < 200; ++i) {
    core::AddPath("level" + std::to_string(i));
    core::AddPackFile("level" + std::to_string(i) + ".ezd");
    // The list grows to 1 + 2 * 20 = 41 entries and is then cut to 1, so the reader meets both
    // growth and removal.
    if (i % 20 == 19) core::ResetResourceList(1);
  }
  isDone = true;
  watchdog.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(ResourceFileTest, ResetKeepsTheFirstEntriesAndLogsTheirPaths) {
  for (const char* path : {"a", "b", "c", "d", "e", "f", "g"}) core::AddPath(path);
  core::OpenLog(root.c_str());
  core::ResetResourceList(4);
  EXPECT_EQ(core::GetResourceList().Count(), 4);
  EXPECT_EQ(LogText(), "a\\\nb\\\nc\\\nd\\\n");
}

TEST_F(ResourceFileTest, SavedListSpellsEachKindAsScenesDo) {
  core::AddPath("Data");
  core::AddPackFile("Shaders.ezd");
  core::AddDiskFile("Maps\\One.xml");
  // The text is compared exactly because its form is uneven: PATH has no spaces around the equals
  // sign, the other two have, and lines end in \n\r, not \r\n.
  EXPECT_EQ(core::SaveResourceListXML(),
            "<resources>\n\r"
            "<PATH path=\"data\\\"/>\n\r"
            "<PACKFILE path = \"shaders.ezd\"/>\n\r"
            "<DISKFILE path = \"maps\\one.xml\"/>\n\r"
            "</resources>\n\r");
}

TEST_F(ResourceFileTest, SavedListReadsBackWhateverThePathsHold) {
  core::AddPath("Sounds & Music");
  core::AddPackFile("a<b>.ezd");
  core::AddDiskFile("say \"hi\".xml");
  const std::string xml = core::SaveResourceListXML();
  EXPECT_NE(xml.find("<PATH path=\"sounds &amp; music\\\"/>\n\r"), std::string::npos) << xml;
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(xml)) << document.ErrorText();
  int index = 0;
  for (const platform::XmlNode* node = document.Root()->FirstChildElement(); node; node = node->NextSiblingElement()) {
    ASSERT_NE(node->Attribute("path"), nullptr);
    EXPECT_EQ(node->Attribute("path"), core::GetResourceList().EntryPath(index++));
  }
  // The count shows that no entry was lost; the loop alone would also pass on an empty root.
  EXPECT_EQ(index, 3);
}

}  // namespace

namespace {

// A reader's cap on both sides, on a pack entry (by the size it states, before
// unpacking) and on a disk file; a 1 GiB pack entry is refused without being unpacked.
TEST_F(ResourceFileTest, AFileLargerThanItsReaderTakesIsRefusedBeforeItIsUnpacked) {
  WritePack("p.ezd", {{"ten.bin", Bytes("0123456789"), true}});
  test::WriteFileBytes(game / "PackBomb.ezd", test::PackBomb("bomb.bin"));
  test::WriteFileBytes(game / "disk.bin", "0123456789");
  core::AddPackFile("p.ezd");
  core::AddPackFile("packbomb.ezd");
  core::AddPath(".");
  struct Case {
    const char* name;
    uint32_t maxSize;
    uint32_t size;
    const char* log;
  };
  // The cap is inclusive: 10 bytes pass at 10 and are refused at 9, with size 0 and one log line.
  // In the last row 512 << 20 is 536870912, half of the 1073741824 bytes the entry states.
  const Case cases[] = {
      {"ten.bin", 10, 10, ""},
      {"ten.bin", 9, 0, "ten.bin: 10 bytes, more than the 9 its reader takes; not read\n"},
      {"disk.bin", 10, 10, ""},
      {"disk.bin", 9, 0, "disk.bin: 10 bytes, more than the 9 its reader takes; not read\n"},
      {"bomb.bin", 512u << 20, 0, "bomb.bin: 1073741824 bytes, more than the 536870912 its reader takes; not read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at most " + std::to_string(c.maxSize));
    const size_t logSize = LogText().size();
    const auto start = std::chrono::steady_clock::now();
    core::ResourceFile file;
    file.Open(c.name, c.maxSize);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "nothing unpacked";
    EXPECT_EQ(file.GetSize(), c.size);
    EXPECT_EQ(LogText().substr(logSize), c.log);
  }
}

// Every spelling the resolver takes for one file gives one identity; another file,
// another identity.
TEST_F(ResourceFileTest, EverySpellingOfAFileHasOneIdentity) {
  test::WriteFileBytes(game / "Levels" / "Start.xml", "level");
  test::WriteFileBytes(game / "Levels" / "Other.xml", "other");
  WritePack("p.ezd", {{"maps\\a.xml", Bytes("a"), false}, {"maps\\b.xml", Bytes("b"), false}});
  core::AddPath(".");
  core::AddPackFile("p.ezd");
  const auto IdentityOf = [](const char* name) {
    core::ResourceFile file;
    file.Open(name);
    return file.Identity();
  };
  const std::string level = IdentityOf("levels/start.xml");
  // Without this check, spellings that fail to open would have equal, empty identities and the
  // loop would pass.
  ASSERT_FALSE(level.empty());
  for (const char* spelling : {"Levels\\Start.xml", "./levels/START.XML", "levels//start.xml", ".\\levels\\.\\start.xml"})
    EXPECT_EQ(IdentityOf(spelling), level) << spelling;
  EXPECT_NE(IdentityOf("levels/other.xml"), level);
  const std::string a = IdentityOf("maps\\a.xml");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(IdentityOf("MAPS/A.XML"), a);
  EXPECT_NE(IdentityOf("maps/b.xml"), a);
  EXPECT_EQ(IdentityOf("nothing.xml"), "") << "nothing found, no identity";
}

}  // namespace
