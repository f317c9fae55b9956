// A scene on the test's clock over a copy of sample game files the build wrote into
// data/: the named files and the whole "anims" folder copied into the test's game
// folder, the animation kinds registered and the clips read from there on the scene's
// clock. A test skips itself when the sample game is not built.
#pragma once

#include <filesystem>
#include <initializer_list>

#include "anim/Animation.h"
#include "anim/EzaAnimation.h"
#include "scene/SceneFileFixture.h"

namespace test {

class SampleSceneTest : public SceneFileTest {
 protected:
  static std::filesystem::path SampleData() { return std::filesystem::path(KORVEL_SOURCE_DIR) / "data"; }

  // The scene's SetUp with the files copied; call from SetUp after checking that the
  // sample game is built.
  void SetUpSample(std::initializer_list<const char*> files) {
    SceneFileTest::SetUp();
    for (const char* file : files) std::filesystem::copy(SampleData() / file, root / file);
    std::filesystem::copy(SampleData() / "anims", root / "anims");
    anim::RegisterAnimationKinds(services);
    context.clips = &table;
    context.frameClockMs = [this] { return Scene().FrameClock(); };
    context.frameTimeMs = [this] { return Scene().FrameTime(); };
    context.postMessage = [this](scene::message& m) { Scene().PostMessage(m); };
    anim::InstallAnimationContext(&context);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SceneFileTest::TearDown();  // the scene's links give their clips back first
    anim::InstallAnimationContext(nullptr);
  }

  anim::EzaAnimationTable table;
  anim::AnimationContext context;
};

}  // namespace test
