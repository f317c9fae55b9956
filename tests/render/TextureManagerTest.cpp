// The texture manager on Mesa with hand-made files in a temporary game folder: which
// file a name loads, counts, release and purge, the default texture for what cannot be
// loaded, and the levels r_texture_lod drops.
#include "render/TextureManager.h"

#include <gtest/gtest.h>

#include <chrono>

#include "MesaRenderTest.h"
#include "PackBomb.h"
#include "TextureFixtures.h"
#include "render/TextureFiles.h"

namespace {

using render::gl;
using texfix::DdsKind;

// Drives the texture manager from outside: a test writes small DDS or TGA files with the texfix
// builders, loads them by name and judges the result by the GL name it gets back. A name equal to
// defaultTexture means that the load failed, so the default has to exist before a test loads
// anything. What happened inside shows in the slot found by FindByHandle, in the reference counts,
// in the text added to the log and in the level sizes GL itself reports. Releasing, purging and
// clearing are checked the same way, since they change which names the table still answers for.
class TextureManagerTest : public MesaRenderTest {
 protected:
  // The order matters: the device is attached before the first texture is made, and the default
  // texture is registered last. Making it counts as one reference, so the tests start from a count
  // of 1.
  void SetUp() override {
    MesaRenderTest::SetUp();
    Start();
    textures.AttachDevice(&device);
    defaultTexture = textures.CreateNamedTexture("_invalid");
    textures.SetDefaultTexture(defaultTexture);
  }
  // The variable is global, so a lod test that an ASSERT ends early would otherwise hand its value
  // on to the tests that follow.
  void TearDown() override {
    core::cvar::r_texture_lod->floatValue = 0.0f;
    MesaRenderTest::TearDown();
  }
  // The string is built from a range, not from a C string, because the headers are full of zero
  // bytes that would end it early.
  void Write(const char* name, const texfix::Bytes& bytes) {
    WriteText(folder.path / name, std::string(bytes.begin(), bytes.end()));
  }
  // For a name that no slot holds, FindByHandle answers with slot 0, so this then gives that
  // slot's count and not an error.
  int CountOf(uint32_t glName) const { return textures.FindByHandle(glName).referenceCount; }
  // Asks GL and not the manager's own record, so it shows what was really uploaded. The texture
  // stays bound afterwards.
  GLint LevelWidth(uint32_t glName, int level) {
    gl.BindTexture(GL_TEXTURE_2D, glName);
    GLint width = 0;
    gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    return width;
  }

  render::TextureManager textures;
  uint32_t defaultTexture = 0;
};

TEST_F(TextureManagerTest, ANameLoadsItsDdsBeforeItsTgaAndIsSharedByCount) {
  // The two files differ in width, 4 against 2, so the width alone tells which of them was read.
  Write("noise01.dds", texfix::MakeDds({.width = 4, .height = 4}));
  Write("noise01.tga", texfix::MakeTga({.width = 2, .height = 2}));
  const uint32_t noise = textures.LoadTexture("noise01", 0);
  ASSERT_NE(noise, defaultTexture) << Log();
  EXPECT_EQ(textures.FindByHandle(noise).width, 4) << "the .dds file";
  EXPECT_EQ(textures.FindByHandle(noise).name, "noise01");
  EXPECT_EQ(textures.LoadTexture("Textures\\NOISE01.tga", 0), noise) << "found by its key, any case";
  EXPECT_EQ(CountOf(noise), 2);

  // Two loads made two references: the count goes 2, 1, 0 and then stays at 0, while the slot
  // still holds the texture and so the call still succeeds.
  EXPECT_TRUE(textures.ReleaseTexture(noise, false));
  EXPECT_TRUE(textures.ReleaseTexture(noise, false));
  EXPECT_TRUE(textures.ReleaseTexture(noise, false)) << "a third release keeps the count at 0";
  EXPECT_EQ(CountOf(noise), 0);
  EXPECT_EQ(textures.FindByHandle(noise).glName, noise) << "released textures stay resident";
  EXPECT_EQ(textures.LoadTexture("noise01", 0), noise) << "and are found again";
  // The load just before raised the count to 1 again; only at 0 may the purge take the texture.
  EXPECT_TRUE(textures.ReleaseTexture(noise, false));
  textures.PurgeUnused();
  EXPECT_EQ(textures.FindByHandle(noise).name, "") << "purged: slot 0 answers";
  EXPECT_EQ(CountOf(defaultTexture), 1) << "the default texture is referenced and stays";
  EXPECT_FALSE(textures.ReleaseTexture(noise, false)) << "no slot holds it any more";
  EXPECT_FALSE(textures.ReleaseTexture(12345, true));
}

TEST_F(TextureManagerTest, WhatCannotBeLoadedGivesTheDefaultTextureWithItsLine) {
  Write("rle.tga", texfix::MakeTga({.type = 10}));
  // The pixels need 4 * 4 * 3 = 48 bytes and 45 are there, so the last pixel is missing.
  Write("short.tga", texfix::MakeTga({.width = 4, .height = 4, .truncateBy = 3}));
  // Fails as a header twice over: 40 bytes are fewer than the 128 of a DDS header, and they do not
  // begin with "DDS ".
  Write("broken.dds", texfix::Bytes(40, 'D'));
  // The levels 8, 4, 2 and 1 take 32 + 8 + 8 + 8 = 56 bytes; with one cut off, only the last level
  // is incomplete.
  Write("cut.dds", texfix::MakeDds({.kind = DdsKind::Dxt1, .width = 8, .height = 8, .mipCount = 4, .truncateBy = 1}));
  struct Row {
    const char* name;
    const char* lines;
  };
  const Row rows[] = {
      {"Nothing", "\xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82\xD1\x83\xD1\x80\xD0\xB0 \xD0\xBD\xD0\xB5 "
                  "\xD0\xBD\xD0\xB0\xD0\xB9\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xB0: nothing\n"},  // "Текстура не найдена: "
      {"rle", "Error loading TGA rle\n"},
      {"short", "Error loading TGA short\n"},
      {"broken", "invalid dds header\nError loading DDS broken\n"},
      {"cut", "Error loading DDS cut\n"},
  };
  // The one reference is the one SetUp made.
  int expectedCount = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t logSize = Log().size();
    EXPECT_EQ(textures.LoadTexture(row.name, 0), defaultTexture);
    EXPECT_EQ(Log().substr(logSize), row.lines);
    EXPECT_EQ(CountOf(defaultTexture), ++expectedCount) << "each stand-in is a reference";
  }
  // Within the level a failed load is remembered: no second read, no second line.
  const size_t logSize = Log().size();
  // Five more references without any reading: the count has gone from 1 to 6 in the first round
  // and goes to 11 here.
  for (const Row& row : rows) {
    EXPECT_EQ(textures.LoadTexture(row.name, 0), defaultTexture) << row.name;
    EXPECT_EQ(CountOf(defaultTexture), ++expectedCount) << row.name;
  }
  EXPECT_EQ(Log().substr(logSize), "") << "asked again in the same level";
  EXPECT_TRUE(textures.ReleaseTexture(defaultTexture, false));
  EXPECT_EQ(CountOf(defaultTexture), expectedCount - 1);
  EXPECT_EQ(textures.Count(), 10) << "failed loads gave their slots back";
  // The purge also forgets the failed names, which is what makes the next request read the file
  // again. logSize still fits, as nothing has been logged since it was taken.
  textures.PurgeUnused();
  EXPECT_EQ(textures.LoadTexture("rle", 0), defaultTexture);
  EXPECT_EQ(Log().substr(logSize), "Error loading TGA rle\n") << "the next level tries again";
}

// A pack entry that states a gigabyte is refused by that size, once per level: it is
// never unpacked, however many objects ask for it.
TEST_F(TextureManagerTest, APackEntryLargerThanATextureCanNeedIsNeverUnpacked) {
  const std::vector<uint8_t> pack = test::PackBomb("textures\\bomb.dds");
  WriteText(folder.path / "bomb.ezd", std::string(pack.begin(), pack.end()));
  ASSERT_GE(core::AddPackFile("bomb.ezd"), 0);
  const size_t logSize = Log().size();
  const auto start = std::chrono::steady_clock::now();
  // The name differs from the pack's entry in case and has no extension, and still has to find it.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(textures.LoadTexture("Textures\\Bomb", 0), defaultTexture);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The whole text is compared, so one set of lines for 100 requests shows that the other 99 did
  // not try again.
  EXPECT_EQ(Log().substr(logSize), "textures\\bomb.dds: 1073741824 bytes, more than the 536870912 its reader takes; not read\n"
                                   "invalid dds header\nError loading DDS textures\\bomb\n");
}

TEST_F(TextureManagerTest, TextureLodDropsTopLevelsOfDdsFiles) {
  // Nine levels are the full chain: 256 halves eight times down to 1.
  Write("nine.dds", texfix::MakeDds({.kind = DdsKind::Bgra32, .width = 256, .height = 256, .mipCount = 9}));
  Write("single.dds", texfix::MakeDds({.kind = DdsKind::Bgr24, .width = 8, .height = 8}));
  // A 2 x 2 picture still fills one whole 4 x 4 block of 8 bytes.
  Write("tiny.dds", texfix::MakeDds({.kind = DdsKind::Dxt1, .width = 2, .height = 2}));
  struct Row {
    float textureLod;
    const char* name;
    int topWidth;
    const char* reason;
  };
  const Row rows[] = {
      {2.0f, "nine", 64, "9 levels with r_texture_lod 2: levels 2 to 8 as 0 to 6"},
      {-1.0f, "nine", 256, "the dialog's -1 drops nothing"},
      {3.0f, "single", 8, "one level is uploaded whatever the variable says"},
      {0.0f, "tiny", 2, "DXT1 of 2 x 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // Set before the load, because levels are dropped while the file is uploaded.
    core::cvar::r_texture_lod->floatValue = row.textureLod;
    const uint32_t texture = textures.LoadTexture(row.name, 0);
    ASSERT_NE(texture, defaultTexture) << Log();
    EXPECT_EQ(LevelWidth(texture, 0), row.topWidth);
    // Passing true lets go of the texture at once; "nine" is loaded again under another lod value
    // and must not come back with its old levels.
    EXPECT_TRUE(textures.ReleaseTexture(texture, true));
  }
  // The last row left the variable at 0, so the full chain is uploaded and level 8 is 256 / 256 =
  // 1 wide.
  const uint32_t nine = textures.LoadTexture("nine", 0);
  EXPECT_EQ(LevelWidth(nine, 8), 1);
  EXPECT_EQ(textures.FindByHandle(nine).bitsPerPixel, 32);
}

TEST_F(TextureManagerTest, NamedAndCreatedTexturesAndTheTable) {
  // Folder and extension do not count for the name, so this adds a reference to the existing
  // texture.
  EXPECT_EQ(textures.CreateNamedTexture("system\\_invalid.tga"), defaultTexture) << "found by its base name";
  EXPECT_EQ(CountOf(defaultTexture), 2);
  const uint32_t first = textures.CreateTexture("video", 0, 16, 8, 24);
  const uint32_t second = textures.CreateTexture("video", 1, 16, 8, 32);
  EXPECT_NE(first, second) << "created textures keep no name";
  EXPECT_EQ(LevelWidth(first, 0), 16);
  GLint minFilter = 0;
  gl.BindTexture(GL_TEXTURE_2D, second);
  gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST) << "repeat gives mipmaps";
  // Valid slots run from 1 to Count() - 1; slot 0 never holds a texture of its own.
  EXPECT_EQ(textures.GetSlot(0), nullptr);
  EXPECT_EQ(textures.GetSlot(textures.Count()), nullptr);
  ASSERT_NE(textures.GetSlot(1), nullptr);
  EXPECT_EQ(textures.GetSlot(1)->glName, defaultTexture);
  // Slot 1 holds the default and slots 2 and 3 the two video textures. t0 to t5 fill slots 4 to 9,
  // and t6 makes the table grow from 10 to 20.
  for (int i = 0; i < 8; ++i) (void)textures.CreateNamedTexture(("t" + std::to_string(i)).c_str());
  EXPECT_EQ(textures.Count(), 20) << "the table grows by 10 when slots 1 to 9 are taken";
  textures.Clear();
  EXPECT_EQ(textures.Count(), 0);
  EXPECT_FALSE(textures.ReleaseTexture(defaultTexture, false)) << "fewer than 2 slots";
  // Even with an empty table the lookup must return a record with an empty name.
  EXPECT_EQ(textures.FindByHandle(defaultTexture).name, "");
}

}  // namespace

namespace {

// The sample game's textures, made by the build's content generators into data/textures.
TEST_F(TextureManagerTest, EverySampleTextureLoads) {
  const std::filesystem::path samples = std::filesystem::path(KORVEL_SOURCE_DIR) / "data";
  if (!std::filesystem::exists(samples / "textures" / "noise01.dds")) GTEST_SKIP() << "the sample game is not built";
  core::GetResourceList().SetGameFolder(samples.string());
  core::AddPath(samples.string());
  struct Row {
    const char* name;
    uint32_t flags;
    int width;
  };
  // A width of 0 means that the size is not checked, only that the texture loads.
  const Row rows[] = {
      {"textures\\sky_cube", render::kTextureCube, 64},   {"textures\\newsave", 0, 256},
      {"textures\\noise01", render::kTextureRepeatS, 128}, {"textures\\con_back", 0, 256},
      {"textures\\sky", 0, 64},                            {"textures\\oblako", render::kTextureMipmaps, 256},
      {"textures\\flare", render::kTextureMipmaps, 64},    {"textures\\particle", 0, 64},
      {"textures\\spot", 0, 128},                          {"textures\\water_offset", render::kTextureOffsetMap, 128},
      {"textures\\lightmap", 0, 64},                       {"textures\\sign_pal", 0, 64},
      {"textures\\con_font", 0, 0},                        {"textures\\microtech", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const uint32_t texture = textures.LoadTexture(row.name, row.flags);
    ASSERT_NE(texture, defaultTexture) << Log();
    if (row.width) {
      EXPECT_EQ(textures.FindByHandle(texture).width, row.width);
    }
  }
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
