// The gunmen's level as the build wrote it into data/: the pistol policeman runs on
// "_police2" with firing states that shoot at event 11, the zombie's saved variables
// read back as the values the level gives it with state 6, and the SWAT's walker, boxes and
// pool objects are the ones his kind asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "FileText.h"
#include "platform/Xml.h"
#include "scene/SerialStream.h"

namespace {

namespace fs = std::filesystem;

// Path of the built level under the source tree. Each test checks that the file exists and skips
// itself if not, so a checkout without the built sample game reports skips, not failures.
const fs::path kLevel = fs::path(KORVEL_SOURCE_DIR) / "data" / "start_level_gunmen.xml";

// Searches depth-first through this node, its later siblings and their subtrees, and returns the
// first match in document order. A null node skips the loop and gives null, which is what ends the
// recursion at a childless element. Earlier siblings of the starting node are not visited, so
// callers start from the document's root.
const platform::XmlNode* FindObject(const platform::XmlNode* node, const char* name) {
  for (; node; node = node->NextSibling()) {
    if (!node->IsElement()) continue;
    // The attribute is tested for null before strcmp, which must not be given a null pointer. An
    // object without a name is passed over, but its children are still searched below.
    if (node->Name() == "object" && node->Attribute("name") && std::strcmp(node->Attribute("name"), name) == 0) {
      return node;
    }
    if (const platform::XmlNode* found = FindObject(node->FirstChild(), name)) return found;
  }
  return nullptr;
}

// Events in a state's first frames, while the walker cross-fades into it (4 frames
// here), are never posted: a shot there would never be fired.
TEST(GunmenLevelTest, ThePistolPolicemanFiresFromStatesSixteenToTwentyAndTheZombieStartsInStateSix) {
  if (!fs::exists(kLevel)) GTEST_SKIP() << "the sample game is not built";
  platform::XmlDocument level;
  ASSERT_TRUE(level.Parse(ReadText(kLevel))) << level.ErrorText();
  const platform::XmlNode* gunman = FindObject(level.Root(), "gunman1");
  ASSERT_NE(gunman, nullptr);
  EXPECT_STREQ(gunman->Attribute("scriptname"), "_police2");
  const std::string text = ReadText(kLevel);
  // The comparison is on the exact text, so attribute order and spacing count too. Because the
  // line closes right after one event, it also fixes that event 11 at frame 5 is the state's only
  // event, one frame past the last that the four-frame cross-fade swallows (0 to 3).
  for (int state = 16; state <= 20; ++state) {
    const std::string line = "<state id=\"" + std::to_string(state) +
                             "\" force_transaction=\"8\"><animation name=\"anims\\police_pistol_fire.eza\"/>"
                             "<event frame=\"5\" event_id=\"11\"/></state>";
    EXPECT_NE(text.find(line), std::string::npos) << state;
  }

  const platform::XmlNode* zombie = FindObject(level.Root(), "zombie1");
  ASSERT_NE(zombie, nullptr);
  EXPECT_STREQ(zombie->Attribute("scriptname"), "_zombie");
  const platform::XmlNode* variables = zombie->FirstChildElement("variables");
  ASSERT_NE(variables, nullptr);
  const platform::XmlNode* data = variables->FirstChild();
  ASSERT_NE(data, nullptr);
  scene::SerialStream stream;
  stream.FromHex(data->Value());
  // An ASSERT, not an EXPECT, because the copies below read at fixed offsets: the last one ends at
  // 58 + 4 = 62, exactly the size demanded here.
  ASSERT_EQ(stream.Size(), 62) << "the monster's 58 bytes and state";
  int32_t state = 0;
  // Copied by memcpy because offset 58 is not a multiple of four, so reading it through an int
  // pointer could be misaligned.
  std::memcpy(&state, stream.Data() + 58, 4);
  EXPECT_EQ(state, 6);
  float front = 0.0f;
  std::memcpy(&front, stream.Data() + 24, 4);
  EXPECT_EQ(front, 150.0f) << "the reach the level gives it";
}

// The element of the state with this id in the object's walker, or null.
const platform::XmlNode* WalkerState(const platform::XmlNode& object, int id) {
  // Each step down passes null on when an element is missing, so an object without a walker gives
  // null instead of a crash. The search covers the first layer of the first FreeWalkAnimation.
  const platform::XmlNode* position = object.FirstChildElement("position");
  const platform::XmlNode* animations = position ? position->FirstChildElement("animations") : nullptr;
  const platform::XmlNode* walk = animations ? animations->FirstChildElement("FreeWalkAnimation") : nullptr;
  const platform::XmlNode* layer = walk ? walk->FirstChildElement("layer") : nullptr;
  for (const platform::XmlNode* state = layer ? layer->FirstChildElement("state") : nullptr; state;
       state = state->NextSiblingElement("state")) {
    const char* value = state->Attribute("id");
    // Ids are compared as text: 7 matches "7" but would not match "07".
    if (value && std::to_string(id) == value) return state;
  }
  return nullptr;
}

// Turns a null node or a missing attribute into an empty string, so results can be compared as
// strings without null checks. A missing attribute and an empty one look alike here; the table of
// follow-ups below relies on that, with "" meaning that no follow-up is set.
std::string Attribute(const platform::XmlNode* node, const char* name) {
  const char* value = node ? node->Attribute(name) : nullptr;
  return value ? value : "";
}

TEST(GunmenLevelTest, TheSwatsWalkerFollowsHisDodgesAndBurstsAndFiresOnEventEleven) {
  if (!fs::exists(kLevel)) GTEST_SKIP() << "the sample game is not built";
  platform::XmlDocument level;
  ASSERT_TRUE(level.Parse(ReadText(kLevel))) << level.ErrorText();
  const platform::XmlNode* swat = FindObject(level.Root(), "swat1");
  ASSERT_NE(swat, nullptr);
  EXPECT_STREQ(swat->Attribute("scriptname"), "_swat");
  EXPECT_STREQ(swat->Attribute("class"), "swat");
  // Ids 0 to 52 must all be there, 53 states in all, and the next line makes sure that 53 is not,
  // so a state added at the end needs this bound changed as well.
  for (int id = 0; id <= 52; ++id) EXPECT_NE(WalkerState(*swat, id), nullptr) << "state " << id;
  EXPECT_EQ(WalkerState(*swat, 53), nullptr);

  // A row gives a state, the state it is forced into afterwards, how many shots one pass through
  // it fires, and the reason, which is printed when a check fails.
  const struct {
    int state;
    const char* followUp;  // "" none
    int shots;             // events 11 a pass
    const char* why;
  } rows[] = {
      {2, "1", 0, "raising the rifle ends aiming"},
      {28, "29", 0, "taking the second stance ends aiming in it"},
      {10, "11", 0, "a dodge goes on into its crouch"},
      {13, "14", 0, "so does the other side's"},
      {11, "", 0, "the crouch holds until the kind asks for the rise"},
      {14, "", 0, "so does the other"},
      {12, "0", 0, "the rise ends standing"},
      {15, "0", 0, "so does the other"},
      {36, "1", 3, "the first stance's burst shoots and aims again"},
      {31, "29", 3, "the second stance's burst too"},
      {42, "1", 0, "a throw aims again"},
      {41, "29", 0, "so does the second stance's"},
      {1, "", 0, "aiming shoots nothing by itself"},
  };
  for (const auto& row : rows) {
    const platform::XmlNode* state = WalkerState(*swat, row.state);
    ASSERT_NE(state, nullptr) << row.why;
    EXPECT_EQ(Attribute(state, "force_transaction"), row.followUp) << row.why;
    int shots = 0;
    for (const platform::XmlNode* event = state->FirstChildElement("event"); event;
         event = event->NextSiblingElement("event")) {
      if (Attribute(event, "event_id") == "11") {
        ++shots;
        // Frames 0 to 3 fall into the cross-fade, so 4 is the first frame at which a shot is
        // posted. An event without a frame makes stoi throw on the empty string, which also fails
        // the test.
        EXPECT_GE(std::stoi(Attribute(event, "frame")), 4) << row.why << ": past the cross-fade";
      }
    }
    EXPECT_EQ(shots, row.shots) << row.why;
  }
  // The state can be dereferenced without a check because the rows above hold 41 and 42 and stop
  // the test if either is missing. Those rows also demand no event 11 here, so a throw's first
  // event is neither a shot nor event 1.
  for (int state : {41, 42}) {
    const platform::XmlNode* event = WalkerState(*swat, state)->FirstChildElement("event");
    ASSERT_NE(event, nullptr) << "a throw posts an event of its own";
    EXPECT_NE(Attribute(event, "event_id"), "1");
  }

  // A hit on boxes 2 and 3 takes the left hand, on 4 and 5 the right: the forearms and
  // hands of his body-part table.
  const std::string text = ReadText(kLevel);
  // Cuts off the text before the SWAT's name, so that box lines of objects written earlier in the
  // file cannot satisfy the search.
  const std::string swatText = text.substr(text.find("name=\"swat1\""));
  // Pairs of bone and box. The first element spells out the pair type, and the other braces take
  // theirs from it.
  for (const auto& [bone, box] : {std::pair{6, 2}, {7, 3}, {26, 4}, {27, 5}}) {
    const std::string line =
        "<box bone_id=\"" + std::to_string(bone) + "\" occluder_id=\"" + std::to_string(box) + "\">";
    EXPECT_NE(swatText.find(line), std::string::npos) << line;
  }
  for (const char* mesh : {"04_SWAT_Lhand", "04_SWAT_Rhand", "04_SWAT_Lhand2", "04_SWAT_Rhand2"}) {
    EXPECT_NE(text.find(std::string("meshes\\") + mesh + ".meat3"), std::string::npos) << mesh;
  }
  for (const char* pool : {"swat_parts", "swat_groza", "item_groza_oboima", "item_groza_grenade"}) {
    EXPECT_NE(FindObject(level.Root(), pool), nullptr) << pool;
  }
}

TEST(GunmenLevelTest, TheSwatsGrenadeIsAGrenadeWithABoxBody) {
  const fs::path effects = fs::path(KORVEL_SOURCE_DIR) / "data" / "Effects.XML";
  if (!fs::exists(effects) || !fs::exists(kLevel)) GTEST_SKIP() << "the sample game is not built";
  // The grenade is looked up in Effects.XML itself, so this line checks that the level really
  // pulls that file in.
  EXPECT_NE(ReadText(kLevel).find("<include name=\"Effects.XML\"/>"), std::string::npos);
  platform::XmlDocument pool;
  ASSERT_TRUE(pool.Parse(ReadText(effects))) << pool.ErrorText();
  const platform::XmlNode* grenade = FindObject(pool.Root(), "groza_grenade");
  ASSERT_NE(grenade, nullptr);
  EXPECT_STREQ(grenade->Attribute("class"), "grenade");
  const std::string text = ReadText(effects);
  const std::string rest = text.substr(text.find("name=\"groza_grenade\""));
  // A model name without '#' makes the body a box: eight mass points.
  const size_t body = rest.find("<rigid_body model_file=\"");
  ASSERT_NE(body, std::string::npos);
  // The text starts inside the grenade's own tag, so the next "<object" opens another object and
  // the body must come before it to belong to the grenade. If the grenade is the last object, find
  // gives npos, the largest size_t, and the comparison still holds.
  EXPECT_LT(body, rest.find("<object", 1));
  EXPECT_NE(rest.substr(body, rest.find('>', body) - body).find("model_file=\"pebble\""), std::string::npos);
}

}  // namespace

// What the gunmen drop is there for the hero to take: each drop is a pickable item whose
// class is the ammunition it gives.
TEST(GunmenLevelTest, TheGunmensDropsArePickableAmmunition) {
  if (!fs::exists(kLevel)) GTEST_SKIP() << "the sample game is not built";
  platform::XmlDocument level;
  ASSERT_TRUE(level.Parse(ReadText(kLevel))) << level.ErrorText();
  // Pairs of the dropped object's name and the class it must carry. The makarov magazine belongs
  // to the pistol policeman's side, the two groza items to the SWAT's pool objects checked above.
  const std::pair<const char*, const char*> drops[] = {
      {"item_pm_magazin", "makarov_bullets"}, {"item_groza_oboima", "ak_bullets"}, {"item_groza_grenade", "groza_ammo"}};
  for (const auto& [name, itemClass] : drops) {
    const platform::XmlNode* item = FindObject(level.Root(), name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(Attribute(item, "superclass"), "ITEMS") << name;
    EXPECT_EQ(Attribute(item, "class"), itemClass) << name;
    EXPECT_EQ(Attribute(item, "scriptname"), "_picableweapon") << name;
  }
}
