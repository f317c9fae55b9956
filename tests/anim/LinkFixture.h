// Animation link tests: the clip folder of ClipTest, the node services with the
// animation kinds registered, an injected frame clock and frame time, a sink that
// records every message a link posts, and one object read from a position element.
#pragma once

#include <memory>
#include <vector>

#include "ClipFixture.h"
#include "anim/Animation.h"
#include "core/HandleTable.h"
#include "scene/GameObject.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"

namespace test {

class AnimationLinkTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    scene::InstallNodeServices(&services);
    anim::RegisterAnimationKinds(services);
    context.clips = &table;
    context.frameClockMs = [this] { return clockMs; };
    context.frameTimeMs = [this] { return frameMs; };
    context.postMessage = [this](scene::message& m) { messages.push_back(m); };
    anim::InstallAnimationContext(&context);
  }
  void TearDown() override {
    object.reset();
    anim::InstallAnimationContext(nullptr);
    scene::InstallNodeServices(nullptr);
    ClipTest::TearDown();
  }

  // One frame of stepMs: the clock and the game time move on, the walk runs.
  void Frame(uint32_t stepMs) {
    clockMs += stepMs;
    frameMs = stepMs;
    scene::LINK::UpdateTree(object.get(), ++gameTimeMs);
  }
  const scene::Bone& BoneAt(int index) const { return object->bones[static_cast<size_t>(index)]; }

  HandleTable handles;
  scene::NodeServices services{&handles};
  anim::AnimationContext context;
  uint32_t clockMs = 1000;
  uint32_t frameMs = 0;
  uint32_t gameTimeMs = 0;
  std::vector<scene::message> messages;
  std::unique_ptr<scene::GAME_OBJECT> object;
};

}  // namespace test
