// FreeWalk's element: the reader's defaults, the writer's exact text, the round trip,
// clone and destruction with their clip references, and every refused element kept as
// it came.
#include "FreeWalkFixture.h"

namespace {

using test::FreeWalkTest;

// Two layers; a transaction inside state 0; events at frames 0 and 10; inplace="0";
// a chanel without id; a further clip that is missing.
const char kTwoLayers[] =
    "<FreeWalkAnimation driven_layer=\"0\" driven_chanel=\"0\" active_angle=\"90\" integrator_step=\"0.05\">"
    "<can_add_rotate state_id=\"1\" max_speed=\"45\"/>"
    "<layer activestate=\"1\"><chanel id=\"1\"/><chanel/><chanel id=\"2\"/>"
    "<state id=\"0\"><animation name=\"Walk.eza\"/><event frame=\"0\" event_id=\"3\"/>"
    "<event frame=\"10\" event_id=\"104\"/>"
    "<transaction to_id=\"1\" duration=\"4\"><allowed_frames from=\"29\" to=\"0\"/></transaction></state>"
    "<state id=\"1\" force_transaction=\"0\" delta_forward=\"180\"><animation name=\"stand.eza\"/>"
    "<animation name=\"missing.eza\"/></state>"
    "<transaction from_id=\"1\" to_id=\"0\" inplace=\"0\" duration=\"2\"><allowed_frames from=\"-1\" to=\"5\"/>"
    "</transaction></layer>"
    "<layer><chanel id=\"3\"/><state><animation name=\"lift.eza\"/></state></layer>"
    "</FreeWalkAnimation>";

// What the writer changes against kTwoLayers: the root's attributes get a space before the equals
// sign, floats six decimals, and clip names lower case. Within a layer transactions come first,
// then states, then chanels, and within a state the events precede the clips. The transaction read
// inside state 0 moves out of it and gains from_id="0", the chanel without id is gone, and the
// second layer gains the activestate and state id that it left out. Line ends are \n\r, in that
// order.
const char kTwoLayersSaved[] =
    "<FreeWalkAnimation driven_layer =\"0\" driven_chanel =\"0\" active_angle =\"90.000000\" "
    "integrator_step =\"0.050000\"> "
    "<can_add_rotate state_id =\"1\" max_speed =\"45.000000\"/>\n\r"
    "<layer activestate=\"1\"> "
    "<transaction from_id=\"0\" to_id=\"1\" duration=\"4\"><allowed_frames from=\"29\" to=\"0\"/> \n\r"
    "</transaction>\n\r"
    "<transaction from_id=\"1\" to_id=\"0\" inplace=\"1\" duration=\"2\"><allowed_frames from=\"-1\" to=\"5\"/> \n\r"
    "</transaction>\n\r"
    "<state id=\"0\" ><event frame=\"0\" event_id=\"3\" /><event frame=\"10\" event_id=\"104\" />"
    "<animation name=\"walk.eza\"/>\n\r</state>"
    "<state id=\"1\" force_transaction=\"0\" \n\rdelta_forward=\"180.000000\"\n\r>"
    "<animation name=\"stand.eza\"/>\n\r<animation name=\"missing.eza\"/>\n\r</state>"
    "<chanel id=\"1\"/><chanel id=\"2\"/></layer>"
    "<layer activestate=\"0\"> <state id=\"0\" ><animation name=\"lift.eza\"/>\n\r</state><chanel id=\"3\"/></layer>"
    "</FreeWalkAnimation>\n\r";

// Gives -1 when the table yields no clip, so an expected 0 means that the clip is still in the
// table and nobody holds it. Names go in without the .eza ending.
int References(const anim::EzaAnimationTable& table, const char* name) {
  const anim::EzaAnimation* clip = table.Clip(table.Find(name));
  return clip ? clip->referenceCount : -1;
}

TEST_F(FreeWalkTest, TheWriterKeepsTheElementsText) {
  ASSERT_TRUE(ReadObject(kTwoLayers)) << LogText();
  const anim::FreeWalkAnimation& walk = Walk();
  EXPECT_EQ(walk.SaveXML(), kTwoLayersSaved);

  // Asserted, not expected, because the lines below index both layers.
  ASSERT_EQ(walk.LayerCount(), 2);
  EXPECT_EQ(walk.Layer(0).weight, 1.0f);
  EXPECT_EQ(walk.Layer(1).weight, 0.0f) << "whatever the file says";
  EXPECT_EQ(walk.Layer(0).channels.size(), 2u) << "a chanel without id is skipped";
  // Index 0 because the nested transaction stands before the layer's own one in the text. It has
  // no from_id, so the state around it supplies 0.
  EXPECT_EQ(walk.Layer(0).transactions[0].fromState, 0) << "read inside state 0";
  // The presence of the attribute counts, not its value. The writer puts out inplace="1", which
  // reads back to the same flag, so the round trip below still holds.
  EXPECT_TRUE(walk.Layer(0).transactions[1].isInPlace) << "inplace=\"0\" sets the flag";
  // Neither event sits at its plain frame time: frame 0 is expected 0.015 s after the start, and
  // for frame 10 the figure is 10 / 30 - 0.015 = 0.3183.
  EXPECT_NEAR(walk.Layer(0).states[0].events[0].timeSec, 0.015f, 1e-6f);
  EXPECT_NEAR(walk.Layer(0).states[0].events[1].timeSec, 0.3183f, 1e-4f);
  // A missing clip is tolerated here because it is the second of its state; a state whose first
  // clip is missing gets the whole element refused. The kept name lets the save write the clip out
  // again.
  EXPECT_EQ(walk.Layer(0).states[1].clips[1].clip, -1) << "the missing clip keeps its name only";
  EXPECT_EQ(walk.Layer(1).activeState, 0) << "a layer without activestate starts in state 0";
  EXPECT_NE(LogText().find("missing.eza"), std::string::npos);

  // Read, write, read: the same text. The saved clip names are bare, found through the
  // test folder.
  const std::string saved = walk.SaveXML();
  // The text was copied out before this second read, and Walk() is called afresh afterwards, so
  // nothing depends on the earlier reference outliving the reread. The saved form, unlike
  // kTwoLayers, must come back unchanged.
  ASSERT_TRUE(ReadObject(saved)) << LogText();
  EXPECT_EQ(Walk().SaveXML(), saved);
}

TEST_F(FreeWalkTest, ClonesHoldTheirClipsAndGiveThemBack) {
  ASSERT_TRUE(ReadObject(kTwoLayers)) << LogText();
  EXPECT_EQ(References(table, "walk"), 1);
  EXPECT_EQ(References(table, "stand"), 1);
  // The notify target is set before cloning, so the zero handle expected of the clone below shows
  // that the target was not carried over.
  Walk().SetNotifyObj(object.get());
  Frame(10);
  // The caller owns what Clone returns. The clone takes references of its own, which raises each
  // count from 1 to 2.
  std::unique_ptr<scene::ANILINK> copy(Walk().Clone());
  auto& clone = static_cast<anim::FreeWalkAnimation&>(*copy);
  EXPECT_EQ(References(table, "walk"), 2);
  EXPECT_EQ(References(table, "lift"), 2);
  EXPECT_EQ(clone.SaveXML(), Walk().SaveXML());
  EXPECT_EQ(clone.GetHeading(), 90.0f);
  EXPECT_EQ(clone.Layer(0).notifyHandle, 0u) << "a clone sends nothing until told where";
  EXPECT_EQ(clone.Layer(0).pendingState, -1);
  // The clone goes first: its destruction may give back only its own reference, leaving the
  // object's at 1, and the object's end then brings the count to 0.
  copy.reset();
  EXPECT_EQ(References(table, "walk"), 1);
  object.reset();
  EXPECT_EQ(References(table, "walk"), 0);
  EXPECT_EQ(References(table, "stand"), 0);
  EXPECT_EQ(References(table, "lift"), 0);
}

// The first transaction lacks from_id and lies outside any state that could supply one; the second
// lacks to_id. Both are dropped while the rest of the element is accepted.
TEST_F(FreeWalkTest, DefaultsAndSkippedTransactions) {
  const char element[] =
      "<FreeWalkAnimation><layer><chanel id=\"1\"/><state><animation name=\"stand.eza\"/></state>"
      "<state><animation name=\"walk.eza\"/></state>"
      "<transaction to_id=\"1\" duration=\"2\"/><transaction from_id=\"0\" duration=\"2\"/></layer>"
      "</FreeWalkAnimation>";
  ASSERT_TRUE(ReadObject(element)) << LogText();
  EXPECT_EQ(Walk().Layer(0).states[1].id, 1) << "a state without id takes its position";
  EXPECT_TRUE(Walk().Layer(0).transactions.empty());
  EXPECT_NE(LogText().find("Object \"walker\": FreeWalk transaction without from_id or to_id, skipped."),
            std::string::npos)
      << LogText();
  // -1 stands for an absent driven layer or chanel and passes the checks that refuse an index out
  // of range.
  EXPECT_EQ(Walk().DrivenLayer(), -1);
  EXPECT_EQ(Walk().DrivenChannel(), -1);
}

TEST_F(FreeWalkTest, ABrokenElementIsRefusedAndKeptAsItCame) {
  const std::string stand = "<animation name=\"stand.eza\"/>";
  // The number in brackets in a line is the offending value. With 4 bones the valid chanels are 0
  // to 3; the row with 300 bones shows that 200 is refused even where such a bone exists. In
  // "first clip missing" a loaded second clip does not make up for the first. The transaction from
  // -2 to -1 has both ids, so it is refused, not skipped.
  const struct {
    const char* why;
    std::string element;
    const char* line;
    int boneCount;
  } rows[] = {
      {"state id not its position",
       "<FreeWalkAnimation><layer><state id=\"1\">" + stand + "</state></layer></FreeWalkAnimation>",
       "layer 0: a state id differs from its position (1)", 4},
      {"first clip missing",
       "<FreeWalkAnimation><layer><state><animation name=\"missing.eza\"/>" + stand +
           "</state></layer></FreeWalkAnimation>",
       "layer 0: a state has no loaded first clip (0)", 4},
      {"state without clips", "<FreeWalkAnimation><layer><state/></layer></FreeWalkAnimation>",
       "a state has no loaded first clip (0)", 4},
      {"channel past the bones",
       "<FreeWalkAnimation><layer><chanel id=\"4\"/><state>" + stand + "</state></layer></FreeWalkAnimation>",
       "a channel is no bone of the object below 200 (4)", 4},
      {"channel 200 on 300 bones",
       "<FreeWalkAnimation><layer><chanel id=\"200\"/><state>" + stand + "</state></layer></FreeWalkAnimation>",
       "a channel is no bone of the object below 200 (200)", 300},
      {"negative channel",
       "<FreeWalkAnimation><layer><chanel id=\"-1\"/><state>" + stand + "</state></layer></FreeWalkAnimation>",
       "a channel is no bone of the object below 200 (-1)", 4},
      {"driven channel no bone",
       "<FreeWalkAnimation driven_chanel=\"4\"><layer><state>" + stand + "</state></layer></FreeWalkAnimation>",
       "the driven channel is no bone of the object (4)", 4},
      {"driven layer no layer",
       "<FreeWalkAnimation driven_layer=\"1\"><layer><state>" + stand + "</state></layer></FreeWalkAnimation>",
       "the driven layer is no layer (1)", 4},
      {"activestate no state",
       "<FreeWalkAnimation><layer activestate=\"1\"><state>" + stand + "</state></layer></FreeWalkAnimation>",
       "the activestate names no state (1)", 4},
      {"a layer without states", "<FreeWalkAnimation><layer/></FreeWalkAnimation>",
       "the activestate names no state (0)", 4},
      {"force_transaction no state",
       "<FreeWalkAnimation><layer><state force_transaction=\"2\">" + stand + "</state></layer></FreeWalkAnimation>",
       "a force_transaction names no state (2)", 4},
      {"transaction to no state",
       "<FreeWalkAnimation><layer><state>" + stand +
           "</state><transaction from_id=\"0\" to_id=\"7\"/></layer></FreeWalkAnimation>",
       "a transaction names no state (7)", 4},
      {"transaction from no state",
       "<FreeWalkAnimation><layer><state>" + stand +
           "</state><transaction from_id=\"-2\" to_id=\"-1\"/></layer></FreeWalkAnimation>",
       "a transaction names no state (-2)", 4},
      {"integrator step 0",
       "<FreeWalkAnimation integrator_step=\"0\"><layer><state>" + stand + "</state></layer></FreeWalkAnimation>",
       "integrator step 0 is not a positive time", 4},
  };
  for (const auto& row : rows) {
    // The log grows over all rows, so only the text after this mark is searched; otherwise an
    // earlier row's refusal could satisfy a later one.
    const size_t mark = LogText().size();
    EXPECT_FALSE(ReadObject(row.element, row.boneCount)) << row.why;
    const std::string logged = LogText().substr(mark);
    EXPECT_NE(logged.find("Object \"walker\": FreeWalkAnimation refused"), std::string::npos) << row.why << logged;
    EXPECT_NE(logged.find(row.line), std::string::npos) << row.why << ": " << logged;
    // Even after a failed read the object must have a link, since that link carries the element
    // into the next save. The assertion guards the dereference below.
    ASSERT_NE(object->GetAniLink(), nullptr) << row.why;
    // The element comes back byte for byte with \n\r added, without the reordering and number
    // formatting that an accepted element gets.
    EXPECT_EQ(object->GetAniLink()->SaveXML(), row.element + "\n\r") << row.why;
  }
  // The last object must go before counting, so that a reference left behind by any row shows up
  // as a count above 0.
  object.reset();
  EXPECT_EQ(References(table, "stand"), 0) << "a refused element holds no clip";
}

}  // namespace
