// The render-target box on Mesa with the sample game's shader setups on path 4: the
// element read and written back, the mirror plane from the owner's bone, clones, the
// listed objects held by handle, and the mirror step of mesh drawing (the eye behind the
// plane, one picture per game-clock value, boxes and listed objects deleted meanwhile).
#include "render/RtBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MesaSceneTest.h"
#include "core/ConsoleVars.h"
#include "core/HandleTable.h"
#include "platform/Xml.h"
#include "render/GlTable.h"
#include "render/Material.h"
#include "render/Meat.h"
#include "render/RenderTarget.h"
#include "render/ShaderSetup.h"
#include "render/ZLod3.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace {

using core::vec3_t;
using render::gl;
using mesascene::RenderCounter;
namespace recorded = mesascene::recorded;

// Supplies the files that the mirror meshes load: one material and one quad that names it. The
// base set-up runs first, and both files go under its folder.path.
class RtBoxTest : public MesaSceneTest {
 protected:
  void SetUp() override {
    MesaSceneTest::SetUp();
    WriteText(folder.path / "mirror_glass.MAT.TXT", "shader mirror\n");
    WriteText(folder.path / "mirror.meat3", MeatBytes(QuadRow({"mirror_glass"})));
  }
};

// Each row goes through two objects. The first checks what the element makes and writes; the
// second reads that written text and has to write the same text again.
TEST_F(RtBoxTest, ElementRoundTripsWithItsEdgeCases) {
  struct Row {
    const char* element;
    bool hasTarget;
    // Compared only when the row has a target, so the zeros in the rows without one are
    // placeholders. Width and height are both held to this one number.
    int targetSize;
    bool isSecondaryView;
    const char* written;
    const char* reason;
  };
  // The written text is not the text read: the default size becomes an explicit 256, clip 2 comes
  // back as 1, and two objects elements are merged into one. The ampersand is escaped again on the
  // way out, so the name survives another read.
  const Row rows[] = {
      {"<rt_box/>", true, 256, false, "<rt_box size=\"256\"/>\n\r", "no attributes: 256 x 256, clip off, size only"},
      {"<rt_box size=\"0\"/>", false, 0, false, "<rt_box size=\"0\"/>\n\r", "size 0: no target"},
      {"<rt_box size=\"-5\" clip=\"1\"/>", false, 0, false, "<rt_box size=\"-5\" clip=\"1\"/>\n\r",
       "a negative size: no target either"},
      {"<rt_box size=\"64\" clip=\"2\"><objects><object name=\"a&amp;b\"/><object/><object name=\"c\"/></objects>"
       "<objects><object name=\"d\"/></objects></rt_box>",
       true, 64, true,
       "<rt_box size=\"64\" clip=\"1\">\n\r<objects>\n\r<object name=\"a&amp;b\"/>\n\r<object name=\"c\"/>\n\r"
       "<object name=\"d\"/>\n\r</objects>\n\r</rt_box>\n\r",
       "every objects element is read; an entry without a name is skipped; the list makes a secondary view"},
      {"<rt_box size=\"0\"><objects><object name=\"a\"/></objects></rt_box>", false, 0, false,
       "<rt_box size=\"0\">\n\r<objects>\n\r<object name=\"a\"/>\n\r</objects>\n\r</rt_box>\n\r",
       "names without a target are kept and written back"},
  };
  for (const Row& row : rows) {
    scene::GAME_OBJECT* object = Object("holder", vec3_t(), vec3_t(8, 8, 8), row.element);
    render::RtBox* box = BoxOf(object);
    ASSERT_NE(box, nullptr) << row.reason;
    EXPECT_EQ(box->GetType(), 14);
    EXPECT_EQ(box->renderTarget != nullptr, row.hasTarget) << row.reason;
    if (box->renderTarget) {
      EXPECT_EQ(box->renderTarget->pbuffer->width, row.targetSize) << row.reason;
      EXPECT_EQ(box->renderTarget->pbuffer->height, row.targetSize) << row.reason;
      EXPECT_EQ(box->renderTarget->box, box);
      EXPECT_EQ(box->renderTarget->isSecondaryView, row.isSecondaryView) << row.reason;
      // The surface is named after the object that carries the box, here "holder", with a fixed
      // ending.
      EXPECT_EQ(box->renderTarget->pbuffer->name, "holder_render_target");
    }
    EXPECT_EQ(box->SaveXML(), row.written) << row.reason;

    // Reading the box's own output shows that the normalised form is stable. For the bare element
    // this feeds size="256" back in instead of the default.
    scene::GAME_OBJECT* again = Object("again", vec3_t(), vec3_t(8, 8, 8), box->SaveXML());
    ASSERT_NE(BoxOf(again), nullptr);
    EXPECT_EQ(BoxOf(again)->SaveXML(), row.written) << row.reason << ": read back";
    // Both objects go before the next row, which creates objects of the same two names.
    theScene->DeleteObjectNow(again);
    theScene->DeleteObjectNow(object);
  }
  // Making a target must leave the current target as it was, which here is none.
  EXPECT_EQ(render::CurrentTarget(), nullptr) << "no target was current before the reads";
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RtBoxTest, ObjectListStopsAt128NamesWithOneLine) {
  // 128 names just fit, 129 is one too many and 140 is twelve too many. The last case shows that
  // twelve dropped names still give one log line.
  for (const int count : {128, 129, 140}) {
    // Size 0 keeps the names without making a target, so the list is tested without a surface.
    std::string element = "<rt_box size=\"0\"><objects>";
    for (int i = 0; i < count; ++i) element += "<object name=\"o" + std::to_string(i) + "\"/>";
    element += "</objects></rt_box>";
    // The log keeps growing over the three rounds, so the difference is compared. In the round of
    // 140 the line from the round of 129 is already counted in this value.
    const int before = CountInLog("more than 128 objects listed");
    scene::GAME_OBJECT* object = Object("list", vec3_t(), vec3_t(8, 8, 8), element);
    ASSERT_NE(BoxOf(object), nullptr);
    EXPECT_EQ(BoxOf(object)->objectNames.size(), 128u) << count << " entries";
    // Names are counted from o0, so o127 is the 128th: the first names stay and the later ones are
    // dropped.
    EXPECT_EQ(BoxOf(object)->objectNames.back(), "o127");
    EXPECT_EQ(CountInLog("more than 128 objects listed") - before, count > 128 ? 1 : 0) << count << " entries";
    theScene->DeleteObjectNow(object);
  }
}

// A failed surface differs from size 0: there the names are kept for writing back, here the list
// ends up empty as well.
TEST_F(RtBoxTest, ASurfaceThatCannotBeMadeLeavesABoxWithoutTargetOrNames) {
  scene::GAME_OBJECT* object =
      Object("huge", vec3_t(), vec3_t(8, 8, 8), "<rt_box size=\"1000000\"><objects><object name=\"a\"/></objects></rt_box>");
  render::RtBox* box = BoxOf(object);
  ASSERT_NE(box, nullptr) << "the node stays on its object";
  EXPECT_EQ(box->renderTarget, nullptr);
  EXPECT_TRUE(box->objectNames.empty());
  EXPECT_NE(Log().find("Ошибка при создании динамической текстуры"), std::string::npos) << Log();
}

// The plane follows bone 0's z axis through the face's centre; the reflection is the
// identity reflected about it.
TEST_F(RtBoxTest, PlaneFollowsTheBonesZAxis) {
  struct Row {
    vec3_t rotationDeg;
    vec3_t normal;
    const char* reason;
  };
  const Row rows[] = {
      {{0, 0, 0}, {0, 0, 1}, "an unturned bone looks up"},
      {{90, 0, 0}, {0, -1, 0}, "turned 90 degrees about x, the z axis lies along -y"},
      {{-90, 0, 0}, {0, 1, 0}, "and the other way along +y"},
  };
  for (const Row& row : rows) {
    scene::GAME_OBJECT* object = scene::CreateGameObject(1, "", vec3_t(10, 20, 30), vec3_t());
    // The bone is turned and the tree updated before the element is read, because the plane is
    // checked straight after the read with no further update in between.
    object->bones[0].SetRotationEuler(row.rotationDeg.x, row.rotationDeg.y, row.rotationDeg.z);
    scene::LINK::UpdateTree(object, 1);
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse("<object><rt_box size=\"16\"/></object>"));
    scene::ReadChildNodes(*object, *document.Root(), 0);
    render::RtBox* box = BoxOf(object);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->plane[0], row.normal.x, 1e-5) << row.reason;
    EXPECT_NEAR(box->plane[1], row.normal.y, 1e-5) << row.reason;
    EXPECT_NEAR(box->plane[2], row.normal.z, 1e-5) << row.reason;
    // The distance is minus the dot product of normal and origin. At (10, 20, 30) the three rows
    // give -30, 20 and -20.
    EXPECT_NEAR(box->plane[3], -(row.normal.x * 10 + row.normal.y * 20 + row.normal.z * 30), 1e-3)
        << row.reason << ": through the bone's origin";
    core::Matrix4x4 expected;
    expected.Reflect(box->plane);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(box->reflection.m[i], expected.m[i]) << row.reason << " element " << i;
    delete object;
  }
}

TEST_F(RtBoxTest, ACloneCarriesNoBox) {
  scene::GAME_OBJECT* object = Object("original", vec3_t(), vec3_t(8, 8, 8), "<rt_box size=\"16\"/>");
  // Proves that the original has a box, so a null on the clone cannot come from an element that
  // failed to read.
  ASSERT_NE(BoxOf(object), nullptr);
  scene::LINK* clone = scene::LINK::CloneTree(object);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(BoxOf(clone), nullptr);
  delete clone;
}

// The mirror: an object at z = -100 whose box looks back at the eye; its list names
// "seen", which stands between the eye and the mirror and counts the walks that draw it.
class MirrorDrawTest : public RtBoxTest {
 protected:
  void SetUp() override {
    RtBoxTest::SetUp();
    // Two frames carry the game clock past 0, as the assert below confirms. The box's picture is
    // tied to that clock value.
    FrameAt(1000);
    FrameAt(1033);
    ASSERT_GT(theScene->GetTime(), 0u);
    seen = Object("seen", vec3_t(0, 0, -50), vec3_t(4, 4, 4));
    // The counter adds to the fixture's renders. DrawBoth does not draw this object itself, so a
    // count can only come from the box's picture.
    seen->AppendAniLink(new RenderCounter(renders));
    mirror = Object("mirror", vec3_t(0, 0, -100), vec3_t(50, 50, 1),
                    "<rt_box size=\"32\"><objects><object name=\"seen\"/></objects></rt_box>");
    // Both meshes name the same box through the name of its object, so they share one picture.
    glass = Object("glass", vec3_t(0, 0, -100), vec3_t(50, 50, 1),
                   "<lod3 meatname=\"mirror.meat3\" rt_box=\"mirror\"/>");
    glass2 = Object("glass2", vec3_t(0, 0, -100), vec3_t(50, 50, 1),
                    "<lod3 meatname=\"mirror.meat3\" rt_box=\"mirror\"/>");
    ASSERT_NE(BoxOf(mirror), nullptr);
    ASSERT_NE(BoxOf(mirror)->renderTarget, nullptr) << Log();
    ASSERT_NE(MeshOf(glass), nullptr) << Log();
    ASSERT_NE(MeshOf(glass2), nullptr) << Log();
    // Starts the main target's scene once, so that a test can draw meshes straight away.
    main().BeginScene(theScene->GetTime());
  }

  // Both mirror meshes drawn on the main target, as its opaque pass would.
  void DrawBoth() {
    for (scene::GAME_OBJECT* object : {glass, glass2}) {
      // The mesh is looked up on each call, so no mesh pointer is kept from one draw to the next.
      if (render::ZLod3* mesh = MeshOf(object)) main().DrawLod(*mesh);
    }
  }

  int renders = 0;
  // Plain pointers to objects of the scene. A test that deletes one must not use it again until it
  // has stored a new object there, as is done for mirror below.
  scene::GAME_OBJECT* seen = nullptr;
  scene::GAME_OBJECT* mirror = nullptr;
  scene::GAME_OBJECT* glass = nullptr;
  scene::GAME_OBJECT* glass2 = nullptr;
};

TEST_F(MirrorDrawTest, ThePictureRendersOncePerGameClockValue) {
  // The first mesh finds no picture for this clock value and has the box render one. The second
  // finds it ready, so renders goes from 0 to 1 and stays there.
  DrawBoth();
  EXPECT_EQ(renders, 1) << "two meshes show the box, one picture";
  EXPECT_EQ(recorded::rangeDraws, 2) << "both meshes drawn";
  // The picture is rendered in the middle of drawing a mesh, on another target with its own GL
  // surface. Unless target and context both come back, the mesh itself would land in the wrong
  // surface.
  EXPECT_EQ(render::CurrentTarget(), &main()) << "the main target is current again";
  EXPECT_EQ(platform::CurrentGLContext(), main().pbuffer->Context());
  DrawBoth();
  EXPECT_EQ(renders, 1) << "the same clock value again";
  // No BeginScene follows here: a new clock value alone is enough to make the picture out of date.
  FrameAt(1066);
  DrawBoth();
  EXPECT_EQ(renders, 2) << "a new clock value";
  EXPECT_EQ(BoxOf(mirror)->pictureTimeMs, theScene->GetTime());
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MirrorDrawTest, AMirrorSeenFromBehindItsPlaneDrawsNothing) {
  struct Row {
    vec3_t eye;
    int draws;
    const char* reason;
  };
  // The plane is z = -100 facing +z, so the eye's signed distance is z + 100. The rows give 100,
  // 0.1, -0.1 and -100, and the meshes are drawn for the positive ones.
  const Row rows[] = {
      {{0, 0, 0}, 2, "in front"},
      {{0, 0, -99.9f}, 2, "just in front"},
      {{0, 0, -100.1f}, 0, "just behind"},
      {{300, 0, -200}, 0, "behind, off to the side"},
  };
  for (const Row& row : rows) {
    // Only the eye moves; the game clock stands still over the rows. The side of the plane is
    // therefore judged at each draw and not once for each picture.
    device.eyePosition = row.eye;
    recorded::rangeDraws = 0;
    DrawBoth();
    EXPECT_EQ(recorded::rangeDraws, row.draws) << row.reason;
  }
}

TEST_F(MirrorDrawTest, OnlyTheMainTargetInDrawModeZeroShowsAMirror) {
  main().drawMode = render::DrawMode::ShadowCasters;
  render::ZLod3* mesh = MeshOf(glass);
  // The mesh is marked as a caster, so the zero below comes from the mirror rule and not from a
  // mesh that casts no shadow.
  mesh->castShadow = 1;
  main().DrawLod(*mesh);
  // Back to the normal mode before the second case, so that the two refusals are tested
  // separately.
  main().drawMode = render::DrawMode::Normal;
  EXPECT_EQ(recorded::rangeDraws, 0) << "draw mode 1";
  // The box's own target would be showing the mirror inside its own picture.
  BoxOf(mirror)->renderTarget->DrawLod(*mesh);
  EXPECT_EQ(recorded::rangeDraws, 0) << "the box's own target";
  EXPECT_EQ(renders, 0);
}

// Deleting a listed object or the box's own object: the box goes on without it, and a
// sanitizer build finds nothing read after it was freed.
TEST_F(MirrorDrawTest, DeletedListedObjectsAndBoxesAreSkipped) {
  DrawBoth();
  ASSERT_EQ(renders, 1);
  scene::GAME_OBJECT* listed[render::kMaxBoxObjects];
  // The return value is the number of live objects written to the array, and the second argument
  // is the array's capacity.
  EXPECT_EQ(BoxOf(mirror)->ListedObjects(listed, render::kMaxBoxObjects), 1);
  theScene->DeleteObjectNow(seen);
  EXPECT_EQ(BoxOf(mirror)->ListedObjects(listed, render::kMaxBoxObjects), 0) << "the handle went with it";
  // The clock must move on. At the old value the first picture would still count as current, and
  // visibleCount below would describe that one.
  FrameAt(1066);
  main().BeginScene(theScene->GetTime());
  recorded::rangeDraws = 0;
  DrawBoth();
  EXPECT_EQ(recorded::rangeDraws, 2) << "the mirror still draws";
  EXPECT_EQ(BoxOf(mirror)->renderTarget->visibleCount, 0u) << "with nothing listed left to show";

  // The box goes with its object while both meshes still refer to it by handle. The next draw
  // finds the handle dead, sets it to 0 and draws the mesh plainly.
  theScene->DeleteObjectNow(mirror);
  FrameAt(1133);
  main().BeginScene(theScene->GetTime());
  recorded::rangeDraws = 0;
  DrawBoth();
  EXPECT_EQ(recorded::rangeDraws, 2) << "drawn without a mirror once the box went";
  EXPECT_EQ(MeshOf(glass)->rtBoxHandle, 0u);

  // A new box of that name is found again.
  mirror = Object("mirror", vec3_t(0, 0, -100), vec3_t(50, 50, 1), "<rt_box size=\"32\"/>");
  FrameAt(1200);
  main().BeginScene(theScene->GetTime());
  DrawBoth();
  // With its handle at 0 the mesh searches by name again and takes the new box, although that is a
  // different object from the one it first used.
  EXPECT_EQ(MeshOf(glass)->rtBoxHandle, BoxOf(mirror)->Handle());
  // The new box lists no objects, yet it gets a picture for this clock value.
  EXPECT_EQ(BoxOf(mirror)->pictureTimeMs, theScene->GetTime());
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// The box's target sees its listed objects through the face only: the mirror's plane
// is its near plane, and its frustum is narrowed to the face as through a portal.
TEST_F(MirrorDrawTest, TheBoxSeesListedObjectsOnlyThroughItsFace) {
  struct Row {
    const char* name;
    vec3_t position;
    bool isSeen;
    const char* reason;
  };
  // An eye at the origin is reflected to (0, 0, -200). The line from there to "front" crosses the
  // plane z = -100 at x = 10 x 100 / 140, about 7, which is on the face; the line to "aside"
  // crosses at 70 x 100 / 110, about 64, which is off it.
  const Row rows[] = {
      {"front", {10, 0, -60}, true, "before the mirror, behind its face"},
      {"behind", {0, 0, -130}, false, "behind the mirror's plane"},
      {"aside", {70, 0, -90}, false, "before the plane and in the reflected view, but beside the face"},
  };
  render::RtBox& box = *BoxOf(mirror);
  box.objectNames.clear();
  for (const Row& row : rows) {
    Object(row.name, row.position, vec3_t(1, 1, 1));
    box.objectNames.push_back(row.name);
  }
  // The names were changed behind the box's back. Clearing the flag makes it look them up again
  // instead of keeping the handle of "seen".
  box.isResolved = false;
  DrawBoth();
  const render::RenderTarget& view = *box.renderTarget;
  for (const Row& row : rows) {
    bool isSeen = false;
    // Nodes are matched by name, and one match anywhere in the visible list is enough.
    for (uint32_t i = 0; i < view.visibleCount; ++i) isSeen |= std::string(view.visibleNodes[i]->name) == row.name;
    EXPECT_EQ(isSeen, row.isSeen) << row.reason;
  }
}

// With the clip flag GL draws through the clipped matrix; the transparent pass goes back
// to the target's own projection and view.
TEST_F(MirrorDrawTest, AClippingBoxDrawsThroughItsClippedMatrixUntilTheTransparentPass) {
  render::RtBox& box = *BoxOf(mirror);
  // Set before the first draw, since that draw renders the picture that is examined below.
  box.clip = 1;
  DrawBoth();
  render::RenderTarget& view = *box.renderTarget;
  const auto glMatrix = [](GLenum which) {
    core::Matrix4x4 m;
    gl.GetFloatv(which, m.m);
    return m;
  };
  // glGetFloatv answers for the current context, and after DrawBoth that is the main target's
  // again.
  view.pbuffer->MakeCurrent();
  const core::Matrix4x4 projection = glMatrix(GL_PROJECTION_MATRIX);
  const core::Matrix4x4 modelview = glMatrix(GL_MODELVIEW_MATRIX);
  // The whole clipped matrix sits in the modelview and the projection is the identity, so the
  // product GL uses is the clipped matrix itself.
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(projection.m[i], core::Matrix4x4().m[i]) << "projection element " << i;
    EXPECT_NEAR(modelview.m[i], view.viewProjectionMatrix.m[i], 1e-4) << "modelview element " << i;
  }
  // Row 2 of the clipped matrix is the plane minus row 3: its near plane is the mirror's.
  EXPECT_NEAR(view.viewProjectionMatrix.m[2] + view.viewProjectionMatrix.m[3], box.plane[0], 1e-5);
  // In column order, elements 14 and 15 are the constant terms of rows 2 and 3. Their sum is the
  // plane's distance, 100 for a mirror at z = -100.
  EXPECT_NEAR(view.viewProjectionMatrix.m[14] + view.viewProjectionMatrix.m[15], box.plane[3], 1e-3);

  render::SetCurrentTarget(&view);
  // One queued node gives the transparent pass something to draw; the assert makes sure that it
  // was accepted.
  view.AddDeferredNode(MeshOf(glass));
  ASSERT_EQ(view.deferredCount, 1);
  view.DrawDeferred();
  const core::Matrix4x4 restored = glMatrix(GL_PROJECTION_MATRIX);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(restored.m[i], view.projectionMatrix.m[i], 1e-5) << "element " << i;
  // Returns context and current target to the main target, as they were before the test switched
  // them by hand.
  main().pbuffer->MakeCurrent();
  render::SetCurrentTarget(&main());
}

}  // namespace
