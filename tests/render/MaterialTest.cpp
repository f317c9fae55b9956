// The material manager and its two readers over small hand-written files: which file
// wins, the texture flags, surface kinds, sharing and forced records, creation and
// release, the map lists, the water normal map, cut names and lines, and the sample
// game's materials.
#include "render/Material.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "MeshFixtures.h"

namespace {

// Texture loads as a recording fake: every load gets the next GL name.
struct FakeTextures {
  std::vector<std::string> loads;  // "name flags"
  std::vector<uint32_t> releases;
  // The first load returns 100, the next 101 and so on, so a texture name in a record tells which
  // load filled it.
  uint32_t nextName = 100;

  // The callbacks capture this object, so it must stay alive and in place for as long as a manager
  // built from them is used.
  render::MaterialTextures Seam() {
    return {
        .load = [this](const char* name, uint32_t flags) {
          // Flags are recorded in decimal, which is how the expected strings in the texture test
          // are written.
          loads.push_back(std::string(name) + " " + std::to_string(flags));
          return nextName++;
        },
        .release = [this](uint32_t glName) { releases.push_back(glName); },
        .findShader = [](const char* name) { return std::strcmp(name, "bump") == 0 ? 3 : -1; },
    };
  }
};

class MaterialTest : public MeshFolderTest {
 protected:
  // Declared before the manager on purpose: members are built in order and destroyed in reverse,
  // so the callbacks have a live object behind them throughout.
  FakeTextures textures;
  render::MaterialManager materials{textures.Seam()};
};

TEST_F(MaterialTest, TextFilesGiveFlagsKindAndFields) {
  struct Row {
    const char* name;
    const char* text;
    uint32_t flags;
    int surfaceKind;
    const char* why;
  };
  // The rows together show how the flags add up. The default 7 loses 2 when s is clamped (0x5), so
  // 2 is repeat in s, 4 is repeat in t and 1 is mipmaps. Mirroring s gives 0x10 in place of 2, and
  // with t clamped the sum is 0x11.
  const Row rows[] = {
      {"plain", "shader bump\n", 7, 0, "no tiling lines: mipmaps and repeat in both directions"},
      {"mirrored", "tiling_u 2\ntiling_v 3\n", 0x11, 0, "mirrored in s, clamped in t"},
      {"odd", "tiling_u 7\ntiling_v 1\n", 7, 0, "an unknown tiling value repeats"},
      {"huge", "tiling_u 1e99\ntiling_v -1e99\n", 7, 0, "numbers past int are held to it, and repeat"},
      {"box_wood_metal", "", 7, 4, "the later suffix of the table wins"},
      {"stone", "", 7, 0, "no underscore, no kind"},
      {"crlf_tile", "shader bump\r\ntiling_u 3\r\n", 0x5, 14, "carriage returns dropped"},
  };
  for (const Row& row : rows) {
    // Each row has a file name of its own; a repeated name would share the earlier record and its
    // text would go untested.
    Write(std::string(row.name) + ".MAT.TXT", row.text);
    const int id = materials.LoadMaterial(row.name, 1, false);
    ASSERT_GT(id, 0) << row.why;
    const render::MATERIAL* material = materials.GetMaterial(id);
    EXPECT_EQ(material->textureFlags, row.flags) << row.why;
    EXPECT_EQ(material->surfaceKind, row.surfaceKind) << row.why;
    EXPECT_STREQ(material->name, row.name) << row.why;
  }
}

TEST_F(MaterialTest, TextFileKeysAndValues) {
  // The file mixes valid keys with lines the reader has to skip: an unknown key, a leading blank,
  // an empty line and a quoted key. None of them may stop the lines that follow from being read.
  Write("m/full.MAT.TXT",
        "diffuse_map d1\nnormal_map n1\nlight_map l1\nshader bump\nspecular_color 0.5 0.25 1\n"
        "unknown key\n leading blank ignored\n\ndiffuse_map d2\n"
        "terrain_map t1\nterrain_map t2\nterrain_map t3\nterrain_map t4\nterrain_map t5\nterrain_map t6\n"
        "intensity_map i1\n\"quoted key\" x\n");
  // The file was written with a forward slash and is asked for with a backslash; both must reach
  // the same file, while the record keeps the spelling of the request.
  const int id = materials.LoadMaterial("m\\full", 255, false);
  ASSERT_GT(id, 0);
  const render::MATERIAL& m = *materials.GetMaterial(id);
  EXPECT_STREQ(m.diffuseMap, "d2") << "a later line wins";
  EXPECT_STREQ(m.normalMap, "n1");
  EXPECT_STREQ(m.lightMap, "l1");
  EXPECT_STREQ(m.shaderName, "bump");
  EXPECT_FLOAT_EQ(m.specularColor[0], 0.5f);
  EXPECT_FLOAT_EQ(m.specularColor[1], 0.25f);
  EXPECT_FLOAT_EQ(m.specularColor[2], 1.0f);
  EXPECT_FLOAT_EQ(m.specularColor[3], 0.0f) << "alpha stays 0";
  EXPECT_STREQ(m.terrainMaps[0], "t1");
  EXPECT_STREQ(m.terrainMaps[3], "t4") << "the fifth and sixth are ignored";
  EXPECT_STREQ(m.intensityMaps[0], "i1");
  EXPECT_STREQ(m.intensityMaps[1], "");
  EXPECT_STREQ(m.name, "m\\full") << "the name is the path";
  EXPECT_EQ(m.keepLevel, 255);
}

TEST_F(MaterialTest, TheTextFileWinsOverTheXmlFile) {
  // The two files differ in their shader, so the shader name in the record shows which reader ran.
  Write("both.MAT.TXT", "shader from_text\n");
  Write("both.MAT.XML", "<material name=\"both\" shader=\"from_xml\"/>");
  const int id = materials.LoadMaterial("both", 1, false);
  ASSERT_GT(id, 0);
  EXPECT_STREQ(materials.GetMaterial(id)->shaderName, "from_text");
}

TEST_F(MaterialTest, XmlFileReadsItsFirstMaterialElement) {
  // The name attribute differs from the file's base name to show which one the record takes. The
  // surface kind follows the attribute too: "pane_glass" has a suffix and gives 5, whereas a name
  // without an underscore, as "glass" is, has no kind.
  Write("glass.MAT.XML",
        "<!-- c --><material name=\"pane_glass\" shader=\"glass\" diffuse_map=\"g\" light_map=\"l\" "
        "normal_map=\"n\" tiling_u=\"2\" tiling_v=\"3\">"
        "<specular_color r=\"0.5\"/><specular_color g=\"0.25\"/></material>");
  const int id = materials.LoadMaterial("glass", 1, false);
  ASSERT_GT(id, 0);
  const render::MATERIAL& m = *materials.GetMaterial(id);
  EXPECT_STREQ(m.name, "pane_glass");
  EXPECT_EQ(m.surfaceKind, 5);
  EXPECT_EQ(m.textureFlags, 0x11u);
  EXPECT_STREQ(m.shaderName, "glass");
  EXPECT_STREQ(m.diffuseMap, "g");
  EXPECT_STREQ(m.lightMap, "l");
  EXPECT_STREQ(m.normalMap, "n");
  // The second element replaces the first as a whole. It gives g alone, so red goes back to 1 and
  // does not stay at the 0.5 read before.
  EXPECT_FLOAT_EQ(m.specularColor[0], 1.0f) << "the last specular_color wins, missing parts are 1";
  EXPECT_FLOAT_EQ(m.specularColor[1], 0.25f);
  EXPECT_FLOAT_EQ(m.specularColor[3], 1.0f);

  Write("none.MAT.XML", "<other/>");
  EXPECT_EQ(materials.LoadMaterial("none", 1, false), 0) << "no material element";
  // The log's length is taken before the load, so the check sees just what that load added.
  const size_t mark = Log().size();
  Write("broken.MAT.XML", "<material");
  EXPECT_EQ(materials.LoadMaterial("broken", 1, false), 0);
  EXPECT_NE(LogSince(mark).find("broken.MAT.XML: "), std::string::npos) << "the parser's message is logged";
  EXPECT_EQ(materials.LoadMaterial("missing", 1, false), 0) << "neither file";

  // What did not load is not read again in the level, even mended on disk meanwhile.
  Write("missing.MAT.TXT", "");
  // Both names now have a valid file on disk, so an id above 0 in the loop below would mean that
  // the disk was read again.
  Write("broken.MAT.XML", "<material name=\"broken\"/>");
  const size_t again = Log().size();
  // Force new asks for a new record but does not get past a remembered failure. The upper-case
  // spelling shows that failures are remembered regardless of case.
  for (bool force : {false, true}) {
    EXPECT_EQ(materials.LoadMaterial("missing", 1, force), 0);
    EXPECT_EQ(materials.LoadMaterial("BROKEN", 1, force), 0);
  }
  EXPECT_EQ(LogSince(again), "") << "the parser is not run again";
  // The purge also forgets the failed names, which is what lets the next two loads succeed. The
  // empty text file counts as a material with default values.
  materials.PurgeUnused();
  EXPECT_GT(materials.LoadMaterial("missing", 1, false), 0) << "the next level reads them again";
  EXPECT_GT(materials.LoadMaterial("broken", 1, false), 0);
}

TEST_F(MaterialTest, SharingForcingCreatingAndReleasing) {
  Write("crate_wood.MAT.TXT", "shader bump\n");
  const int first = materials.LoadMaterial("crate_wood", 1, false);
  // The ".mat" ending and the case are dropped before the lookup, so this finds the first record
  // and adds a reference instead of reading a file.
  const int second = materials.LoadMaterial("CRATE_WOOD.mat", 1, false);
  ASSERT_GT(first, 0);
  EXPECT_EQ(second, first) << "the same base name, in any case";
  EXPECT_EQ(materials.GetMaterial(first)->referenceCount, 2);
  // The forced record does not touch the first one's count, which is still 2 further down.
  const int forced = materials.LoadMaterial("crate_wood", 1, true);
  EXPECT_NE(forced, first) << "force new makes a new record";
  EXPECT_GT(forced, 0);

  // A name already taken gives -1, unlike a failed load, which gives 0. Callers testing for
  // success have to check for an id above 0.
  EXPECT_EQ(materials.CreateMaterial("crate_wood", 1), -1) << "a record of that name exists";
  EXPECT_EQ(materials.GetMaterial(first)->referenceCount, 2) << "and nothing changed";
  const int made = materials.CreateMaterial("System_Frame", 255);
  ASSERT_GT(made, 0);
  EXPECT_STREQ(materials.GetMaterial(made)->name, "system_frame");

  // Two loads took two references, so it takes two releases to reach 0. The second one resets the
  // record, and a third finds nothing to give back.
  EXPECT_TRUE(materials.Release(first));
  EXPECT_TRUE(materials.Release(first));
  EXPECT_STREQ(materials.GetMaterial(first)->name, "") << "reset at 0";
  EXPECT_FALSE(materials.Release(first)) << "a release at count 0";
  EXPECT_FALSE(materials.Release(-1));
  // Ids run from 0 to Count() - 1, so Count() itself is the first id out of range.
  EXPECT_FALSE(materials.Release(materials.Count()));
  EXPECT_EQ(materials.GetMaterial(-1), nullptr);
  EXPECT_EQ(materials.GetMaterial(materials.Count()), nullptr);
  ASSERT_NE(materials.GetMaterial(0), nullptr) << "id 0 is the reserved empty record";
}

TEST_F(MaterialTest, RecordsStayAtTheirAddressesWhenTheTableGrows) {
  // The pointer is taken while the record is still empty. The first creation fills id 1 with "m0",
  // and the growth that follows must leave this pointer valid, since callers hold such pointers.
  render::MATERIAL* first = materials.GetMaterial(1);
  for (int i = 0; i < render::kMaterialInitialCount + 5; ++i) {
    ASSERT_GT(materials.CreateMaterial(("m" + std::to_string(i)).c_str(), 1000000), 0);
  }
  EXPECT_GT(materials.Count(), render::kMaterialInitialCount);
  // The table grows in whole steps, so the count differs from the initial one by a multiple of the
  // step and both leave the same remainder.
  EXPECT_EQ(materials.Count() % render::kMaterialGrowStep, render::kMaterialInitialCount % render::kMaterialGrowStep);
  EXPECT_EQ(materials.GetMaterial(1), first);
  EXPECT_STREQ(first->name, "m0");
}

TEST_F(MaterialTest, FreeSlotTakesTheLowestKeepLevelOnceAllWereUsed) {
  render::MaterialManager small{textures.Seam()};
  small.Clear();  // an empty table: the first slot is 1 and the table grows by 10
  ASSERT_EQ(small.CreateMaterial("a", 5), 1);
  // The reserved record 0 and one step of ten make 11, which leaves ids 1 to 10 for materials.
  EXPECT_EQ(small.Count(), 11);
  // Fills the remaining ids, so the creations after the releases must either reuse a released
  // record or grow the table.
  for (int i = 2; i <= 10; ++i) ASSERT_EQ(small.CreateMaterial(("n" + std::to_string(i)).c_str(), 50), i);
  // Id 1 was made with keep level 5 and id 4 with 50, so two free records with different levels
  // compete for the next creation.
  ASSERT_TRUE(small.Release(1));
  ASSERT_TRUE(small.Release(4));
  EXPECT_EQ(small.CreateMaterial("z", 1), 1) << "keep level 5 goes before 50";
  EXPECT_EQ(small.CreateMaterial("y", 1), 4);
  EXPECT_EQ(small.CreateMaterial("x", 1), 11) << "nothing free: the table grows";
  // One more step of ten: 11 + 10.
  EXPECT_EQ(small.Count(), 21);
}

TEST_F(MaterialTest, TexturesLoadOnceWithTheirFlags) {
  Write("pool_water.MAT.TXT",
        "shader lake_water\ndiffuse_map d\nnormal_map n\nlight_map l\nterrain_map t\nintensity_map i\ntiling_v 3\n");
  Write("wall.MAT.TXT", "shader bump\nnormal_map n\n");
  const int water = materials.LoadMaterial("pool_water", 1, false);
  const int wall = materials.LoadMaterial("wall", 1, false);
  render::MATERIAL& w = *materials.GetMaterial(water);
  materials.LoadTextures(w);
  // The second call must add no loads; a repeat would leave more than five entries in the list
  // below.
  materials.LoadTextures(w);
  // Clamping t leaves 3 of the default 7, and each use adds its own part: 128 + 3 = 131 for
  // diffuse, terrain and intensity maps, 64 + 3 = 67 for the normal map, nothing for the light
  // map. The order matters too, as it decides the names 100 to 104.
  EXPECT_EQ(textures.loads, (std::vector<std::string>{"d 131", "l 3", "n 67", "t 131", "i 131"}));
  EXPECT_EQ(w.normalMapTexture, 0u) << "a _water shader takes the normal map as its water normal";
  EXPECT_EQ(w.waterNormalTexture, 102u);
  EXPECT_EQ(w.shaderIndex, -1) << "unknown shader";
  render::MATERIAL& b = *materials.GetMaterial(wall);
  materials.LoadTextures(b);
  // The wall's normal map is the sixth load, hence 105. Its shader has no _water ending, so the
  // map stays in the ordinary field.
  EXPECT_EQ(b.normalMapTexture, 105u);
  EXPECT_EQ(b.waterNormalTexture, 0u);
  EXPECT_EQ(b.shaderIndex, 3);
  // This was the record's one reference, so the release resets it. The wall's texture 105 must not
  // appear among the released names.
  ASSERT_TRUE(materials.Release(water));
  EXPECT_EQ(textures.releases, (std::vector<uint32_t>{100, 101, 102, 103, 104})) << "a reset releases every texture";
}

TEST_F(MaterialTest, LongNamesAndLinesAreCutWithOneLogLine) {
  const std::string longMap(70, 'm');
  const std::string longShader(40, 's');
  // The line is 10 + 130 = 140 characters long. Cut to 127 it still holds 117 of the l's, and the
  // map field then cuts those to 63, so both limits apply in turn.
  const std::string longLine = "light_map " + std::string(130, 'l');
  Write("long.MAT.TXT", "diffuse_map " + longMap + "\nshader " + longShader + "\n" + longLine + "\n");
  const size_t mark = Log().size();
  const int id = materials.LoadMaterial("long", 1, false);
  ASSERT_GT(id, 0);
  const render::MATERIAL& m = *materials.GetMaterial(id);
  EXPECT_EQ(std::string(m.diffuseMap), longMap.substr(0, 63));
  EXPECT_EQ(std::string(m.shaderName), longShader.substr(0, 31));
  EXPECT_EQ(std::string(m.lightMap), std::string(63, 'l')) << "the long line's first 127 characters still read";
  const std::string log = LogSince(mark);
  EXPECT_NE(log.find("long.MAT.TXT: diffuse_map longer than 63 characters, cut"), std::string::npos) << log;
  EXPECT_NE(log.find("long.MAT.TXT: shader longer than 31 characters, cut"), std::string::npos) << log;
  EXPECT_NE(log.find("long.MAT.TXT: a line longer than 127 characters, cut"), std::string::npos) << log;

  // The kind comes from the whole path, not the 31 characters the name keeps.
  const std::string deepPath = "levels\\very_long_folder_name\\table_metal";
  Write("levels/very_long_folder_name/table_metal.MAT.TXT", "shader bump\n");
  const int deep = materials.LoadMaterial(deepPath.c_str(), 1, false);
  ASSERT_GT(deep, 0);
  EXPECT_EQ(std::string(materials.GetMaterial(deep)->name), deepPath.substr(0, 31));
  EXPECT_EQ(materials.GetMaterial(deep)->surfaceKind, 4);
}

TEST_F(MaterialTest, PurgeResetsUnreferencedRecords) {
  Write("a_stone.MAT.TXT", "shader bump\n");
  const int a = materials.LoadMaterial("a_stone", 1, false);
  const int b = materials.CreateMaterial("b", 1);
  // After this b has no references while a still holds the one from its load, so the purge has one
  // record of each sort to deal with.
  ASSERT_TRUE(materials.Release(b));
  materials.PurgeUnused();
  EXPECT_STREQ(materials.GetMaterial(a)->name, "a_stone");
  EXPECT_STREQ(materials.GetMaterial(b)->name, "");
  // Unlike the purge, this drops referenced records as well, and the reserved record 0 with them.
  materials.Clear();
  EXPECT_EQ(materials.Count(), 0);
  EXPECT_EQ(materials.GetMaterial(0), nullptr);
}

// The sample game's materials, as the build writes them into data/meshes.
TEST_F(MaterialTest, EverySampleMaterialLoads) {
  const std::filesystem::path meshes = std::filesystem::path(KORVEL_SOURCE_DIR) / "data" / "meshes";
  // Material names are relative to the data folder, so the lookup has to point there before the
  // first load.
  core::GetResourceList().SetGameFolder((std::filesystem::path(KORVEL_SOURCE_DIR) / "data").string());
  core::AddPath((std::filesystem::path(KORVEL_SOURCE_DIR) / "data").string());
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(meshes)) {
    std::string name = entry.path().filename().string();
    // Matches both the text and the XML form. The ending is cut off because LoadMaterial takes the
    // bare name and picks the file itself.
    const size_t suffix = name.find(".MAT.");
    if (suffix == std::string::npos) continue;
    name = "meshes\\" + name.substr(0, suffix);
    const int id = materials.LoadMaterial(name.c_str(), 255, false);
    ASSERT_GT(id, 0) << name;
    EXPECT_NE(materials.GetMaterial(id)->shaderName[0], '\0') << name;
    if (name == "meshes\\crate_wood") {
      EXPECT_EQ(materials.GetMaterial(id)->surfaceKind, 3);
    }
    if (name == "meshes\\window_glass") {
      EXPECT_STREQ(materials.GetMaterial(id)->shaderName, "glass");
    }
    ++count;
  }
  // Guards against a loop that passes because it found few or no material files to check.
  EXPECT_GE(count, 16);
}

}  // namespace
