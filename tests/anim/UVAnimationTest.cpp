// Texture-coordinate links read from a position element, run on an injected frame clock
// against fake materials (scene/MeshMaterials.h) on a fake mesh node: the scroll, the
// steps, the swing in double, the texture sequence, what the reader refuses, the one log
// line of a bad index, and the references after the link and its clone are gone.
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "ClipFixture.h"
#include "anim/FakeMeshMaterials.h"
#include "anim/Animation.h"
#include "anim/UVAnimation.h"
#include "core/HandleTable.h"
#include "platform/Xml.h"
#include "scene/FakeObjectGeometry.h"
#include "scene/GameObject.h"
#include "scene/MeshMaterials.h"
#include "scene/NodeServices.h"

namespace {

// Records of a uv_animation element change the shift, the rotation or the shown texture of a
// material, and the tests read the results back from the fake materials. A record's material
// number picks an entry of subMeshes, which in turn holds the index of a material. Frame moves two
// times: the frame clock that the effects measure, and the game time that makes the update walk
// run. Objects stay in a list and all of them run on each Frame, so an object read earlier in a
// test goes on changing the shared materials until the list is cleared.
class UVAnimationTest : public test::ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    scene::InstallNodeServices(&services);
    anim::RegisterAnimationKinds(services);
    context.frameClockMs = [this] { return clockMs; };
    context.materials = &materials;
    anim::InstallAnimationContext(&context);
    water = materials.Add("water00", "water00", 1);
    stone = materials.Add("stone", "stone", 1);
    // The order fixes the numbers used in the elements: material 1 is water, and 2 is the first
    // index past the end.
    materials.subMeshes = {stone, water};
  }
  void TearDown() override {
    // The objects go first, because their links give the materials' references back through the
    // context.
    objects.clear();
    anim::InstallAnimationContext(nullptr);
    scene::InstallNodeServices(nullptr);
    ClipTest::TearDown();
  }

  // An object whose animations hold the element; with a mesh node after it unless not.
  scene::GAME_OBJECT& ReadObject(const std::string& records, bool hasMesh = true) {
    const std::string xml = "<position owner_bone_id=\"0\" bonecount=\"1\"><bones><bone bone_id=\"0\"/></bones>"
                            "<animations><uv_animation>" +
                            records + "</uv_animation></animations></position>";
    platform::XmlDocument document;
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(document.Parse(xml)) << document.ErrorText();
    auto object = std::make_unique<scene::GAME_OBJECT>();
    object->SetName("pool");
    EXPECT_TRUE(object->LoadPosition(*document.Root()));
    // The mesh arrives after the link has been read, so the link has to look for it when it runs
    // and not while loading.
    if (hasMesh) object->Attach(new test::FakeMeshNode);
    objects.push_back(std::move(object));
    // The list holds pointers, so this reference stays good when later calls make the list grow.
    return *objects.back();
  }
  static anim::UVAnimation& Link(const scene::GAME_OBJECT& object) {
    return static_cast<anim::UVAnimation&>(*object.GetAniLink());
  }
  void Frame(uint32_t stepMs) {
    clockMs += stepMs;
    // The game time moves by 1 even for Frame(0), because an update with an unchanged time would
    // run nothing.
    ++timeMs;
    for (const auto& object : objects) scene::LINK::UpdateTree(object.get(), timeMs);
  }
  test::FakeMeshMaterials::Material& Water() { return materials.materials[water]; }

  HandleTable handles;
  scene::NodeServices services{&handles};
  anim::AnimationContext context;
  test::FakeMeshMaterials materials;
  int water = 0;
  int stone = 0;
  uint32_t clockMs = 1000;
  uint32_t timeMs = 0;
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
};

TEST_F(UVAnimationTest, ScrollOfOnePerSecondStaysWithinOne) {
  ReadObject(R"(<uv_ani material="1" anitype="0" axis="0" speed="0.001"><rot_point x="0.5" y="0.5" z="0"/></uv_ani>)");
  Frame(0);
  EXPECT_NEAR(Water().shift.x, 0.001f, 1e-6f) << "the first update counts 1 ms";
  EXPECT_EQ(Water().rotationPoint.x, 0.5f);
  EXPECT_EQ(Water().loads, 1);
  float expected = 0.001f;
  for (int i = 0; i < 35; ++i) {
    Frame(100);
    expected += 0.1f;
    // 1.0 itself is kept and the wrap comes above it. The 35 frames add 3.5 to the first 0.001, so
    // the shift wraps three times and ends near 0.501.
    if (expected > 1.0f) expected -= 1.0f;
    ASSERT_NEAR(Water().shift.x, expected, 1e-4f) << i;
    ASSERT_LE(Water().shift.x, 1.0f);
    ASSERT_GE(Water().shift.x, -1.0f);
  }
  EXPECT_EQ(Water().shift.y, 0.0f);
  // A backward scroll of 3.5 in one frame lands within -1..1 at once.
  ReadObject(R"(<uv_ani material="1" anitype="0" axis="1" speed="-0.0035"/>)");
  Frame(0);
  // Clears what the first update added, so the next frame starts from 0. The first object still
  // runs, but on the x axis, and does not disturb y.
  Water().shift.y = 0.0f;
  // -0.0035 x 1000 = -3.5, and taking away the three whole turns leaves -0.5.
  Frame(1000);
  EXPECT_NEAR(Water().shift.y, -0.5f, 1e-4f);
}

TEST_F(UVAnimationTest, StepsOfAQuarterComeBackFromOneAndAQuarter) {
  ReadObject(R"(<uv_ani material="1" anitype="4" axis="2" speed="0.5" offset="0.25"/>)");
  std::vector<float> steps;
  for (int i = 0; i < 32; ++i) {
    const float before = Water().shift.z;
    Frame(100);
    // Exact comparison is enough, as the shift is left untouched between two steps. Frames without
    // a step add nothing to the list.
    if (Water().shift.z != before) steps.push_back(Water().shift.z);
  }
  // A step when more than half a second has passed: every 600 ms at 100 ms frames.
  const std::vector<float> expected = {0.25f, 0.5f, 0.75f, 1.0f, 0.25f, 0.5f};
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], expected[i], 1e-6f) << i;
}

TEST_F(UVAnimationTest, SwingTakesTheSineOfTheClockInDouble) {
  ReadObject(R"(<uv_ani material="1" anitype="2" axis="0" speed="0.001" offset="2"/>
                <uv_ani material="1" anitype="3" axis="1" speed="0.001" offset="0.5"/>)");
  // Set after the reading and kept by Frame(0), so the sine sees exactly this number.
  clockMs = 1999999999;  // some 23 days of uptime
  Frame(0);
  // The expected value widens 0.001f and does not use 0.001: the two differ by about 4.7e-11,
  // which over 2e9 ms grows to nearly 0.1 radian. The offset is the height of the swing.
  EXPECT_NEAR(Water().shift.x, 2.0 * std::sin(1999999999.0 * double(0.001f)), 1e-5);
  // Type 3 puts the same sine on the rotation, where type 2 puts it on the shift.
  EXPECT_NEAR(Water().rotation.y, 0.5 * std::sin(1999999999.0 * double(0.001f)), 1e-5);
  // The float product would be off by a few hundredths of a radian here.
  EXPECT_GT(std::fabs(2.0 * std::sin(double(1999999999.0f * 0.001f)) - Water().shift.x), 1e-2);
}

TEST_F(UVAnimationTest, SequenceCyclesEightFramesAndCarriesTheShift) {
  for (int n = 1; n <= 7; ++n) test::WriteFileBytes(root / ("water0" + std::to_string(n) + ".tga"), "x");
  test::WriteFileBytes(root / "water09.tga", "x");  // past the gap: not a frame
  ReadObject(R"(<uv_ani material="1" anitype="5" axis="0" speed="0.2"/>)");
  // Set on the base material alone, so finding 0.3 on water07 below proves that the value was
  // handed from frame to frame.
  Water().shift = {0.3f, 0.4f, 0};
  std::vector<int> shown;
  for (int i = 0; i < 17; ++i) {
    // 300 ms is longer than the 0.2 s of a texture, so each frame of the test shows the next one.
    Frame(300);
    shown.push_back(materials.subMeshes[1]);
  }
  ASSERT_EQ(shown.size(), 17u);
  EXPECT_EQ(shown[0], water) << "frame 00 is the base material, taken with a reference";
  // Compares the first cycle with the second, entries 0 to 7 with 8 to 15, and checks that no
  // texture appears twice within the first.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(shown[size_t(i + 8)], shown[size_t(i)]) << "a cycle of eight";
    for (int j = 0; j < i; ++j) EXPECT_NE(shown[size_t(i)], shown[size_t(j)]);
  }
  EXPECT_EQ(materials.materials[shown[7]].name, "water07");
  EXPECT_EQ(materials.materials[shown[7]].shift.x, 0.3f) << "the shift goes along";
  // The base material and water01 to water07 make eight. The search ends at the missing 08, so 09
  // is not reached.
  EXPECT_EQ(Link(*objects[0]).Record(0).frames.size(), 8u);
}

TEST_F(UVAnimationTest, ReaderKeepsEightRecordsAndSkipsBadAxes) {
  std::string records;
  for (int i = 0; i < 9; ++i) records += "<uv_ani material=\"1\" anitype=\"1\" axis=\"" + std::to_string(i % 3) + "\"/>";
  EXPECT_EQ(Link(ReadObject(records)).RecordCount(), 8) << "the ninth is ignored";
  // Remembered so that the search below covers just the lines of the second object.
  const std::string before = LogText();
  // The reference outlives the statement because the fixture's list owns the object.
  const anim::UVAnimation& link = Link(ReadObject(R"(<uv_ani material="1" axis="3"/><uv_ani material="1" axis="-1"/>
      <uv_ani/><uv_ani material="1" anitype="1" axis="2" speed="0.5"/>)"));
  ASSERT_EQ(link.RecordCount(), 1) << "axes 3 and -1 and the empty element are skipped";
  EXPECT_EQ(link.Record(0).axis, 2);
  const std::string logged = LogText().substr(before.size());
  EXPECT_NE(logged.find("axis 3 skipped"), std::string::npos) << logged;
  EXPECT_NE(logged.find("axis -1 skipped"), std::string::npos) << logged;
}

TEST_F(UVAnimationTest, SaveWritesEveryRecord) {
  const anim::UVAnimation& link =
      Link(ReadObject(R"(<uv_ani material="1" anitype="4" axis="2" speed="0.5" offset="0.25"><rot_point x="1" y="2" z="3"/></uv_ani>)"));
  // Speed and offset are written with six decimals and the rotation point with four. No frame is
  // needed, as the save uses what was read.
  EXPECT_EQ(link.SaveXML(),
            "<uv_animation>\n\r"
            "<uv_ani material =\"1\" anitype =\"4\" axis =\"2\" speed =\"0.500000\" offset =\"0.250000\" > "
            "<rot_point x=\"1.0000\" y=\"2.0000\" z=\"3.0000\" />\n\r</uv_ani>\n\r"
            "</uv_animation>\n\r");
}

TEST_F(UVAnimationTest, WithoutAMeshNothingMovesAndABadIndexIsLoggedOnce) {
  ReadObject(R"(<uv_ani material="1" anitype="1" axis="0" speed="1"/>)", false);
  const std::string before = LogText();
  Frame(100);
  EXPECT_EQ(Water().rotation.x, 0.0f);
  EXPECT_EQ(LogText(), before) << "no mesh node: nothing to report";
  // Without this the object that has no mesh would run along in the frames below.
  objects.clear();

  ReadObject(R"(<uv_ani material="2" anitype="1" axis="0" speed="1"/><uv_ani material="1" anitype="1" axis="0" speed="1"/>)");
  for (int i = 0; i < 5; ++i) Frame(100);
  // The first update counts 1 ms and the other four 100 ms each: 401 at a speed of 1. The bad
  // record stands first, so it must not end the loop over the records.
  EXPECT_NEAR(Water().rotation.x, 401.0f, 1e-3f) << "the good record runs on";
  const std::string logged = LogText().substr(before.size());
  size_t count = 0;
  // The object's name stands in for the log line. Five frames met the bad index, and one mention
  // means that the later four kept quiet.
  for (size_t at = logged.find("pool"); at != std::string::npos; at = logged.find("pool", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << logged;
  EXPECT_NE(logged.find("Неверно назначен индекс материала в текстурной анимации pool"), std::string::npos) << logged;
}

TEST_F(UVAnimationTest, ReferencesComeBackAfterTheLinkAndItsClone) {
  for (int n = 1; n <= 3; ++n) test::WriteFileBytes(root / ("water0" + std::to_string(n) + ".dds"), "x");
  scene::GAME_OBJECT& first = ReadObject(R"(<uv_ani material="1" anitype="5" axis="0" speed="0.1"/>)");
  // The empty element still gives a link, so the clone appended next becomes its child and is
  // reached through GetChild.
  scene::GAME_OBJECT& second = ReadObject("");  // an empty uv_animation, then the clone
  second.AppendAniLink(first.GetAniLink()->Clone());
  const anim::UVAnimation& clone = static_cast<anim::UVAnimation&>(*second.GetAniLink()->GetChild());
  // Taken after the reading and the cloning but before any frame. The two references added later
  // therefore come from the updates, which is when the texture lists are built.
  const int startReferences = Water().references;
  for (int i = 0; i < 6; ++i) Frame(150);
  ASSERT_EQ(clone.RecordCount(), 1);
  EXPECT_EQ(clone.Record(0).frames.size(), 4u) << "the clone built its own list";
  EXPECT_EQ(Link(first).Record(0).frames, clone.Record(0).frames) << "and took the same materials";
  EXPECT_EQ(Water().references, startReferences + 2) << "frame 00 taken once by each";
  const int frame1 = Link(first).Record(0).frames[1];
  // One reference from the link and one from the clone: both lists name the same material.
  EXPECT_EQ(materials.materials[frame1].references, 2);
  objects.clear();
  EXPECT_EQ(Water().references, startReferences);
  EXPECT_EQ(materials.materials[frame1].references, 0);
  // Six frames over four textures leave the second one showing (5 mod 4 = 1), so the base material
  // is back because the links restored it.
  EXPECT_EQ(materials.subMeshes[1], water) << "the base material is shown again";
}

}  // namespace
