// The camera operations of the render device, as tables of views against expected
// matrices (tolerance 1e-5), and the view handed to GL.
#include <gtest/gtest.h>

#include <vector>

#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "scene/GameObject.h"
#include "scene/Scene.h"

namespace {

constexpr float kTolerance = 1e-5f;

// Matrices are stored column by column, so elements 12 to 14 hold the translation. The array is
// taken by reference with its size, which makes the compiler refuse one that has not exactly 16
// elements.
void ExpectMatrix(const core::Matrix4x4& actual, const float (&expected)[16], const char* reason) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected[i], kTolerance) << reason << ", element " << i;
}

// The recording functions below are lambdas without captures, so what they see has to go into
// variables at this level.
std::vector<float> loadedMatrix;
GLenum loadedMode = 0;

// Puts recording MatrixMode and LoadMatrixf into the GL table for one test.
struct GlMatrixRecorder {
  // The table is copied in the initialiser, before the body replaces two of its entries. Emptying
  // the records keeps the calls of an earlier test from passing for new ones.
  GlMatrixRecorder() : saved(render::gl) {
    loadedMatrix.clear();
    loadedMode = 0;
    render::gl.MatrixMode = [](GLenum mode) { loadedMode = mode; };
    // Copies the 16 values, because the pointer need not be valid after the call.
    render::gl.LoadMatrixf = [](const GLfloat* m) { loadedMatrix.assign(m, m + 16); };
  }
  // Puts the whole table back, also when a failed ASSERT leaves the test early.
  ~GlMatrixRecorder() { render::gl = saved; }
  render::GlTable saved;
};

TEST(CameraTest, OperationsGiveTheExpectedViews) {
  struct Case {
    const char* reason;
    // A function and not a single call, so that a case can run several operations on the same
    // device.
    void (*apply)(render::RenderDevice& device);
    float expected[16];
  };
  const Case cases[] = {
      {"PlaceCamera with no turn keeps the identity rotation and the translation as given",
       [](render::RenderDevice& device) { device.PlaceCamera(55.0f, {0, 0, -100}, {0, 0, 0}); },
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -100, 1}},
      {"MoveFVD adds to the view-space depth",
       [](render::RenderDevice& device) {
         device.PlaceCamera(55.0f, {0, 0, -100}, {0, 0, 0});
         // Works on the view that PlaceCamera left: -100 + 10 gives the -90 in element 14.
         device.MoveFVD(10.0f);
       },
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -90, 1}},
      {"RotateAD of 90 degrees about y turns the identity view about y",
       [](render::RenderDevice& device) { device.RotateAD({0, 1, 0}, {0, 0, 0}, 90.0f); },
       {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"RotateAD about a pivot off the origin carries the origin around the pivot",
       [](render::RenderDevice& device) { device.RotateAD({0, 1, 0}, {1, 0, 0}, 90.0f); },
       // T(1,0,0) * Ry(90) * T(-1,0,0): the origin goes to (1, 0, 1).
       {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1}},
      {"PlaceCamera turns z last: Rz(90) * Rx(90)",
       [](render::RenderDevice& device) { device.PlaceCamera(60.0f, {1, 2, 3}, {90, 0, 90}); },
       // Rx(90) has columns (1,0,0), (0,0,1), (0,-1,0); Rz(90) takes x to y and y to -x.
       {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    // Each case starts from a new device with the identity as its view. The RotateAD cases rely on
    // this, as they place no camera first.
    render::RenderDevice device;
    c.apply(device);
    ExpectMatrix(device.view, c.expected, c.reason);
  }
}

TEST(CameraTest, GetCameraReturnsWhatPlaceCameraSet) {
  struct Case {
    float fovDeg;
    core::vec3_t position;
    core::vec3_t anglesDeg;
    const char* reason;
  };
  // The y angles stay within 90 degrees. Beyond that, the same rotation can also be written with x
  // and z turned by 180 degrees and another y, so the angles could not be expected back as given.
  const Case cases[] = {
      {55.0f, {0, 0, -100}, {0, 0, 0}, "no turn"},
      {70.0f, {5, -6, 7}, {30, -20, 45}, "a turn about every axis comes back as the same angles"},
      {40.0f, {0, 0, 0}, {-170, 60, 120}, "angles beyond 90 degrees in x and z"},
  };
  for (const Case& c : cases) {
    render::RenderDevice device;
    device.PlaceCamera(c.fovDeg, c.position, c.anglesDeg);
    core::vec3_t position;
    core::vec3_t anglesDeg;
    // Compared exactly: the field of view is handed back as it was set, and turning a float into a
    // double loses nothing.
    EXPECT_EQ(device.GetCamera(position, anglesDeg), static_cast<double>(c.fovDeg)) << c.reason;
    EXPECT_NEAR(position.x, c.position.x, kTolerance) << c.reason;
    EXPECT_NEAR(position.y, c.position.y, kTolerance) << c.reason;
    EXPECT_NEAR(position.z, c.position.z, kTolerance) << c.reason;
    // Angles pass through sin and atan2 in single precision: a thousandth of a degree.
    EXPECT_NEAR(anglesDeg.x, c.anglesDeg.x, 1e-3f) << c.reason;
    EXPECT_NEAR(anglesDeg.y, c.anglesDeg.y, 1e-3f) << c.reason;
    EXPECT_NEAR(anglesDeg.z, c.anglesDeg.z, 1e-3f) << c.reason;
  }
}

TEST(CameraTest, ViewFromIdentityLooksAtTheOriginFromOneUnitBack) {
  GlMatrixRecorder recorder;
  render::RenderDevice device;
  // The expected -1 in element 14 puts the eye at (0, 0, 1), one unit along the z axis of the
  // given matrix.
  device.SetViewFromMatrix(core::Matrix4x4());
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
  ExpectMatrix(device.view, expected, "view of the identity");
  EXPECT_EQ(loadedMode, static_cast<GLenum>(GL_MODELVIEW));
  // Stays empty if no matrix was loaded, and the loop below would then read past its end.
  ASSERT_EQ(loadedMatrix.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(loadedMatrix[static_cast<size_t>(i)], expected[i], kTolerance);
}

TEST(CameraTest, ScaleDoublesTheRotationAndTheSideOffsetsButNotTheDepth) {
  struct Case {
    float scale;
    float expected[16];
    const char* reason;
  };
  const Case cases[] = {
      {1.0f, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, "scale 1 loads the view as it is"},
      {2.0f, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 3, 1}, "scale 2"},
  };
  for (const Case& c : cases) {
    GlMatrixRecorder recorder;
    render::RenderDevice device;
    // The offsets 1, 2 and 3 differ so that each can be followed. With scale 2 the sides become 2
    // and 4 while the depth stays 3; scaling the whole matrix would give 6 there.
    device.view.m[12] = 1.0f;
    device.view.m[13] = 2.0f;
    device.view.m[14] = 3.0f;
    device.scale = c.scale;
    device.LoadViewMatrix();
    ASSERT_EQ(loadedMatrix.size(), 16u) << c.reason;
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(loadedMatrix[static_cast<size_t>(i)], c.expected[i], kTolerance) << c.reason << ", element " << i;
    }
  }
}

TEST(CameraTest, SetCameraViewsFromBoneZeroWithItsScale) {
  GlMatrixRecorder recorder;
  scene::GAME_OBJECT object;
  ASSERT_TRUE(object.MakeBones(1));
  ASSERT_TRUE(object.SetBonePosition(0, {10, 20, 30}));
  // A scale along z moves the eye further out but must not reach the rotation of the view, whose
  // axes are still expected at length 1.
  ASSERT_TRUE(object.SetBoneScale(0, {1, 1, 3}));
  render::RenderDevice device;
  device.SetCamera(object);
  // No turn: the z axis is (0, 0, 3), so the eye is at (10, 20, 33) looking down -z.
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, -20, -33, 1};
  ExpectMatrix(device.view, expected, "bone 0 at (10, 20, 30), z scaled by 3");

  scene::GAME_OBJECT boneless;
  // The same device is used again, so the view set from the first object has to be still there.
  device.SetCamera(boneless);
  ExpectMatrix(device.view, expected, "an object without bones leaves the camera alone");
}

TEST(CameraTest, LoadSceneCameraTakesTheScenesOwnRecordWhenItsFlagIsSet) {
  // The two records differ in x offset and field of view, 1 and 70 against 2 and 80, which shows
  // whether both values came from the same record.
  scene::SceneCamera given;
  given.matrix.m[12] = 1.0f;
  given.fovDeg = 70.0f;
  scene::SceneCamera sceneOwn;
  sceneOwn.matrix.m[12] = 2.0f;
  sceneOwn.fovDeg = 80.0f;
  struct Case {
    bool isOverridden;
    float expectedX;
    float expectedFov;
    const char* reason;
  };
  const Case cases[] = {
      {false, 1.0f, 70.0f, "without the flag the given record is taken"},
      {true, 2.0f, 80.0f, "with the flag the scene's own record wins"},
  };
  for (const Case& c : cases) {
    // The flag belongs to the scene's own record; the given one has no say in the choice.
    sceneOwn.isOverridden = c.isOverridden;
    render::RenderDevice device;
    // Starts away from 1 to show that loading a scene camera resets the scale, whichever record is
    // taken.
    device.scale = 3.0f;
    device.LoadSceneCamera(given, sceneOwn);
    // The offset arrives unchanged: the matrix of the record becomes the view itself and is not
    // turned into one as in SetViewFromMatrix.
    EXPECT_EQ(device.view.m[12], c.expectedX) << c.reason;
    EXPECT_EQ(device.fieldOfViewDeg, c.expectedFov) << c.reason;
    EXPECT_EQ(device.scale, 1.0f) << c.reason;
  }
}

}  // namespace
