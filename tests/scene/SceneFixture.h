// A scene on the test's own node services, console and clock: the clock stands until
// the test steps it, and the hooks record what the frame asked of the rest. Spy
// controllers write every message they get into one record.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NodeFixture.h"
#include "core/Console.h"
#include "scene/Scene.h"

namespace test {

// Writes "<object> <id>" for every message; onEvent may act on it.
class SpyController : public scene::ObjectController {
 public:
  explicit SpyController(EventRecord& eventRecord) : record(eventRecord) {}
  void OnEvent(scene::message* m) override {
    record.push_back(std::string(owner ? owner->name : "?") + " " + std::to_string(m->message_id));
    if (onEvent) onEvent(*m);
  }
  ObjectController* Clone() const override { return new SpyController(record); }
  EventRecord& record;
  std::function<void(const scene::message&)> onEvent;
};

class SceneTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    console = std::make_unique<core::Console>(root.string());
    hooks.clockMs = [this] { return clockMs; };
    hooks.processPhysics = [this](bool isForced) {
      EXPECT_FALSE(isForced) << "the frame never forces a step";
      ++physicsSteps;
    };
    hooks.setPhysicsInterpolation = [this](float factor) { interpolation = factor; };
    hooks.notify = [this](const char* text, int kind) { notes.push_back(std::to_string(kind) + " " + text); };
    hooks.releaseSounds = [this](const scene::LINK* const* owners, int count) {
      for (int i = 0; i < count; ++i) releasedOwners.push_back(owners[i]);
    };
    MakeScene();
  }
  void TearDown() override {
    theScene.reset();
    console.reset();
    NodeTest::TearDown();
  }
  // A scene with the hooks as they stand now.
  void MakeScene() {
    theScene.reset();
    theScene = std::make_unique<scene::Scene>(hooks);
  }
  scene::Scene& Scene() { return *theScene; }

  // One frame dMs after the last.
  void Frame(uint32_t dMs) {
    clockMs += dMs;
    theScene->Frame();
  }

  // An object of boneCount bones (bone 0 at position, box of half size 1 about it,
  // world matrix posed) with a spy controller.
  scene::GAME_OBJECT* MakeObject(const char* name, int boneCount = 1, core::vec3_t position = {}) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(boneCount);
    if (boneCount > 0) {
      (void)object->SetBonePosition(0, position);
      (void)object->SetBoneBBox(0, 1.7320508, core::vec3_t(1, 1, 1));
      object->UpdateBones(1);
    }
    auto* spy = new SpyController(events);
    spy->SetOwner(object);
    object->SetController(spy);
    return object;
  }
  SpyController& Spy(scene::GAME_OBJECT* object) { return *static_cast<SpyController*>(object->GetController()); }

  scene::message MessageTo(const scene::LINK* target, int id) {
    return scene::MakeMessage(id, target ? target->Handle() : 0);
  }
  void Post(const scene::LINK* target, int id) {
    scene::message m = MessageTo(target, id);
    EXPECT_TRUE(Scene().PostMessage(m));
  }

  std::unique_ptr<core::Console> console;
  scene::SceneHooks hooks;
  std::unique_ptr<scene::Scene> theScene;
  uint32_t clockMs = 100000;
  int physicsSteps = 0;
  float interpolation = -1.0f;
  std::vector<std::string> notes;
  std::vector<const scene::LINK*> releasedOwners;
};

}  // namespace test
