// A test's own node services (handle table, unique ids, kinds) with recording fakes in
// the seams game logic fills, and small node and link kinds that write what happens to
// them into one shared record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/TempFolder.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace test {

// What happened, in order: "update L1 5", "free L1", "make ctrl door" ...
using EventRecord = std::vector<std::string>;

class RecordingLink : public scene::ANILINK {
 public:
  RecordingLink(std::string linkName, EventRecord& eventRecord) : name(std::move(linkName)), record(eventRecord) {}
  ~RecordingLink() override { record.push_back("free " + name); }
  void Update(uint32_t timeMs) override {
    record.push_back("update " + name + " " + std::to_string(timeMs));
    if (onUpdate) onUpdate(*this);
  }
  scene::ANILINK* Clone() const override { return new RecordingLink(name + "'", record); }
  std::string SaveXML() const override { return "<recording name=\"" + name + "\" />\n\r"; }

  std::string name;
  EventRecord& record;
  std::function<void(RecordingLink&)> onUpdate;
};

// A game object that records its updates and its end.
class RecordingObject : public scene::GAME_OBJECT {
 public:
  RecordingObject(const char* objectName, EventRecord& eventRecord) : record(eventRecord) { SetName(objectName); }
  ~RecordingObject() override { record.push_back(std::string("free ") + name); }
  void Update(uint32_t timeMs) override {
    record.push_back(std::string("update ") + name + " " + std::to_string(timeMs));
    GAME_OBJECT::Update(timeMs);
    if (onUpdate) onUpdate(*this);
  }

  EventRecord& record;
  std::function<void(RecordingObject&)> onUpdate;
};

class FakeController : public scene::ObjectController {
 public:
  FakeController(int controllerKind, bool canClone) : isCloneable(canClone) { kind = controllerKind; }
  ObjectController* Clone() const override {
    // A fresh controller, as a real kind makes it: kind and name are the caller's.
    return isCloneable ? new FakeController(kKindPlain, true) : nullptr;
  }
  bool isCloneable;
};

class NodeTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    scene::NodeHooks hooks;
    hooks.utcNow = [] { return scene::UtcTime{17, 6, 10, 30}; };
    hooks.createController = [this](scene::GAME_OBJECT& object, const char* controllerName,
                                     const platform::XmlNode*) -> scene::ObjectController* {
      events.push_back(std::string("make controller '") + controllerName + "' for '" + object.name + "'");
      auto* controller = new FakeController(controllerKind, true);
      controller->SetName(controllerName);
      controller->SetOwner(&object);
      return controller;
    };
    hooks.setScriptSelf = [this](scene::ObjectController& controller, scene::GAME_OBJECT& object) {
      selfTargets.push_back({&controller, &object});
      return true;
    };
    hooks.postCreate = [this](scene::GAME_OBJECT& object) { created.push_back(&object); };
    hooks.makeScriptTimer = [this](int intervalMs, int repeatCount, int& timerId) -> scene::ANILINK* {
      timerId = ++timerCount;
      return new RecordingLink("timer " + std::to_string(intervalMs) + "x" + std::to_string(repeatCount), events);
    };
    services.hooks = std::move(hooks);
    scene::InstallNodeServices(&services);
  }
  void TearDown() override { scene::InstallNodeServices(nullptr); }

  // The names of the nodes of node's chain, blank-separated.
  static std::string ChainNames(const scene::LINK* node) {
    std::string names;
    for (; node; node = node->GetChild()) {
      if (!names.empty()) names += ' ';
      names += node->GetType() == scene::kLinkTypeGameNode ? static_cast<const scene::GAME_OBJECT*>(node)->name : "?";
    }
    return names;
  }

  HandleTable handles;
  scene::NodeServices services{&handles};
  EventRecord events;
  std::vector<scene::GAME_OBJECT*> created;
  std::vector<std::pair<scene::ObjectController*, scene::GAME_OBJECT*>> selfTargets;
  int controllerKind = scene::ObjectController::kKindPlain;
  int timerCount = 0;  // ids of the timers made so far
};

}  // namespace test
