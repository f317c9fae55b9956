// The level writer: room planes, portals and the document, read back by the engine's XML
// reader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DescriptionText.h"
#include "TestFolder.h"
#include "platform/Xml.h"
#include "tools/levelgen/LevelWriter.h"

namespace {

using core::vec3_t;
using levelgen::Room;

// Puts a point into the plane's equation; the sign tells the side, and a room's planes are
// positive towards its inside. The plane (-1, 0, 0, 512), for example, gives 1 at x = 511 and -1
// at x = 513.
float PlaneValue(const levelgen::Plane& p, const vec3_t& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

// The game's test: the eye is in front of a portal when (P1 - eye) . n < 0 with
// n = (P1 - P0) x (P2 - P1).
bool PortalFacesPoint(const levelgen::Portal& portal, const vec3_t& eye) {
  // Sub and Cross write their result into the first argument, so e1 becomes P1 - P0 and n becomes
  // e1 x e2. With P0 = (512, 320, 0), P1 = (512, 192, 0) and P2 = (512, 192, 192), n is (-24576,
  // 0, 0); for an eye at (256, 256, 96) the x difference is 256 and the product negative, so the
  // portal faces it.
  vec3_t e1, e2, n, toP1;
  portal.corners[1].Sub(e1, portal.corners[0]);
  portal.corners[2].Sub(e2, portal.corners[1]);
  e1.Cross(n, e2);
  portal.corners[1].Sub(toP1, eye);
  // An eye lying exactly in the portal's plane gives 0 and counts as not in front.
  return Dot(toP1, n) < 0;
}

// The level a description text makes, parsed by the engine's XML reader.
void WriteAndParse(const std::string& description, platform::XmlDocument& document) {
  const std::vector<content::Entry> entries = test::EntriesOf(description);
  std::vector<Room> rooms;
  std::string xml;
  // A failed ASSERT returns from this helper alone, and needs it to return void, which is why the
  // document is an output parameter. Callers therefore test HasFatalFailure() before they touch
  // the document.
  ASSERT_TRUE(levelgen::WriteLevel(entries, rooms, xml));
  ASSERT_TRUE(document.Parse(xml)) << document.ErrorText();
}

// Makes a room from its two opposite corners, with no openings yet; JoinRooms adds those to the
// rooms it is given.
Room MakeRoom(int id, vec3_t low, vec3_t high) {
  Room room;
  room.id = id;
  room.low = low;
  room.high = high;
  return room;
}

// A point is inside when it lies on the positive side of every plane. One negative or zero value
// is enough to put it outside, so a plane with its sign turned round would fail the inside points
// at once.
TEST(LevelWriterTest, RoomPlanesHoldExactlyTheBox) {
  const Room room = MakeRoom(1, {0, 0, 0}, {512, 256, 128});
  const auto planes = levelgen::RoomPlanes(room);
  struct Case {
    vec3_t point;
    bool isInside;
  };
  // The inside points include two that lie one unit from three faces each, (1, 1, 1) and (511,
  // 255, 127). The outside ones pass a single face by one unit: the low x, the high y and the high
  // z. A plane shifted by more than a unit at those places shows up here.
  const Case cases[] = {{{256, 128, 64}, true}, {{1, 1, 1}, true},  {{511, 255, 127}, true},
                        {{-1, 128, 64}, false}, {{256, 257, 64}, false}, {{256, 128, 129}, false}};
  for (const Case& c : cases) {
    bool isInside = true;
    for (const auto& plane : planes) isInside = isInside && PlaneValue(plane, c.point) > 0;
    EXPECT_EQ(isInside, c.isInside) << c.point.x << "," << c.point.y << "," << c.point.z;
  }
}

// Joins a second room to each of the first one's four walls in turn, because the corner order that
// makes a portal face its own room depends on the wall and on which of the two rooms it is written
// for.
TEST(LevelWriterTest, PortalsFaceIntoTheirOwnRoom) {
  struct Case {
    vec3_t bLow, bHigh;
    const char* sideOfA;
  };
  // Room A spans 0 to 512 in x and y. Each B shares one whole wall with it, and the last column
  // names that wall as A sees it.
  const Case cases[] = {
      {{512, 0, 0}, {1024, 512, 256}, "+x"},
      {{-512, 0, 0}, {0, 512, 256}, "-x"},
      {{0, 512, 0}, {512, 1024, 256}, "+y"},
      {{0, -512, 0}, {512, 0, 256}, "-y"},
  };
  for (const Case& c : cases) {
    Room a = MakeRoom(1, {0, 0, 0}, {512, 512, 256});
    Room b = MakeRoom(2, c.bLow, c.bHigh);
    std::vector<levelgen::Portal> portals;
    // The opening is 128 wide and 192 high. One call yields both portals, one for either room, and
    // records the opening on A.
    ASSERT_TRUE(levelgen::JoinRooms(a, b, 128, 192, portals)) << c.sideOfA;
    ASSERT_EQ(portals.size(), 2u);
    ASSERT_EQ(a.openings.size(), 1u);
    EXPECT_EQ(a.openings[0].side, c.sideOfA);
    // Both eyes stand at z = 96, half the opening's height, and in the middle of their rooms, so
    // the sign of the test depends on the portal's direction and not on an eye near its edge.
    const vec3_t centreA(256, 256, 96);
    const vec3_t centreB((c.bLow.x + c.bHigh.x) / 2, (c.bLow.y + c.bHigh.y) / 2, 96);
    // The room ids are 1 and 2, so a sum of 3 means one portal from each room, without fixing
    // which comes first.
    EXPECT_EQ(portals[0].fromRoom + portals[1].fromRoom, 3);
    for (const levelgen::Portal& portal : portals) {
      // Each portal is tested from both sides. From its own room it must face the eye, from the
      // other it must not; a portal that passed both ways or neither would break one of the two
      // checks.
      const vec3_t& own = portal.fromRoom == 1 ? centreA : centreB;
      const vec3_t& other = portal.fromRoom == 1 ? centreB : centreA;
      EXPECT_TRUE(PortalFacesPoint(portal, own)) << c.sideOfA << ": room " << portal.fromRoom << " sees its portal";
      EXPECT_FALSE(PortalFacesPoint(portal, other)) << c.sideOfA << ": seen from behind";
      // Corner 0 lies on the floor and corner 2 at the top of the opening, so the corners start at
      // the bottom edge and climb to the given height.
      EXPECT_EQ(portal.corners[0].z, 0);
      EXPECT_EQ(portal.corners[2].z, 192);
    }
  }
}

// Each case changes one thing from a join that works, so the refusal can be traced to the reason
// given in its row.
TEST(LevelWriterTest, JoinRefusesRoomsThatCannotShareAnOpening) {
  struct Case {
    vec3_t bLow, bHigh;
    float width, height;
    const char* reason;
  };
  // Against room A, which ends at x = 512 and is 512 wide and 256 high: a start at 600 leaves a
  // gap of 88, a wall of 400 does not match one of 512, a width of 512 leaves no wall beside the
  // opening, and a height of 192 does not fit under a ceiling of 128.
  const Case cases[] = {
      {{600, 0, 0}, {1000, 512, 256}, 128, 192, "a gap between the rooms"},
      {{512, 0, 0}, {1024, 400, 256}, 128, 192, "walls of different lengths"},
      {{512, 0, 0}, {1024, 512, 256}, 512, 192, "an opening as wide as the wall"},
      {{512, 0, 0}, {1024, 512, 128}, 128, 192, "an opening taller than the lower room"},
  };
  for (const Case& c : cases) {
    Room a = MakeRoom(1, {0, 0, 0}, {512, 512, 256});
    Room b = MakeRoom(2, c.bLow, c.bHigh);
    std::vector<levelgen::Portal> portals;
    EXPECT_FALSE(levelgen::JoinRooms(a, b, c.width, c.height, portals)) << c.reason;
    // A refused join must leave the list as it was, with no single portal left behind.
    EXPECT_TRUE(portals.empty()) << c.reason;
  }
}

// One small description goes through the whole writer and comes back through the engine's reader.
// The lines indented under an entry are its body and must turn up inside that entry's element: the
// fog in the scene, the ai_plane in its room, the lod3 in its object.
TEST(LevelWriterTest, DocumentReadsBackWithRoomsPortalsAndObjects) {
  platform::XmlDocument document;
  WriteAndParse(
      "scene out=Start.XML screen=shot\n"
      "  <fog start=\"10\" end=\"20\"/>\n"
      "room id=1 min=0,0,0 max=512,512,256 snd_env=3\n"
      "room id=2 min=512,0,0 max=1024,512,256\n"
      "  <ai_plane id=\"4\" link_to=\"1\" type=\"2\"/>\n"
      "portal rooms=1,2\n"
      "object name=box list=static room=2 uid=77 pos=600,100,0 bones=2 bonestep=10,0,0\n"
      "  <lod3 meatname=\"meshes\\crate.meat3\"/>\n"
      "object name=mover list=dynamic pos=1,2,3\n",
      document);
  if (HasFatalFailure()) return;
  const platform::XmlNode* scene = document.Root();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->Name(), "scene");
  EXPECT_STREQ(scene->Attribute("screen"), "shot");
  ASSERT_NE(scene->FirstChildElement("fog"), nullptr);
  const platform::XmlNode* area = scene->FirstChildElement("area_objects");
  ASSERT_NE(area, nullptr);
  const platform::XmlNode* room1 = area->FirstChildElement("room");
  ASSERT_NE(room1, nullptr);
  EXPECT_STREQ(room1->Attribute("id"), "1");
  EXPECT_STREQ(room1->Attribute("snd_env"), "3");
  const platform::XmlNode* portal = room1->FirstChildElement("portals")->FirstChildElement("portal");
  ASSERT_NE(portal, nullptr);
  EXPECT_STREQ(portal->Attribute("linkto"), "2");
  // The portal line gives no size, so 192 is the height the writer takes by default. Values are
  // compared as text, which also fixes the six decimals used here; bone positions further down
  // have four.
  EXPECT_STREQ(portal->FirstChildElement("point3")->Attribute("z"), "192.000000");
  EXPECT_STREQ(room1->FirstChildElement("frustum")->FirstChildElement("plane2")->Attribute("d"), "512.000000");
  // The ai_area element itself is expected even in a room without AI lines; it is just empty.
  EXPECT_EQ(room1->FirstChildElement("ai_area")->FirstChildElement(), nullptr) << "room 1 has no AI lines";
  const platform::XmlNode* room2 = room1->NextSiblingElement("room");
  ASSERT_NE(room2, nullptr);
  const platform::XmlNode* aiPlane = room2->FirstChildElement("ai_area")->FirstChildElement("ai_plane");
  ASSERT_NE(aiPlane, nullptr) << "a room's body lines go into its ai_area";
  EXPECT_STREQ(aiPlane->Attribute("id"), "4");
  const platform::XmlNode* box = scene->FirstChildElement("static_objects")->FirstChildElement("object");
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->Attribute("room"), "2");
  // The description's key uid becomes the attribute UID, in capitals.
  EXPECT_STREQ(box->Attribute("UID"), "77");
  const platform::XmlNode* position = box->FirstChildElement("position");
  EXPECT_STREQ(position->Attribute("bonecount"), "2");
  // With bones=2 the second bone hangs on bone 0, one bonestep away. Its x is 10 and not 610,
  // because the position is relative to the parent and the object's 600 is not added.
  const platform::XmlNode* bone1 = position->FirstChildElement("bones")->FirstChildElement("bone")->NextSiblingElement("bone");
  ASSERT_NE(bone1, nullptr);
  EXPECT_STREQ(bone1->Attribute("parent_bone_id"), "0");
  EXPECT_STREQ(bone1->FirstChildElement("position")->Attribute("x"), "10.0000");
  EXPECT_NE(box->FirstChildElement("lod3"), nullptr);
  const platform::XmlNode* mover = scene->FirstChildElement("dynamic_objects")->FirstChildElement("object");
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->Attribute("room"), nullptr) << "dynamic objects carry no room";
}

// An object made of a figure takes the figure's bones (bone 0 placed by the object), and
// its animations element goes inside the position element, where the reader looks.
TEST(LevelWriterTest, FigureObjectsTakeTheFiguresBonesAndAnimationsSitInThePosition) {
  TestFolder folder("korvel-figure");
  // The root's own position of 9, 9, 9 differs from the object's on purpose of the checks below,
  // which must find the object's. Bone 1 states its radius and bone 2 leaves it out, so both ways
  // of getting one are covered.
  WriteText(folder.path / "F.txt",
            "figure name=arm\n"
            "  bone parent=-1 pos=9,9,9 box=-1,-1,0,1,1,2\n"
            "  bone parent=0 pos=0,0,2 box=-1,-2,0,1,2,10 radius=7\n"
            "  bone parent=0 pos=0,5,0 box=0,0,0,4,4,4  # half size 2, 2, 2\n");
  platform::XmlDocument document;
  WriteAndParse(
      "scene out=L.XML\n"
      "object name=arm list=dynamic pos=100,0,50 rot=0,0,90 figures=" + (folder.path / "F.txt").string() +
      " figure=arm\n"
      "  <lod3 meatname=\"meshes\\arm.meat3\"/>\n"
      "  <animations>\n"
      "  <simple_ani animation_name=\"anims\\wave.eza\"/>\n"
      "  </animations>\n",
      document);
  if (HasFatalFailure()) return;
  const platform::XmlNode* object = document.Root()->FirstChildElement("dynamic_objects")->FirstChildElement("object");
  ASSERT_NE(object, nullptr);
  const platform::XmlNode* position = object->FirstChildElement("position");
  EXPECT_STREQ(position->Attribute("bonecount"), "3");
  const platform::XmlNode* bone0 = position->FirstChildElement("bones")->FirstChildElement("bone");
  EXPECT_STREQ(bone0->FirstChildElement("position")->Attribute("x"), "100.0000") << "the object places the root";
  EXPECT_STREQ(bone0->FirstChildElement("rotation")->Attribute("z"), "90.0000");
  // The root's box runs from 0 to 2 in z, so its centre is at 1.
  EXPECT_STREQ(bone0->FirstChildElement("center")->Attribute("z"), "1.0000");
  const platform::XmlNode* bone1 = bone0->NextSiblingElement("bone");
  EXPECT_STREQ(bone1->Attribute("radius"), "7.0000");
  EXPECT_STREQ(bone1->FirstChildElement("position")->Attribute("z"), "2.0000");
  // Bone 1's box runs from -2 to 2 in y; the bbox holds half of that size, 2.
  EXPECT_STREQ(bone1->FirstChildElement("bbox")->Attribute("y"), "2.0000");
  const platform::XmlNode* bone2 = bone1->NextSiblingElement("bone");
  EXPECT_STREQ(bone2->Attribute("parent_bone_id"), "0");
  // Without a radius in the figure the bone gets half the diagonal of its box: half sizes 2, 2, 2
  // give the square root of 12, 3.4641. Bone 1 above keeps the 7 it was given.
  EXPECT_STREQ(bone2->Attribute("radius"), "3.4641");
  ASSERT_NE(position->FirstChildElement("animations"), nullptr);
  EXPECT_STREQ(position->FirstChildElement("animations")->FirstChildElement("simple_ani")->Attribute("animation_name"),
               "anims\\wave.eza");
  // The animations must have been moved, not copied: none may remain directly under the object,
  // whereas the lod3 line stays there.
  EXPECT_EQ(object->FirstChildElement("animations"), nullptr);
  EXPECT_NE(object->FirstChildElement("lod3"), nullptr);
}

// A figure object's ragdoll: a segment per bone but the root, its radius the smallest
// half extent of the bone's box, then what the object line asks, last in animations.
TEST(LevelWriterTest, ARagdollElementFollowsTheFigureAndComesLastInTheAnimations) {
  TestFolder folder("korvel-ragdoll");
  WriteText(folder.path / "F.txt",
            "figure name=arm\n"
            "  bone parent=-1 pos=0,0,0 box=-1,-1,0,1,1,2\n"
            "  bone parent=0 pos=0,0,2 box=-1,-2,0,1,2,10\n"
            "  bone parent=1 pos=0,0,10 box=0,0,0,4,6,4\n");
  // The line ends in a space and without a newline, so that each use below can add further keys to
  // the same object line.
  const std::string object = "object name=arm list=dynamic pos=0,0,0 figures=" + (folder.path / "F.txt").string() +
                             " figure=arm ragdoll=1 ";
  platform::XmlDocument document;
  WriteAndParse("scene out=L.XML\n" + object +
                    "ragdoll_support=0,2 ragdoll_angle=0,2,5,15 ragdoll_mass=2,50 ragdoll_axis_y=1,0,2\n"
                    "  <animations>\n  <simple_ani animation_name=\"anims\\wave.eza\"/>\n  </animations>\n",
                document);
  if (HasFatalFailure()) return;
  const platform::XmlNode* animations = document.Root()
                                            ->FirstChildElement("dynamic_objects")
                                            ->FirstChildElement("object")
                                            ->FirstChildElement("position")
                                            ->FirstChildElement("animations");
  ASSERT_NE(animations, nullptr);
  // The object's own animation stays in front, and the ragdoll is the element right after it.
  const platform::XmlNode* ragdoll = animations->FirstChildElement("simple_ani")->NextSiblingElement();
  ASSERT_NE(ragdoll, nullptr);
  EXPECT_EQ(ragdoll->Name(), "ragdoll_animation");
  // Three bones make three vertices. The four constraints fit two segments, for bones 1 and 2,
  // plus one support and one angle; the mass and the axis are not needed to reach that count.
  EXPECT_STREQ(ragdoll->Attribute("vertex_count"), "3");
  EXPECT_STREQ(ragdoll->Attribute("constraint_count"), "4");
  const platform::XmlNode* segment = ragdoll->FirstChildElement("bone_constraint");
  EXPECT_STREQ(segment->Attribute("bone_id"), "1");
  // Bone 1's box has half extents 1, 2 and 5, so its radius is 1. Bone 2's are 2, 3 and 2, which
  // gives the 2 checked next.
  EXPECT_STREQ(segment->Attribute("radius"), "1.000000");
  EXPECT_STREQ(segment->NextSiblingElement("bone_constraint")->Attribute("radius"), "2.000000");
  // From here on the last numbers of the object's keys are followed into their elements: support
  // 0,2 ends in bone 2, angle 0,2,5,15 has the maximum 15, and mass 2,50 gives 50. For the axis it
  // is the first number, 1, that names the main bone.
  EXPECT_STREQ(ragdoll->FirstChildElement("support_constraint")->Attribute("bone_id2"), "2");
  EXPECT_STREQ(ragdoll->FirstChildElement("angle_constraint")->Attribute("max"), "15.000000");
  EXPECT_STREQ(ragdoll->FirstChildElement("bone_mass")->Attribute("value"), "50.000000");
  EXPECT_STREQ(ragdoll->FirstChildElement("bone_axis_y")->Attribute("bone_id_main"), "1");
  EXPECT_EQ(ragdoll->NextSiblingElement(), nullptr) << "last in the chain";

  // Three ragdolls the writer must refuse: an angle with three numbers where four are needed, an
  // object with no animations element to put the ragdoll into, and an object made without a
  // figure.
  for (const std::string& bad : {object + "ragdoll_angle=0,2,5\n  <animations>\n  </animations>\n",
                                 object + "\n  <lod3 meatname=\"x\"/>\n",
                                 std::string("object name=a pos=0,0,0 ragdoll=1\n  <animations>\n  </animations>\n")}) {
    std::vector<Room> rooms;
    std::string xml;
    EXPECT_FALSE(levelgen::WriteLevel(test::EntriesOf(bad), rooms, xml)) << bad;
  }
}

// A FreeWalk from a state table: the states in order with their clips and events, a
// transaction waiting for the clip's last frame for each state that plays out, then
// one that changes at once; the element comes first in the object's animations, or
// makes the animations when the object has none. The eye bone named by turnbone turns.
TEST(LevelWriterTest, AStateTableBecomesTheObjectsFirstFreeWalk) {
  TestFolder folder("korvel-walks");
  // The rest clip lasts one second and the hit clip half a second. The hit has 15 frames, 0 to 14,
  // so 14 is its last; the event frames and the waiting transaction below are measured against
  // that.
  WriteText(folder.path / "C.txt",
            "clip out=anims/rest duration=1 keys=2\n  track bone=0 flags=2\n"
            "clip out=anims/hit duration=0.5 keys=2\n  track bone=0 flags=2\n");
  WriteText(folder.path / "F.txt",
            "figure name=arm\n  bone parent=-1 pos=0,0,0 box=-1,-1,0,1,1,2\n  bone parent=0 pos=0,0,2 box=0,0,0,0,0,0\n");
  // State 0 plays rest and has neither a follow-up nor a leave rule. State 1 plays hit, posts
  // event 10 at frame 2 and event 11 at frame 14, goes on to state 0 and may be left only at the
  // end of its clip.
  const std::string table = "freewalk name=arms clips=C.txt channels=1,1 cross=3\n"
                            "  state id=0 clip=rest\n"
                            "  state id=1 clip=hit events=10:2,11:14 next=0 leave=end\n";
  WriteText(folder.path / "W.txt", table);
  const std::string object = "object name=arm list=dynamic pos=0,0,0 figures=" + (folder.path / "F.txt").string() +
                             " figure=arm turnbone=1 turn=90,0,0 freewalks=" + (folder.path / "W.txt").string() +
                             " freewalk=arms\n";
  // Run once with animations to be put in front of and once with none, where the writer has to
  // make the element itself.
  for (const bool hasAnimations : {true, false}) {
    platform::XmlDocument document;
    WriteAndParse("scene out=L.XML\n" + object +
                      (hasAnimations ? "  <animations>\n  <simple_ani animation_name=\"anims\\rest.eza\"/>\n"
                                       "  </animations>\n"
                                     : ""),
                  document);
    if (HasFatalFailure()) return;
    const platform::XmlNode* position =
        document.Root()->FirstChildElement("dynamic_objects")->FirstChildElement("object")->FirstChildElement("position");
    const platform::XmlNode* eye = position->FirstChildElement("bones")->FirstChildElement("bone")->NextSiblingElement();
    // The turn of 90 degrees lands on bone 1, the one named by turnbone, and not on the root.
    EXPECT_STREQ(eye->FirstChildElement("rotation")->Attribute("x"), "90.0000");
    const platform::XmlNode* animations = position->FirstChildElement("animations");
    ASSERT_NE(animations, nullptr);
    const platform::XmlNode* walk = animations->FirstChildElement();
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->Name(), "FreeWalkAnimation") << "the first link";
    // With animations given, the object's own one must follow the walker; without them the walker
    // is alone.
    EXPECT_EQ(walk->NextSiblingElement() != nullptr, hasAnimations);
    const platform::XmlNode* layer = walk->FirstChildElement("layer");
    EXPECT_STREQ(layer->FirstChildElement("chanel")->Attribute("id"), "1");
    const platform::XmlNode* rest = layer->FirstChildElement("state");
    const platform::XmlNode* hit = rest->NextSiblingElement("state");
    // The state names its clip by the short name rest. The writer finds it in the clip file under
    // out=anims/rest and writes the path with a backslash and the .eza ending.
    EXPECT_STREQ(rest->FirstChildElement("animation")->Attribute("name"), "anims\\rest.eza");
    EXPECT_EQ(rest->Attribute("force_transaction"), nullptr);
    EXPECT_STREQ(hit->Attribute("force_transaction"), "0");
    const platform::XmlNode* event = hit->FirstChildElement("event");
    EXPECT_STREQ(event->Attribute("event_id"), "10");
    EXPECT_STREQ(event->Attribute("frame"), "2");
    EXPECT_STREQ(event->NextSiblingElement("event")->Attribute("frame"), "14");
    // State 1 has leave=end, so its transaction comes first and opens at frame 14. State 0 has no
    // such rule and gets no waiting transaction, which is why the general one follows directly and
    // is the last.
    const platform::XmlNode* waits = layer->FirstChildElement("transaction");
    EXPECT_STREQ(waits->Attribute("from_id"), "1");
    EXPECT_STREQ(waits->Attribute("to_id"), "-1");
    EXPECT_STREQ(waits->FirstChildElement("allowed_frames")->Attribute("from"), "14") << "the clip's last frame";
    const platform::XmlNode* atOnce = waits->NextSiblingElement("transaction");
    EXPECT_STREQ(atOnce->Attribute("from_id"), "-1");
    // The duration is the table's cross=3, the length of the cross-fade in the change that happens
    // at once.
    EXPECT_STREQ(atOnce->Attribute("duration"), "3");
    EXPECT_STREQ(atOnce->FirstChildElement("allowed_frames")->Attribute("from"), "-1");
    EXPECT_EQ(atOnce->NextSiblingElement("transaction"), nullptr);
  }

  // Tables that cannot make a FreeWalk the game could run, and bad eye turns.
  const std::string head = "freewalk name=arms clips=C.txt channels=1,1\n  state id=0 clip=rest\n";
  // Apart from the last three, which replace the head, each table adds one faulty state to a head
  // that is good by itself, so the state line is what must be refused.
  const std::string bad[] = {
      head + "  state id=2 clip=hit\n",                     // a gap in the ids
      head + "  state id=1 clip=run\n",                     // a clip the clips lack
      head + "  state id=1 clip=hit events=10:15\n",        // past the clip's 15 frames
      head + "  state id=1 clip=hit events=10:-1\n",        // before it
      head + "  state id=1 clip=hit events=2:3\n",          // the layer's own event
      head + "  state id=1 clip=hit events=10\n",           // no frame
      head + "  state id=1 clip=hit next=2\n",              // next names no state
      head + "  state id=1 clip=hit leave=later\n",         // an unknown leave
      "freewalk name=arms clips=C.txt channels=1\n  state id=0 clip=rest\n",            // channels
      "freewalk name=arms clips=C.txt channels=1,1 active=1\n  state id=0 clip=rest\n",  // active
      "freewalk name=legs clips=C.txt channels=1,1\n  state id=0 clip=rest\n",         // no such table
  };
  // Every table is tried twice, by the function that builds the element and through a whole level
  // whose object asks for "arms". The failure has to pass up through WriteLevel and not leave a
  // level without its walker.
  for (const std::string& text : bad) {
    WriteText(folder.path / "W.txt", text);
    std::string xml;
    EXPECT_FALSE(levelgen::FreeWalkElement(folder.path / "W.txt", "arms", xml)) << text;
    std::vector<Room> rooms;
    EXPECT_FALSE(levelgen::WriteLevel(test::EntriesOf("scene out=L.XML\n" + object), rooms, xml)) << text;
  }
  // Puts the good table back, since the loop above left a bad one in the file; otherwise the turns
  // below would fail for the wrong reason.
  WriteText(folder.path / "W.txt", table);
  // The figure has bones 0 and 1. Bone 0 is the root, whose rotation belongs to the object, and
  // bone 2 lies past the last, so neither can be the turned one.
  for (const char* turn : {"turnbone=0", "turnbone=2"}) {
    std::string line = object;
    // The 10 is the length of "turnbone=1", so the whole key is exchanged and the rest of the line
    // stays.
    line.replace(line.find("turnbone=1"), 10, turn);
    std::vector<Room> rooms;
    std::string xml;
    EXPECT_FALSE(levelgen::WriteLevel(test::EntriesOf("scene out=L.XML\n" + line), rooms, xml)) << turn;
  }
}

TEST(LevelWriterTest, BadEntriesFailTheLevel) {
  // Each text breaks one rule. The name without a note beside it, ending in _2, is 32 characters
  // long, one more than a probe target's name may have. The last text gives an object both an
  // arsenal and variables, which would both fill the same element.
  const char* cases[] = {
      "room id=2 min=0,0,0 max=1,1,1\n",                                                 // rooms out of order
      "room id=1 min=0,0,0 max=0,1,1\n",                                                 // a flat room
      "room id=1 min=0,0,0 max=512,512,256\nportal rooms=1,2\n",                         // a room not defined
      "object list=static pos=0,0,0\n",                                                  // no name
      "object name=a list=floating pos=0,0,0\n",                                         // unknown list
      "object name=a pos=0,0\n",                                                         // a broken vector
      "light name=a\n",                                                                  // unknown entry
      "object name=a pos=0,0,0 figures=nowhere.txt figure=a\n",                         // a missing figure
      "object name=a pos=0,0,0 kit=k\nkit name=k\n",                                       // a kit defined below
      "kit probe_part=1 probe_amount=5\n",                                               // a kit without a name
      "kit name=k probe_part=-1 probe_amount=5\n",                                       // a negative part
      "kit name=k probe_part=1 probe_amount=0\n",                                        // a blow that kills nothing
      "kit name=k probe_part=1 probe_amount=5\nobject name=a\"b pos=0,0,0 kit=k\n",     // a quote in a target's name
      "kit name=k probe_part=1 probe_amount=5\nobject name=a23456789012345678901234567890_2 pos=0,0,0 kit=k\n",
      "probe name=p\n",                                                                  // a probe without a script
      "probe name=p script=scripts\\p.scv\n",                                           // a script path with a backslash
      "object name=h pos=0,0,0 arsenal=a\n",                                             // an arsenal not defined
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1\n",                                 // five slots
      "arsenal name=a current=20 slots=1,-1,-1,-1,-1,-1\n",                             // a weapon past 19
      "arsenal name=a current=-1 slots=1,-1,-1,-1,-1,-1\n",                             // a weapon below 0
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,20\n",                              // a slot past 19
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-2\n",                              // a slot below -1
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\n  weapon id=20 owned=1\n",     // a weapon entry past 19
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\n  weapon id=1 owned=2\n",      // owned is 0 or 1
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\n  weapon id=5 loaded=-1\n",    // a clip below 0
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\n  weapon id=5 ammo=20\n",      // a kind past 19
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\n  weapon id=7 second=-2\n",    // a kind below -1
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\n  ammo kind=20 count=1\n",     // an ammunition kind past 19
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\n  ammo kind=0 count=-1\n",     // a count below 0
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\n  ammo kind=0 clip=2\n",       // clip is 0 or 1
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\n  knife id=2\n",               // an unknown line
      "arsenal current=1 slots=1,-1,-1,-1,-1,-1\n",                                     // no name
      "object name=a pos=0,0,0 variables=x:1\n",                                         // an unknown value type
      "object name=a pos=0,0,0 variables=i:1.5\n",                                       // a broken int
      "object name=a pos=0,0,0 variables=i:2147483648\n",                                // past int32
      "object name=a pos=0,0,0 variables=b:256\n",                                       // past a byte
      "object name=a pos=0,0,0 variables=f:1,f\n",                                       // a value without its type
      "arsenal name=a current=1 slots=1,-1,-1,-1,-1,-1\nobject name=h pos=0,0,0 arsenal=a variables=i:1\n",  // both
  };
  for (const char* text : cases) {
    const std::vector<content::Entry> entries = test::EntriesOf(text);
    // Rooms and text are made anew for each case, so nothing from one refused level reaches the
    // next.
    std::vector<Room> rooms;
    std::string xml;
    EXPECT_FALSE(levelgen::WriteLevel(entries, rooms, xml)) << text;
  }
}

// Kits: an object takes its kit's keys (its own win) and the kit's lines before its own;
// the probe's script posts each target of a probe kit, by name and in level order, the
// kit's part, kind and amount as float bits, and the probe is a pool object run by it.
TEST(LevelWriterTest, KitObjectsAndTheProbeScriptThatKillsThem) {
  // The level holds three kinds of object: cop1, which takes the kit as it is and adds a line; the
  // crate, whose kit has no probe keys; and one whose own list=static must win over the kit's
  // dynamic. Its 31-character name also tests the longest target.
  const std::vector<content::Entry> entries = test::EntriesOf(
      "scene out=K.XML\n"
      "kit name=cop list=dynamic superclass=monster class=police scriptname=_police probe_part=3 probe_amount=100 "
      "probe_kind=5\n"
      "  <occluder/>\n"
      "kit name=prop list=static half=4,4,4\n"
      "object name=cop1 pos=1,2,0 kit=cop\n"
      "  <lod3 meatname=\"own.meat3\"/>\n"
      "object name=crate pos=0,0,0 kit=prop\n"
      "object name=a234567890123456789012345678901 pos=5,0,0 list=static kit=cop\n"
      "probe name=item_probe script=scripts/probe_k.scv\n");
  std::vector<Room> rooms;
  std::string xml;
  std::vector<levelgen::LevelFile> files;
  // This form of WriteLevel also hands back the files that go with the level, here the probe's
  // script.
  ASSERT_TRUE(levelgen::WriteLevel(entries, rooms, xml, files));
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(xml)) << document.ErrorText();
  const platform::XmlNode* dynamic = document.Root()->FirstChildElement("dynamic_objects");
  ASSERT_NE(dynamic, nullptr);
  const platform::XmlNode* cop = dynamic->FirstChildElement("object");
  ASSERT_NE(cop, nullptr);
  EXPECT_STREQ(cop->Attribute("name"), "cop1");
  EXPECT_STREQ(cop->Attribute("scriptname"), "_police");
  EXPECT_STREQ(cop->Attribute("class"), "police");
  // Looked up in the raw text because the order of two different elements is easiest to compare by
  // their offsets.
  const size_t occluder = xml.find("<occluder/>"), own = xml.find("own.meat3");
  ASSERT_NE(occluder, std::string::npos);
  EXPECT_LT(occluder, own) << "the kit's lines first";
  EXPECT_EQ(cop->NextSiblingElement("object"), nullptr) << "the long-named one asked for the static list";
  const platform::XmlNode* pool = document.Root()->FirstChildElement("pool_objects");
  ASSERT_NE(pool, nullptr);
  const platform::XmlNode* probe = pool->FirstChildElement("object");
  ASSERT_NE(probe, nullptr);
  EXPECT_STREQ(probe->Attribute("name"), "item_probe");
  // The object refers to the script with a backslash, while the file to be written, checked next,
  // keeps the forward slash of the description.
  EXPECT_STREQ(probe->Attribute("scriptname"), "scripts\\probe_k.scv");

  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, "scripts/probe_k.scv");
  const std::string& script = files[0].text;
  // The arguments are the name, its length, the kit's part and kind, and the amount as an integer
  // with the bits of a float: 100.0 is 0x42C80000, which is 1120403456. The second name differs
  // only in itself and its length of 31.
  const size_t first = script.find("  Kill(\"cop1\", 4, 3, 5, 1120403456);\n");
  const size_t second = script.find("  Kill(\"a234567890123456789012345678901\", 31, 3, 5, 1120403456);\n");
  EXPECT_NE(first, std::string::npos) << script;
  EXPECT_NE(second, std::string::npos) << "31 characters, the most a name holds\n" << script;
  EXPECT_LT(first, second) << "in level order";
  EXPECT_EQ(script.find("crate"), std::string::npos) << "a kit without a probe blow makes no target";
}

// An arsenal is the hero's saved state as his controller keeps it: 398 bytes,
// little-endian, in the order weapon in the hands, 20 weapon entries (owned, loaded,
// kind, second kind), 20 ammunition entries (count, via clip), six slots, the drug
// effect, health and key; an object line with arsenal= carries it as its variables.
TEST(LevelWriterTest, AnArsenalIsTheHerosSavedStateInItsVariables) {
  // The values are chosen to be recognisable at both ends of the tables: weapon 5 and the last
  // weapon, 19, and ammunition kinds 0 and 19. The second object names no arsenal.
  const std::vector<content::Entry> entries = test::EntriesOf(
      "scene out=A.XML\n"
      "arsenal name=a current=5 slots=1,5,-1,-1,10,-1 health=77 key=1\n"
      "  weapon id=5 owned=1 loaded=8 ammo=0\n"
      "  weapon id=19 second=3\n"
      "  ammo kind=0 count=300 clip=1\n"
      "  ammo kind=19 count=2\n"
      "object name=hero list=dynamic pos=0,0,0 arsenal=a\n"
      "object name=other list=dynamic pos=0,0,0\n");
  std::vector<Room> rooms;
  std::string xml;
  ASSERT_TRUE(levelgen::WriteLevel(entries, rooms, xml));
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(xml)) << document.ErrorText();
  const platform::XmlNode* hero = document.Root()->FirstChildElement("dynamic_objects")->FirstChildElement("object");
  ASSERT_NE(hero, nullptr);
  const platform::XmlNode* variables = hero->FirstChildElement("variables");
  ASSERT_NE(variables, nullptr);
  ASSERT_NE(variables->FirstChild(), nullptr);
  ASSERT_EQ(variables->FirstChild()->Type(), platform::XmlNodeType::CData);
  const std::string hex = variables->FirstChild()->Value();
  // The parts add up: 4 bytes for the current weapon, 20 x 13 for the weapons, 20 x 5 for the
  // ammunition, 6 x 4 for the slots and 10 at the end make 398, at two digits a byte. It is an
  // ASSERT because the offsets below rely on it.
  ASSERT_EQ(hex.size(), 2u * 398);
  // Offsets and counts are given in bytes and doubled here, since each byte takes two hexadecimal
  // digits.
  const auto bytesAt = [&](size_t offset, size_t count) { return hex.substr(2 * offset, 2 * count); };
  EXPECT_EQ(bytesAt(0, 4), "05000000");
  // Weapon entries of 13 bytes from 4: one not given is not owned, its kinds -1.
  EXPECT_EQ(bytesAt(4, 13), "0000000000ffffffffffffffff");
  // Weapon 5 starts at 4 + 65 = 69: one byte owned, 8 loaded as four bytes, kind 0, and no second
  // kind, so -1. Weapon 19 below was given only a second kind and keeps the defaults elsewhere.
  EXPECT_EQ(bytesAt(4 + 5 * 13, 13), "0108000000" "00000000" "ffffffff");
  EXPECT_EQ(bytesAt(4 + 19 * 13, 13), "0000000000" "ffffffff" "03000000");
  // Ammunition entries of 5 bytes from 264.
  EXPECT_EQ(bytesAt(264, 5), "2c01000001");
  // Kind 0 above shows the byte order, as 300 is 0x12C and is written 2c 01 00 00. Kind 19 has no
  // clip key, so its last byte is 0.
  EXPECT_EQ(bytesAt(264 + 19 * 5, 5), "0200000000");
  // The slots start at 264 + 20 x 5 = 364, four bytes each, with -1 for an empty one.
  EXPECT_EQ(bytesAt(364, 24), "01000000" "05000000" "ffffffff" "ffffffff" "0a000000" "ffffffff");
  // The tail starts at 364 + 24 = 388: five bytes of drug effect, all zero as the arsenal gives
  // none, then health 77, which is 0x4d, and the key.
  EXPECT_EQ(bytesAt(388, 10), "00" "00000000" "4d000000" "01");
  const platform::XmlNode* other = hero->NextSiblingElement("object");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->FirstChildElement("variables"), nullptr) << "only the object that names the arsenal";
}

// An object's variables are its controller's saved bytes: each value little-endian in its
// type's size, as the "variables" element's hexadecimal CDATA after the position.
TEST(LevelWriterTest, VariablesBecomeTheSavedStatesHexBytes) {
  // The values sit at the edges of their types: the largest int and the largest byte are accepted
  // here, while one more of either is refused among the bad entries.
  const std::vector<content::Entry> entries = test::EntriesOf(
      "scene out=V.XML\nobject name=z pos=0,0,0 variables=i:-1,f:1.5,b:255,i:2147483647,b:0\n");
  std::vector<Room> rooms;
  std::string xml;
  ASSERT_TRUE(levelgen::WriteLevel(entries, rooms, xml));
  // The bytes follow one another without padding: ffffffff for -1, 0000c03f for 1.5, ff for 255,
  // ffffff7f for the largest int and 00, 14 bytes in all. Matching the raw text also fixes the
  // element's place, after the position and last in the object.
  EXPECT_NE(xml.find("</position>\n<variables ><![CDATA[ffffffff0000c03fffffffff7f00]]></variables>\n</object>"),
            std::string::npos)
      << xml;
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(xml)) << document.ErrorText();
}

// An include brings another description's entries in its place; a missing one fails.
TEST(LevelWriterTest, IncludesBringTheirEntriesInPlace) {
  TestFolder folder("korvel-include");
  // The includes are nested: the level brings in kit.txt, which brings in inner.txt. File names
  // are given bare and the files lie beside the one that includes them.
  WriteText(folder.path / "kit.txt", "kit name=k list=dynamic\n  <kit_line/>\ninclude file=inner.txt\n");
  WriteText(folder.path / "inner.txt", "object name=pooled list=pool pos=0,0,0\n");
  WriteText(folder.path / "level.txt", "scene out=L.XML\ninclude file=kit.txt\nobject name=a pos=0,0,0 kit=k\n");
  std::vector<content::Entry> entries;
  ASSERT_TRUE(content::ReadDescription(folder.path / "level.txt", entries));
  ASSERT_TRUE(levelgen::ExpandIncludes(entries));
  // Scene, kit, pooled object and object a remain; the two include lines are gone. The order
  // matters because a kit must stand above the object that uses it, so entries added at the end
  // would make the level fail.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].kind, "kit");
  EXPECT_EQ(entries[2].Text("name"), "pooled");
  std::vector<Room> rooms;
  std::string xml;
  ASSERT_TRUE(levelgen::WriteLevel(entries, rooms, xml));
  EXPECT_NE(xml.find("<kit_line/>"), std::string::npos);
  EXPECT_NE(xml.find("name=\"pooled\""), std::string::npos);

  // A file that includes itself would expand without end, so it has to be refused like one that is
  // missing.
  WriteText(folder.path / "self.txt", "include file=self.txt\n");
  WriteText(folder.path / "broken.txt", "include file=nowhere.txt\n");
  for (const char* name : {"self.txt", "broken.txt"}) {
    entries.clear();
    // Reading must succeed, which shows that the failure below comes from expanding the include
    // and not from the file's text.
    ASSERT_TRUE(content::ReadDescription(folder.path / name, entries));
    EXPECT_FALSE(levelgen::ExpandIncludes(entries)) << name;
  }
}

}  // namespace
