// The sample level's fan on a real scene: its simple clip turns the blades by the clip's
// angle on the frame clock, a save names the clip by its bare base name, and that save
// finds the clip again only through the clip folder the level puts on the search list.
#include <cmath>
#include <filesystem>
#include <string>

#include "core/Trig.h"
#include "FileText.h"
#include "anim/Animation.h"
#include "anim/EzaAnimation.h"
#include "anim/FreeWalk.h"
#include "anim/SimpleAnimation.h"
#include "anim/SampleSceneFixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";

class SampleFanTest : public test::SampleSceneTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "anims" / "fan.eza")) GTEST_SKIP() << "the sample game is not built";
    SetUpSample({"Start.XML"});
  }

  // One frame of d ms, then the fan's walk at the new game time (the render device's
  // pass does that in the game).
  void FanFrame(uint32_t dMs) {
    Frame(dMs);
    scene::LINK::UpdateTree(Find("fan"), Scene().GetTime());
  }
  // The element of the first FreeWalk in a scene text.
  static std::string FreeWalkText(const std::string& saved) {
    const size_t start = saved.find("<FreeWalkAnimation");
    const size_t end = saved.find("</FreeWalkAnimation>", start);
    return start == std::string::npos || end == std::string::npos ? std::string() : saved.substr(start, end - start);
  }
  float BladeTurnDeg() {
    const Quaternion& q = Find("fan")->bones[1].rotation;
    return 2.0f * std::atan2(q.z, q.w) * core::kRadToDeg;
  }
  // A fresh scene and clip table on the search list of the game folder alone, reading
  // text as a saved game.
  std::string LoadSaved(const std::string& text) {
    MakeScene();
    table.Clear();
    core::ResetResourceList(0);
    (void)core::AddPath(root.string());
    const size_t mark = LogText().size();
    Scene().LoadLevelFromText(text);
    return LogText().substr(mark);
  }
};

TEST_F(SampleFanTest, TheClipTurnsTheBladesAndASaveFindsItThroughTheClipFolder) {
  Scene().LoadLevel("Start.XML");
  ASSERT_NE(Find("fan"), nullptr) << LogText();
  const auto* link = static_cast<const anim::SimpleAnimation*>(Find("fan")->GetAniLink());
  ASSERT_NE(link, nullptr);
  ASSERT_GE(link->ClipIndex(), 0) << LogText();
  EXPECT_EQ(LogText().find("animation"), std::string::npos) << LogText();

  FanFrame(20);   // takes the clock
  FanFrame(20);   // starts the clip
  FanFrame(250);  // a quarter second at 120 degrees a second
  EXPECT_NEAR(BladeTurnDeg(), 30.0f, 1e-2f);
  FanFrame(500);
  EXPECT_NEAR(BladeTurnDeg(), 90.0f, 1e-2f);

  const std::string saved = Scene().WriteSceneXml();
  EXPECT_NE(saved.find("<simple_ani animation_name = \"fan.eza\"/>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<simple_ani animation_name = \"idle.eza\"/>"), std::string::npos) << "the pool's walker";
  const size_t folder = saved.find("<PATH path=\"anims\\\"/>");
  ASSERT_NE(folder, std::string::npos) << saved;

  const std::string reloadLog = LoadSaved(saved);
  ASSERT_NE(Find("fan"), nullptr);
  EXPECT_GE(static_cast<const anim::SimpleAnimation*>(Find("fan")->GetAniLink())->ClipIndex(), 0) << reloadLog;
  EXPECT_EQ(reloadLog.find("animation file"), std::string::npos) << reloadLog;

  std::string withoutFolder = saved;
  withoutFolder.erase(folder, withoutFolder.find('\n', folder) + 1 - folder);
  const std::string lostLog = LoadSaved(withoutFolder);
  EXPECT_NE(lostLog.find("ERROR: Failed to find animation file fan.eza!"), std::string::npos) << lostLog;
  const auto* lost = static_cast<const anim::SimpleAnimation*>(Find("fan")->GetAniLink());
  EXPECT_EQ(lost->ClipIndex(), -1);
  EXPECT_EQ(lost->SaveXML(), "<simple_ani animation_name = \"fan.eza\"/>") << "written back as it came";
  EXPECT_NE(lostLog.find("Object \"pacer\": FreeWalkAnimation refused, layer 0: a state has no loaded first clip"),
            std::string::npos)
      << lostLog;
  const std::string kept = FreeWalkText(Scene().WriteSceneXml());
  EXPECT_NE(kept.find("<animation name=\"turn.eza\"/>"), std::string::npos) << "the refused element is kept: " << kept;
}

// The pacer of the sample level walks a loop along +x, turns half round and walks back,
// with nothing but its FreeWalk; a save in the middle of it loads again with the same
// element text.
TEST_F(SampleFanTest, ThePacerWalksTurnsBackAndItsSaveReloadsTheSameElement) {
  Scene().LoadLevel("Start.XML");
  scene::GAME_OBJECT* pacer = Find("pacer");
  ASSERT_NE(pacer, nullptr) << LogText();
  ASSERT_NE(pacer->GetAniLink(), nullptr);
  ASSERT_EQ(pacer->GetAniLink()->GetType(), anim::FreeWalkAnimation::kAnimationClass) << LogText();
  EXPECT_EQ(LogText().find("refused"), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find("animation"), std::string::npos) << LogText();
  const auto& walk = static_cast<const anim::FreeWalkAnimation&>(*pacer->GetAniLink());
  const float startX = pacer->bones[0].position.x;
  EXPECT_EQ(startX, 600.0f);

  const auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      Frame(25);
      scene::LINK::UpdateTree(pacer, Scene().GetTime());
    }
  };
  run(38);  // 0.95 s: walking +x
  EXPECT_EQ(walk.GetActiveState(0), 1);
  EXPECT_NEAR(pacer->bones[0].position.x - startX, 92.0f, 3.0f);
  EXPECT_EQ(walk.GetHeading(), 0.0f);
  run(40);  // turning on the spot
  EXPECT_EQ(walk.GetActiveState(0), 2);
  const float farX = pacer->bones[0].position.x;
  EXPECT_NEAR(farX - startX, 97.0f, 3.0f);
  run(22);  // walking back since 1.97 s
  EXPECT_EQ(walk.GetActiveState(0), 1);
  EXPECT_EQ(walk.GetHeading(), 180.0f);
  EXPECT_LT(pacer->bones[0].position.x, farX - 40.0f) << "back along -x";
  run(40);  // the next turn
  EXPECT_NEAR(pacer->bones[0].position.y, 60.0f, 1e-2f);

  const std::string saved = Scene().WriteSceneXml();
  const std::string element = FreeWalkText(saved);
  ASSERT_FALSE(element.empty()) << saved;
  EXPECT_NE(element.find("<animation name=\"walk.eza\"/>"), std::string::npos) << element;
  const std::string reloadLog = LoadSaved(saved);
  EXPECT_EQ(reloadLog.find("refused"), std::string::npos) << reloadLog;
  ASSERT_NE(Find("pacer"), nullptr);
  EXPECT_EQ(Find("pacer")->GetAniLink()->GetType(), anim::FreeWalkAnimation::kAnimationClass) << reloadLog;
  EXPECT_EQ(FreeWalkText(Scene().WriteSceneXml()), element);
}

}  // namespace
