// A scene whose game folder is the test's folder, with the search list holding that
// folder alone, controllers that keep four bytes of state through Serialize, and hooks
// that record what a load draws and how the physics are stepped.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/ResourceList.h"
#include "scene/SerialStream.h"

namespace test {

// Keeps four bytes through Serialize; on every message it writes its state into the
// record, so a test sees whether the state was there before EM_CREATE arrived.
class StateController : public scene::ObjectController {
 public:
  explicit StateController(EventRecord& eventRecord) : record(eventRecord) {}
  void Serialize(scene::SerialStream* stream) override {
    if (hasState || scene::GetSerialDirection() == scene::SerialDirection::Reading) stream->Transfer4(&state);
    if (scene::GetSerialDirection() == scene::SerialDirection::Reading) hasState = true;
  }
  void OnEvent(scene::message* m) override {
    record.push_back(std::string(owner ? owner->name : "?") + " " + std::to_string(m->message_id) + " state " +
                     std::to_string(state));
  }
  EventRecord& record;
  uint32_t state = 0;
  bool hasState = false;
};

class SceneFileTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    core::GetResourceList().SetGameFolder(root.string());
    core::ResetResourceList(0);
    (void)core::AddPath(root.string());
    services.hooks.createController = [this](scene::GAME_OBJECT& object, const char* name,
                                             const platform::XmlNode*) -> scene::ObjectController* {
      if (*name == '\0') return nullptr;  // the default controller writes nothing
      auto* controller = new StateController(events);
      controller->SetName(name);
      controller->SetOwner(&object);
      return controller;
    };
    hooks.processPhysics = [this](bool isForced) {
      ++physicsSteps;
      if (isForced) forcedSteps.push_back(physicsSteps);
    };
    hooks.drawLoadPicture = [this](scene::LoadPicture picture, const char* texture, float fraction) {
      pictures.push_back({picture, texture, fraction});
    };
    MakeScene();
  }
  void TearDown() override {
    SceneTest::TearDown();
    core::ResetResourceList(0);
  }

  void WriteGameFile(const char* name, const std::string& text) { WriteFileBytes(root / name, text); }

  // The names of a list, blank-separated.
  static std::string Names(const std::vector<scene::GAME_OBJECT*>& list) {
    std::string names;
    for (const scene::GAME_OBJECT* object : list) names += (names.empty() ? "" : " ") + std::string(object->name);
    return names;
  }
  scene::GAME_OBJECT* Find(const char* name) { return Scene().FindObjectByName(name); }
  StateController* State(const char* name) {
    scene::GAME_OBJECT* object = Find(name);
    return object ? static_cast<StateController*>(object->GetController()) : nullptr;
  }

  struct Picture {
    scene::LoadPicture picture;
    std::string texture;
    float fraction;
  };
  std::vector<Picture> pictures;
  std::vector<int> forcedSteps;
};

// One object element of one bone at x, with the attributes given.
inline std::string ObjectXml(const std::string& attributes, float x = 0.0f, const std::string& inside = "") {
  return "<object " + attributes + " ><position bonecount=\"1\"><bones><bone bone_id=\"0\" radius=\"1\">"
         "<position x=\"" + std::to_string(x) + "\" y=\"0\" z=\"0\"/><bbox x=\"1\" y=\"1\" z=\"1\"/></bone>"
         "</bones></position>" + inside + "</object>";
}

// Two rooms side by side, 0 .. 10 and 10 .. 20 along x.
inline std::string TwoRoomsXml() {
  std::string text = "<area_objects>";
  for (int room = 0; room < 2; ++room) {
    const int low = room * 10;
    text += "<room id=\"" + std::to_string(room + 1) + "\" snd_env=\"0\"><frustum>"
            "<plane1 a=\"1\" b=\"0\" c=\"0\" d=\"" + std::to_string(-low) + "\"/>"
            "<plane2 a=\"-1\" b=\"0\" c=\"0\" d=\"" + std::to_string(low + 10) + "\"/>"
            "<plane3 a=\"0\" b=\"1\" c=\"0\" d=\"10\"/><plane4 a=\"0\" b=\"-1\" c=\"0\" d=\"10\"/>"
            "<plane5 a=\"0\" b=\"0\" c=\"1\" d=\"10\"/><plane6 a=\"0\" b=\"0\" c=\"-1\" d=\"10\"/>"
            "</frustum></room>";
  }
  return text + "</area_objects>";
}

}  // namespace test
