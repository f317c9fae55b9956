// The sample menu (data/start_level_menu.xml, as the build writes it) loaded by the
// scene's own loader, with input pushed into SDL's queue the way the system delivers it:
// the platform's event pump, the shell's window procedure and the cursor picker carry
// a relative mouse motion, a click and the Escape key into the scene's message queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RecordingDraw.h"
#include "SdlInputEvents.h"
#include "core/ResourceList.h"
#include "core/Shell.h"
#include "objects/CursorPicker.h"
#include "objects/Fotorobot.h"
#include "objects/InterfacePlane.h"
#include "scene/SceneFileFixture.h"

namespace {

const std::filesystem::path kGameFolder = std::filesystem::path(KORVEL_SOURCE_DIR) / "data";

class SampleMenuInputTest : public test::SceneFileTest {
 protected:
  void SetUp() override {
    SceneFileTest::SetUp();
    if (!std::filesystem::exists(kGameFolder / "start_level_menu.xml")) GTEST_SKIP() << "the sample game is not built";
    core::GetResourceList().SetGameFolder(kGameFolder.string());
    core::ResetResourceList(0);
    (void)core::AddPath(kGameFolder.string());
    interface.draw = &draw;
    objects::InstallInterfaceContext(&interface);
    objects::RegisterInterfacePlaneKind(services);
    objects::RegisterFotorobotKind(services);
    MakeScene();
    Scene().LoadLevel("start_level_menu.xml");
    Frame(16);
    isLoaded = true;
    // The interface layer poses its objects as it draws them; none is drawn here.
    for (scene::GAME_OBJECT* object : Scene().InterfaceObjects()) object->UpdateBones(1);

    picker = std::make_unique<objects::CursorPicker>(Scene(), objects::PickerHooks{.clockMs = [] { return 100000u; }});
    picker->SetViewport(0, 0, 1024, 768);
    core::ShellHooks shellHooks;
    shellHooks.moveCursor = [this](int dx, int dy) { picker->MoveCursor(dx, dy); };
    shellHooks.sendToHovered = [this](int id) { picker->SendToHovered(id); };
    shellHooks.onEscape = [this](int key) { picker->OnEscape(key); };
    core::ShellSettings settings;
    settings.isSingleInstance = false;
    shell = std::make_unique<core::Shell>(std::move(shellHooks), settings);
    // The pump shows every event it takes to the listener: here the shell's window
    // procedure, as the game's loop hands it each one.
    platform::SetEventListener([](const platform::Event& event, void* user) {
      static_cast<core::Shell*>(user)->HandleEvent(event);
    }, shell.get());
  }
  void TearDown() override {
    platform::SetEventListener(nullptr, nullptr);
    shell.reset();
    picker.reset();
    if (isLoaded) Scene().Delete();
    objects::InstallInterfaceContext(nullptr);
    SceneFileTest::TearDown();
  }

  // "<object> <id>" of every record queued now.
  std::vector<std::string> Queued() const {
    std::vector<std::string> out;
    for (const scene::message& m : theScene->Queue()) {
      const scene::LINK* target = services.NodeFromHandle(m.p_target);
      const auto* object = target && target->GetType() == 0 ? static_cast<const scene::GAME_OBJECT*>(target) : nullptr;
      out.push_back(std::string(object ? object->name : m.targetname) + " " + std::to_string(m.message_id));
    }
    return out;
  }

  SdlInputEnvironment sdl;
  test::RecordingDraw draw;
  objects::InterfaceContext interface;
  std::unique_ptr<objects::CursorPicker> picker;
  std::unique_ptr<core::Shell> shell;
  bool isLoaded = false;
};

TEST_F(SampleMenuInputTest, MovingOverTheButtonAndClickingQueuesFocusAndThePress) {
  const scene::GAME_OBJECT* const button = Scene().FindObjectByName("button_start");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->selectable);
  picker->Update();
  EXPECT_EQ(Queued(), std::vector<std::string>{}) << "the cursor starts in the middle, over no button";
  // The button stands at (512, 560) of the layer: 176 pixels below the middle.
  SdlInputEnvironment::MouseMove(3, 100);
  SdlInputEnvironment::MouseMove(-3, 76);
  EXPECT_EQ(picker->CursorX(), 512);
  EXPECT_EQ(picker->CursorY(), 768 - 560) << "y counts from the bottom";
  picker->Update();
  EXPECT_EQ(Queued(), (std::vector<std::string>{"button_start 2", "button_start 10"}));
  SdlInputEnvironment::MouseButton(SDL_BUTTON_LEFT, true);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"button_start 2", "button_start 10", "button_start 8"}));
  const scene::message& press = Scene().Queue().back();
  EXPECT_EQ(press.p_target, button->Handle());
}

TEST_F(SampleMenuInputTest, EscapeQueuesTheNoticeForMainmenu) {
  const scene::GAME_OBJECT* const menu = Scene().FindObjectByName("mainmenu");
  ASSERT_NE(menu, nullptr);
  SdlInputEnvironment::Key(SDL_SCANCODE_A, true);
  EXPECT_TRUE(Scene().Queue().empty()) << "other keys tell nobody";
  SdlInputEnvironment::Key(SDL_SCANCODE_ESCAPE, true);
  ASSERT_EQ(Queued(), std::vector<std::string>{"mainmenu 12"});
  EXPECT_EQ(Scene().Queue()[0].p_target, menu->Handle());
  EXPECT_EQ(Scene().Queue()[0].lparam, 0);
}

}  // namespace
