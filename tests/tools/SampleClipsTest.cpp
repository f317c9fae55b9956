// The clips the build wrote into data/anims, read by the engine's loader: the walker's
// clips drive every bone of its figure in bone order, the walk moves the root 100 units
// a second, the fan turns its blades; and every simple clip of the level loads quietly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "FileText.h"
#include "anim/EzaAnimation.h"
#include "core/ResourceList.h"
#include "core/TempFolder.h"
#include "core/Trig.h"
#include "platform/Xml.h"
#include "tools/content/Figure.h"

namespace {

namespace fs = std::filesystem;

// The tests ask the fixture's table for clips by name, then compare tracks, flags and sampled
// poses with a figure's description or with worked numbers. The fixture first points the engine's
// shared resource list at the built data folder, so clip names are given relative to it. Some
// tests end by requiring an empty log, which makes a message from an earlier load in the same test
// a failure too.
const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";
const fs::path kFigures = fs::path(KORVEL_SOURCE_DIR) / "tools" / "eza" / "Figures.txt";

class SampleClipsTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // One clip stands for the whole build. The skip leaves SetUp at once and the test body does
    // not run, but TearDown still does.
    if (!fs::exists(kData / "anims" / "walk.eza")) GTEST_SKIP() << "the sample game is not built";
    core::ResetResourceList(0);
    core::GetResourceList().SetGameFolder(kData.string());
    core::AddPath(kData.string());
  }
  void TearDown() override { core::ResetResourceList(0); }

  // A failed load is recorded with the log text but does not stop the test, because a function
  // that returns a reference cannot use ASSERT. The static empty clip gives the caller something
  // valid to refer to.
  const anim::EzaAnimation& Load(const char* name) {
    const int index = table.GetOrLoad(name);
    EXPECT_GE(index, 0) << name << "\n" << LogText();
    static anim::EzaAnimation none;
    return index >= 0 ? *table.Clip(index) : none;
  }

  anim::EzaAnimationTable table;
};

// For a turn purely about Z, z is the sine and w the cosine of half the angle, so atan2 gives the
// half angle and the result is doubled. At 90 degrees both are 0.7071, atan2 gives 45 and the
// result is 90.
float TurnAboutZDeg(const Quaternion& q) { return 2.0f * std::atan2(q.z, q.w) * core::kRadToDeg; }

TEST_F(SampleClipsTest, TheWalkersClipsDriveEveryBoneInBoneOrder) {
  content::Figure walker;
  ASSERT_TRUE(content::ReadFigure(kFigures, "walker", walker));
  EXPECT_EQ(walker.bones.size(), 8u);
  for (const char* name : {"anims\\idle.eza", "anims\\walk.eza", "anims\\turn.eza"}) {
    const anim::EzaAnimation& clip = Load(name);
    ASSERT_EQ(clip.TrackCount(), static_cast<int>(walker.bones.size())) << name;
    for (int i = 0; i < clip.TrackCount(); ++i) {
      EXPECT_EQ(clip.Track(i).id, static_cast<uint32_t>(i)) << name << ": FreeWalk samples track n for bone n";
      EXPECT_TRUE(clip.Track(i).flags & anim::kPoseRotation) << name << " track " << i;
      // The mask leaves only the position bit, so the rotation bit checked above cannot disturb
      // the comparison.
      EXPECT_EQ(clip.Track(i).flags & anim::kPosePosition, i == 0 ? anim::kPosePosition : 0u)
          << name << ": only the root carries positions, so the other bones keep their offsets";
    }
  }
  EXPECT_EQ(LogText(), "");
}

// The hero's arm clips (their description lists only the moving bones; bones= fills the
// rest): a track for every bone of the hero in bone order, and only the shoulders (bone
// 3) placed, so every other bone keeps its offset. The face's clips turn its one bone.
TEST_F(SampleClipsTest, TheHerosClipsDriveEveryBoneInBoneOrder) {
  content::Figure hero;
  ASSERT_TRUE(content::ReadFigure(kFigures, "hero", hero));
  for (const char* name : {"empty", "draw", "away", "rest", "walk", "fire", "strike", "throw", "long"}) {
    const std::string file = std::string("anims\\hero_arms_") + name + ".eza";
    const anim::EzaAnimation& clip = Load(file.c_str());
    ASSERT_EQ(clip.TrackCount(), static_cast<int>(hero.bones.size())) << file;
    for (int i = 0; i < clip.TrackCount(); ++i) {
      EXPECT_EQ(clip.Track(i).id, static_cast<uint32_t>(i)) << file;
      EXPECT_EQ(clip.Track(i).flags & anim::kPosePosition, i == 3 ? anim::kPosePosition : 0u) << file << " " << i;
    }
  }
  for (const char* name : {"idle", "look", "attack", "pickup", "pain", "dead"}) {
    const std::string file = std::string("anims\\morda_") + name + ".eza";
    const anim::EzaAnimation& clip = Load(file.c_str());
    ASSERT_EQ(clip.TrackCount(), 1) << file;
    // The whole flag word is compared here, not a masked bit, so a position or another extra
    // channel fails.
    EXPECT_EQ(clip.Track(0).flags, anim::kPoseRotation) << file << ": the face stays where the level put it";
  }
  EXPECT_EQ(LogText(), "");
}

TEST_F(SampleClipsTest, TheWalkMovesTheRoot100UnitsASecondAndTheTurnTurnsIt) {
  const anim::EzaAnimation& walk = Load("anims\\walk.eza");
  // The times are shares of the clip, and dividing by the duration D cancels it: from 0.25 D to
  // 0.75 D the root moves 100 * 0.5 D, which gives 50. The second case wraps past the end: 0.1
  // before it and 0.1 after it make 20, not -80.
  for (const auto& [previous, now, x] : {std::tuple{0.25f, 0.75f, 50.0f}, {0.9f, 0.1f, 20.0f}, {0.0f, 0.5f, 50.0f}}) {
    core::vec3_t moved;
    // The current time comes before the previous one in this call.
    walk.RootDisplacement(0, now * walk.Duration(), previous * walk.Duration(), moved);
    EXPECT_NEAR(moved.x / walk.Duration(), x, 1e-2f) << previous << " -> " << now;
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
  }
  const anim::EzaAnimation& turn = Load("anims\\turn.eza");
  anim::PoseChannel root;
  turn.Sample(0, turn.Duration() * 0.5f, root, true);
  EXPECT_NEAR(TurnAboutZDeg(root.rotation), 90.0f, 1e-2f) << "half of the half turn";
  EXPECT_NEAR(root.position.Len(), 0.0f, 1e-4f) << "turning on the spot";
}

TEST_F(SampleClipsTest, TheFanTurnsItsBladesAFullCircleAClip) {
  content::Figure fan;
  ASSERT_TRUE(content::ReadFigure(kFigures, "fan", fan));
  EXPECT_EQ(fan.bones.size(), 2u);
  const anim::EzaAnimation& clip = Load("anims\\fan.eza");
  ASSERT_EQ(clip.TrackCount(), 1);
  // The track's index and its bone differ here: the clip's only track is number 0, which is what
  // Sample takes, while its id is bone 1.
  EXPECT_EQ(clip.Track(0).id, 1u) << "the blades; the rod stays where the level put it";
  EXPECT_EQ(clip.Track(0).flags, anim::kPoseRotation);
  // The shares stay below half a turn, expecting 36, 90 and 144 degrees.
  for (const float share : {0.1f, 0.25f, 0.4f}) {
    anim::PoseChannel blades;
    clip.Sample(0, clip.Duration() * share, blades, true);
    EXPECT_NEAR(TurnAboutZDeg(blades.rotation), 360.0f * share, 1e-2f) << share;
  }
}

TEST_F(SampleClipsTest, EverySimpleClipOfTheLevelLoadsWithoutALogLine) {
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(ReadText(kData / "Start.XML"))) << document.ErrorText();
  int count = 0;
  // A std::function held by reference lets the lambda call itself. The loop takes the siblings and
  // the recursion the children; a null node ends both.
  std::function<void(const platform::XmlNode*)> walk = [&](const platform::XmlNode* node) {
    for (; node; node = node->NextSibling()) {
      if (!node->IsElement()) continue;
      if (node->Name() == "simple_ani") {
        ++count;
        EXPECT_GE(table.GetOrLoad(node->Attribute("animation_name")), 0) << node->Attribute("animation_name");
      }
      if (node->Name() == "PATH") {
        EXPECT_STREQ(node->Attribute("path"), "anims") << "saves name clips bare";
      }
      walk(node->FirstChild());
    }
  };
  walk(document.Root());
  // Without the count, a level with no simple_ani elements would pass with nothing loaded.
  EXPECT_EQ(count, 2) << "the fan and the walker";
  EXPECT_EQ(LogText(), "");
}

}  // namespace
