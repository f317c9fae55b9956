// The sample game the build wrote into data/: every name the level, the meshes and the
// materials use is there, and the engine's own readers take the files (XML, packs).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include "FileText.h"
#include "core/PackArchive.h"
#include "platform/Xml.h"

namespace {

namespace fs = std::filesystem;

// The tests follow names from the level, meshes, materials and shader setups to the files or pack
// entries they stand for, and check a few file headers by their bytes. Small helpers map game
// names to paths, visit XML elements, look up textures and pull material names out of meshes, and
// the tests combine them. Each test opens its own documents and packs and only reads, so the order
// of the tests does not matter. Several keep a count and check it at the end, so that an empty
// folder or list cannot pass unnoticed. Nothing here skips when the game has not been built.
const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";

// Game names use backslashes, which are ordinary characters in a path outside Windows, so
// "meshes\a.meat3" becomes data/meshes/a.meat3.
fs::path FromGamePath(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return kData / name;
}

// Every element of the tree, depth first.
void Walk(const platform::XmlNode* node, const std::function<void(const platform::XmlNode&)>& visit) {
  for (; node; node = node->NextSibling()) {
    if (!node->IsElement()) continue;
    visit(*node);
    Walk(node->FirstChild(), visit);
  }
}

// A texture may be a loose file or a pack entry, and either extension will do. Pack entries are
// looked up by the bare file name, without the textures folder. The index is filled for the caller
// of FindPackEntry and is not needed here.
bool TextureExists(const std::string& name, const core::PackArchive& pack) {
  int index = -1;
  for (const char* extension : {".dds", ".tga"}) {
    if (fs::exists(kData / "textures" / (name + extension))) return true;
    if (pack.FindPackEntry(name + extension, index) >= 0) return true;
  }
  return false;
}

// The material names of a .meat3 file's sub-mesh table.
std::vector<std::string> MeshMaterials(const fs::path& path) {
  const std::string bytes = ReadText(path);
  EXPECT_GE(bytes.size(), 32u) << path;
  // A file shorter than the 32-byte header is reported above and then yields no names, so the
  // reads below stay inside the header. A file with another signature yields none either.
  if (bytes.size() < 32 || bytes.compare(0, 4, "MEAT") != 0) return {};
  // The count is 16 bits, low byte first: bytes 3 and 1 give 3 + 256 = 259. The casts stop a byte
  // of 128 or more from being sign-extended into the upper bits where char is signed.
  const uint32_t subMeshCount = static_cast<uint8_t>(bytes[12]) | static_cast<uint8_t>(bytes[13]) << 8;
  std::vector<std::string> names;
  // The records follow the header, 36 bytes each, and begin with a zero-terminated name, so the
  // third is read at 32 + 72 = 104.
  for (uint32_t i = 0; i < subMeshCount; ++i) names.emplace_back(bytes.c_str() + 32 + 36 * i);
  return names;
}

TEST(SampleGameTest, LevelNamesOnlyFilesThatExist) {
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(ReadText(kData / "Start.XML"))) << document.ErrorText();
  const core::PackArchive pack((kData / "levelpack.ezd").string());
  ASSERT_GT(pack.EntryCount(), 0);
  int roomCount = 0, lightCount = 0, meshCount = 0, growPlaceCount = 0;
  std::set<std::string> lightTypes;
  Walk(document.Root(), [&](const platform::XmlNode& element) {
    if (element.Name() == "room") ++roomCount;
    if (element.Name() == "lod3") {
      ++meshCount;
      EXPECT_TRUE(fs::exists(FromGamePath(element.Attribute("meatname")))) << element.Attribute("meatname");
    }
    if (element.Name() == "grow_place") {
      ++growPlaceCount;
      EXPECT_TRUE(fs::exists(FromGamePath(element.Attribute("meatname")))) << element.Attribute("meatname");
    }
    if (element.Name() == "light_source") {
      ++lightCount;
      lightTypes.insert(element.Attribute("light_type"));
    }
    // These attributes are optional, so an element without one is passed over; only a name that is
    // present must lead to a texture.
    for (const char* attribute : {"texture", "flare", "sky", "cloud", "lightmap"}) {
      const char* name = element.Attribute(attribute);
      if (name) {
        EXPECT_TRUE(TextureExists(name, pack)) << element.Name() << " " << attribute << "=" << name;
      }
    }
    if (element.Name() == "PACKFILE") {
      EXPECT_TRUE(fs::exists(FromGamePath(element.Attribute("path"))));
    }
  });
  EXPECT_EQ(roomCount, 6) << "the hall, the gallery, the yard, the bay, the garden and the showroom";
  EXPECT_EQ(growPlaceCount, 2) << "the garden's grass and stones";
  EXPECT_GE(meshCount, 10);
  // The sets must be equal, so a light type outside these three fails just as a missing one does.
  EXPECT_EQ(lightTypes, (std::set<std::string>{"0", "1", "3"})) << "a directional, an omni and a spot light";
}

TEST(SampleGameTest, EveryMeshFindsItsMaterialsAndEveryMaterialItsTextures) {
  const core::PackArchive pack((kData / "levelpack.ezd").string());
  int meshCount = 0;
  for (const char* folder : {"meshes", "sky", "trash"}) {
    for (const fs::directory_entry& file : fs::directory_iterator(kData / folder)) {
      if (file.path().extension() != ".meat3") continue;
      ++meshCount;
      for (const std::string& material : MeshMaterials(file.path())) {
        // A material is looked for in the folder of its mesh, so one that lies only in another
        // folder does not count.
        const fs::path text = kData / folder / (material + ".MAT.TXT");
        const fs::path xml = kData / folder / (material + ".MAT.XML");
        ASSERT_TRUE(fs::exists(text) || fs::exists(xml)) << file.path() << " needs " << material;
        // A material that has only the XML form is accepted as present, but its textures are not
        // looked up.
        if (!fs::exists(text)) continue;
        std::istringstream lines(ReadText(text));
        // The key is read as a word and getline takes the rest with its leading space, which
        // substr(1) drops: "x_map brick" gives the key "x_map", the value " brick" and the texture
        // "brick".
        for (std::string key, value; lines >> key && std::getline(lines, value);) {
          if (key.size() > 4 && key.compare(key.size() - 4, 4, "_map") == 0) {
            EXPECT_TRUE(TextureExists(value.substr(1), pack)) << text << ": " << value;
          }
        }
      }
    }
  }
  EXPECT_GE(meshCount, 12);
}

// The physics and the ray casts read a static object's triangles from the vertex copy
// the CPU skins once after the load. A mesh whose material skins on the card (a shader
// with a skin_type) has no such copy, and its rest pose about the origin would stand in
// for it: the play level's ladder was so, and the hero never found it.
TEST(SampleGameTest, StaticObjectsTakeNoMaterialSkinnedOnTheCard) {
  platform::XmlDocument setup;
  ASSERT_TRUE(setup.Parse(ReadText(kData / "shaders" / "shader_setup.xml"))) << setup.ErrorText();
  std::set<std::string> skinnedShaders;
  Walk(setup.Root(), [&](const platform::XmlNode& element) {
    const char* skinType = element.Attribute("skin_type");
    // A missing skin_type and one of "0" both mean the shader does not skin on the card.
    if (element.Name() == "shader" && skinType && std::atoi(skinType) != 0) {
      skinnedShaders.insert(element.Attribute("name"));
    }
  });
  ASSERT_FALSE(skinnedShaders.empty()) << "the figures' shader";
  // A material's text sits beside its mesh.
  const auto shaderOf = [](const fs::path& mesh, const std::string& material) {
    std::istringstream lines(ReadText(mesh.parent_path() / (material + ".MAT.TXT")));
    // This reads pairs of words, not lines, so each key before the shader's must have exactly one
    // value or the pairs shift. The first shader key wins, and a text without one gives an empty
    // name.
    for (std::string key, value; lines >> key >> value;) {
      if (key == "shader") return value;
    }
    return std::string();
  };
  int staticMeshCount = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(kData)) {
    const std::string extension = file.path().extension().string();
    // The comparison is case-sensitive, hence both spellings. The iterator does not enter
    // subfolders, so the shader setup is not taken for a level.
    if (extension != ".xml" && extension != ".XML") continue;
    platform::XmlDocument level;
    ASSERT_TRUE(level.Parse(ReadText(file.path()))) << file.path() << ": " << level.ErrorText();
    // The outer walk finds each static_objects list and the inner one searches only beneath it, so
    // meshes elsewhere in the level are not held to this rule. The returns leave just the visitor,
    // and the walk goes on.
    Walk(level.Root(), [&](const platform::XmlNode& list) {
      if (list.Name() != "static_objects") return;
      Walk(list.FirstChild(), [&](const platform::XmlNode& element) {
        if (element.Name() != "lod3" || !element.Attribute("meatname")) return;
        ++staticMeshCount;
        const fs::path mesh = FromGamePath(element.Attribute("meatname"));
        for (const std::string& material : MeshMaterials(mesh)) {
          EXPECT_FALSE(skinnedShaders.contains(shaderOf(mesh, material)))
              << file.path().filename() << ": " << element.Attribute("meatname") << " takes " << material;
        }
      });
    });
  }
  EXPECT_GE(staticMeshCount, 4) << "the play level's rooms, ledge and ladder at least";
}

TEST(SampleGameTest, FixedNamesTheEngineLoadsAreThere) {
  for (const char* name : {"textures/sky_cube.dds", "textures/newsave.tga", "textures/noise01.dds",
                           "textures/con_font.tga", "textures/con_back.tga", "textures/microtech.tga",
                           "textures/microtech.dat", "sky/sky.meat3", "sky/oblako.meat3", "levelpack.ezd"}) {
    EXPECT_TRUE(fs::exists(kData / name)) << name;
  }
  EXPECT_EQ(fs::file_size(kData / "textures/microtech.dat"), 256u);
  const std::string newsave = ReadText(kData / "textures/newsave.tga");
  // A TGA header is 18 bytes long, so this guards the reads of bytes 12 to 15 below.
  ASSERT_GE(newsave.size(), 18u);
  // Width and then height are stored low byte first: 256 is the bytes 0 and 1, 128 is 128 and 0.
  // Without the cast a signed char would read that 128 as -128.
  EXPECT_EQ(static_cast<uint8_t>(newsave[12]) | static_cast<uint8_t>(newsave[13]) << 8, 256);
  EXPECT_EQ(static_cast<uint8_t>(newsave[14]) | static_cast<uint8_t>(newsave[15]) << 8, 128);
}

TEST(SampleGameTest, TexturePackReadsWholeWithTheEnginesReader) {
  const core::PackArchive pack((kData / "levelpack.ezd").string());
  ASSERT_GT(pack.EntryCount(), 0);
  for (int i = 0; i < pack.EntryCount(); ++i) {
    std::vector<uint8_t> data;
    EXPECT_TRUE(pack.LoadPackEntry(i, data)) << pack.EntryFileName(i);
    // A DDS file opens with this four-byte mark, whose last character is a space.
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "DDS ") << pack.EntryFileName(i);
  }
}

// The entry of a pack as text.
std::string PackText(const core::PackArchive& pack, const std::string& name) {
  int index = -1;
  std::vector<uint8_t> data;
  // The lookup must come first because it sets the index that the load uses. A missing entry, a
  // failed load and an empty entry all give an empty string, which the callers treat as absent.
  if (pack.FindPackEntry(name, index) < 0 || !pack.LoadPackEntry(index, data)) return {};
  return std::string(data.begin(), data.end());
}

TEST(SampleGameTest, ShaderPackHoldsEveryProgramTheSetupsName) {
  const core::PackArchive pack((kData / "shaders.ezd").string());
  platform::XmlDocument document;
  // The setup is read from the pack, not from the loose file in data/shaders, so it is checked
  // against the programs packed with it.
  ASSERT_TRUE(document.Parse(PackText(pack, "shader_setup.xml"))) << document.ErrorText();
  ASSERT_EQ(document.Root()->Name(), "shaders_setup");
  // This array and the extensions below run in parallel: index 3 means the r200 recipe and ".fs"
  // fragments. A new path needs an entry in both, and the bound of 6 in the loop must grow with
  // them.
  const char* paths[] = {"nv20", "nv30", "nv30x", "r200", "arb", "nv40"};
  // The fragment stage of each render path: texture shaders, ARB programs, ATI shaders.
  const char* fragmentExtensions[] = {".ts", ".fp", ".ts", ".fs", ".fp", ".fp"};
  std::set<std::string> setups, effects, shaders;
  for (const platform::XmlNode* entry = document.Root()->FirstChildElement(); entry;
       entry = entry->NextSiblingElement()) {
    const std::string kind = entry->Name();
    const char* name = entry->Attribute("name");
    // The name goes into a set of strings next, and a string cannot be built from null. Any kind
    // other than setup and postprocess is filed under shaders.
    ASSERT_NE(name, nullptr) << kind;
    (kind == "setup" ? setups : kind == "postprocess" ? effects : shaders).insert(name);
    // Shader entries are only collected by name; every other entry must have a recipe for each
    // render path.
    if (kind == "shader") continue;
    for (int path = 0; path < 6; ++path) {
      const platform::XmlNode* recipe = entry->FirstChildElement(paths[path]);
      ASSERT_NE(recipe, nullptr) << name << " has no " << paths[path];
      // The recipe states its number of passes, and the elements counted below must agree with it.
      const int passCount = std::atoi(recipe->Attribute("num_passes"));
      EXPECT_GE(passCount, 1) << name;
      EXPECT_LE(passCount, 8) << name;
      int passes = 0;
      for (const platform::XmlNode* pass = recipe->FirstChildElement(); pass; pass = pass->NextSiblingElement()) {
        ++passes;
        EXPECT_FALSE(PackText(pack, std::string(pass->Attribute("vp")) + ".vp").empty()) << name << " " << paths[path];
        // The vertex program has the same extension on every path, while the fragment one depends
        // on the path: "a" is looked up as "a.ts" for nv20 and "a.fp" for arb.
        const std::string fragment = std::string(pass->Attribute("fp")) + fragmentExtensions[path];
        EXPECT_FALSE(PackText(pack, fragment).empty()) << name << " " << paths[path] << " " << fragment;
      }
      EXPECT_EQ(passes, passCount) << name << " " << paths[path];
    }
  }
  // The sets are complete only after the loop, so the fixed names are looked up here.
  for (const char* fixed : {"_sky", "_sky_blend", "_wallmark", "_particles_blend", "_particles_additive", "_flare",
                            "_shaft", "_grow", "_grow_shadow", "_decal_ambient", "bump_shadow"}) {
    EXPECT_TRUE(setups.count(fixed)) << fixed;
  }
  for (const char* fixed : {"_default", "sepia", "_glow", "_triple", "_sound"}) {
    EXPECT_TRUE(effects.count(fixed)) << fixed;
  }
  EXPECT_TRUE(shaders.count("_decal"));
  // Every shader a material names is defined.
  for (const fs::directory_entry& file : fs::directory_iterator(kData / "meshes")) {
    // Every file of the folder is read, meshes included, but only lines that begin with "shader "
    // matter. The 7 is the length of that prefix, and the rest of the line must equal the shader's
    // name exactly.
    std::istringstream lines(ReadText(file.path()));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("shader ", 0) == 0) {
        EXPECT_TRUE(shaders.count(line.substr(7))) << file.path() << ": " << line;
      }
    }
  }
}

TEST(SampleGameTest, ShaderTextsEndTheirLinesAsTheirCompilersNeed) {
  int count = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(kData / "shaders")) {
    const std::string extension = file.path().extension().string();
    if (extension != ".fs" && extension != ".ts") continue;
    ++count;
    const std::string text = ReadText(file.path());
    // With a start of 0, rfind can match only at the beginning of the text, so the result is 0
    // when the header comes first and npos otherwise.
    EXPECT_EQ(text.rfind(extension == ".fs" ? "!!ATIfs1.0\r\n" : "!!NVts1.0\r\n", 0), 0u) << file.path();
    // Each line feed must follow a carriage return. The test at > 0 keeps the index in range when
    // the text begins with a line feed.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << file.path() << ": a line ends without CR LF";
    }
    EXPECT_NE(text.find("EndPass;\r\n"), std::string::npos) << file.path();
  }
  EXPECT_GE(count, 16);
}

}  // namespace
