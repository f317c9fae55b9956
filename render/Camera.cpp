// The camera operations of the render device: the script type CAMERA's moves, the
// scene's camera record, the follow of a bone, and the load of the view into GL. The
// camera fields themselves live in RenderDevice; the per-frame follow of the camera
// object is the scene frame's.
#include "core/Quaternion.h"
#include "core/Trig.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "scene/GameObject.h"
#include "scene/Scene.h"

namespace render {

namespace {


}  // namespace

void RenderDevice::RotateView(const core::vec3_t& axis, const core::vec3_t& pivot, float angleDeg) {
  view.Translate(pivot.x, pivot.y, pivot.z);
  view.Rotate(angleDeg, axis);
  view.Translate(-pivot.x, -pivot.y, -pivot.z);
}

void RenderDevice::SetCamera(const scene::GAME_OBJECT& object) {
  const scene::Bone* bone = object.FindBone(0);
  if (!bone) return;
  core::Matrix4x4 rotation;
  bone->rotation.ToMatrix(rotation);
  // M = S * R: S scales the rows of R.
  core::Matrix4x4 m = rotation;
  const float scaleXyz[3] = {bone->scale.x, bone->scale.y, bone->scale.z};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 3; ++row) m.m[4 * column + row] *= scaleXyz[row];
  }
  m.m[12] = bone->position.x;
  m.m[13] = bone->position.y;
  m.m[14] = bone->position.z;
  SetViewFromMatrix(m);
}

void RenderDevice::BuildViewFromAngles(const core::vec3_t& position, const core::vec3_t& anglesDeg,
                                       float fovDeg) {
  fieldOfViewDeg = fovDeg;
  view = scene::CameraRotation(anglesDeg);
  view.m[12] = position.x;
  view.m[13] = position.y;
  view.m[14] = position.z;
}

double RenderDevice::GetCamera(core::vec3_t& position, core::vec3_t& anglesDeg) const {
  position = core::vec3_t(view.m[12], view.m[13], view.m[14]);
  core::vec3_t anglesRad;
  (void)view.GetEulerAngles(anglesRad);  // the fallback near +-90 degrees is good enough here
  anglesRad.Scaled(anglesDeg, core::kRadToDeg);
  return fieldOfViewDeg;
}

void RenderDevice::LoadSceneCamera(const scene::SceneCamera& given, const scene::SceneCamera& sceneOwn) {
  const scene::SceneCamera& record = sceneOwn.isOverridden ? sceneOwn : given;
  view = record.matrix;
  scale = 1.0f;
  fieldOfViewDeg = record.fovDeg;
}

void RenderDevice::SetViewFromMatrix(const core::Matrix4x4& m) {
  const core::vec3_t position(m.m[12], m.m[13], m.m[14]);
  const core::vec3_t zAxis(m.m[8], m.m[9], m.m[10]);
  const core::vec3_t yAxis(m.m[4], m.m[5], m.m[6]);
  core::vec3_t eye;
  position.Add(eye, zAxis);
  view.SetLookAt(eye, position, yAxis);
  LoadViewMatrix();
}

core::Matrix4x4 RenderDevice::ScaledViewMatrix() const {
  if (scale == 1.0f) return view;
  core::Matrix4x4 scaling;
  scaling.m[0] = scaling.m[5] = scaling.m[10] = scale;
  core::Matrix4x4 product;
  view.Multiply(scaling, product);
  // The scale matrix leaves the translation column alone; the view's x and y offsets are
  // scaled by hand so the picture grows about the screen centre, while the depth keeps
  // its value and the near plane does not cut the scaled scene.
  product.m[12] *= scale;
  product.m[13] *= scale;
  return product;
}

void RenderDevice::LoadViewMatrix() const {
  const core::Matrix4x4 loaded = ScaledViewMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadMatrixf(loaded.m);
}

}  // namespace render
