// Interface planes and the face composer under test: a recording drawer installed as
// the interface context with a game time and frame time the test sets, a handle table
// installed as the node services', and a parent object "menu" of two bones (bone 1
// stands 100 along x).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RecordingDraw.h"
#include "core/HandleTable.h"
#include "core/TempFolder.h"
#include "objects/InterfacePlane.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace test {

class InterfaceTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    scene::InstallNodeServices(&services);
    context.draw = &draw;
    context.gameTimeMs = [this] { return gameMs; };
    context.frameTimeMs = [this] { return frameMs; };
    objects::InstallInterfaceContext(&context);
    parent = std::make_unique<scene::GAME_OBJECT>();
    parent->SetName("menu");
    (void)parent->MakeBones(2);
    parent->bones[1].world.m[12] = 100.0f;
  }
  void TearDown() override {
    parent.reset();
    objects::InstallInterfaceContext(nullptr);
    scene::InstallNodeServices(nullptr);
    TempFolderTest::TearDown();
  }

  // A node of type T on the parent read from one element.
  template <typename T>
  std::unique_ptr<T> Read(const std::string& element) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(element)) << document.ErrorText();
    auto node = std::make_unique<T>(parent.get());
    if (document.Root()) {
      EXPECT_TRUE(node->LoadXml(*document.Root()));
    }
    return node;
  }

  HandleTable handles;
  scene::NodeServices services{&handles};
  RecordingDraw draw;
  objects::InterfaceContext context;
  std::unique_ptr<scene::GAME_OBJECT> parent;
  uint32_t gameMs = 1000;
  uint32_t frameMs = 0;
};

}  // namespace test
