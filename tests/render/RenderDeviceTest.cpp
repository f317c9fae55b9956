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

namespace {

// Recording stand-ins for the entry points: each call appends one line.
std::vector<std::string> glCalls;

void FakeViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  glCalls.push_back("Viewport " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(width) + " " + std::to_string(height));
}
void FakeClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  char text[64];
  std::snprintf(text, sizeof text, "ClearColor %.2f %.2f %.2f %.2f", red, green, blue, alpha);
  glCalls.push_back(text);
}
void FakeClearDepth(GLdouble) { glCalls.push_back("ClearDepth"); }
void FakeClear(GLbitfield mask) { glCalls.push_back("Clear " + std::to_string(mask)); }
void FakeEnable(GLenum) { glCalls.push_back("Enable"); }
void FakeDepthFunc(GLenum) { glCalls.push_back("DepthFunc"); }
void FakeReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) {}
const GLubyte* FakeGetString(GLenum) { return reinterpret_cast<const GLubyte*>("fake"); }
GLenum FakeGetError() { return GL_NO_ERROR; }

const char* missingEntry = "";  // the loader below pretends not to know this one

void* FakeLoader(const char* name) {
  if (std::strcmp(name, missingEntry) == 0) return nullptr;
  struct Entry {
    const char* name;
    void* address;
  } const entries[] = {
      {"glViewport", reinterpret_cast<void*>(FakeViewport)},
      {"glClearColor", reinterpret_cast<void*>(FakeClearColor)},
      {"glClearDepth", reinterpret_cast<void*>(FakeClearDepth)},
      {"glClear", reinterpret_cast<void*>(FakeClear)},
      {"glEnable", reinterpret_cast<void*>(FakeEnable)},
      {"glDepthFunc", reinterpret_cast<void*>(FakeDepthFunc)},
      {"glReadPixels", reinterpret_cast<void*>(FakeReadPixels)},
      {"glGetString", reinterpret_cast<void*>(FakeGetString)},
      {"glGetError", reinterpret_cast<void*>(FakeGetError)},
  };
  for (const Entry& entry : entries) {
    if (std::strcmp(entry.name, name) == 0) return entry.address;
  }
  return nullptr;
}

class RenderDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::SetUnattended(true);
    core::OpenLog(folder.path.c_str());
    glCalls.clear();
    missingEntry = "";
  }
  void TearDown() override {
    render::ClearGlTable();
    platform::DestroyGameWindow();
    platform::Event drain;
    while (platform::PollEvent(&drain)) {}
    platform::SetHeadless(false);
    platform::SetUnattended(false);
  }
  std::string Log() const { return ReadText(folder.path / "log.out"); }
  TestFolder folder{"korvel-render"};
};

TEST_F(RenderDeviceTest, TableLoadNamesTheFirstMissingEntryAndKeepsTheOldTable) {
  ASSERT_TRUE(render::LoadGlTable(FakeLoader, nullptr));
  missingEntry = "glClear";
  std::string missing;
  EXPECT_FALSE(render::LoadGlTable(FakeLoader, &missing));
  EXPECT_EQ(missing, "glClear");
  EXPECT_EQ(render::gl.Clear, &FakeClear);  // a failed load leaves a working table alone
}

TEST_F(RenderDeviceTest, FrameSetsViewportFromTheRectangleAndClearsColourAndDepth) {
  ASSERT_TRUE(render::LoadGlTable(FakeLoader, nullptr));
  render::RenderDevice device;
  device.SetViewport(core::ViewRect{0, 0, 800, 600});
  device.ClearFrame();
  EXPECT_EQ(glCalls, (std::vector<std::string>{
                         "Viewport 0 0 800 600", "ClearColor 0.10 0.20 0.40 1.00",
                         "Clear " + std::to_string(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)}));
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
  EXPECT_EQ(device.fieldOfViewDeg, 55.0f);
  EXPECT_EQ(device.scale, 1.0f);
}

}  // namespace
