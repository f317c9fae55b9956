// The position element and an object's child nodes as scene files hold them.
#include <gtest/gtest.h>

#include <memory>

#include "DecimalCommaLocale.h"
#include "NodeFixture.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/SceneLocal.h"

namespace {

using core::vec3_t;
using scene::ANILINK;
using scene::GAME_OBJECT;
using scene::LINK;

// A link kind as anim/ registers one: reads and writes its own element.
class WalkClip : public ANILINK {
 public:
  // This must give the same text as the matching line of the expected element below, line end
  // included.
  std::string SaveXML() const override { return "<simple_ani file=\"" + file + "\" />\n\r"; }
  std::string file;
};

// A node kind as objects/ registers one; kinds take their parent when they are made.
class Marker : public LINK {
 public:
  // While the LINK constructor hangs the node on its parent, GetType still answers for LINK,
  // because the Marker part is not built yet. Code run at that moment cannot learn the type passed
  // in here.
  Marker(int type, LINK* parentNode = nullptr) : LINK(parentNode), type(type) {}
  int GetType() const override { return type; }
  int type;
};

class PositionXmlTest : public test::NodeTest {
 protected:
  // The base set-up comes first because it installs the services with their hooks; the link kind
  // is then added to them.
  void SetUp() override {
    NodeTest::SetUp();
    // A kind is a pair of functions: the first makes an empty link, the second fills it from the
    // element and returns whether it was accepted. The maker ignores the node it is given, so
    // attaching the link is left to the loader.
    services.RegisterAniLinkKind("simple_ani", {[](LINK&) -> ANILINK* { return new WalkClip; },
                                               [](ANILINK& link, const platform::XmlNode& element) {
                                                 // A missing attribute comes back as null, which a
                                                 // std::string must not be built from.
                                                 const char* file = element.Attribute("file");
                                                 static_cast<WalkClip&>(link).file = file ? file : "";
                                                 return true;
                                               }});
  }

  // The document ends with this call while callers save the object later, so everything the object
  // keeps from it must be its own copy. A text that does not parse fails the test but still
  // returns an object, without bones or links from the text.
  std::unique_ptr<GAME_OBJECT> Load(const std::string& text, const char* name = "obj") {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
    auto object = std::make_unique<GAME_OBJECT>();
    // The name is set before loading because the log lines written during the load quote it.
    object->SetName(name);
    if (document.Root()) lastLoadResult = object->LoadPosition(*document.Root());
    return object;
  }

  // Follows the node's own animation chain and does not look at its child nodes.
  static int LinkCount(const LINK& node) {
    int count = 0;
    for (const ANILINK* link = node.GetAniLink(); link; link = link->GetChild()) ++count;
    return count;
  }

  // Holds the result of the last load that had a root element; a parse without one leaves the old
  // value in place.
  bool lastLoadResult = false;
};

// Written by hand from the element's description: each line ends in LF CR; attributes
// are name="value" and a blank; numbers "%.4f"; a root bone has no parent_bone_id; the
// rotation is written as Euler degrees of the quaternion's matrix, whose y is
// -asin(m2) and so "-0.0000" for no rotation.
const char kTwoBoneGolden[] =
    "<position owner_bone_id=\"0\" bonecount=\"2\" >\n\r"
    "<bones>\n\r"
    "<bone bone_id=\"0\" radius=\"2.0000\" >\n\r"
    "<position x=\"1.0000\" y=\"2.0000\" z=\"3.0000\" />\n\r"
    "<center x=\"0.5000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
    "<bbox x=\"1.0000\" y=\"1.0000\" z=\"1.0000\" />\n\r"
    "<rotation x=\"0.0000\" y=\"-0.0000\" z=\"0.0000\" />\n\r"
    "<scale x=\"1.0000\" y=\"1.0000\" z=\"1.0000\" />\n\r"
    "</bone>\n\r"
    "<bone bone_id=\"1\" parent_bone_id=\"0\" radius=\"0.5000\" >\n\r"
    "<position x=\"0.0000\" y=\"0.0000\" z=\"1.2500\" />\n\r"
    "<center x=\"0.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
    "<bbox x=\"0.2500\" y=\"0.2500\" z=\"0.5000\" />\n\r"
    "<rotation x=\"0.0000\" y=\"-0.0000\" z=\"0.0000\" />\n\r"
    "<scale x=\"2.0000\" y=\"2.0000\" z=\"2.0000\" />\n\r"
    "</bone>\n\r"
    "</bones>\n\r"
    "<animations>\n\r"
    "<simple_ani file=\"walk.eza\" />\n\r"
    "<uv_animation speed=\"2\" texture=\"water\"/>\n\r"
    "</animations>\n\r"
    "</position>\n\r";

TEST_F(PositionXmlTest, APositionElementIsWrittenAsDescribedAndReadsBackEqual) {
  GAME_OBJECT object;
  ASSERT_TRUE(object.MakeBones(2));
  // Fields not set here show their defaults in the expected text: scale 1 and no rotation for this
  // bone, centre 0 for the next. The parent is left unset too, so no parent_bone_id is written.
  object.bones[0].id = 0;
  object.bones[0].radius = 2;
  object.bones[0].position = vec3_t(1, 2, 3);
  object.bones[0].centre = vec3_t(0.5f, 0, 0);
  object.bones[0].halfSize = vec3_t(1, 1, 1);
  object.bones[1].id = 1;
  object.bones[1].parentIndex = 0;
  object.bones[1].radius = 0.5f;
  object.bones[1].position = vec3_t(0, 0, 1.25f);
  object.bones[1].halfSize = vec3_t(0.25f, 0.25f, 0.5f);
  object.bones[1].scale = vec3_t(2, 2, 2);
  auto* clip = new WalkClip;
  clip->file = "walk.eza";
  object.AttachAnimation(clip);
  platform::XmlDocument kept;
  ASSERT_TRUE(kept.Parse("<uv_animation speed=\"2\" texture=\"water\"/>"));
  // No kind is registered for this tag, so the link keeps the element and writes it back after the
  // clip, in the order of attachment.
  object.AttachAnimation(scene::MakeKeptAniLink(*kept.Root()));
  // The qualified call writes the position element alone, whatever the object's own SaveXML would
  // give.
  EXPECT_EQ(object.POSITION_NODE::SaveXML(), kTwoBoneGolden);

  auto read = Load(kTwoBoneGolden);
  EXPECT_TRUE(lastLoadResult);
  EXPECT_EQ(read->POSITION_NODE::SaveXML(), kTwoBoneGolden);
  EXPECT_EQ(LinkCount(*read), 2);
  // An empty log shows that a first bone without a parent is accepted silently.
  EXPECT_EQ(LogText(), "");
}

TEST_F(PositionXmlTest, NumbersStayInTheCLocaleWhateverTheProcessUses) {
  // The process now uses a decimal comma. Where no such locale is installed the test would prove
  // nothing, so it is skipped.
  if (!UseDecimalCommaLocale(folder)) GTEST_SKIP() << "no locale with a decimal comma";
  auto read = Load(kTwoBoneGolden);
  const std::string saved = read->POSITION_NODE::SaveXML();
  // Loading, saving and this copy all happen under the comma locale. A reader that followed it
  // would stop at the point in "1.2500" and yield 1.
  const float z = read->bones[1].position.z;
  // Restored before the checks, so that neither their messages nor later tests run under the
  // comma.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(z, 1.25f) << "\"1.2500\" is not cut at the point";
  EXPECT_EQ(saved, kTwoBoneGolden);
}

TEST_F(PositionXmlTest, HandWrittenFixturesLoadWithTheirLogLines) {
  struct Case {
    const char* text;
    int boneCount;
    int linkCount;
    bool isCountGood;
    const char* log;
    const char* reason;
  };
  // A refused count makes the load return false; a dropped bone or a bad parent is logged and
  // still counts as success. The log names the first bad parent and no more: a count of 3 with one
  // bone leaves slots 1 and 2 at parent -1, and bone 1 alone is reported. A count past int becomes
  // 2147483647 and then fails the limit of 1024.
  const Case cases[] = {
      {"<position bonecount=\"3\"><bones><bone bone_id=\"0\"/></bones></position>", 3, 0, true,
       "Object \"obj\": bone 1 names parent -1; it hangs on the base of the node.\n",
       "a count above the bones given leaves slots without parent"},
      {"<position bonecount=\"1\"><bones><bone bone_id=\"0\"/><bone bone_id=\"2\" parent_bone_id=\"0\"/>"
       "</bones></position>",
       1, 0, true, "Object \"obj\": bone id 2 outside 0 to 0, dropped.\n", "a count below the bones given"},
      {"<position bonecount=\"-4\"><bones><bone bone_id=\"0\"/></bones></position>", 0, 0, false,
       "Object \"obj\": bone count -4 refused (0 to 1024); it has no bones.\n", "a negative count"},
      {"<position bonecount=\"1025\"/>", 0, 0, false,
       "Object \"obj\": bone count 1025 refused (0 to 1024); it has no bones.\n", "one above the limit"},
      {"<position bonecount=\"1024\"/>", 1024, 0, true,
       "Object \"obj\": bone 1 names parent -1; it hangs on the base of the node.\n",
       "the limit itself loads (its empty slots are reported)"},
      {"<position bonecount=\"99999999999\"/>", 0, 0, false,
       "Object \"obj\": bone count 2147483647 refused (0 to 1024); it has no bones.\n", "a count past int"},
      {"<position bonecount=\"3\"><bones><bone bone_id=\"0\"/><bone bone_id=\"1\" parent_bone_id=\"0\"/>"
       "<bone bone_id=\"2\" parent_bone_id=\"5\"/></bones></position>",
       3, 0, true, "Object \"obj\": bone 2 names parent 5; it hangs on the base of the node.\n",
       "a parent after the bone"},
      {"<position bonecount=\"1\"><bones><bone bone_id=\"0\"/></bones><animations><dance/>"
       "<uv_animation a=\"1\"/><simple_ani file=\"a\"/><simple_ani file=\"b\"/></animations></position>",
       1, 3, true, "Object \"obj\": animation element <dance> names no kind; ignored.\n",
       "an unknown tag is ignored, a known one kept, registered ones made in order"},
      {"<position owner_bone_id=\"2\"/>", 0, 0, true, "", "no bone count: the node keeps none"},
  };
  for (const Case& row : cases) {
    // Starts a fresh log for this row, since the text is compared whole. Calling the base version
    // leaves the installed services and the registered link kind as they are.
    test::TempFolderTest::SetUp();
    auto object = Load(row.text);
    EXPECT_EQ(object->BoneCount(), row.boneCount) << row.reason;
    EXPECT_EQ(LinkCount(*object), row.linkCount) << row.reason;
    EXPECT_EQ(lastLoadResult, row.isCountGood) << row.reason;
    EXPECT_EQ(LogText(), row.log) << row.reason;
    object->UpdateBones(1);  // whatever was read, the update stays inside the array
  }
}

TEST_F(PositionXmlTest, RegisteredLinksAreMadeInDocumentOrder) {
  auto object = Load(
      "<position bonecount=\"1\"><animations><simple_ani file=\"first\"/><simple_ani file=\"second\"/>"
      "</animations></position>");
  // The cast holds because both elements use the registered tag, whose maker returns a WalkClip; a
  // kept link would be another type.
  auto* first = static_cast<WalkClip*>(object->GetAniLink());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->file, "first");
  EXPECT_EQ(first->owner, object.get());
  auto* second = static_cast<WalkClip*>(first->GetChild());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->file, "second");
}

TEST_F(PositionXmlTest, AnOwnerBoneOutsideTheHolderIsReportedAtTheFirstUpdate) {
  auto holder = Load("<position bonecount=\"2\"><bones><bone bone_id=\"0\"/><bone bone_id=\"1\" parent_bone_id=\"0\"/>"
                     "</bones></position>",
                     "holder");
  // The holder frees its children, so ownership is given up here and passes on with the attach
  // below.
  GAME_OBJECT* child = Load("<position owner_bone_id=\"7\" bonecount=\"1\"/>", "child").release();
  holder->Attach(child);
  LINK::UpdateTree(holder.get(), 1);
  // The time must rise, or the walk would skip the child and the single log line would prove
  // nothing. Bone 7 is outside 0 to 1 at both updates but is reported once.
  LINK::UpdateTree(holder.get(), 2);
  EXPECT_EQ(LogText(), "Object \"child\": owner bone 7 is not a bone of \"holder\" (2 bones); it takes bone 0.\n");
}

TEST_F(PositionXmlTest, KeptElementsAreWrittenBackWithEverythingInside) {
  // The text is already in the form the writer produces, such as <empty/> without a blank, so
  // equality can be demanded. It mixes escaped quotes and ampersands, nested text, a raw section
  // and a comment, each of which could be lost or escaped differently.
  const std::string element =
      "<uv_animation speed=\"2\" name=\"a &amp; &quot;b&quot;\"><frame t=\"1\">x &lt; y</frame>"
      "<![CDATA[raw <text>]]><!-- note --><empty/></uv_animation>";
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(element));
  EXPECT_EQ(scene::WriteElementText(*document.Root()), element);
  std::unique_ptr<ANILINK> link(scene::MakeKeptAniLink(*document.Root()));
  std::unique_ptr<ANILINK> copy(link->Clone());
  // Saving the copy shows that a clone holds the element itself; the line end is added by the link
  // and is not part of the element text.
  EXPECT_EQ(copy->SaveXML(), element + "\n\r");
}

TEST_F(PositionXmlTest, ChildNodesAreMadeByTagOrKept) {
  // This maker passes the parent on, so the node is attached as soon as it exists. The lod3 maker
  // below does not, and the reader of the child nodes has to hang its node itself.
  services.RegisterNodeKind("occluder", {[](GAME_OBJECT& parent) -> LINK* { return new Marker(4, &parent); },
                                         [](LINK&, const platform::XmlNode&, int) { return true; }});
  services.RegisterNodeKind("lod3", {[](GAME_OBJECT&) -> LINK* { return new Marker(11); },
                                     [](LINK&, const platform::XmlNode& element, int listKind) {
                                       // Returning false rejects the node. The second lod3 element
                                       // has no file and takes this path.
                                       return listKind == 1 && element.Attribute("file") != nullptr;
                                     }});
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(
      "<object name=\"crate\">\n"
      "<variables><![CDATA[0a0b]]></variables>\n"
      "<position bonecount=\"1\"/>\n"
      "<lod3 file=\"crate.meat3\"/>\n"
      "<lod3/>\n"
      "<particle_emitter rate=\"3\"><color r=\"1\"/></particle_emitter>\n"
      "<occluder/>\n"
      "<unknown/>\n"
      "</object>"));
  GAME_OBJECT object;
  // The last argument reaches the readers as listKind, and 1 is the value that the lod3 reader
  // accepts.
  scene::ReadChildNodes(object, *document.Root(), 1);
  std::vector<int> types;
  std::string saved;
  // Starts behind the object itself and collects types and text in chain order, which must match
  // the order of the elements.
  for (const LINK* node = object.GetChild(); node; node = node->GetChild()) {
    types.push_back(node->GetType());
    EXPECT_EQ(node->parent, &object);
    saved += node->SaveXML();
  }
  // The mesh without a file failed its reader and was dropped again.
  EXPECT_EQ(types, (std::vector<int>{11, -1, 4}));
  // The two Marker nodes add no text, so all of it comes from the particle_emitter element, kept
  // because no kind is registered for its tag.
  EXPECT_EQ(saved, "<particle_emitter rate=\"3\"><color r=\"1\"/></particle_emitter>\n\r");
  // Reading an occluder marks the parent object as well as adding the node.
  EXPECT_EQ(object.flags & scene::kObjectHasOccluders, scene::kObjectHasOccluders);
  // The four are the object, the accepted lod3, the kept particle_emitter and the occluder.
  EXPECT_EQ(handles.LiveCount(), 4u) << "the dropped mesh gave its handle back";
}

TEST_F(PositionXmlTest, OnlyListedNodeKindsRegister) {
  // The same kind is offered under both tags, so the tag alone decides whether it is accepted.
  const scene::NodeKind kind{[](GAME_OBJECT& parent) -> LINK* { return new Marker(4, &parent); },
                             [](LINK&, const platform::XmlNode&, int) { return true; }};
  services.RegisterNodeKind("crate_kind", kind);
  EXPECT_EQ(services.FindNodeKind("crate_kind"), nullptr) << "a tag outside the list is refused";
  services.RegisterNodeKind("occluder", kind);
  EXPECT_NE(services.FindNodeKind("occluder"), nullptr);
  // The lookup answers from the fixed list and not from what is registered: in this test occluder
  // is the one registered kind, yet lod3 and fotorobot have their ids. A tag that is not found
  // gives the bare type.
  const struct {
    const char* tag;
    int typeId;
    const char* why;
  } rows[] = {
      {"lod3", scene::kLinkTypeMesh, "a listed tag has its id"},
      {"fotorobot", 16, "the last id of the list"},
      {"particle_emitter", 2, "the first id of the list"},
      {"LOD3", scene::kLinkTypeBare, "tags are matched as written"},
      {"", scene::kLinkTypeBare, "no tag"},
      {"simple_ani", scene::kLinkTypeBare, "an animation tag is no node tag"},
  };
  for (const auto& row : rows) EXPECT_EQ(scene::ListedNodeType(row.tag), row.typeId) << row.why;
}

}  // namespace
