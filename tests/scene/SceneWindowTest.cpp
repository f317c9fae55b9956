// The script window functions: the object, its bone and box, its name, list and
// controller, and the child from the registered window kind (or none, logged).
#include <gtest/gtest.h>

#include <cmath>

#include "SceneFixture.h"

namespace {

using core::vec3_t;
using scene::GAME_OBJECT;

// What the fake window kinds were given, for the last window made.
scene::WindowSetup lastSetup;
std::string lastText;

// Stands in for a real window kind. It keeps what it was given in the two globals above, which no
// test resets, so a test must read them after its own window was made. The text gets its own
// string, so the later comparison does not depend on how long setup.text stays valid.
scene::LINK* MakeFakeChild(GAME_OBJECT&, const scene::WindowSetup& setup) {
  lastSetup = setup;
  lastText = setup.text;
  return new scene::LINK;
}

class SceneWindowTest : public test::SceneTest {};

TEST_F(SceneWindowTest, ATextWindowIsAnInterfaceObjectWithItsBoxAndControllerButNoCreate) {
  GAME_OBJECT* window = Scene().CreateTextWindow(nullptr, "Hi", 10, 20, 100, 50, 12, 1, "menu.scv");
  ASSERT_NE(window, nullptr);
  // The name is the script name with its .scv ending dropped.
  EXPECT_STREQ(window->name, "menu");
  EXPECT_EQ(Scene().InterfaceObjects(), (std::vector<GAME_OBJECT*>{window}));
  const scene::Bone& bone = window->bones.at(0);
  EXPECT_EQ(bone.position.x, 10.0f);
  EXPECT_EQ(bone.position.y, 20.0f);
  EXPECT_EQ(bone.position.z, -30.0f);
  // The box is centred on half its size: 100 by 50 gives a centre x of 50, a half height of 25 and
  // a radius of half the diagonal, about 55.9.
  EXPECT_EQ(bone.centre.x, 50.0f);
  EXPECT_EQ(bone.halfSize.y, 25.0f);
  EXPECT_FLOAT_EQ(bone.radius, std::sqrt(50.0f * 50.0f + 25.0f * 25.0f));
  EXPECT_EQ(window->selectable, 1);
  EXPECT_EQ(events, (test::EventRecord{"make controller 'menu.scv' for 'menu'"}));
  EXPECT_TRUE(Scene().Queue().empty()) << "text windows get no EM_CREATE";
  EXPECT_EQ(window->GetChild(), nullptr) << "no text_window kind has registered";
  EXPECT_NE(LogText().find("Window \"menu\": no text_window kind yet"), std::string::npos);

  GAME_OBJECT* plain = Scene().CreateTextWindow(nullptr, "", 0, 0, 10, 10, 12, 0, "");
  EXPECT_EQ(plain->selectable, 0) << "without a script name it cannot be picked";
  EXPECT_EQ(Scene().CreateTextWindowi(5, 0, 0, 10, 10, 12, 0, "x"), nullptr);
}

TEST_F(SceneWindowTest, AWindowWithAParentHangsOnItAndTheRegisteredKindMakesTheChild) {
  services.RegisterWindowKind("text_window", MakeFakeChild);
  GAME_OBJECT* panel = MakeObject("panel");
  Scene().Add(panel, scene::kListInterface);
  GAME_OBJECT* label = Scene().CreateTextWindow(panel, "Score", 1, 2, 30, 40, 16, 2, "a.scv.scv");
  EXPECT_STREQ(label->name, "a") << "every .scv goes";
  EXPECT_EQ(label->parent, panel);
  EXPECT_EQ(Scene().InterfaceObjects().size(), 1u);
  // The chain runs from parent to window to the child the kind made. The fake child is a bare LINK
  // without a name and shows as "?". Only the panel is in the interface list, as the count of 1
  // above shows.
  EXPECT_EQ(test::NodeTest::ChainNames(panel), "panel a ?");
  EXPECT_EQ(lastText, "Score");
  EXPECT_EQ(lastSetup.charSize, 16.0f);
  EXPECT_EQ(lastSetup.align, 2);
  EXPECT_STREQ(lastSetup.fontName, "microtech");
  EXPECT_EQ(lastSetup.width, 30.0f);
}

TEST_F(SceneWindowTest, PlanesAndVideosAreSelectableAndGetCreate) {
  services.RegisterWindowKind("interface_plane", MakeFakeChild);
  GAME_OBJECT* plane = Scene().CreateIFWindow(nullptr, vec3_t(5, 6, 7), vec3_t(64, 32, 0), vec3_t(0.5f, 0, 0),
                                              vec3_t(0.5f, 1, 0), "button.tga", "button.scv");
  // The two texture vectors arrive as separate numbers: x of the first becomes uvX, y of the
  // second uvHeight.
  EXPECT_STREQ(lastSetup.textureName, "button.tga");
  EXPECT_EQ(lastSetup.uvX, 0.5f);
  EXPECT_EQ(lastSetup.uvHeight, 1.0f);
  GAME_OBJECT* video = Scene().CreateAviWindow(vec3_t(0, 0, 1), vec3_t(320, 240, 0), vec3_t(), vec3_t(1, 1, 0), true,
                                               "intro.avi", "");
  EXPECT_EQ(plane->selectable, 1);
  // The video has an empty script name and is still selectable, unlike a text window without one.
  EXPECT_EQ(video->selectable, 1);
  EXPECT_STREQ(video->name, "");
  EXPECT_EQ(plane->bones[0].position.z, 7.0f);
  // The video was made second but lies at z 1, before the plane at z 7. The message queue checked
  // below keeps the order of creation instead.
  EXPECT_EQ(Scene().InterfaceObjects(), (std::vector<GAME_OBJECT*>{video, plane})) << "depth order";
  ASSERT_EQ(Scene().Queue().size(), 2u);
  EXPECT_EQ(Scene().Queue()[0].message_id, scene::EM_CREATE);
  EXPECT_EQ(Scene().Queue()[0].p_target, plane->Handle());
  EXPECT_EQ(Scene().Queue()[1].p_target, video->Handle());
  EXPECT_NE(LogText().find("no avi_plane kind yet"), std::string::npos);
}

}  // namespace
