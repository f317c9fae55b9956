// Simple clip links read from a position element, run by the update walk on an injected
// frame clock: the step of real time, the wrap, the pose, the save and the clone.
#include <cmath>
#include <memory>

#include "core/Trig.h"
#include "LinkFixture.h"
#include "anim/SimpleAnimation.h"
#include "platform/Xml.h"

namespace {

using test::AnimationLinkTest;

// Clips are written to disk, named by a link element and then posed onto a small chain of bones as
// the injected clock moves. The order matters: WriteClip comes before ReadObject, because reading
// the element already looks the clip up, and Frame comes after both. A link needs two frames
// before time counts: the first takes the clock, the second sets the clip to 0 s, and from the
// third on the clock's step is added. Link() reaches into the object that ReadObject built last,
// so a reference from it ends with that object.
class SimpleAnimationTest : public AnimationLinkTest {
 protected:
  void SetUp() override {
    AnimationLinkTest::SetUp();
    // A start far from 0 shows that a clip begins at 0 s and does not take the clock's own value
    // as its time.
    clockMs = 5000;
  }

  // An object of three bones whose animations element holds the given link element.
  void ReadObject(const std::string& linkElement) {
    const std::string xml =
        "<position owner_bone_id=\"0\" bonecount=\"3\"><bones>"
        "<bone bone_id=\"0\"><position x=\"1\" y=\"2\" z=\"3\"/></bone>"
        "<bone bone_id=\"1\" parent_bone_id=\"0\"><position x=\"10\" y=\"0\" z=\"0\"/></bone>"
        "<bone bone_id=\"2\" parent_bone_id=\"1\"><position x=\"10\" y=\"0\" z=\"0\"/></bone>"
        "</bones><animations>" +
        linkElement + "</animations></position>";
    platform::XmlDocument document;
    // ASSERT macros return from the function they stand in, so a helper that uses them has to
    // return void. The document is a local, so nothing the object keeps may point into it.
    ASSERT_TRUE(document.Parse(xml)) << document.ErrorText();
    object = std::make_unique<scene::GAME_OBJECT>();
    object->SetName("prop");
    ASSERT_TRUE(object->LoadPosition(*document.Root()));
    ASSERT_NE(object->GetAniLink(), nullptr);
  }
  // The cast is unchecked: it holds while the first link of the object is a simple_ani.
  anim::SimpleAnimation& Link() const { return static_cast<anim::SimpleAnimation&>(*object->GetAniLink()); }


  // A clip of `duration` whose track on bone 1 moves x from 0 to 40 (a longer step of
  // one key would snap) and whose track on
  // bone 2 turns 90 degrees about z.
  static eza::Clip SlideClip(float durationSec) {
    eza::Clip clip;
    clip.durationSec = durationSec;
    // Two keys of three floats, (0, 0, 0) and (40, 0, 0), so x is 40 times the fraction of the
    // clip that has passed.
    clip.tracks.push_back(Keys(1, eza::kPosition, {0, 0, 0, 40, 0, 0}));
    eza::Motion turn;
    turn.rotation = eza::Rotation::Turn;
    turn.angleDeg = 90;
    clip.tracks.push_back(eza::MakeTrack(2, turn, 2));
    return clip;
  }
};

TEST_F(SimpleAnimationTest, AClipOfTwoSecondsStandsAtHalfASecondAfter2500Ms) {
  WriteClip("anims/slide.eza", SlideClip(2.0f));
  // The file was written with a forward slash and is named here with a backslash; the lookup has
  // to treat both alike.
  ReadObject("<simple_ani animation_name=\"anims\\slide.eza\"/>");
  EXPECT_EQ(Link().TimeSec(), -1.0f);
  Frame(0);
  EXPECT_EQ(Link().TimeSec(), -1.0f) << "the first update only takes the clock";
  EXPECT_EQ(BoneAt(1).position.x, 10.0f) << "and poses nothing";
  Frame(40);
  EXPECT_EQ(Link().TimeSec(), 0.0f) << "the first advance starts the clip";
  // 0 s plus 2.5 s passes the end of the 2 s clip, and 2.5 - 2 = 0.5 is left. That is a quarter of
  // the clip, so x is 40 / 4 = 10 and the turn is 90 / 4 = 22.5 degrees.
  Frame(2500);
  EXPECT_FLOAT_EQ(Link().TimeSec(), 0.5f);
  EXPECT_FLOAT_EQ(BoneAt(1).position.x, 10.0f);
  // A turn about z by an angle a is stored as z = sin(a/2) and w = cos(a/2), hence the doubled
  // arctangent.
  EXPECT_NEAR(2.0f * std::atan2(BoneAt(2).rotation.z, BoneAt(2).rotation.w) * core::kRadToDeg, 22.5f, 1e-3f);
  EXPECT_EQ(BoneAt(0).position.x, 1.0f) << "no track drives bone 0";
}

TEST_F(SimpleAnimationTest, NoTimeOnTheFrameClockPosesNothing) {
  WriteClip("slide.eza", SlideClip(2.0f));
  ReadObject("<simple_ani animation_name=\"slide.eza\"/>");
  Frame(0);
  // This frame sets the clip to 0 s and its 100 ms are not counted, so the 500 ms below end at 0.5
  // s and not at 0.6 s.
  Frame(100);
  // A marker outside the track's range of 0 to 40: any pose written by the next frame would
  // replace it.
  object->bones[1].position.x = -7;
  Frame(0);  // a new game time, but the same frame clock
  EXPECT_EQ(BoneAt(1).position.x, -7.0f);
  Frame(500);
  EXPECT_FLOAT_EQ(Link().TimeSec(), 0.5f);
}

TEST_F(SimpleAnimationTest, AMissingFilePosesNothingAndSavesItsName) {
  ReadObject("<simple_ani animation_name=\"Anims\\Gone.eza\"/>");
  EXPECT_EQ(Link().ClipIndex(), -1);
  EXPECT_NE(LogText().find("ERROR: Failed to find animation file anims\\gone.eza!"), std::string::npos) << LogText();
  // Three frames reach past the clock take and the start, to where a found clip would be moving
  // the bone.
  for (int i = 0; i < 3; ++i) Frame(100);
  EXPECT_EQ(BoneAt(1).position.x, 10.0f);
  // With no clip to take a name from, the save falls back on the text of the element, capitals and
  // folder included.
  EXPECT_EQ(Link().SaveXML(), "<simple_ani animation_name = \"Anims\\Gone.eza\"/>");
  std::unique_ptr<scene::ANILINK> copy(Link().Clone());
  EXPECT_EQ(copy->SaveXML(), Link().SaveXML()) << "a clone keeps the name too";
}

TEST_F(SimpleAnimationTest, AClipWithFoldersAndCapitalsSavesAsTheLowerCaseBaseName) {
  WriteClip("Props/Big Fan.EZA", SlideClip(1.0f));
  ReadObject("<simple_ani animation_name=\"Props\\Big Fan.EZA\"/>");
  ASSERT_GE(Link().ClipIndex(), 0) << LogText();
  // A clip that was found saves under its table name instead, so the folder and the capitals are
  // lost.
  EXPECT_EQ(Link().SaveXML(), "<simple_ani animation_name = \"big fan.eza\"/>");
  EXPECT_NE(object->SaveXML().find("<animations>\n\r<simple_ani animation_name = \"big fan.eza\"/></animations>"),
            std::string::npos)
      << object->SaveXML();
}

TEST_F(SimpleAnimationTest, WithoutANameTheLinkDoesNothing) {
  ReadObject("<simple_ani/>");
  EXPECT_EQ(Link().ClipIndex(), -1);
  // The whole log is compared, so an extra line from the reading would fail here too.
  EXPECT_EQ(LogText(), "Object \"prop\": simple_ani names no animation; it plays nothing.\n");
  Frame(0);
  Frame(100);
  EXPECT_EQ(BoneAt(1).position.x, 10.0f);
  EXPECT_EQ(table.Count(), 0) << "nothing was looked for";
}

TEST_F(SimpleAnimationTest, TracksOfBonesTheOwnerLacksAreSkipped) {
  eza::Clip clip = SlideClip(1.0f);
  // Bone 3 is the first index past the three bones. Its track goes in front, so skipping it must
  // continue with the tracks behind it and not end the pose.
  clip.tracks.insert(clip.tracks.begin(), Keys(3, eza::kPosition, {0, 0, 0, 50, 0, 0}));
  // As signed numbers these two ids are -1 and the lowest int, which would slip under a signed
  // check against the bone count.
  clip.tracks.push_back(Keys(0xFFFFFFFFu, eza::kScale, {2, 2, 2}));
  clip.tracks.push_back(Keys(0x80000000u, eza::kScale, {2, 2, 2}));
  WriteClip("wide.eza", clip);
  ReadObject("<simple_ani animation_name=\"wide.eza\"/>");
  Frame(0);
  Frame(10);
  Frame(250);
  EXPECT_FLOAT_EQ(BoneAt(1).position.x, 10.0f) << "the tracks of real bones still pose";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BoneAt(i).scale.x, 1.0f);
}

TEST_F(SimpleAnimationTest, TheFirstTracksRotationIsRenormalised) {
  eza::Clip clip;
  // One key holding a quaternion of length 2. Both tracks carry the same key, so the different
  // results below come from their place in the clip.
  clip.tracks.push_back(Keys(1, eza::kRotation, {0, 0, 0, 2}));
  clip.tracks.push_back(Keys(2, eza::kRotation, {0, 0, 0, 2}));
  WriteClip("long.eza", clip);
  ReadObject("<simple_ani animation_name=\"long.eza\"/>");
  Frame(0);
  Frame(10);
  EXPECT_FLOAT_EQ(BoneAt(1).rotation.w, 1.0f);
  EXPECT_FLOAT_EQ(BoneAt(2).rotation.w, 2.0f);
}

TEST_F(SimpleAnimationTest, CloneAndDeleteCountTheClipsReferences) {
  WriteClip("slide.eza", SlideClip(2.0f));
  ReadObject("<simple_ani animation_name=\"slide.eza\"/>");
  const int index = Link().ClipIndex();
  ASSERT_GE(index, 0);
  Frame(0);
  Frame(300);
  std::unique_ptr<scene::ANILINK> copy(Link().Clone());
  // This reference points into copy and is dead after copy.reset() below.
  auto& clone = static_cast<anim::SimpleAnimation&>(*copy);
  EXPECT_EQ(clone.ClipIndex(), index);
  EXPECT_EQ(clone.TimeSec(), -1.0f) << "a clone starts afresh";
  EXPECT_EQ(table.Clip(index)->referenceCount, 2);
  copy.reset();
  EXPECT_EQ(table.Clip(index)->referenceCount, 1);
  object.reset();
  // The record can still be read by its index when its count has dropped to 0.
  EXPECT_EQ(table.Clip(index)->referenceCount, 0);
}

TEST_F(SimpleAnimationTest, ALinkOnANodeWithoutBonesRunsHarmlessly) {
  WriteClip("slide.eza", SlideClip(2.0f));
  ReadObject("<simple_ani animation_name=\"slide.eza\"/>");
  auto* bare = new scene::LINK;
  object->Attach(bare);
  // The link's owner is the bare node, which has no bones, while the object above it keeps its
  // three. The frames reach the link through the object's tree, and its time runs on with nothing
  // to pose.
  auto* link = new anim::SimpleAnimation(bare);
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse("<simple_ani animation_name=\"slide.eza\"/>"));
  link->LoadXML(*document.Root());
  bare->AppendAniLink(link);
  Frame(0);
  Frame(100);
  EXPECT_FLOAT_EQ(link->TimeSec(), 0.0f);
  Frame(100);
  EXPECT_FLOAT_EQ(link->TimeSec(), 0.1f);
}

}  // namespace
