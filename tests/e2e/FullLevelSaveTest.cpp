// The full level (every element a scene document holds) as the first level, on the
// picture switch's stepped clock: it loads without a refused line, "map full" loads it
// again in the running game, and a quick save writes its document in the order and
// form a saved game's scene text takes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleDriver.h"
#include "FileText.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where a saved game's scene document starts.
constexpr size_t kDocumentOffset = 131096;

class FullLevelSaveTest : public SampleGameFolder {
 protected:
  FullLevelSaveTest() : SampleGameFolder("korvel-full-level") {}

  static void ExpectNoRefusal(const std::string& log) {
    for (const char* refusal : {"not built yet", "ERROR", "refused", "cannot", "Неверно"}) {
      EXPECT_EQ(log.find(refusal), std::string::npos) << refusal << "\n" << log;
    }
  }
};

TEST_F(FullLevelSaveTest, LoadsWithoutRefusalAndSavesEveryPartInOrder) {
  fs::copy_file(game / "start_level_full.xml", game / "Start.XML", fs::copy_options::overwrite_existing);
  StartGame({"KORVEL_GRAB_FRAME=1000000", "KORVEL_GRAB_FILE=never.tga"});
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): 2 rooms; objects: 9 static, 11 dynamic, 48 pool, 4 interface."))
      << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();
  ExpectNoRefusal(Log());

  const fs::path saveFile = game / "saves" / "quicksave.sav";
  fs::remove(saveFile);
  driver.CloseConsole();
  std::this_thread::sleep_for(1500ms);
  // Keys count once the game has the focus; the key is pressed again while no save comes.
  for (int round = 0; round < 6 && !fs::exists(saveFile); ++round) {
    driver.HoldKey("F5");
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(saveFile) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(500ms);
  const std::string save = ReadText(saveFile);
  ASSERT_GT(save.size(), kDocumentOffset) << Log();
  const std::string document = save.substr(kDocumentOffset);

  // The loading screen, then the scene's own elements and the lists in the writer's
  // order; lines end LF CR.
  EXPECT_EQ(document.rfind("<scene screen=\"loading_screen\">\n\r<lighting><ambient_color ", 0), 0u)
      << document.substr(0, 200);
  size_t at = 0;
  for (const char* part : {"<lightmap ", "</lighting>\n\r", "<fog start = \"1500.000000\" end = \"6000.000000\" sky = "
                           "\"sky\" cloud = \"oblako\" ><color ", "<resources>", "<PACKFILE path = \"levelpack.ezd\"/>",
                           "<DISKFILE path = \"scripts\\counter.scv\"/>", "</resources>", "<camera fov=\"75.0000\">",
                           "<static_objects>\n\r", "</static_objects>\n\r", "<dynamic_objects>\n\r",
                           "</dynamic_objects>\n\r", "<pool_objects>\n\r", "</pool_objects>\n\r", "<area_objects>",
                           "<ai_zone ", "</area_objects>", "<interface_objects>\n\r", "</interface_objects>\n\r",
                           "<wallmarks ><![CDATA[", "]]></wallmarks></scene>\n\r"}) {
    const size_t found = document.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part;
    at = found + 1;
  }
  // Only read, never written: includes, the string table, the fog's type.
  EXPECT_EQ(document.find("<includes>"), std::string::npos);
  EXPECT_EQ(document.find("<string_table"), std::string::npos);
  EXPECT_EQ(document.find("type = "), std::string::npos);
  // Objects without a script write an empty scriptname; the sliding door is door_auto;
  // the hero carries his variables.
  EXPECT_NE(document.find("<object name=\"full_room1\" scriptname=\"\" UID=\""), std::string::npos);
  EXPECT_NE(document.find("<object name=\"door_sliding\" scriptname=\"_door_auto\" UID=\""), std::string::npos);
  EXPECT_NE(document.find("superclass=\"geometry\" class=\"door_auto\" >"), std::string::npos);
  EXPECT_NE(document.find("<object name=\"counter\" scriptname=\"scripts\\counter.scv\" UID=\"4242\" "),
            std::string::npos);
  const size_t hero = document.find("<object name=\"hero\" scriptname=\"_player\" ");
  ASSERT_NE(hero, std::string::npos);
  EXPECT_LT(document.find("<variables ><![CDATA[", hero), document.find("</object>", hero));

  // The same level again through the console.
  const size_t logged = driver.LogText().size();
  ASSERT_TRUE(driver.EnterConsoleLine("map full")) << Log();
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(start_level_full.xml): 2 rooms; objects: 9 static, 11 dynamic, 48 pool, "
                                    "4 interface.",
                                    logged))
      << Log();
  ExpectNoRefusal(Log());
}

}  // namespace
