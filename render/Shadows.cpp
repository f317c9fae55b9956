// Dynamic shadows: each visible dynamic object with a shadow-casting mesh is drawn from
// the frame's directional light into the device's 256 x 256 shadow target, and every
// visible object inside that caster's light volume is drawn once more on the main target
// in draw mode 2, taking the picture through its shader's shadow setup. One picture
// serves every caster in turn; each move between the two targets is a MakeCurrent of a
// surface that keeps its own GL state.
//
// Before any directional light has been met the light's direction is zero and its view
// has no orientation, so the pass waits for one. A later frame without a directional
// light keeps the last direction (BeginScene does not clear it).
#include "render/RenderTarget.h"

#include <cmath>

#include "core/Log.h"
#include "render/Culling.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/ZLod3.h"
#include "scene/AreaManager.h"
#include "scene/GameObject.h"
#include "scene/Scene.h"

namespace render {
namespace {

constexpr int kMaxShadowReceivers = 1024;
constexpr int kMaxShadowCasters = kMaxGatheredDynamics;
constexpr float kShadowNear = 1.0f;
constexpr float kShadowFar = 30000.0f;

bool HasCastingMesh(const scene::GAME_OBJECT& object) {
  for (const scene::LINK* node = object.GetChild(); node; node = node->GetChild()) {
    if (node->GetType() == scene::kLinkTypeMesh && static_cast<const ZLod3*>(node)->castShadow) return true;
  }
  return false;
}

}  // namespace

int RenderTarget::CollectShadowCasters(scene::GAME_OBJECT** casters, int capacity) const {
  const TargetContext& services = Targets();
  const scene::Scene* scene = services.scene;
  if (!scene) return 0;
  const core::vec3_t& eye = services.device->eyePosition;
  const bool isDistanceFog = isFogOn && !scene->fog.isTypeOne;
  int count = 0;
  for (scene::GAME_OBJECT* object : scene->DynamicObjects()) {
    if (count == capacity) break;
    if (!object || object->bones.empty()) continue;
    const float* m = object->bones[0].world.m;
    if (isDistanceFog) {
      const core::vec3_t position(m[12], m[13], m[14]);
      core::vec3_t toEye;
      if (position.Sub(toEye, eye).Len() > scene->fog.startDist) continue;
    }
    if (IsObjectVisible(frustum, *object) == 0) continue;
    if (HasCastingMesh(*object)) casters[count++] = object;
  }
  return count;
}

void RenderTarget::DrawShadows() {
  const TargetContext& services = Targets();
  RenderDevice* device = services.device;
  RenderTarget* shadow = device ? device->shadowTarget.get() : nullptr;
  if (!shadow) return;
  const core::vec3_t& direction = directionalLight.position;
  if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) return;

  scene::GAME_OBJECT* casters[kMaxShadowCasters];
  const int casterCount = CollectShadowCasters(casters, kMaxShadowCasters);
  if (casterCount == 0) return;
  // Drawing a caster runs no script, but the handles keep the promise of the frame: an
  // object that went meanwhile is passed over.
  uint32_t casterHandles[kMaxShadowCasters];
  for (int i = 0; i < casterCount; ++i) casterHandles[i] = casters[i]->Handle();

  drawMode = DrawMode::ShadowReceivers;
  meshLights[0] = &directionalLight;
  const uint32_t clockMs = services.scene ? services.scene->GetTime() : 0;
  core::vec3_t d;
  direction.Negated(d);
  core::Matrix4x4 turn;
  turn.Rotate(90.0f, 0.0f, 1.0f, 0.0f);
  core::vec3_t up;
  turn.RotateVector(up, d);

  for (int c = 0; c < casterCount; ++c) {
    scene::GAME_OBJECT* caster = casters[c];
    if (casterHandles[c] != 0 && scene::Services().NodeFromHandle(casterHandles[c]) != caster) continue;
    const scene::Bone& bone = caster->bones[0];
    const float radius = bone.radius;
    if (!(radius > 0.0f)) continue;
    core::vec3_t centre;
    bone.centre.Transform(bone.world, centre);

    core::Matrix4x4 projection;
    projection.Identity();
    // glOrtho(-R, R, -R, R, near, far), column order.
    projection.m[0] = 1.0f / radius;
    projection.m[5] = 1.0f / radius;
    projection.m[10] = -2.0f / (kShadowFar - kShadowNear);
    projection.m[14] = -(kShadowFar + kShadowNear) / (kShadowFar - kShadowNear);
    const core::vec3_t lightEye(centre.x + radius * d.x, centre.y + radius * d.y, centre.z + radius * d.z);
    core::Matrix4x4 view;
    view.LookAt(lightEye, centre, up);
    core::Matrix4x4 unitView;
    unitView.LookAt(core::vec3_t(centre.x + d.x, centre.y + d.y, centre.z + d.z), centre, up);
    core::Matrix4x4 textureProjection;
    projection.Multiply(unitView, textureProjection);

    // The light volume starts R further towards the light, so what lies between the
    // light and the caster is inside it too.
    core::Matrix4x4 volumeView = view;
    volumeView.Translate(radius * d.x, radius * d.y, radius * d.z);
    core::Matrix4x4 volumeMatrix;
    projection.Multiply(volumeView, volumeMatrix);
    scene::Frustum volume{};
    volume.FromMatrix(volumeMatrix);
    scene::GAME_OBJECT* receivers[kMaxShadowReceivers];
    const int receiverCount =
        scene::CullObjectList(volume, receivers, visibleNodes, int(visibleCount), kMaxShadowReceivers);
    if (receiverCount == 0) continue;

    // The caster's picture, on the shadow target.
    shadow->pbuffer->UnbindTexture(kPbufferFront);
    shadow->pbuffer->MakeCurrent();
    shadow->EnablePrograms();
    SetCurrentTarget(shadow);
    shadow->isDeferredPass = false;
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Viewport(0, 0, shadow->pbuffer->width, shadow->pbuffer->height);
    gl.ClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(projection.m);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(view.m);
    scene::LINK::RenderTree(caster, clockMs);
    shadow->pbuffer->CopyToTexture(kPbufferFront);  // a surface in copy mode only

    // The picture onto the receivers, on this target.
    pbuffer->MakeCurrent();
    SetCurrentTarget(this);
    shadowParameters[0] = centre.x;
    shadowParameters[1] = centre.y;
    shadowParameters[2] = centre.z + 10.0f;
    shadowParameters[3] = 1.0f / radius;
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(projectionMatrix.m);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(viewMatrix.m);
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadMatrixf(textureProjection.m);
    for (int r = 0; r < receiverCount; ++r) {
      scene::LINK::RenderTree(receivers[r], clockMs);
      shadow->pbuffer->UnbindTexture(kPbufferFront);
    }
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
  }
  drawMode = DrawMode::Normal;
}

}  // namespace render
