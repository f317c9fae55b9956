// The full level as the build wrote it into data/: it holds every element and attribute
// a scene document can carry, every node kind, every animation link, rooms with a portal
// and AI planes and zones, all four lists, the hero with his saved variables, both door
// kinds, a spawn point and a script; its include brings the wallmarks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "FileText.h"
#include "platform/Xml.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";

void AddAttributes(const platform::XmlNode& node, std::set<std::string>& attributes) {
  for (int i = 0; i < node.AttributeCount(); ++i) attributes.insert(node.AttributeAt(i)->name);
}

// Each element's name and the attributes it was seen with, anywhere in the tree.
void Collect(const platform::XmlNode* node, std::map<std::string, std::set<std::string>>& seen) {
  for (; node; node = node->NextSibling()) {
    if (!node->IsElement()) continue;
    AddAttributes(*node, seen[node->Name()]);
    Collect(node->FirstChild(), seen);
  }
}

const platform::XmlNode* FindObject(const platform::XmlNode* list, const char* name) {
  for (const platform::XmlNode* object = list ? list->FirstChildElement("object") : nullptr; object;
       object = object->NextSiblingElement("object")) {
    if (object->Attribute("name") && std::string(object->Attribute("name")) == name) return object;
  }
  return nullptr;
}

TEST(FullLevelTest, HoldsEveryElementAndAttributeOfASceneDocument) {
  const fs::path file = kData / "start_level_full.xml";
  if (!fs::exists(file)) GTEST_SKIP() << "the sample game is not built";
  platform::XmlDocument level;
  ASSERT_TRUE(level.Parse(ReadText(file))) << level.ErrorText();
  ASSERT_NE(level.Root(), nullptr);
  ASSERT_EQ(level.Root()->Name(), "scene");
  std::map<std::string, std::set<std::string>> seen;
  AddAttributes(*level.Root(), seen["scene"]);
  Collect(level.Root()->FirstChild(), seen);

  struct Row {
    const char* element;
    std::set<std::string> attributes;
  };
  const Row rows[] = {
      {"scene", {"screen"}},
      {"resources", {}},
      {"PATH", {"path"}},
      {"PACKFILE", {"path"}},
      {"DISKFILE", {"path"}},
      {"includes", {}},
      {"include", {"name"}},
      {"lighting", {}},
      {"ambient_color", {"r", "g", "b", "a"}},
      {"lightmap", {"lightmap"}},
      {"fog", {"start", "end", "type", "sky", "cloud"}},
      {"camera", {"fov"}},
      {"rotation", {"x", "y", "z"}},
      {"string_table", {}},
      {"static_objects", {}},
      {"dynamic_objects", {}},
      {"pool_objects", {}},
      {"interface_objects", {}},
      {"area_objects", {}},
      {"room", {"id", "snd_env"}},
      {"frustum", {}},
      {"portals", {}},
      {"portal", {"linkto"}},
      {"ai_area", {}},
      {"ai_plane", {"id", "link_to", "type"}},
      {"ai_zone", {"points_num", "radius", "type"}},
      {"ai_point", {"id", "type"}},
      {"link_to", {"num"}},
      {"link", {"to", "how"}},
      {"object", {"name", "UID", "scriptname", "selectable", "superclass", "class", "room"}},
      {"variables", {}},
      {"position", {}},
      {"bones", {}},
      {"bone", {}},
      // Every node kind an object may carry.
      {"particle_emitter", {}},
      {"sound_emitter", {}},
      {"light_source", {}},
      {"occluder", {}},
      {"text_window", {}},
      {"interface_plane", {}},
      {"interface_lod", {}},
      {"avi_plane", {}},
      {"flare", {}},
      {"fotorobot", {}},
      {"lod3", {}},
      {"grow_place", {}},
      {"env_point", {}},
      {"rt_box", {}},
      // Every animation link.
      {"animations", {}},
      {"splineanimation", {}},
      {"manual_control", {}},
      {"simple_ani", {}},
      {"FreeWalkAnimation", {}},
      {"physics_animation", {}},
      {"ragdoll_animation", {}},
      {"gib_animation", {}},
      {"uv_animation", {}},
  };
  for (const Row& row : rows) {
    const auto found = seen.find(row.element);
    ASSERT_NE(found, seen.end()) << row.element;
    for (const std::string& attribute : row.attributes) {
      EXPECT_EQ(found->second.count(attribute), 1u) << row.element << " " << attribute;
    }
  }
  // The string table's value is UTF-8 Cyrillic, which the reader stores in Windows-1251.
  EXPECT_NE(ReadText(file).find("\xd0\x9f\xd0\xbe\xd0\xbb\xd0\xbd"), std::string::npos);

  const platform::XmlNode* dynamic = level.Root()->FirstChildElement("dynamic_objects");
  const platform::XmlNode* hero = FindObject(dynamic, "hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_STREQ(hero->Attribute("scriptname"), "_player");
  EXPECT_NE(hero->FirstChildElement("variables"), nullptr) << "the hero's saved arsenal";
  struct Scripted {
    const char* name;
    const char* scriptname;
  };
  for (const Scripted& scripted : {Scripted{"door_hinged", "_door"}, Scripted{"door_sliding", "_door_auto"},
                                   Scripted{"crate_spawner", "_respawn_crate_2#1400_100_0_300"},
                                   Scripted{"counter", "scripts\\counter.scv"}}) {
    const platform::XmlNode* object = FindObject(dynamic, scripted.name);
    ASSERT_NE(object, nullptr) << scripted.name;
    EXPECT_STREQ(object->Attribute("scriptname"), scripted.scriptname);
  }
  EXPECT_NE(FindObject(level.Root()->FirstChildElement("pool_objects"), "crate"), nullptr)
      << "the spawn point's template";

  // The levels it includes exist; one brings the wallmarks.
  bool hasMarks = false;
  for (const platform::XmlNode* include = level.Root()->FirstChildElement("includes")->FirstChildElement("include");
       include; include = include->NextSiblingElement("include")) {
    const fs::path included = kData / include->Attribute("name");
    ASSERT_TRUE(fs::exists(included)) << included;
    hasMarks = hasMarks || ReadText(included).find("<wallmarks ><![CDATA[") != std::string::npos;
  }
  EXPECT_TRUE(hasMarks);
}

}  // namespace
