/*
 * Runs the render device and its table of GL functions against a fake driver and checks the state
 * they leave behind. The fake hands out its own functions through a loader, can withhold one by
 * name, and records the calls made, so a test compares plain strings instead of pixels. Tests that
 * need working functions load the table themselves; the two start tests leave it empty and read
 * the failure from the log. The camera test uses no fixture, because it looks at nothing but the
 * device's own numbers.
 */
#include "render/RenderDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "platform/Event.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "render/GlTable.h"
#include "TestFolder.h"
#include "FileText.h"
#include "FakeGl.h"

namespace {

class RenderDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::SetUnattended(true);
    core::OpenLog(folder.path.c_str());
    fakegl::Reset();
  }
  void TearDown() override {
    render::ClearGlTable();
    platform::DestroyGameWindow();
    platform::Event drain;
    // A failed start leaves a quit event in the queue. Left there, it would be the first event a
    // later test polls.
    while (platform::PollEvent(&drain)) {}
    platform::SetHeadless(false);
    platform::SetUnattended(false);
  }
  std::string Log() const { return ReadText(folder.path / "log.out"); }
  TestFolder folder{"korvel-render"};
};

TEST_F(RenderDeviceTest, TableLoadNamesTheFirstMissingEntryAndKeepsTheOldTable) {
  ASSERT_TRUE(render::LoadGlTable(fakegl::Loader, nullptr));
  // Clear is already in the table from the load above, so a second load that wrote entries as it
  // went would disturb it.
  fakegl::missingEntry = "glClear";
  std::string missing;
  EXPECT_FALSE(render::LoadGlTable(fakegl::Loader, &missing));
  EXPECT_EQ(missing, "glClear");
  EXPECT_EQ(render::gl.Clear, &fakegl::Clear);  // a failed load leaves a working table alone
}

TEST_F(RenderDeviceTest, FrameSetsViewportFromTheRectangle) {
  ASSERT_TRUE(render::LoadGlTable(fakegl::Loader, nullptr));
  render::RenderDevice device;
  device.SetViewport(core::ViewRect{0, 0, 800, 600});
  EXPECT_EQ(fakegl::calls, (std::vector<std::string>{"Viewport 0 0 800 600"}));
  EXPECT_EQ(device.Width(), 800);
  EXPECT_EQ(device.Height(), 600);
}

TEST_F(RenderDeviceTest, StartWithoutWindowShowsCantCreateWindowAndAsksToQuit) {
  render::RenderDevice device;
  EXPECT_FALSE(device.Init(core::ViewRect{0, 0, 640, 480}));
  EXPECT_NE(Log().find("Korvel: Cant create window"), std::string::npos) << Log();
  platform::Event event;
  ASSERT_TRUE(platform::PollEvent(&event));
  EXPECT_EQ(event.type, platform::EventType::Quit);
  device.Shutdown();
}

TEST_F(RenderDeviceTest, StartWithoutEntryPointsShowsWhichOneAndFails) {
  ASSERT_EQ(platform::CreateGameWindow("test", 640, 480), platform::WindowError::None);
  render::RenderDevice device;
  EXPECT_FALSE(device.Init(core::ViewRect{0, 0, 640, 480}));  // headless: no entry points
  EXPECT_NE(Log().find("Hardware not supported: OpenGL entry point not found: glViewport"),
            std::string::npos)
      << Log();
  device.Shutdown();
  // SetUp loads no table, so a null entry here shows that the failed Init put nothing in this
  // place.
  EXPECT_EQ(render::gl.Viewport, nullptr);
}

}  // namespace

namespace {

TEST(RenderDeviceCameraTest, DefaultCameraLooksAlongXFromTwoHundredUnitsBack) {
  render::RenderDevice device;
  device.view.Translate(5.0f, 6.0f, 7.0f);  // whatever was there before is replaced
  device.fieldOfViewDeg = 70.0f;
  device.SetDefaultCamera();
  // Ry(90) * Rx(-90) by hand, rows (0 -1 0), (0 0 1), (-1 0 0); the move of 200 along the
  // third row (-1, 0, 0), negated, lands on column 0, giving the translation (0, 0, -200).
  const float expected[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -200, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(device.view.m[i], expected[i], 1e-4f) << "element " << i;
  // The 70 degrees set above must give way too: the default camera replaces the field of view
  // along with the matrix.
  EXPECT_EQ(device.fieldOfViewDeg, 55.0f);
  EXPECT_EQ(device.scale, 1.0f);
}

}  // namespace
