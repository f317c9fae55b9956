// One frame of a target: the light and deferred lists, fog, the sky with its clouds, the
// transparent pass and the flare occlusion test before it. Mesh drawing is MeshDraw.cpp.
//
// Light rectangles: a light's passes are scissored to the screen square its sphere can
// touch, taken from two corners of a square of half side 1.42 r facing the camera. A
// corner behind the eye projects through w <= 0 to a mirrored or infinite point; such a
// rectangle, or one that comes out inverted, says nothing, so the light gets the whole
// target (GL would refuse the negative size and leave the last light's rectangle on).
#include "render/RenderTarget.h"

#include <algorithm>
#include <cmath>

#include "core/ConsoleVars.h"
#include "core/Log.h"
#include "render/Culling.h"
#include "render/GlTable.h"
#include "render/Meat.h"
#include "render/NodePlacement.h"
#include "render/RenderDevice.h"
#include "render/RtBox.h"
#include "render/ShaderSetup.h"
#include "render/VariableValue.h"
#include "scene/BoundingVolumes.h"
#include "scene/GameObject.h"
#include "scene/Scene.h"

namespace render {
namespace {

// How far the cloud layer has drifted: grows with the frame time whenever the main view
// draws its sky, read by the cloud program as environment parameter 15.
float cloudScroll = 0.0f;

constexpr int kPathNv20 = 0;
constexpr int kPathNv30x = 2;
constexpr int kPathR200 = 3;

bool IsCombinerPath(int path) { return path == kPathNv20 || path == kPathNv30x; }

// A queued node with the object whose distance sorts it.
struct DeferredNode {
  scene::LINK* node;
  const scene::POSITION_NODE* owner;
};

// A projected coordinate as a pixel index: NaN and values past any buffer are held to a
// range that truncates without overflow.
int32_t PixelOf(float value) {
  constexpr float kLimit = 1.0e7f;
  if (!(value > -kLimit)) return -int32_t(kLimit);
  if (value > kLimit) return int32_t(kLimit);
  return static_cast<int32_t>(value);
}

}  // namespace

void RenderTarget::AddLight(const LIGHT_SOURCE* light) {
  if (!light) return;
  for (int i = 0; i < lightCount; ++i) {
    if (lights[i].light == light) return;
  }
  if (light->lightType == kLightDirectional) {
    directionalLight.light = light;
    directionalLight.position = core::vec3_t(light->matrix.m[4], light->matrix.m[5], light->matrix.m[6]);
    return;
  }
  // 1 / radius is taken below: a light without a positive radius cannot be listed.
  if (lightCount >= kMaxTargetLights || !(light->radius > 0.0f)) return;
  LightEntry& entry = lights[lightCount];
  entry.light = light;
  entry.position = PointOnOwnerBone(*light, light->localPosition);
  entry.inverseRadius = 1.0f / light->radius;
  entry.weight = 0.0f;
  if (!box && VariableOr(core::cvar::r_scissor, 1.0f) != 0.0f) {
    ScissorRectangle(entry, light->radius);
    if (entry.scissor[2] <= 0 || entry.scissor[3] <= 0) return;
  }
  ++lightCount;
}

void RenderTarget::ScissorRectangle(LightEntry& entry, float radius) const {
  int32_t* const rect = entry.scissor;
  const auto whole = [&] {
    rect[0] = 0;
    rect[1] = 0;
    rect[2] = pbuffer->width;
    rect[3] = pbuffer->height;
  };
  const RenderDevice* device = Targets().device;
  const core::vec3_t eye = device ? device->eyePosition : core::vec3_t();
  core::vec3_t toLight;
  if (eye.Sub(toLight, entry.position).Len() - radius <= 0.0001f) return whole();
  const float r = radius * 1.42f;
  const core::vec3_t e((viewMatrix.m[0] + viewMatrix.m[1]) * r, (viewMatrix.m[4] + viewMatrix.m[5]) * r, (viewMatrix.m[8] + viewMatrix.m[9]) * r);
  const core::vec3_t& p = entry.position;
  const auto low = TransformVec4(p.x - e.x, p.y - e.y, p.z - e.z, 1.0f, viewProjectionMatrix);
  const auto high = TransformVec4(p.x + e.x, p.y + e.y, p.z + e.z, 1.0f, viewProjectionMatrix);
  if (!(low[3] > 0.0f) || !(high[3] > 0.0f)) return whole();
  const float halfWidth = float(pbuffer->width) * 0.5f;
  const float halfHeight = float(pbuffer->height) * 0.5f;
  rect[0] = std::max(0, PixelOf((low[0] / low[3] + 1.0f) * halfWidth));
  rect[1] = std::max(0, PixelOf((low[1] / low[3] + 1.0f) * halfHeight));
  rect[2] = PixelOf((high[0] / high[3] + 1.0f) * halfWidth);
  rect[3] = PixelOf((high[1] / high[3] + 1.0f) * halfHeight);
  // Left of or below the target: the caller drops the light. Inverted otherwise: whole.
  if (rect[2] <= 0 || rect[3] <= 0) return;
  if (rect[2] < rect[0] || rect[3] < rect[1]) whole();
}

void RenderTarget::AddDeferredNode(scene::LINK* node) {
  if (!node || deferredCount >= kMaxDeferredNodes || drawMode != DrawMode::Normal) return;
  if (!OwnerNode(*node)) return;
  deferredNodes[deferredCount++] = node;
}

// The program stages of the render path: vertex programs everywhere, then combiners and
// texture shaders, the ATI fragment shader, or ARB fragment programs.
static void SwitchProgramStages(bool isOn) {
  const auto apply = isOn ? gl.Enable : gl.Disable;
  const int path = Targets().device->renderPath;
  apply(GL_VERTEX_PROGRAM_ARB);
  if (IsCombinerPath(path)) {
    apply(GL_REGISTER_COMBINERS_NV);
    apply(GL_TEXTURE_SHADER_NV);
  } else if (path == kPathR200) {
    apply(GL_FRAGMENT_SHADER_ATI);
  } else {
    apply(GL_FRAGMENT_PROGRAM_ARB);
  }
}

void RenderTarget::EnablePrograms() { SwitchProgramStages(true); }
void RenderTarget::DisablePrograms() { SwitchProgramStages(false); }

// The other paths read the GL fog state in their fragment programs, so only the
// combiner paths switch GL_FOG itself; every path gets the distances and the colour.
void RenderTarget::ApplyFog() {
  const TargetContext& services = Targets();
  const bool isCombinerPath = IsCombinerPath(services.device->renderPath);
  scene::SceneFog fog;
  if (services.scene) fog = services.scene->fog;
  const float colour[4] = {fog.colour.r, fog.colour.g, fog.colour.b, fog.colour.a};
  if (isCombinerPath) (fog.isEnabled ? gl.Enable : gl.Disable)(GL_FOG);
  gl.Fogi(GL_FOG_MODE, GL_LINEAR);
  gl.Fogf(GL_FOG_START, fog.isEnabled ? fog.startDist : 60000.0f);
  gl.Fogf(GL_FOG_END, fog.isEnabled ? fog.endDist : 60000.0f);
  gl.Fogfv(GL_FOG_COLOR, colour);
  isFogOn = fog.isEnabled;
}

void RenderTarget::RenderScene() {
  const TargetContext& services = Targets();
  if (!services.device) return;
  const uint32_t clockMs = services.scene ? services.scene->GetTime() : 0;
  EnablePrograms();
  ApplyFog();
  if (box) gl.FrontFace(GL_CW);
  for (uint32_t i = 0; i < visibleCount; ++i) scene::LINK::RenderTree(visibleNodes[i], clockMs);
  DrawSky();
  if (drawMode == DrawMode::Normal) {
    if (IsMainTarget()) {
      if (gl.DisableVertexAttribArrayARB) {
        for (GLuint attribute : {1u, 5u, 6u, 7u}) gl.DisableVertexAttribArrayARB(attribute);
      }
      DrawWallmarks();
      currentPass = 0;
      if (services.drawVegetation) services.drawVegetation(*this);
      if (services.device->shadowTarget && VariableOr(core::cvar::r_shadows, 1.0f) != 0.0f) DrawShadows();
    }
    DrawDeferred();
  }
  if (isFogOn) {
    if (IsCombinerPath(services.device->renderPath)) gl.Disable(GL_FOG);
    isFogOn = false;
  }
}

void RenderTarget::DrawSky() {
  const TargetContext& services = Targets();
  RenderDevice& device = *services.device;
  if (drawMode != DrawMode::Normal || VariableOr(core::cvar::r_draw_sky, 1.0f) == 0.0f || !services.skyTexture ||
      !services.meshes) {
    return;
  }
  const Meat* sky = services.meshes->GetSlot(systemTextures.skyMesh);
  if (!sky || sky->indices.empty()) return;
  const int skySetup = device.FindShaderSetup("_sky");
  if (skySetup < 0) {
    WriteLog("Sky shader not found!");
    return;
  }
  currentPass = 0;
  BindPassPrograms(ShaderSetupTable[skySetup]);
  gl.Disable(GL_ALPHA_TEST);
  gl.Disable(GL_BLEND);
  gl.Disable(GL_POLYGON_OFFSET_FILL);
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthFunc(GL_LEQUAL);
  gl.DepthMask(GL_FALSE);
  gl.DepthRange(1.0, 1.0);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  gl.MatrixMode(GL_PROJECTION);
  gl.PushMatrix();
  gl.LoadIdentity();
  MultiplyPerspective();
  gl.MatrixMode(GL_MODELVIEW);
  gl.PushMatrix();
  core::Matrix4x4 skyView = viewMatrix;
  skyView.m[12] = skyView.m[13] = skyView.m[14] = 0.0f;
  gl.LoadMatrixf(skyView.m);
  gl.PushMatrix();
  // The dome rises and sinks a little with the eye, as the horizon would; views seen in
  // a mirror or an environment face move the other way.
  float k = device.eyePosition.z * -0.0011494253f;
  if (!IsMainTarget()) k = -k;
  skyView.m[12] = k * skyView.m[8];
  skyView.m[13] = k * skyView.m[9];
  skyView.m[14] = k * skyView.m[10];
  gl.LoadMatrixf(skyView.m);

  const auto drawMesh = [&](const Meat& mesh) {
    device.BindBuffer(mesh.vertexBuffer);
    device.BindBuffer(mesh.indexBuffer);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, mesh.stride * 4, nullptr);
    gl.DrawElements(GL_TRIANGLES, GLsizei(mesh.indices.size()), GL_UNSIGNED_SHORT, nullptr);
  };
  const auto textureCoordinates = [&](const Meat& mesh, GLenum unit, size_t offset, uint32_t texture) {
    gl.ActiveTextureARB(unit);
    gl.ClientActiveTextureARB(unit);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.TexCoordPointer(2, GL_FLOAT, mesh.stride * 4, reinterpret_cast<const void*>(offset));
    if (texture) gl.BindTexture(GL_TEXTURE_2D, texture);
  };
  device.BindBuffer(sky->vertexBuffer);
  textureCoordinates(*sky, GL_TEXTURE0_ARB, size_t(sky->vectorCount + 1) * 12, services.skyTexture);
  drawMesh(*sky);

  if (IsMainTarget() && services.scene) {
    cloudScroll += float(services.scene->FrameTime()) * 0.00001f;
  }
  gl.Translatef(0.0f, 0.0f, 1000.0f);
  gl.Scalef(200.0f, 200.0f, 1.0f);
  const int cloudSetup = device.FindShaderSetup("_sky_blend");
  const Meat* cloud = services.meshes->GetSlot(systemTextures.cloudMesh);
  if (cloudSetup < 0) {
    WriteLog("Oblako shader not found!");
  } else if (services.cloudTexture && cloud && !cloud->indices.empty()) {
    currentPass = 0;
    BindPassPrograms(ShaderSetupTable[cloudSetup]);
    gl.ProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 15, cloudScroll, 0.0f, 0.0f, 0.0f);
    device.BindBuffer(cloud->vertexBuffer);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    gl.Disable(GL_CULL_FACE);
    device.SetBlendMode(int(BlendMode::Decal));
    textureCoordinates(*cloud, GL_TEXTURE1_ARB, size_t(cloud->vectorCount) * 12 + 20, 0);
    textureCoordinates(*cloud, GL_TEXTURE0_ARB, size_t(cloud->vectorCount + 1) * 12, services.cloudTexture);
    drawMesh(*cloud);
  }

  gl.PopMatrix();
  gl.PopMatrix();
  gl.MatrixMode(GL_PROJECTION);
  gl.PopMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
    gl.ActiveTextureARB(unit);
    gl.ClientActiveTextureARB(unit);
    gl.Disable(GL_TEXTURE_2D);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  gl.DepthRange(0.0, 1.0);
}

void RenderTarget::DrawDeferred() {
  if (deferredCount == 0) return;
  const TargetContext& services = Targets();
  if (box && box->clip) {
    // Undo the clip-plane matrix of BeginScene: transparent nodes draw through the
    // target's own projection and view.
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(projectionMatrix.m);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(viewMatrix.m);
  } else {
    UpdateFlareVisibility();
  }
  isDeferredPass = true;
  if (deferredCount >= 2) {
    DeferredNode entries[kMaxDeferredNodes];
    DeferredNode* order[kMaxDeferredNodes];
    for (int i = 0; i < deferredCount; ++i) {
      entries[i] = DeferredNode{deferredNodes[i], OwnerNode(*deferredNodes[i])};
      order[i] = &entries[i];
    }
    SortDeferredByDistance(order, 0, deferredCount - 1, services.device->eyePosition);
    for (int i = 0; i < deferredCount; ++i) deferredNodes[i] = order[i]->node;
  }
  const uint32_t clockMs = services.scene ? services.scene->GetTime() : 0;
  // A node drawn here may queue nothing more (the flag is set), so the count holds.
  for (int i = 0; i < deferredCount; ++i) deferredNodes[i]->Render(clockMs);
  gl.Color4f(1.0f, 1.0f, 1.0f, 0.0f);
}

// One depth value per flare: the flare fades in while nothing nearer covers its centre
// and out while something does, by 0.0033 per millisecond (about 300 ms for the whole
// way). A centre that projects to no finite pixel inside the buffer is hidden.
void RenderTarget::UpdateFlareVisibility() {
  const TargetContext& services = Targets();
  const float step = float(services.scene ? services.scene->FrameTime() : 0) * 0.0033f;
  const core::vec3_t& eye = services.device->eyePosition;
  const float field = VariableOr(core::cvar::r_field, 0.0f);
  for (int i = deferredCount - 1; i >= 0; --i) {
    if (deferredNodes[i]->GetType() != kLinkTypeFlare) continue;
    FLARE& flare = static_cast<FLARE&>(*deferredNodes[i]);
    const core::vec3_t p = PointOnOwnerBone(flare, flare.localPosition);
    core::vec3_t toEye;
    const float d = p.Sub(toEye, eye).Len();
    const auto fade = [&](float delta) { flare.visibility = std::clamp(flare.visibility + delta, 0.0f, 1.0f); };
    if (d < 1.0f) {
      flare.visibility = 0.0f;
      continue;
    }
    if (!scene::PointInPlanes(frustum, p)) {
      fade(-step);
      continue;
    }
    const auto clip = TransformVec4(p.x, p.y, p.z, 1.0f, viewProjectionMatrix);
    // 1 / (w - 1), not 1 / w: the reference depth the flare has always been tested with.
    const float s = 1.0f / (clip[3] - 1.0f);
    const float width = float(pbuffer->width);
    const float height = float(pbuffer->height);
    const float screenX = (clip[0] * s + 1.0f) * width * 0.5f;
    const float screenY = ((clip[1] * s + 1.0f) * (1.0f - field) + field) * height * 0.5f;
    const float reference = clip[2] * s - 0.1f / d;
    const bool isOnBuffer = std::isfinite(screenX) && std::isfinite(screenY) && std::isfinite(reference) &&
                            screenX >= 0.0f && screenY >= 0.0f && screenX < width && screenY < height;
    if (!isOnBuffer) {
      fade(-step);
      continue;
    }
    float depth = 0.0f;
    gl.ReadPixels(GLint(screenX), GLint(screenY), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    fade(reference <= depth ? step : -step);
  }
}

}  // namespace render
