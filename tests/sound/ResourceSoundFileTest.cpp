// Sounds found through the game's search list: loose files under a search folder and
// entries of a pack archive (read from memory, where seeks answer differently).
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "core/ResourceList.h"
#include "sound/SoundLocal.h"
#include "SoundTestKit.h"
#include "tools/ezd/PackBuilder.h"

namespace {

// Gives each test a game folder and a log inside a test folder. The resource list is reached
// through global functions and outlives a fixture, so it is reset before a test and again after
// it; otherwise the search paths of one test would reach the next.
class ResourceSoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.path / "game" / "sounds");
    core::GetResourceList().SetGameFolder((folder.path / "game").string());
    core::ResetResourceList(0);
    core::OpenLog(folder.path.c_str());
  }
  void TearDown() override { core::ResetResourceList(0); }
  void WriteGameFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder.path / "game" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  TestFolder folder{"korvel-sound-files"};
};

TEST_F(ResourceSoundFileTest, DecodesSoundsFromFoldersAndPacksWholeAndExact) {
  WriteGameFile("sounds/Shot.ogg", soundtest::Tone(22050, 1, 3000, 440.0f));
  WriteGameFile("music.ezd", ezd::BuildPack({{"music/theme.ogg", soundtest::Tone(22050, 2, 5000, 440.0f), true}}));
  // A search folder is left out of the name asked for, so sounds/Shot.ogg answers to SHOT, while a
  // pack entry keeps its own folder, as in music/theme.
  core::AddPath("sounds");
  core::AddPackFile("music.ezd");
  struct Case {
    const char* name;
    int channels;
    int64_t samples;
    const char* reason;
  };
  const Case cases[] = {
      {"SHOT", 1, 3000, "a loose file under a search folder, found in any case"},
      {"music\\theme", 2, 5000, "a compressed pack entry, read from its memory copy"},
      {"music/THEME", 2, 5000, "either slash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    sound::OggSoundFile ogg;
    ASSERT_TRUE(ogg.Open(sound::ResourceSoundFiles(), c.name));
    EXPECT_EQ(ogg.channels, c.channels);
    EXPECT_EQ(ogg.sampleCount, c.samples);
    // 100 spare bytes make an overlong decode visible: 3000 mono samples must give 6000 of the
    // 6100 bytes.
    std::vector<uint8_t> pcm(static_cast<size_t>(c.samples * c.channels * 2 + 100));
    EXPECT_EQ(ogg.Decode(pcm.data(), static_cast<int>(pcm.size())), c.samples * c.channels * 2);
  }
}

TEST_F(ResourceSoundFileTest, MissingFilesAreNotFoundAndEmptyOnesCannotBeOpened) {
  WriteGameFile("sounds/empty.ogg", {});
  core::AddPath("sounds");
  // Only empty has a file, of zero bytes; no file is written for the other two names.
  for (const char* name : {"nothing", "empty", "../outside"}) {
    sound::OggSoundFile ogg;
    EXPECT_FALSE(ogg.Open(sound::ResourceSoundFiles(), name)) << name;
  }
  const std::string log = ReadText(folder.path / "log.out");
  EXPECT_NE(log.find("Звук не найден: nothing.ogg"), std::string::npos) << log;
  // The log has to tell a failed search from a file that was found but holds no sound.
  EXPECT_NE(log.find("Ошибка открытия звука: empty.ogg"), std::string::npos) << "it is there, only empty";
  EXPECT_EQ(log.find("Звук не найден: empty.ogg"), std::string::npos);
}

}  // namespace
