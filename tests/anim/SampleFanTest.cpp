// The sample level's fan on a real scene: its simple clip turns the blades by the clip's
// angle on the frame clock, a save names the clip by its bare base name, and that save
// finds the clip again only through the clip folder the level puts on the search list.
#include <cmath>
#include <filesystem>
#include <string>

#include "FileText.h"
#include "anim/Animation.h"
#include "anim/EzaAnimation.h"
#include "anim/SimpleAnimation.h"
#include "scene/SceneFileFixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";

class SampleFanTest : public test::SceneFileTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "anims" / "fan.eza")) GTEST_SKIP() << "the sample game is not built";
    SceneFileTest::SetUp();
    fs::copy(kData / "Start.XML", root / "Start.XML");
    fs::copy(kData / "anims", root / "anims");
    anim::RegisterAnimationKinds(services);
    context.clips = &table;
    context.frameClockMs = [this] { return Scene().FrameClock(); };
    anim::InstallAnimationContext(&context);
  }
  void TearDown() override {
    SceneFileTest::TearDown();  // the scene's links give their clips back first
    anim::InstallAnimationContext(nullptr);
  }

  // One frame of d ms, then the fan's walk at the new game time (the render device's
  // pass does that in the game).
  void FanFrame(uint32_t dMs) {
    Frame(dMs);
    scene::LINK::UpdateTree(Find("fan"), Scene().GetTime());
  }
  float BladeTurnDeg() {
    const Quaternion& q = Find("fan")->bones[1].rotation;
    return 2.0f * std::atan2(q.z, q.w) * 57.29578f;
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

  anim::EzaAnimationTable table;
  anim::AnimationContext context;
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
}

}  // namespace
