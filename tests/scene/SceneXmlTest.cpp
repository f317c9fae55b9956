// The scene document: a hand-written level with every element read field by field, the
// writer's text against a golden text derived by hand, and read-write-read-write
// giving the same bytes twice (kept nodes and names with markup characters included).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneFileFixture.h"
#include "platform/Xml.h"

namespace {

using core::vec3_t;
using scene::GAME_OBJECT;
using test::ObjectXml;
using test::TwoRoomsXml;

// UTF-8 "Привет" in the string table; Windows-1251 in memory.
const char kGreetingUtf8[] = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
const char kGreetingCp1251[] = "\xCF\xF0\xE8\xE2\xE5\xF2";

// One level shared by the field test and the round trip. The static objects cover a room number
// that exists (2), a missing one, -1, 0 and one too high (3, with two rooms). The object without a
// position is never loaded, so it is absent from the expected names. The lamp's name needs
// escaping and its light source has to survive as a kept node.
std::string EveryElementLevel() {
  return "<scene screen=\"shot\">"
         "<resources><PATH path=\"sub\"/><NOTHING path=\"x\"/><PATH/></resources>"
         "<includes><include name=\"inc.xml\"/></includes>"
         "<lighting><ambient_color r=\"0.1\" g=\"0.2\" b=\"0.3\" a=\"0.4\"/>"
         "<lightmap x=\"0.0\" w=\"64.0\" lightmap=\"lm\"/></lighting>"
         "<fog start=\"10\" end=\"500\" type=\"1\" sky=\"sky\" cloud=\"oblako\"><color r=\"0.5\" g=\"0.5\" b=\"0.5\" a=\"1\"/></fog>"
         "<camera fov=\"60\"><position x=\"1\" y=\"2\" z=\"3\"/><rotation x=\"90\" y=\"0\" z=\"-90\"/></camera>"
         "<static_objects>" +
         ObjectXml("name=\"a\" room=\"2\" UID=\"77\"", 15) + ObjectXml("name=\"b\"") +
         ObjectXml("name=\"c\" room=\"-1\"") + ObjectXml("name=\"d\" room=\"0\"") + ObjectXml("name=\"e\" room=\"3\"") +
         "<object name=\"no position\"/>" +
         ObjectXml("name=\"lamp &quot;&amp;&lt;\"", 0, "<light_source kind=\"omni\"><color r=\"1\"/></light_source>") +
         "</static_objects>"
         "<dynamic_objects>" +
         ObjectXml("name=\"cop\" scriptname=\"police.scv\" superclass=\"monster\" class=\"police2\"", 0,
                   "<variables><![CDATA[2a000000]]></variables>") +
         ObjectXml("name=\"door\" superclass=\"geometry\" class=\"door_auto\" room=\"1\"") +
         "</dynamic_objects>"
         "<pool_objects>" + ObjectXml("name=\"crate\" scriptname=\"crate\"") + "</pool_objects>" +
         TwoRoomsXml() +
         "<interface_objects>" + ObjectXml("name=\"cursor\" selectable=\"1\"") + "</interface_objects>"
         "<string_table hello=\"" + kGreetingUtf8 + "\"/>"
         "<wallmarks><![CDATA[0102]]></wallmarks>"
         "</scene>";
}

class SceneXmlTest : public test::SceneFileTest {};

TEST_F(SceneXmlTest, AHandWrittenLevelWithEveryElementLoadsFieldByField) {
  // Both files must be in the game folder before LoadLevel, because the level pulls in inc.xml by
  // name while it is being read.
  WriteGameFile("inc.xml", "<scene><static_objects>" + ObjectXml("name=\"included\"") + "</static_objects></scene>");
  WriteGameFile("level.xml", EveryElementLevel());
  Scene().LoadLevel("level.xml");

  // Lists in document order, the include's objects first.
  EXPECT_EQ(Names(Scene().StaticObjects()), "included a b c d e lamp \"&<");
  EXPECT_EQ(Names(Scene().DynamicObjects()), "cop door");
  EXPECT_EQ(Names(Scene().Pool().objects), "crate");
  EXPECT_EQ(Names(Scene().InterfaceObjects()), "cursor");
  EXPECT_EQ(Scene().CursorObject(), Find("cursor"));
  EXPECT_EQ(Find("cursor")->selectable, 1);
  EXPECT_EQ(Find("a")->uid, 77u);

  // Rooms: a number counts from 1; a missing one is the first room; -1, 0 and one past
  // the rooms are no room in a level with rooms of its own; dynamic objects get none.
  // The include is read before the rooms of its includer: its objects find no room.
  ASSERT_EQ(Scene().areas.RoomCount(), 2);
  EXPECT_TRUE(Scene().hasOwnRooms);
  const struct {
    const char* name;
    int room;
  } rooms[] = {{"a", 1}, {"b", 0}, {"c", -1}, {"d", -1}, {"e", -1}, {"included", -1}, {"door", -1}};
  // The stored room is an index from 0, so room="2" gives 1 and a missing attribute gives 0.
  // Number 3 would be index 2, which two rooms do not have, and so becomes -1.
  for (const auto& row : rooms) EXPECT_EQ(Find(row.name)->room, row.room) << row.name;
  // RemoveEntry succeeds only if the object was entered in that room, which the index alone would
  // not prove. It also takes the object out, so later checks here cannot count on the entry.
  EXPECT_TRUE(Scene().areas.GetRoom(1).RemoveEntry(Find("a"))) << "a sits in its room's entries";

  // Classes: "police2" reads as police, "door_auto" has no name for the reader.
  EXPECT_EQ(Find("cop")->superclass, 2);
  EXPECT_EQ(Find("cop")->objectClass, 15);
  EXPECT_EQ(Find("door")->superclass, 1);
  EXPECT_EQ(Find("door")->objectClass, 0);

  // The saved state is back before EM_CREATE is delivered.
  ASSERT_NE(State("cop"), nullptr);
  // The variables text 2a000000 is four bytes with the lowest first, so 0x2a gives 42.
  EXPECT_EQ(State("cop")->state, 42u);
  // Loading only queues EM_CREATE. The state is checked before this dispatch, and the event
  // recorded during it shows that the handler already saw 42.
  Scene().DispatchMessages();
  EXPECT_NE(std::find(events.begin(), events.end(), "cop 3 state 42"), events.end());
  EXPECT_EQ(std::count(events.begin(), events.end(), "crate 3 state 0"), 0) << "pool objects get no EM_CREATE";

  // The kept light source stays on the object's chain.
  ASSERT_NE(Find("lamp \"&<")->GetChild(), nullptr);
  // The kept node gives back its own markup unchanged, with just the writer's line end added.
  EXPECT_EQ(Find("lamp \"&<")->GetChild()->SaveXML(), "<light_source kind=\"omni\"><color r=\"1\"/></light_source>\n\r");

  // Camera Rz * Ry * Rx: x 90 then z -90 turns the view direction -z to +x.
  const scene::SceneCamera& camera = Scene().camera;
  EXPECT_TRUE(camera.isOverridden);
  EXPECT_FLOAT_EQ(camera.fovDeg, 60.0f);
  vec3_t forward;
  // Traced by hand: turning (0, 0, -1) by 90 degrees about x gives (0, 1, 0), and turning that by
  // -90 about z gives (1, 0, 0). With the two turns in the other order the result would be (0, 1,
  // 0). The tolerance covers rounding of the sines and cosines.
  camera.matrix.RotateVector(forward, 0, 0, -1);
  EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
  // Elements 12 to 14 of the matrix hold the position, so they compare exactly.
  EXPECT_EQ(camera.matrix.m[12], 1.0f);
  EXPECT_EQ(camera.matrix.m[13], 2.0f);
  EXPECT_EQ(camera.matrix.m[14], 3.0f);

  EXPECT_EQ(Scene().loadingScreen, "shot");
  EXPECT_FLOAT_EQ(Scene().ambientColour.y, 0.2f);
  EXPECT_FLOAT_EQ(Scene().ambientAlpha, 0.4f);
  EXPECT_TRUE(Scene().fog.isEnabled);
  EXPECT_TRUE(Scene().fog.isTypeOne);
  EXPECT_EQ(Scene().fog.startDist, 10.0f);
  EXPECT_EQ(Scene().fog.skyTexture, "sky");
  EXPECT_EQ(Scene().fog.cloudTexture, "oblako");
  // The file's twelve UTF-8 bytes become six bytes, one for each letter.
  EXPECT_EQ(Scene().stringTable.Lookup("hello"), kGreetingCp1251);
  EXPECT_EQ(Scene().lightmapXml, "<lightmap x=\"0.0\" w=\"64.0\" lightmap=\"lm\"/>\n\r");
  EXPECT_EQ(Scene().wallmarkHex, "0102");
  EXPECT_EQ(core::GetResourceList().Count(), 2) << "the PATH entry, not the unknown one or the one without path";

  // One line per refusal, naming the file.
  const std::string log = LogText();
  EXPECT_NE(log.find("level.xml: object \"d\" names room 0 of 2; placed as room -1."), std::string::npos) << log;
  EXPECT_NE(log.find("level.xml: object \"e\" names room 3 of 2; placed as room -1."), std::string::npos) << log;
}

TEST_F(SceneXmlTest, FogIsOnlyOnWhenItsDistancesDiffer) {
  const struct {
    const char* fog;
    bool isEnabled;
    const char* reason;
  } cases[] = {
      {"<fog start=\"500\" end=\"500\"/>", false, "start equal to end"},
      {"<fog/>", false, "both missing read 30000"},
      {"<fog end=\"800\"/>", true, "start 30000, end 800"},
      {"<fog start=\"1\" end=\"2\"/>", true, "distinct distances"},
  };
  for (const auto& row : cases) {
    // The flag starts at the opposite of the expected value, so a reader that left it alone would
    // fail the row.
    Scene().fog.isEnabled = !row.isEnabled;
    Scene().isLevelPresent = false;
    // Each missing distance reads as 30000. With both missing they are equal and the fog is off;
    // with only end="800" they differ and it is on, even though the start lies beyond the end.
    // Only inequality counts, not the order.
    Scene().LoadLevelFromText(std::string("<scene>") + row.fog + "</scene>");
    EXPECT_EQ(Scene().fog.isEnabled, row.isEnabled) << row.reason;
    EXPECT_FALSE(Scene().fog.isTypeOne) << row.reason;
    Scene().FreeScene(scene::kDeleteAll);
  }
}

// Reading turns a class name into a number without regard to the superclass, while writing looks
// that number up in the superclass's own column. So "undestructible" under monster reads as 1 and
// is written as "player". A number without a name in the column, such as 101 under geometry, is
// written as an empty class. Superclass names are case sensitive: "Monster" reads as 0, and then
// neither attribute is written.
TEST_F(SceneXmlTest, ClassNamesAreWrittenFromTheSuperclassColumn) {
  const struct {
    const char* read;
    int superclass;
    int objectClass;
    const char* written;
  } cases[] = {
      {"superclass=\"monster\" class=\"police2\"", 2, 15, "superclass=\"monster\" class=\"police\" "},
      {"superclass=\"monster\" class=\"undestructible\"", 2, 1, "superclass=\"monster\" class=\"player\" "},
      {"superclass=\"geometry\" class=\"exit_area\"", 1, 101, "superclass=\"geometry\" class=\"\" "},
      {"superclass=\"ITEMS\" class=\"key\"", 4, 49, "superclass=\"ITEMS\" class=\"key\" "},
      {"superclass=\"weapons\" class=\"bratok\"", 3, 100, "superclass=\"weapons\" class=\"\" "},
      {"superclass=\"Monster\" class=\"zombie\"", 0, 27, ""},
  };
  for (const auto& row : cases) {
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse(ObjectXml(std::string("name=\"x\" ") + row.read)));
    GAME_OBJECT* object = Scene().ReadObjectXml(*document.Root(), scene::kListDynamic);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->superclass, row.superclass) << row.read;
    EXPECT_EQ(object->objectClass, row.objectClass) << row.read;
    const std::string text = object->SaveXML();
    // The slice runs from after the first blank to the first ">". When the blank is directly
    // followed by ">" its length is 0, which is the empty text the last row expects.
    const std::string attributes = text.substr(text.find(' ') + 1, text.find(">") - text.find(' ') - 1);
    EXPECT_EQ(attributes, row.written) << row.read;
    // The object is removed at once, so the next row's "x" does not meet this one in the scene.
    Scene().DeleteObjectNow(object);
  }
}

// The golden text follows the writer's rules: "\n\r" line ends, "%.4f" colours and
// vectors, "%f" fog distances, blanks around the fog's equals signs, no line end after
// </camera>, the position element as bones write it, attributes escaped.
TEST_F(SceneXmlTest, ASmallSceneIsWrittenAsTheGoldenText) {
  Scene().ambientColour = vec3_t(0.5f, 0.25f, 0.0f);
  Scene().ambientAlpha = 1.0f;
  Scene().fog.startDist = 100.0f;
  Scene().fog.endDist = 200.5f;
  Scene().fog.colour = scene::Color{0.0f, 0.0f, 0.0f, 1.0f};
  Scene().fog.skyTexture = "sky";
  Scene().camera.fovDeg = 75.0f;
  // Element 12 is the x of the position and appears as 5.0000 in the camera element.
  Scene().camera.matrix.m[12] = 5.0f;
  auto* object = new GAME_OBJECT;
  // The angle brackets have to come out as &lt; and &gt; in the golden text.
  object->SetName("box <1>");
  (void)object->MakeBones(1);
  object->uid = 12;
  object->superclass = 1;
  object->objectClass = 2;
  Scene().Add(object, scene::kListDynamic);
  // An object without bones has no position element to write, so the dynamic list in the golden
  // text holds just the box.
  auto* boneless = new GAME_OBJECT;  // written by no list
  Scene().Add(boneless, scene::kListDynamic);
  // Clears the resource list, which is not part of the scene object, so that the resources element
  // comes out empty.
  core::ResetResourceList(0);

  // Empty object lists and resources still get their tags, while an empty string table and empty
  // wallmarks leave no element at all. The bone and the areas are taken from their own writers, so
  // this text fixes where they stand but not their format: a change in either writer would not
  // fail here.
  const std::string golden =
      "<scene>\n\r"
      "<lighting><ambient_color r=\"0.5000\" g=\"0.2500\" b=\"0.0000\" a=\"1.0000\" />\n\r</lighting>\n\r"
      "<fog start = \"100.000000\" end = \"200.500000\" sky = \"sky\" >"
      "<color r=\"0.0000\" g=\"0.0000\" b=\"0.0000\" a=\"1.0000\" />\n\r</fog>\n\r"
      "<resources>\n\r</resources>\n\r"
      "<camera fov=\"75.0000\">\n\r"
      "<position x=\"5.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
      "<rotation x=\"0.0000\" y=\"-0.0000\" z=\"0.0000\" />\n\r"  // the pitch of identity is asin(-0)
      "</camera>"
      "<static_objects>\n\r</static_objects>\n\r"
      "<dynamic_objects>\n\r"
      "<object name=\"box &lt;1&gt;\" UID=\"12\" superclass=\"geometry\" class=\"destructible\" >\n\r"
      "<position owner_bone_id=\"0\" bonecount=\"1\" >\n\r<bones>\n\r" +
      object->bones[0].SaveXML() +
      "</bones>\n\r</position>\n\r"
      "</object>\n\r"
      "</dynamic_objects>\n\r"
      "<pool_objects>\n\r</pool_objects>\n\r" +
      Scene().areas.WriteXml() +
      "<interface_objects>\n\r</interface_objects>\n\r"
      "</scene>\n\r";
  EXPECT_EQ(Scene().WriteSceneXml(), golden);
}

TEST_F(SceneXmlTest, ReadWriteReadWriteGivesTheSameBytesTwice) {
  WriteGameFile("inc.xml", "<scene><static_objects>" + ObjectXml("name=\"included\"") + "</static_objects></scene>");
  WriteGameFile("level.xml", EveryElementLevel());
  Scene().LoadLevel("level.xml");
  // The first output is not compared with the hand-written level, because writing normalises it:
  // numbers get fixed decimals and "police2" becomes "police". Only text the writer made itself
  // can be expected to come back byte for byte.
  const std::string first = Scene().WriteSceneXml();
  EXPECT_NE(first.find("<object name=\"lamp &quot;&amp;&lt;\" "), std::string::npos);
  EXPECT_NE(first.find("<light_source kind=\"omni\"><color r=\"1\"/></light_source>"), std::string::npos);
  EXPECT_NE(first.find("<variables ><![CDATA[2a000000]]></variables>"), std::string::npos);
  EXPECT_NE(first.find("<wallmarks ><![CDATA[0102]]></wallmarks>"), std::string::npos);
  EXPECT_NE(first.find("<lightmap x=\"0.0\" w=\"64.0\" lightmap=\"lm\"/>"), std::string::npos);

  // Delete needs the dispatch after it before the lists are empty. Without that, the reload would
  // put the new objects beside the old ones and the second text would hold both.
  Scene().Delete(scene::kDeleteAll);
  Scene().DispatchMessages();
  EXPECT_TRUE(Scene().StaticObjects().empty());
  Scene().LoadLevelFromText(first);
  const std::string second = Scene().WriteSceneXml();
  // An object lost, doubled or moved by the reload would show up here, as would a number that
  // drifts when it is read and written again.
  EXPECT_EQ(second, first);
  // The equal text alone does not tell how the light source is held, so its type is checked too.
  EXPECT_EQ(Find("lamp \"&<")->GetChild()->GetType(), scene::kLinkTypeBare) << "the kept node came back";

  Scene().Delete(scene::kDeleteAll);
  Scene().DispatchMessages();
  Scene().LoadLevelFromText(second);
  EXPECT_EQ(Scene().WriteSceneXml(), second);
}

// With a lightmap reader installed the element goes to it and nothing is kept as text;
// the writer puts the reader's own element inside lighting.
TEST_F(SceneXmlTest, AnInstalledLightmapReaderTakesTheElementAndWritesItsOwn) {
  std::vector<std::string> read;
  // The hook refers to the local vector, so no lightmap may be read through it once this test body
  // has ended.
  hooks.readLightmap = [&](const platform::XmlNode& element) { read.push_back(element.Attribute("lightmap")); };
  hooks.writeLightmap = [] { return std::string("<lightmap x=\"1.0\" y=\"0.0\" w=\"2.0\" h=\"0.0\" lightmap=\"own\"/>"); };
  // The scene is made again after the hooks are filled in, so that the one under test is built
  // with them.
  MakeScene();
  Scene().LoadLevelFromText("<scene><lighting><lightmap x=\"1\" lightmap=\"lm\"/></lighting></scene>");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], "lm");
  EXPECT_EQ(Scene().lightmapXml, "") << "nothing kept beside the reader";
  const std::string written = Scene().WriteSceneXml();
  // The writer adds nothing after the hook's text: the closing lighting tag follows directly,
  // without the line end that other elements have. A hook that wants one must return it.
  EXPECT_NE(written.find("<lightmap x=\"1.0\" y=\"0.0\" w=\"2.0\" h=\"0.0\" lightmap=\"own\"/></lighting>\n\r"),
            std::string::npos)
      << written;
}

TEST_F(SceneXmlTest, LongNamesAreCutWithALogLine) {
  // The two names sit on either side of the limit: 31 characters stay whole, 32 lose the last one.
  // Different letters make it plain which object a log line speaks of.
  const std::string name31(31, 'n');
  const std::string name32(32, 'm');
  Scene().LoadLevelFromText("<scene><dynamic_objects>" + ObjectXml("name=\"" + name31 + "\"") +
                            ObjectXml("name=\"" + name32 + "\"") + "</dynamic_objects></scene>");
  ASSERT_EQ(Scene().DynamicObjects().size(), 2u);
  EXPECT_EQ(Scene().DynamicObjects()[0]->name, name31);
  EXPECT_EQ(Scene().DynamicObjects()[1]->name, name32.substr(0, 31));
  const std::string log = LogText();
  // The shorter name must not be reported, so the limit itself still counts as fitting.
  EXPECT_EQ(log.find("\"" + name31 + "\" is longer"), std::string::npos);
  EXPECT_NE(log.find("saved game: object name \"" + name32 + "\" is longer than 31 characters; cut."),
            std::string::npos)
      << log;
}

}  // namespace
