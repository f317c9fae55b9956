// FreeWalk tests: clips written by the clip tool's writer into the test folder, an
// object of four bones read from a position element, an injected frame clock and frame
// time, and a sink that records every message the link posts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "anim/FreeWalk.h"
#include "platform/Xml.h"

namespace test {

class FreeWalkTest : public AnimationLinkTest {
 protected:
  void SetUp() override {
    AnimationLinkTest::SetUp();
    WriteClip("walk.eza", WalkClip(100.0f));
    WriteClip("stand.eza", StandClip(1.0f, 0.0f));
    WriteClip("lift.eza", StandClip(1.0f, 100.0f));
    WriteClip("long.eza", StandClip(2.0f, 0.0f));
  }

  // 1 s: the root (track 0) moves `way` along x, bone 1 stands at x 0, bone 2 turns.
  static eza::Clip WalkClip(float way) {
    eza::Clip clip;
    clip.durationSec = 1.0f;
    eza::Motion move;
    move.flags = eza::kPosition | eza::kRotation;
    move.hasMove = true;
    move.to = {way, 0, 0};
    clip.tracks.push_back(eza::MakeTrack(0, move, 31));
    clip.tracks.push_back(Keys(1, eza::kPosition, {0, 0, 0, 0, 0, 0}));
    clip.tracks.push_back(Keys(2, eza::kRotation, {0, 0, 0, 1, 0, 0, 0, 1}));
    return clip;
  }
  // durationSec, standing: the root still, bone 1 at (x, 0, 0).
  static eza::Clip StandClip(float durationSec, float x) {
    eza::Clip clip;
    clip.durationSec = durationSec;
    clip.tracks.push_back(Keys(0, eza::kPosition | eza::kRotation, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
    clip.tracks.push_back(Keys(1, eza::kPosition, {x, 0, 0, x, 0, 0}));
    return clip;
  }

  // An object "walker" of four bones (root at the origin) whose animations element
  // holds the given text; true when a FreeWalk link came of it.
  bool ReadObject(const std::string& linkElement, int boneCount = 4) {
    std::string bones;
    for (int i = 0; i < boneCount; ++i) {
      bones += "<bone bone_id=\"" + std::to_string(i) + "\"" +
               (i > 0 ? " parent_bone_id=\"" + std::to_string(i - 1) + "\"" : "") + "/>";
    }
    const std::string xml = "<position owner_bone_id=\"0\" bonecount=\"" + std::to_string(boneCount) +
                            "\"><bones>" + bones + "</bones><animations>" + linkElement +
                            "</animations></position>";
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(xml)) << document.ErrorText();
    object = std::make_unique<scene::GAME_OBJECT>();
    object->SetName("walker");
    if (!document.Root() || !object->LoadPosition(*document.Root())) return false;
    return object->GetAniLink() && object->GetAniLink()->GetType() == anim::FreeWalkAnimation::kAnimationClass;
  }
  anim::FreeWalkAnimation& Walk() const { return static_cast<anim::FreeWalkAnimation&>(*object->GetAniLink()); }


  // Messages of that lparam since the last clear.
  int CountOf(int32_t lparam) const {
    int count = 0;
    for (const scene::message& m : messages) count += m.lparam == lparam;
    return count;
  }
};

}  // namespace test
