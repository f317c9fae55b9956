// The rooms' "area_objects" element: the exact text the game writes, reading it back,
// the zone links between rooms, and the hand-written bad-data files (the fuzz seeds in
// tests/fuzz/corpus/RoomXml), each refusal with its one log line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DecimalCommaLocale.h"
#include "FileText.h"
#include "core/TempFolder.h"
#include "platform/Xml.h"
#include "scene/AreaManager.h"

namespace {

using core::vec3_t;
using scene::AreaManager;
using scene::Room;

// The text is compared byte by byte, so its oddities count: lines end in \n\r in that order, two
// blanks stand before snd_env, and no line end separates the last two closing tags. Plane 1 holds
// for z above -1000000.
const char kDefaultRoom[] =
    "<area_objects>\n\r"
    "<room id=\"1\"  snd_env=\"0\">\n\r"
    "<frustum>\n\r"
    "<plane1 a=\"0.000000\" b=\"0.000000\" c=\"1.000000\" d=\"1000000.000000\"/>\n\r"
    "<plane2 a=\"0.000000\" b=\"0.000000\" c=\"-1.000000\" d=\"1000000.000000\"/>\n\r"
    "<plane3 a=\"-1.000000\" b=\"0.000000\" c=\"0.000000\" d=\"1000000.000000\"/>\n\r"
    "<plane4 a=\"1.000000\" b=\"0.000000\" c=\"0.000000\" d=\"1000000.000000\"/>\n\r"
    "<plane5 a=\"0.000000\" b=\"1.000000\" c=\"0.000000\" d=\"1000000.000000\"/>\n\r"
    "<plane6 a=\"0.000000\" b=\"-1.000000\" c=\"0.000000\" d=\"1000000.000000\"/>\n\r"
    "</frustum>\n\r"
    "<portals>\n\r"
    "</portals>\n\r"
    "<ai_area>\n\r"
    "</ai_area>\n\r"
    "</room></area_objects>\n\r";

// The path starts at the source folder fixed at build time, so the tests find the files from any
// working folder.
std::string Fixture(const char* name) {
  return ReadText(std::filesystem::path(KORVEL_SOURCE_DIR) / "tests/fuzz/corpus/RoomXml" / name);
}

// The areas live for the whole test, so a second Read meets the rooms of the first. The base class
// supplies the temporary folder and the log text that the tests compare.
class RoomXmlTest : public test::TempFolderTest {
 protected:
  // Hands every "area_objects" of the text to the reader, as the scene reader does: the
  // root itself, or each such child of it. The result of the last one.
  bool Read(const std::string& text) {
    // The document ends with this call while the tests look at the areas afterwards, so the rooms
    // may not point into it.
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
    const platform::XmlNode* root = document.Root();
    if (!root) return false;
    if (root->Name() == "area_objects") return areas.ReadXml(*root);
    // A text without the element gives false, just as a refused element does.
    bool isRead = false;
    for (const platform::XmlNode* element = root->FirstChildElement("area_objects"); element;
         element = element->NextSiblingElement("area_objects")) {
      isRead = areas.ReadXml(*element);
    }
    return isRead;
  }
  // This reads one room element without an AreaManager. The 1 is the room number for log lines. A
  // failed ASSERT leaves only this helper, and the test goes on.
  void ReadRoom(Room& room, const std::string& text) {
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse(text)) << document.ErrorText();
    room.ReadXml(*document.Root(), 1);
  }

  AreaManager areas;
};

// The comparison is exact, so the expected numbers must be the very floats that the reader makes
// from the text.
void ExpectPlane(const scene::Plane& plane, float a, float b, float c, float d, const char* what) {
  EXPECT_EQ(plane.a, a) << what;
  EXPECT_EQ(plane.b, b) << what;
  EXPECT_EQ(plane.c, c) << what;
  EXPECT_EQ(plane.d, d) << what;
}

void ExpectVector(const vec3_t& v, float x, float y, float z, const char* what) {
  EXPECT_EQ(v.x, x) << what;
  EXPECT_EQ(v.y, y) << what;
  EXPECT_EQ(v.z, z) << what;
}

// The writer and the fuzz seed are both held against the same literal, so neither can drift from
// the other unnoticed.
TEST_F(RoomXmlTest, DefaultRoomIsWrittenAsTheGameWritesIt) {
  areas.CreateDefaultRoom();
  EXPECT_EQ(areas.WriteXml(), kDefaultRoom);
  EXPECT_EQ(Fixture("default-room.xml"), kDefaultRoom);
}

TEST_F(RoomXmlTest, HandWrittenLevelsReadAndWriteBackByteForByte) {
  for (const char* name : {"default-room.xml", "two-rooms.xml", "zones-two-rooms.xml"}) {
    // A new manager for each file keeps the line about replaced rooms out of the log, which must
    // end up empty.
    AreaManager read;
    const std::string text = Fixture(name);
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse(text)) << name;
    ASSERT_TRUE(read.ReadXml(*document.Root())) << name;
    EXPECT_EQ(read.WriteXml(), text) << name;
  }
  EXPECT_EQ(LogText(), "");
}

TEST_F(RoomXmlTest, TwoRoomsKeepTheirPlanesPortalsSoundAndAiPlanes) {
  ASSERT_TRUE(Read(Fixture("two-rooms.xml")));
  ASSERT_EQ(areas.RoomCount(), 2);
  const Room& first = areas.GetRoom(0);
  const Room& second = areas.GetRoom(1);
  // The plane x - 10 and the plane 20 - x are positive inside, so room 2 spans x from 10 to 20.
  ExpectPlane(second.bounds.planes[0], 1, 0, 0, -10, "plane1 of room 2");
  ExpectPlane(second.bounds.planes[1], -1, 0, 0, 20, "plane2 of room 2");
  EXPECT_EQ(first.soundEnvironment, 0);
  EXPECT_EQ(second.soundEnvironment, 5) << "snd_env=\"5\" reads back";
  ASSERT_EQ(first.portalCount, 1);
  // A portal's target counts rooms from 1, while GetRoom, FindRoom and PortalFacesPoint count from
  // 0.
  EXPECT_EQ(first.portals[0].target, 2);
  ExpectVector(first.portals[0].points[2], 10, 8, 5, "point2");
  ASSERT_EQ(second.aiPlanes.size(), 1u);
  const scene::AIPlane& plane = second.aiPlanes[0];
  EXPECT_EQ(plane.id, 3);
  EXPECT_EQ(plane.linkTo, 1);
  EXPECT_EQ(plane.type, 2);
  ExpectVector(plane.position, 15, 5, 0, "ai_plane position");
  ExpectVector(plane.rotation, 0, 0, 90, "ai_plane rotation");
  EXPECT_EQ(plane.sizeX, 2.0f);
  EXPECT_EQ(plane.sizeY, 3.5f);
  // What was read is what the queries use: the point lies in room 2, seen from room 1
  // through the portal.
  EXPECT_EQ(areas.FindRoom(vec3_t(15, 5, 5)), 1);
  // The point lies on room 1's side of the portal at x = 10.
  EXPECT_TRUE(areas.PortalFacesPoint(0, 0, vec3_t(5, 5, 2)));
}

// The elements come in the reverse order of their ids, so taking them by position would swap the
// two rooms.
TEST_F(RoomXmlTest, RoomsTakeTheIndexTheirIdNames) {
  ASSERT_TRUE(Read("<area_objects>"
                   "<room id=\"2\" snd_env=\"6\"><frustum><plane1 a=\"2\" b=\"0\" c=\"0\" d=\"0\"/></frustum></room>"
                   "<room id=\"1\" snd_env=\"4\"><frustum><plane1 a=\"1\" b=\"0\" c=\"0\" d=\"0\"/></frustum></room>"
                   "</area_objects>"));
  EXPECT_EQ(areas.GetRoom(0).bounds.planes[0].a, 1.0f) << "room index 0 reads the element with id 1";
  EXPECT_EQ(areas.GetRoom(0).soundEnvironment, 4);
  EXPECT_EQ(areas.GetRoom(1).bounds.planes[0].a, 2.0f);
  EXPECT_EQ(areas.GetRoom(1).soundEnvironment, 6);
  EXPECT_EQ(LogText(), "");
}

// The same Room is read twice. What the second element leaves out shows which values are reset and
// which remain from the first.
TEST_F(RoomXmlTest, MissingPartsKeepWhatTheRoomHeld) {
  Room room;
  ReadRoom(room,
           "<room><frustum><plane3 a=\"1\" b=\"2\" c=\"3\" d=\"4\"/></frustum>"
           "<portals><portal linkto=\"2\"><point3 x=\"7\" y=\"7\" z=\"7\"/></portal>"
           "<portal linkto=\"1\"/></portals></room>");
  ReadRoom(room,
           "<room><frustum><plane1 b=\"5\"/></frustum>"
           "<portals><portal linkto=\"3\"><point0 x=\"1\" y=\"1\" z=\"1\"/><point1 x=\"2\" y=\"2\" z=\"2\"/>"
           "<point2 x=\"3\" y=\"3\" z=\"3\"/></portal></portals></room>");
  // Within a plane that is given, the missing a, c and d become 0. A plane that is not named at
  // all is not touched.
  ExpectPlane(room.bounds.planes[0], 0, 5, 0, 0, "a plane's missing numbers read 0");
  ExpectPlane(room.bounds.planes[2], 1, 2, 3, 4, "a plane not given keeps its value");
  // The first read left two portals. The count starts again, but the slots are not cleared, which
  // is why slot 0 still has its old fourth corner.
  EXPECT_EQ(room.portalCount, 1) << "a second portals element starts again from 0";
  EXPECT_EQ(room.portals[0].target, 3);
  ExpectVector(room.portals[0].points[3], 7, 7, 7, "a portal without point3 keeps the slot's fourth corner");
  ExpectVector(room.portals[0].points[2], 3, 3, 3, "point2");
}

TEST_F(RoomXmlTest, WrittenNumbersKeepSixDecimals) {
  areas.CreateDefaultRoom();
  // The four numbers show rounding up in the last place, a plain negative, a value too small for
  // six decimals, and a large one that a float holds exactly.
  areas.GetRoom(0).bounds.planes[0] = {0.12345678f, -2.5f, 1e-7f, 123456.75f};
  const std::string text = areas.WriteXml();
  EXPECT_NE(text.find("<plane1 a=\"0.123457\" b=\"-2.500000\" c=\"0.000000\" d=\"123456.750000\"/>\n\r"),
            std::string::npos)
      << text;
  AreaManager read;
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(text));
  ASSERT_TRUE(read.ReadXml(*document.Root()));
  // The loss happens in writing: 1e-7 became 0.000000 and comes back as 0.
  ExpectPlane(read.GetRoom(0).bounds.planes[0], 0.123457f, -2.5f, 0.0f, 123456.75f, "read back rounded");
}

TEST_F(RoomXmlTest, NumbersStayInTheCLocaleWhateverTheProcessUses) {
  // Under such a locale the C library's number functions expect a comma, so "3.500000" would be
  // read as 3 and written numbers would contain commas.
  if (!UseDecimalCommaLocale(folder)) GTEST_SKIP() << "no locale with a decimal comma";
  AreaManager read;
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(Fixture("two-rooms.xml")));
  ASSERT_TRUE(read.ReadXml(*document.Root()));
  const std::string written = read.WriteXml();
  const float sizeY = read.GetRoom(1).aiPlanes[0].sizeY;
  // The results are taken first and the locale is put back before the checks, so a failing check
  // cannot leave the comma to the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(sizeY, 3.5f) << "\"3.500000\" is not cut at the point";
  EXPECT_EQ(written, Fixture("two-rooms.xml"));
}

TEST_F(RoomXmlTest, AreaWithoutRoomsOrWithTooManyChangesNothing) {
  areas.CreateDefaultRoom();
  areas.GetRoom(0).soundEnvironment = 3;
  // An area without room elements returns false, like an error, but writes no log line.
  EXPECT_FALSE(Read("<area_objects><portals/></area_objects>"));
  EXPECT_EQ(LogText(), "") << "no rooms is no error: the level has the default room";

  std::string tooMany = "<area_objects>";
  // The loop runs one past the limit, giving 1025 rooms. They have no ids, yet no line about that
  // appears, because the count is refused before a room is read.
  for (int i = 0; i <= scene::kMaxRoomCount; ++i) tooMany += "<room/>";
  EXPECT_FALSE(Read(tooMany + "</area_objects>"));
  EXPECT_EQ(LogText(), "area_objects: 1025 rooms, at most 1024; no room is read\n");
  ASSERT_EQ(areas.RoomCount(), 1);
  EXPECT_EQ(areas.GetRoom(0).soundEnvironment, 3) << "the rooms are left as they were";

  // Exactly 1024 rooms must still be accepted. Here the ids are given, so each element names its
  // own room.
  AreaManager most;
  std::string limit = "<area_objects>";
  for (int i = 1; i <= scene::kMaxRoomCount; ++i) limit += "<room id=\"" + std::to_string(i) + "\"/>";
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(limit + "</area_objects>"));
  EXPECT_TRUE(most.ReadXml(*document.Root()));
  EXPECT_EQ(most.RoomCount(), scene::kMaxRoomCount);
}

// A bad file loads what it can, with one log line for each thing refused.
TEST_F(RoomXmlTest, BadDataFilesLoadWithOneLogLinePerRefusal) {
  // Each row pairs a file with the complete log text it must cause and a check of what was loaded
  // in spite of the fault.
  struct Case {
    const char* file;
    const char* log;
    std::function<void(const AreaManager&)> check;
  };
  const Case cases[] = {
      {"bad-missing-id.xml", "area_objects: room element 1 has no id; read as room 1\n",
       [](const AreaManager& a) {
         EXPECT_EQ(a.GetRoom(0).bounds.planes[0].a, 1.0f) << "takes its place in document order";
         EXPECT_EQ(a.GetRoom(0).soundEnvironment, 3);
         EXPECT_EQ(a.GetRoom(1).bounds.planes[0].a, 2.0f);
       }},
      {"bad-id-range.xml",
       "area_objects: room element 1 has id 0, not a room of 1 .. 3; skipped\n"
       "area_objects: room element 2 has id 4, not a room of 1 .. 3; skipped\n",
       [](const AreaManager& a) {
         // The room count comes from the number of elements, skipped ones included. Only the third
         // element names a room in range, and it fills index 1.
         ASSERT_EQ(a.RoomCount(), 3);
         EXPECT_EQ(a.GetRoom(1).soundEnvironment, 7);
         EXPECT_EQ(a.GetRoom(1).bounds.planes[1].d, 5.0f);
         EXPECT_EQ(a.GetRoom(0).soundEnvironment, 0) << "rooms no element names stay empty";
         EXPECT_EQ(a.GetRoom(2).soundEnvironment, 0);
       }},
      {"bad-21-portals.xml", "Room 1: 21 portals, at most 20; the rest are ignored\n",
       [](const AreaManager& a) {
         ASSERT_EQ(a.GetRoom(0).portalCount, scene::kRoomPortalCapacity);
         // The file numbers its portals by the x of their first point, so 19 is the twentieth
         // portal and the one after it is gone.
         EXPECT_EQ(a.GetRoom(0).portals[19].points[0].x, 19.0f) << "the first 20 are kept";
       }},
      {"bad-linkto.xml", "Room 1, portal 2: linkto 7 is not a room of 1 .. 2; it is never followed\n",
       [](const AreaManager& a) {
         ASSERT_EQ(a.GetRoom(0).portalCount, 2) << "kept, so it is written back as it came";
         // The bad target is stored as it was read, so the code that follows portals has to test
         // the range itself.
         EXPECT_EQ(a.GetRoom(0).portals[1].target, 7);
         EXPECT_EQ(a.GetRoom(0).portals[1].points[0].x, 2.0f);
       }},
      {"bad-points-num.xml", "Room 1, AI zone: points_num is 1 but 3 ai_point elements follow; all are read\n",
       [](const AreaManager& a) {
         const scene::AIZone& zone = a.GetRoom(0).aiZones.at(0);
         ASSERT_EQ(zone.points.size(), 3u);
         EXPECT_EQ(zone.points[2].position.y, 4.0f);
         // The link of the first point leads to one that points_num would have cut off. Its length
         // is there only if all points were read before the links were measured.
         EXPECT_EQ(zone.points[0].links[0].distance, 4.0f) << "links reach the points past points_num";
         ExpectVector(zone.position, 1, 2, 3, "zone centre");
       }},
      {"bad-five-links.xml", "Room 1, AI point 1: 5 links, at most 4; the rest are ignored\n",
       [](const AreaManager& a) {
         const scene::AIPoint& point = a.GetRoom(0).aiZones.at(0).points.at(0);
         ASSERT_EQ(point.linkCount, 4);
         EXPECT_EQ(point.links[3].how, 4) << "the first four are kept";
         EXPECT_EQ(point.links[3].distance, 2.0f);
       }},
      {"bad-second-area.xml",
       "Room 1: a second ai_area replaces its 1 AI planes and 0 AI zones\n"
       "area_objects: a second element replaces the 2 rooms read before\n",
       [](const AreaManager& a) {
         // The first element had two rooms and the second has one; the rooms are replaced and not
         // added up.
         ASSERT_EQ(a.RoomCount(), 1);
         EXPECT_EQ(a.GetRoom(0).soundEnvironment, 9);
       }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.file);
    // Without this, each file after the first would also log that it replaces the rooms read
    // before.
    areas.FreeRooms();
    // The log is opened anew for each row, so that the text compared below holds only this file's
    // lines.
    core::OpenLog(root.c_str());
    // Refusing a part of the data does not make the read fail.
    EXPECT_TRUE(Read(Fixture(row.file)));
    EXPECT_EQ(LogText(), row.log);
    row.check(areas);
  }
  // The second ai_area's planes replace the first's, whichever area they stood in.
  platform::XmlDocument document;
  // The first ai_area holds one plane and the second two. Two planes starting with id 2 show that
  // the earlier list was dropped and not extended.
  ASSERT_TRUE(document.Parse("<room><ai_area><ai_plane id=\"1\"/></ai_area><ai_area><ai_plane id=\"2\"/>"
                             "<ai_plane id=\"3\"/></ai_area></room>"));
  Room room;
  room.ReadXml(*document.Root(), 1);
  ASSERT_EQ(room.aiPlanes.size(), 2u);
  EXPECT_EQ(room.aiPlanes[0].id, 2);
}

// The sample game's level, as the build writes it into data/ (a level editor's form:
// plain line ends, attributes of its own choosing).
TEST_F(RoomXmlTest, SampleLevelRoomsComeThroughTheReader) {
  const std::filesystem::path level = std::filesystem::path(KORVEL_SOURCE_DIR) / "data" / "Start.XML";
  // The level is a product of the build and may be absent, which is no failure of the reader.
  if (!std::filesystem::exists(level)) GTEST_SKIP() << "the sample game is not built";
  ASSERT_TRUE(Read(ReadText(level)));
  ASSERT_EQ(areas.RoomCount(), 6);
  // The hall, the gallery, the yard in a row, and the bay, the garden and the showroom
  // that no portal joins.
  const int soundEnvironments[6] = {2, 5, 0, 0, 0, 0};
  // A passage has one portal on each side. The two passages between hall, gallery and yard give 1,
  // 2 and 1.
  const int portalCounts[6] = {1, 2, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(areas.GetRoom(i).soundEnvironment, soundEnvironments[i]) << "room " << i + 1;
    EXPECT_EQ(areas.GetRoom(i).portalCount, portalCounts[i]) << "room " << i + 1;
  }
  EXPECT_EQ(areas.FindRoom(vec3_t(64, 256, 120)), 0) << "the camera's start";
  EXPECT_EQ(areas.FindRoom(vec3_t(700, 100, 10)), 1);
  EXPECT_EQ(areas.FindRoom(vec3_t(1500, 500, 300)), 2);
  EXPECT_EQ(areas.FindRoom(vec3_t(256, 1090, 200)), 3) << "the bay's camera spot";
  EXPECT_EQ(areas.FindRoom(vec3_t(256, 1330, 160)), 4) << "the garden's camera spot";
  EXPECT_TRUE(areas.PortalFacesPoint(0, 0, vec3_t(64, 256, 120))) << "the hall looks through its portal";
  EXPECT_EQ(LogText(), "");
}

// The rows set out the linking rule: type 0 links only to type 0, type 1 links to a zone of any
// type, and other types get no link. A link can therefore go one way only.
TEST_F(RoomXmlTest, ZonesLinkToZonesOfOtherRoomsWithinOneUnit) {
  struct Case {
    int type0;
    int type1;
    // The distance is laid along y. With 1.0 the positions are 5 and 6, exactly one apart, so that
    // row shows that the limit itself is included.
    float apart;
    int linked0;  // the linked room of room 0's zone
    int linked1;
    const char* reason;
  };
  const Case cases[] = {
      {0, 0, 0.0f, 1, 0, "two zones of type 0 at one place link to each other"},
      {0, 0, 1.0f, 1, 0, "1.0 apart still links"},
      {0, 0, 1.001f, -1, -1, "1.001 apart does not"},
      {2, 1, 0.0f, -1, 0, "a zone of type 2 never gets a link; one of type 1 links to any type"},
      {0, 2, 0.0f, -1, -1, "type 0 does not link to type 2"},
      {3, 0, 0.0f, -1, -1, "a type other than 0 and 1 neither gets a link nor is a target of type 0"},
      {1, 1, 0.0f, 1, 0, "type 1 to type 1"},
      {0, 1, 0.0f, -1, 0, "type 0 does not link to type 1"},
  };
  for (const Case& row : cases) {
    AreaManager level;
    level.CreateRooms(2);
    // One zone in each room leaves a single possible partner, so the linked room is either the
    // other room or -1.
    level.GetRoom(0).aiZones.resize(1);
    level.GetRoom(1).aiZones.resize(1);
    scene::AIZone& zone0 = level.GetRoom(0).aiZones[0];
    scene::AIZone& zone1 = level.GetRoom(1).aiZones[0];
    zone0.type = row.type0;
    zone1.type = row.type1;
    zone0.position = vec3_t(5, 5, 5);
    zone1.position = vec3_t(5, 5 + row.apart, 5);
    level.LinkZones(2);
    EXPECT_EQ(zone0.linkedRoom, row.linked0) << row.reason;
    EXPECT_EQ(zone1.linkedRoom, row.linked1) << row.reason;
  }
}

// All six zones share the default type and place, so each one matches the zones of both other
// rooms. Room 0 ends with 2, and room 2, which skips itself, ends with 1.
TEST_F(RoomXmlTest, LastMatchingRoomWinsAndZonesInOneRoomNeverLink) {
  AreaManager level;
  level.CreateRooms(3);
  for (int i = 0; i < 3; ++i) level.GetRoom(i).aiZones.resize(2);  // two zones at one place in every room
  level.LinkZones(3);
  EXPECT_EQ(level.GetRoom(0).aiZones[1].linkedRoom, 2);
  EXPECT_EQ(level.GetRoom(2).aiZones[0].linkedRoom, 1);
  // With a count of 1 only room 0 takes part, and it has no other room to match.
  level.LinkZones(1);
  EXPECT_EQ(level.GetRoom(0).aiZones[0].linkedRoom, 2) << "no match keeps the link it had";

  // ReadXml links the zones itself, so no call of LinkZones is needed after a level is read.
  ASSERT_TRUE(Read(Fixture("zones-two-rooms.xml")));
  EXPECT_EQ(areas.GetRoom(0).aiZones[0].linkedRoom, 1) << "reading links the zones";
  EXPECT_EQ(areas.GetRoom(1).aiZones[0].linkedRoom, 0);
  EXPECT_EQ(areas.GetRoom(1).aiZones[1].linkedRoom, -1);
}

}  // namespace
