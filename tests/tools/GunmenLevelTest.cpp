// The gunmen's level as the build wrote it into data/: the pistol policeman runs on
// "_police2" with firing states that shoot at event 11, and the zombie's saved variables
// read back as the zombie's own values with state 6.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "FileText.h"
#include "platform/Xml.h"
#include "scene/SerialStream.h"

namespace {

namespace fs = std::filesystem;

const fs::path kLevel = fs::path(KORVEL_SOURCE_DIR) / "data" / "start_level_gunmen.xml";

const platform::XmlNode* FindObject(const platform::XmlNode* node, const char* name) {
  for (; node; node = node->NextSibling()) {
    if (!node->IsElement()) continue;
    if (node->Name() == "object" && node->Attribute("name") && std::strcmp(node->Attribute("name"), name) == 0) {
      return node;
    }
    if (const platform::XmlNode* found = FindObject(node->FirstChild(), name)) return found;
  }
  return nullptr;
}

TEST(GunmenLevelTest, ThePistolPolicemanFiresFromStatesSixteenToTwentyAndTheZombieStartsInStateSix) {
  if (!fs::exists(kLevel)) GTEST_SKIP() << "the sample game is not built";
  platform::XmlDocument level;
  ASSERT_TRUE(level.Parse(ReadText(kLevel))) << level.ErrorText();
  const platform::XmlNode* gunman = FindObject(level.Root(), "gunman1");
  ASSERT_NE(gunman, nullptr);
  EXPECT_STREQ(gunman->Attribute("scriptname"), "_police2");
  const std::string text = ReadText(kLevel);
  for (int state = 16; state <= 20; ++state) {
    const std::string line = "<state id=\"" + std::to_string(state) +
                             "\" force_transaction=\"8\"><animation name=\"anims\\police_pistol_fire.eza\"/>"
                             "<event frame=\"2\" event_id=\"11\"/></state>";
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
  ASSERT_EQ(stream.Size(), 62) << "the monster's 58 bytes and state";
  int32_t state = 0;
  std::memcpy(&state, stream.Data() + 58, 4);
  EXPECT_EQ(state, 6);
  float front = 0.0f;
  std::memcpy(&front, stream.Data() + 24, 4);
  EXPECT_EQ(front, 95.0f) << "the zombie's own reach";
}

}  // namespace
