// A target's frame start on a real driver, on small levels the level generator writes:
// two rooms joined by a portal, objects placed in them. What is cleared is read back
// from the surface; the viewport and projection from GL.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DescribedLevel.h"
#include "MesaRenderTest.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/HandleTable.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/RenderTarget.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "tools/content/Description.h"
#include "tools/levelgen/LevelWriter.h"

namespace {

using core::vec3_t;
using render::gl;
using render::RenderTarget;

// Counts the updates of its object by time value.
class UpdateCounter : public scene::ANILINK {
 public:
  // Keeps a reference to the caller's map, not a copy, so one map can gather the counts of many
  // objects. The objects can outlive a map local to the test body, so no update may run after that
  // map is gone.
  explicit UpdateCounter(std::map<uint32_t, int>& counts) : updates(counts) {}
  void Update(uint32_t timeMs) override { ++updates[timeMs]; }
  // The clone counts into the same map, so updates of a copied object add to those of the
  // original.
  scene::ANILINK* Clone() const override { return new UpdateCounter(updates); }
  std::string SaveXML() const override { return ""; }
  std::map<uint32_t, int>& updates;
};

// The eye in room 1 at (64, 256, 120), looking along +x through the portal into room 2,
// z up.
core::Matrix4x4 ViewFromRoomOne() {
  core::Matrix4x4 view;
  // The arguments are eye, point looked at and up. Eye and point differ in x alone, so depth in
  // this view is simply x - 64, which the distances in the tests rely on.
  view.SetLookAt(vec3_t(64.0f, 256.0f, 120.0f), vec3_t(1000.0f, 256.0f, 120.0f), vec3_t(0.0f, 0.0f, 1.0f));
  return view;
}

constexpr const char* kTwoRooms =
    "room id=1 min=0,0,0   max=512,512,256\n"
    "room id=2 min=512,0,0 max=1024,512,256\n"
    "portal rooms=1,2 width=128 height=192\n";

class MesaBeginSceneTest : public MesaRenderTest {
 protected:
  void SetUp() override {
    MesaRenderTest::SetUp();
    // The node services go in before the scene is built and TearDown takes them out after it is
    // destroyed, so they are there for the scene's whole life. The target context comes last
    // because it points to the scene.
    scene::InstallNodeServices(&services);
    theScene = std::make_unique<scene::Scene>();
    context.device = &device;
    context.scene = theScene.get();
    render::InstallTargetContext(&context);
  }
  void TearDown() override {
    // Console variables are global and outlast the fixture, so a value left by one test would
    // reach the next. They go back to: no bands, clear on, sky drawn, no wireframe.
    core::cvar::r_field->floatValue = 0.0f;
    core::cvar::r_clear_bb->floatValue = 1.0f;
    core::cvar::r_draw_sky->floatValue = 1.0f;
    core::cvar::r_wireframe->floatValue = 0.0f;
    // The target goes first, while the context it works with and the device are still in place.
    target.reset();
    render::InstallTargetContext(nullptr);
    theScene.reset();
    scene::InstallNodeServices(nullptr);
    MesaRenderTest::TearDown();
  }

  // Writes the level from description lines with the level generator and loads it.
  void LoadLevel(const std::string& description) {
    test::LoadDescribedLevel(*theScene, folder.path, description);
    // A failed ASSERT leaves this helper alone, not the test that called it. Descriptions passed
    // in must hold exactly two rooms.
    ASSERT_EQ(theScene->areas.RoomCount(), 2);
  }

  // A 64 x 64 target of its own, seeing what the eye in room 1 sees.
  RenderTarget& MakeTarget() {
    target = std::make_unique<RenderTarget>("test_target");
    // The size has to be set before Create, which makes the surface from it.
    target->pbuffer->width = 64;
    target->pbuffer->height = 64;
    // An ASSERT can't be used here, as it returns without a value and this function returns a
    // reference.
    EXPECT_TRUE(target->pbuffer->Create());
    target->viewMatrix = ViewFromRoomOne();
    // The device keeps the eye apart from the view matrix, so both have to be set to the same
    // point or the tests would mix two viewpoints.
    device.eyePosition = vec3_t(64.0f, 256.0f, 120.0f);
    return *target;
  }

  std::string VisibleNames(const RenderTarget& view) const {
    // Keeps the order of the list and parts the names with one space, so comparing the string
    // checks membership and order at once.
    std::string names;
    for (uint32_t i = 0; i < view.visibleCount; ++i) names += (i ? " " : "") + std::string(view.visibleNodes[i]->name);
    return names;
  }

  // Paints the whole surface of the current target red.
  static void PaintRed(int width, int height) {
    // Leaves the viewport at full size, so a later check of a smaller viewport shows that
    // BeginScene set it again and that it was not left over from the frame before.
    gl.Viewport(0, 0, width, height);
    gl.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
  }
  static std::array<uint8_t, 4> Pixel(int x, int y) {
    std::array<uint8_t, 4> pixel{};
    // GL counts rows from the bottom, so a small y reads the lower edge of the picture.
    gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }
  static std::array<GLint, 4> Viewport() {
    std::array<GLint, 4> viewport{};
    gl.GetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
  }

  // The handle table is declared before the services because they are initialised with its
  // address.
  HandleTable handles;
  scene::NodeServices services{&handles};
  std::unique_ptr<scene::Scene> theScene;
  render::TargetContext context;
  std::unique_ptr<RenderTarget> target;
};

TEST_F(MesaBeginSceneTest, WithoutRoomsNothingIsVisible) {
  Start();
  RenderTarget& view = MakeTarget();
  // The object stands straight ahead of the eye, but gathering goes through the rooms and this
  // scene has none, so it is not found.
  theScene->Add(scene::CreateGameObject(1, "", vec3_t(200.0f, 256.0f, 100.0f), vec3_t(8.0f, 8.0f, 8.0f)),
                scene::kListDynamic);
  view.BeginScene(10);
  EXPECT_EQ(view.visibleCount, 0u);
  // An empty list does not cut the frame start short: the target and its GL context still become
  // current.
  EXPECT_EQ(render::CurrentTarget(), &view);
  EXPECT_EQ(platform::CurrentGLContext(), view.pbuffer->Context());
}

TEST_F(MesaBeginSceneTest, VisibleListIsNearestFirstThroughThePortal) {
  Start();
  // The objects are listed out of distance order on purpose, so the expected order can come from
  // sorting alone. The line from the eye to the centre of "hidden" meets the wall at x = 512 near
  // y = 104, about 152 from the line to "beyond", while the portal is 128 wide.
  LoadLevel(std::string(kTwoRooms) +
            "object name=far    list=static room=1 pos=450,256,100 half=16,16,16\n"
            "object name=near   list=static room=1 pos=150,256,100 half=16,16,16\n"
            "object name=behind list=static room=1 pos=20,256,100  half=8,8,8\n"
            "object name=middle list=static room=1 pos=300,256,100 half=16,16,16\n"
            "object name=beyond list=static room=2 pos=700,256,100 half=16,16,16\n"
            "object name=hidden list=static room=2 pos=700,40,100  half=16,16,16\n");
  RenderTarget& view = MakeTarget();
  view.BeginScene(10);
  EXPECT_EQ(VisibleNames(view), "near middle far beyond")
      << "behind the eye, and in room 2 outside the portal's view, is not drawn";
  // The mark that a node has been gathered must be back at 0 when BeginScene returns, or the node
  // would still look taken to the next gathering.
  for (uint32_t i = 0; i < view.visibleCount; ++i) EXPECT_EQ(view.visibleNodes[i]->isCollected, 0);
  // The distance is depth along the view: 150 - 64 = 86. The straight line to the object, which
  // lies 20 lower, would be about 88.3 and fall outside the tolerance.
  EXPECT_NEAR(view.visibleNodes[0]->viewDistance, 86.0f, 0.5f);
}

TEST_F(MesaBeginSceneTest, PlayersObjectIsGatheredOnlyInThePlayersView) {
  Start();
  LoadLevel(std::string(kTwoRooms) +
            "object name=hero  list=dynamic superclass=monster class=player pos=200,256,100 half=16,16,16\n"
            "object name=chick list=dynamic superclass=monster class=chicken pos=250,256,100 half=16,16,16\n");
  std::map<uint32_t, int> heroUpdates;
  scene::GAME_OBJECT* hero = theScene->FindObjectByName("hero");
  ASSERT_NE(hero, nullptr);
  // Makes sure the level text gave the object class 1, the player's; with another class the
  // cut-scene half of the test would not be about the player at all.
  ASSERT_EQ(hero->objectClass, 1);
  hero->AttachAnimation(new UpdateCounter(heroUpdates));
  RenderTarget& view = MakeTarget();
  view.BeginScene(10);
  EXPECT_EQ(VisibleNames(view), "hero chick");
  EXPECT_EQ(heroUpdates[10], 1);
  theScene->isPlayerView = false;  // a cut-scene camera
  view.BeginScene(20);
  EXPECT_EQ(VisibleNames(view), "chick");
  // Uses count and not [], which would insert the key it asks for. The hidden player is not just
  // left out of the list but gets no update either.
  EXPECT_EQ(heroUpdates.count(20), 0u);
}

TEST_F(MesaBeginSceneTest, EachNodeIsUpdatedOncePerTimeValue) {
  Start();
  // "away" ends at x = 28, behind the eye at x = 64, yet its updates are expected too: a dynamic
  // object is kept moving even when it is not visible.
  LoadLevel(std::string(kTwoRooms) +
            "object name=crate list=static  room=1 pos=200,256,100 half=16,16,16\n"
            "object name=bird  list=dynamic superclass=monster class=chicken pos=250,256,100 half=16,16,16\n"
            "object name=away  list=dynamic superclass=monster class=chicken pos=20,256,100 half=8,8,8\n");
  std::map<std::string, std::map<uint32_t, int>> updates;
  for (const char* name : {"crate", "bird", "away"}) {
    // The counters hold references into the outer map, which stay valid while more names are
    // inserted because std::map does not move its elements.
    theScene->FindObjectByName(name)->AttachAnimation(new UpdateCounter(updates[name]));
  }
  RenderTarget& view = MakeTarget();
  // The time value tells frames apart: the second call with 10 finds the nodes already updated for
  // 10, and 30 counts as new.
  view.BeginScene(10);
  view.BeginScene(10);  // a nested target's frame at the same time
  view.BeginScene(30);
  for (const char* name : {"crate", "bird", "away"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(updates[name][10], 1) << "gathered, visible, and asked twice: once";
    EXPECT_EQ(updates[name][30], 1);
  }
  // Two keys, 10 and 30, mean that no update came with any other time value.
  EXPECT_EQ(updates["crate"].size(), 2u);
}

TEST_F(MesaBeginSceneTest, AnObjectDeletedByAnUpdateLeavesTheVisibleList) {
  Start();
  LoadLevel(std::string(kTwoRooms) +
            "object name=killer list=dynamic superclass=monster class=chicken pos=150,256,100 half=16,16,16\n"
            "object name=victim list=dynamic superclass=monster class=chicken pos=250,256,100 half=16,16,16\n"
            "object name=wall   list=static room=1 pos=300,256,100 half=16,16,16\n");
  scene::GAME_OBJECT* victim = theScene->FindObjectByName("victim");
  struct Killer : scene::ANILINK {
    // Holds the test's own pointer by reference, so clearing it after the deletion is seen by
    // later updates and the object is not deleted twice.
    Killer(scene::Scene& owner, scene::GAME_OBJECT*& target) : theScene(owner), victim(target) {}
    void Update(uint32_t) override {
      if (victim) theScene.DeleteObjectNow(victim);
      victim = nullptr;
    }
    scene::ANILINK* Clone() const override { return nullptr; }
    std::string SaveXML() const override { return ""; }
    scene::Scene& theScene;
    scene::GAME_OBJECT*& victim;
  };
  theScene->FindObjectByName("killer")->AttachAnimation(new Killer(*theScene, victim));
  RenderTarget& view = MakeTarget();
  view.BeginScene(10);
  // The victim stands in view at depth 186, between the two others, so its absence is due to the
  // deletion. Had its pointer stayed in the list, reading the name here would touch freed memory.
  EXPECT_EQ(VisibleNames(view), "killer wall");
}

TEST_F(MesaBeginSceneTest, MoreThan4096DynamicObjectsAreCutAndSaidOnce) {
  Start();
  struct Row {
    int count;
    int updated;
    bool isLogged;
  };
  // The limit itself is allowed: 4096 objects fit without a word, and with 4097 the last one is
  // neither updated nor drawn.
  const Row rows[] = {{4096, 4096, false}, {4097, 4096, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    // The old target goes before the scene it was drawing is replaced.
    target.reset();
    device.MakeWindowCurrent();  // the target went while current
    theScene = std::make_unique<scene::Scene>();
    // The context holds a plain pointer, so it has to be turned to the new scene before the next
    // frame; the old scene is destroyed by the assignment above.
    context.scene = theScene.get();
    LoadLevel(kTwoRooms);
    std::map<uint32_t, int> updates;
    for (int i = 0; i < row.count; ++i) {
      scene::GAME_OBJECT* object =
          scene::CreateGameObject(1, "", vec3_t(100.0f + static_cast<float>(i % 300), 256.0f, 100.0f), vec3_t(1, 1, 1));
      // The objects share one map, so updates[10] is the number of objects updated in that frame.
      object->AttachAnimation(new UpdateCounter(updates));
      theScene->Add(object, scene::kListDynamic);
    }
    RenderTarget& view = MakeTarget();
    const std::string line = "Render target test_target: more than 4096 dynamic objects, the rest not drawn";
    // Looked up before the frames are drawn, so the check below can tell a line from this row from
    // one that was already in the log.
    const size_t before = Log().find(line);
    view.BeginScene(10);
    // A second frame over the limit must stay silent, or the log would grow with each frame.
    view.BeginScene(20);
    EXPECT_EQ(updates[10], row.updated);
    EXPECT_LE(view.visibleCount, 4096u);
    const std::string log = Log();
    const size_t first = log.find(line);
    EXPECT_EQ(first != std::string::npos && before == std::string::npos, row.isLogged) << log.substr(0, 400);
    if (row.isLogged) {
      EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "said once";
    }
  }
}

TEST_F(MesaBeginSceneTest, ClearRuleFollowsTheSkyAndTheSwitches) {
  Start();
  struct Row {
    float clearBackBuffer, drawSky, wireframe;
    const char* sky;
    render::DrawMode drawMode;
    bool isColourCleared;
    const char* reason;
  };
  // The first row is the one case that skips the colour clear, and the rows after it change one
  // condition each. The clear is thus skipped when the sky will cover the picture, and a single
  // reason against that is enough to bring it back.
  const Row rows[] = {
      {0, 1, 0, "sky", render::DrawMode::Normal, false, "the sky covers the picture"},
      {1, 1, 0, "sky", render::DrawMode::Normal, true, "r_clear_bb asks for it"},
      {0, 1, 0, "", render::DrawMode::Normal, true, "no sky texture"},
      {0, 1, 1, "sky", render::DrawMode::Normal, true, "wireframe lines show what lies under"},
      {0, 0, 0, "sky", render::DrawMode::Normal, true, "the sky is not drawn"},
      {0, 1, 0, "sky", render::DrawMode::ShadowCasters, true, "shadow casters draw no sky"},
  };
  RenderTarget& view = MakeTarget();
  // Blue as clear colour against a surface painted red lets one pixel tell the two cases apart:
  // blue 255 and red 0 when cleared, the reverse when not.
  view.clearColour[2] = 1.0f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    core::cvar::r_clear_bb->floatValue = row.clearBackBuffer;
    core::cvar::r_draw_sky->floatValue = row.drawSky;
    core::cvar::r_wireframe->floatValue = row.wireframe;
    theScene->fog.skyTexture = row.sky;
    view.drawMode = row.drawMode;
    // Painting goes to whatever surface is current, so the target's own must be made current
    // before PaintRed.
    view.pbuffer->MakeCurrent();
    PaintRed(64, 64);
    view.BeginScene(10);
    const std::array<uint8_t, 4> pixel = Pixel(32, 32);
    EXPECT_EQ(pixel[0], row.isColourCleared ? 0 : 255);
    EXPECT_EQ(pixel[2], row.isColourCleared ? 255 : 0);
  }
}

TEST_F(MesaBeginSceneTest, FieldChangeClearsTheWholeBufferOnceThenLeavesTheBands) {
  Start();
  RenderTarget& main = *device.mainTarget;
  main.viewMatrix = ViewFromRoomOne();
  main.clearColour[2] = 1.0f;
  // The sky covers the picture: only the frame of the change clears the colour.
  core::cvar::r_clear_bb->floatValue = 0.0f;
  theScene->fog.skyTexture = "sky";
  // Takes a frame without bands first, so the target has 0 stored and the next value counts as a
  // change.
  main.BeginScene(10);
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 1024, 768}));

  core::cvar::r_field->floatValue = 0.2f;
  main.pbuffer->MakeCurrent();
  PaintRed(1024, 768);
  main.BeginScene(20);
  EXPECT_FLOAT_EQ(main.storedField, 0.2f);
  EXPECT_EQ(Pixel(10, 5)[2], 255) << "the band is cleared with the rest";
  // The bands take a fifth of the height: half of 768 * 0.2 is 76.8, cut to a start of 76, and 768
  // * 0.8 is 614.4, cut to a height of 614.
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 76, 1024, 614}));
  // The ratio of the two scales is the aspect. A picture 0.8 as high is wider by 1 / 0.8, so 4/3
  // becomes about 1.667 and shapes are not squashed by the bands.
  EXPECT_NEAR(main.projectionMatrix.m[5] / main.projectionMatrix.m[0], (4.0 / 3.0) / 0.8, 1e-4);

  // Paints over the bands again with the field unchanged. The pixel at y = 5 lies under the
  // viewport's start at 76, so it shows whether the band was cleared a second time.
  PaintRed(1024, 768);
  main.BeginScene(30);
  EXPECT_EQ(Pixel(10, 5)[0], 255) << "no second clear";
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 76, 1024, 614}));
}

TEST_F(MesaBeginSceneTest, FieldIsHeldBelowOne) {
  struct Row {
    float field;
    float stored;
    GLint viewportY, viewportHeight;
    const char* reason;
  };
  // At 0.99 the viewport starts at 380 (380.16 cut) and is 7 high (7.68 cut), so there is still
  // something to draw into. Values from 1 up end there, negative ones and a NaN at 0.
  const Row rows[] = {
      {0.2f, 0.2f, 76, 614, "inside"},
      {0.99f, 0.99f, 380, 7, "the largest kept"},
      {1.0f, 0.99f, 380, 7, "1 would divide by zero"},
      {3.0f, 0.99f, 380, 7, "far above"},
      {-0.5f, 0.0f, 0, 768, "a negative one would make the viewport taller than the buffer"},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 768, "not a number"},
  };
  // Checks the clamp by itself before a device is started; the loop below then checks that
  // BeginScene uses it.
  for (const Row& row : rows) EXPECT_FLOAT_EQ(render::ClampField(row.field), row.stored) << row.reason;
  Start();
  RenderTarget& main = *device.mainTarget;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // Goes through 0.5 first so that each row is a change of the field. Three rows in a row store
    // 0.99, and without this step the later two could pass on the value left by the first.
    core::cvar::r_field->floatValue = 0.5f;
    main.BeginScene(10);
    core::cvar::r_field->floatValue = row.field;
    main.BeginScene(20);
    EXPECT_FLOAT_EQ(main.storedField, row.stored);
    EXPECT_EQ(Viewport()[1], row.viewportY);
    EXPECT_EQ(Viewport()[3], row.viewportHeight);
    // An infinite or NaN element would spoil the positions computed from the matrix, so finiteness
    // is checked over the whole matrix and not just the two scales.
    for (const float element : main.projectionMatrix.m) EXPECT_TRUE(std::isfinite(element));
  }
}

TEST_F(MesaBeginSceneTest, TargetWithItsOwnFieldOfViewHasAspectOne) {
  Start();
  struct Row {
    float fovDeg;
    double aspect;
    double f;  // 1 / tan(fov / 2)
    const char* reason;
  };
  // The expected scale is 1 / tan of half the angle: 55 degrees halved and turned to radians is 55
  // * pi / 360, and 90 gives 1 / tan 45 = 1. The target is square, so 4/3 in the first row can't
  // come from its own size.
  const Row rows[] = {
      {0.0f, 4.0 / 3.0, 1.0 / std::tan(55.0 * M_PI / 360.0), "the device's field of view, the screen's aspect"},
      {90.0f, 1.0, 1.0, "its own: aspect 1, whatever its size"},
  };
  RenderTarget& view = MakeTarget();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    view.fieldOfViewDeg = row.fovDeg;
    view.BeginScene(10);
    EXPECT_NEAR(view.projectionMatrix.m[5], row.f, 1e-5);
    EXPECT_NEAR(view.projectionMatrix.m[5] / view.projectionMatrix.m[0], row.aspect, 1e-5);
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 64, 64}));
    core::Matrix4x4 expected;
    // The order is projection times view, which takes a world point through the view first;
    // swapped, the product would be another matrix.
    view.projectionMatrix.Multiply(view.viewMatrix, expected);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(view.viewProjectionMatrix.m[i], expected.m[i]);
  }
}

}  // namespace
