// The see-through effects of a frame: wallmarks after the opaque pass of the main view,
// and in the transparent pass the particles, flares and light shafts whose nodes queued
// themselves. The records are the scene objects' (EffectRecords.h, LightNodes.h); this
// file only draws them, and only in draw mode 0.
//
// Wallmarks are clipped by the stencil, not by geometry: each quad is drawn pushed back
// (depth GREATER) to stamp the pixels where a surface lies just above it, then pulled
// forward to paint only the stamped pixels, clearing the stamp as it goes. A quad that
// hangs over an edge finds no surface there and leaves no paint in the air.
//
// Shafts are 100 camera-facing squares stacked along the view ray through the light,
// each clipped on the CPU to the light's cone; their sum in additive blending reads as
// lit dust. Flares are one quad whose four corners sit at the flare and are spread by the
// "_flare" vertex program in view space.
//
// A missing setup is looked up before any state changes, so a failed draw leaves the
// pipeline as the next node expects it (face culling above all).
#include "render/RenderTarget.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "render/GlTable.h"
#include "render/Material.h"
#include "render/Culling.h"
#include "render/NodePlacement.h"
#include "render/RenderDevice.h"
#include "render/ShaderSetup.h"
#include "render/TextureManager.h"
#include "scene/BoundingVolumes.h"
#include "scene/Scene.h"

namespace render {
namespace {

constexpr int kPathR200 = 3;
constexpr uint32_t kNoiseTextureFlags = 7;
constexpr int kShaftSlices = 100;

// Loaded on the first shaft and kept for the rest of the run.
uint32_t noiseTexture = 0;
// How far the shaft noise has drifted (the first two components move), and the game
// clock it last moved at: many shafts in one frame move it once.
float shaftScroll[4] = {};
uint32_t shaftScrollClockMs = 0;
bool hasShaftScrolled = false;

// The corners of a flare quad, spread by the "_flare" program in this order.
constexpr float kFlareCorners[4][2] = {{-0.7071f, -0.7071f}, {0.7071f, -0.7071f}, {0.7071f, 0.7071f}, {-0.7071f, 0.7071f}};

const ShaderSetup* FindSetup(const RenderDevice& device, const char* name) {
  const int index = device.FindShaderSetup(name);
  return index < 0 ? nullptr : &ShaderSetupTable[index];
}

void SetProgramRows(const core::Matrix4x4& matrix) {
  for (GLuint row = 0; row < 3; ++row) {
    gl.ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, row, matrix.m[row], matrix.m[4 + row], matrix.m[8 + row],
                                  matrix.m[12 + row]);
  }
}

void DisableAttribute(GLuint attribute) {
  if (gl.DisableVertexAttribArrayARB) gl.DisableVertexAttribArrayARB(attribute);
}

core::vec3_t Scaled(const core::vec3_t& v, float k) {
  core::vec3_t out;
  return v.Scaled(out, k);
}
core::vec3_t Plus(const core::vec3_t& a, const core::vec3_t& b) {
  core::vec3_t out;
  return a.Add(out, b);
}

// The noise texture, loaded at the first call that finds it; 0 (logged) while it cannot
// be. The texture manager stands the default texture in for a missing file: that is no
// noise, and its extra reference goes back at once.
uint32_t NoiseTexture() {
  if (noiseTexture) return noiseTexture;
  TextureManager* textures = Targets().textures;
  uint32_t name = textures ? textures->LoadTexture("noise01", kNoiseTextureFlags) : 0;
  if (name && name == textures->DefaultTexture()) {
    (void)textures->ReleaseTexture(name, false);
    name = 0;
  }
  if (!name) WriteLog("Noise texture not found!");
  noiseTexture = name;
  return name;
}

// The state both kinds of flare draw in: blended by the "_flare" pass over the scene,
// never writing depth, with the flare's texture on unit 0.
void BeginFlareState(RenderTarget& target, const ShaderSetup& setup, uint32_t texture) {
  gl.DepthMask(GL_FALSE);
  gl.DepthFunc(GL_LEQUAL);
  gl.Disable(GL_ALPHA_TEST);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  gl.Disable(GL_CULL_FACE);
  target.currentPass = 0;
  target.BindPassPrograms(setup);
  Targets().device->SetBlendMode(setup.passes[0].blend);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, texture);
}

// One quad of four vertices at p, each carrying (size, corner x, corner y); the "_flare"
// program spreads the corners size units out in view space.
void DrawFlareQuad(const core::vec3_t& p, float size) {
  gl.Begin(GL_QUADS);
  for (const auto& corner : kFlareCorners) {
    gl.TexCoord3f(size, corner[0], corner[1]);
    gl.Vertex3f(p.x, p.y, p.z);
  }
  gl.End();
  gl.Disable(GL_TEXTURE_2D);
}

}  // namespace

void ForgetEffectResources() {
  noiseTexture = 0;
  std::fill(std::begin(shaftScroll), std::end(shaftScroll), 0.0f);
  shaftScrollClockMs = 0;
  hasShaftScrolled = false;
}

void RenderTarget::DrawWallmarks() {
  const TargetContext& services = Targets();
  if (drawMode != DrawMode::Normal || !services.device) return;
  if (services.growBloodLakes) services.growBloodLakes();
  if (!services.wallmarkPools) return;
  RenderDevice& device = *services.device;
  const ShaderSetup* setup = nullptr;
  for (int poolIndex = 0; poolIndex < kWallMarkPoolCount; ++poolIndex) {
    const WallMarkPool& pool = services.wallmarkPools[poolIndex];
    // The count comes with saved games: never more quads than the pool holds.
    const int quadCount = std::clamp(pool.liveQuads, 0, kWallMarkPoolQuads);
    if (quadCount == 0 || pool.vertexBuffer.name == 0) continue;
    if (!setup) {
      setup = FindSetup(device, "_wallmark");
      if (!setup) return;
    }
    currentPass = 0;
    BindPassPrograms(*setup);
    gl.ProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 15, 0.0f, 0.0f, 0.0f, 0.0f);
    if (device.renderPath == kPathR200) gl.Enable(GL_TEXTURE_2D);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.DepthFunc(GL_LEQUAL);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    gl.Enable(GL_CULL_FACE);
    gl.Disable(GL_ALPHA_TEST);
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    gl.PolygonOffset(0.0f, -100.0f);
    gl.ActiveTextureARB(GL_TEXTURE1_ARB);
    gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
    gl.Disable(GL_TEXTURE_2D);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    gl.Enable(GL_TEXTURE_2D);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.DisableClientState(GL_NORMAL_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    for (GLuint attribute : {6u, 7u, 1u, 5u}) DisableAttribute(attribute);
    device.BindBuffer(pool.vertexBuffer);
    device.SetBlendMode(int(pool.blendKind == kWallMarkBlendModulate ? BlendMode::Modulate : BlendMode::Decal));
    gl.BindTexture(GL_TEXTURE_2D, pool.texture);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, sizeof(WallMarkVertex), nullptr);
    gl.TexCoordPointer(2, GL_FLOAT, sizeof(WallMarkVertex), reinterpret_cast<const void*>(offsetof(WallMarkVertex, texCoord)));
    gl.Enable(GL_STENCIL_TEST);
    for (int quad = 0; quad < quadCount; ++quad) {
      // Stamp: where the quad, pushed back, falls behind the scene's surface.
      gl.StencilFunc(GL_ALWAYS, 0, ~0u);
      gl.StencilOp(GL_ZERO, GL_ZERO, GL_INVERT);
      gl.PolygonOffset(10.0f, 300.0f);
      gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      gl.DepthFunc(GL_GREATER);
      gl.DrawArrays(GL_QUADS, 4 * quad, 4);
      // Paint the stamped pixels, clearing the stamp.
      gl.StencilFunc(GL_NOTEQUAL, 0, ~0u);
      gl.StencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
      gl.PolygonOffset(-4.0f, -150.0f);
      gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
      gl.DepthFunc(GL_LEQUAL);
      gl.DrawArrays(GL_QUADS, 4 * quad, 4);
    }
  }
  if (!setup) return;
  gl.Enable(GL_DEPTH_TEST);
  gl.Disable(GL_POLYGON_OFFSET_FILL);
  gl.Disable(GL_STENCIL_TEST);
}

void RenderTarget::DrawParticles(const scene::LINK& node, const ParticleEmitterRecord& emitter) {
  const TargetContext& services = Targets();
  if (drawMode != DrawMode::Normal || !services.device) return;
  RenderDevice& device = *services.device;
  const bool isAdditive = (emitter.flags & kEmitterAdditive) != 0;
  const ShaderSetup* setup = FindSetup(device, isAdditive ? "_particles_additive" : "_particles_blend");
  if (!setup) {
    WriteLog("Particle shader not found!");
    return;
  }
  // Never more quads than the buffer and, for blending, the index list hold.
  int particleCount = std::min(emitter.particleCount, emitter.vertexBuffer.size / int32_t(4 * sizeof(ParticleVertex)));
  if (!isAdditive) particleCount = std::min(particleCount, int(emitter.sortedIndices.size() / 4));
  if (particleCount <= 0 || emitter.vertexBuffer.name == 0) return;

  gl.DepthMask(GL_FALSE);
  gl.DepthFunc(GL_LEQUAL);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  gl.Disable(GL_CULL_FACE);
  gl.CullFace(GL_FRONT);
  device.SetBlendMode(int(isAdditive ? BlendMode::DecalAdd : BlendMode::Decal));
  gl.Enable(GL_ALPHA_TEST);
  currentPass = 0;
  BindPassPrograms(*setup);
  if (isAdditive) SetProgramRows(emitter.particleMatrix);

  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, emitter.texture);
  device.UnbindBuffer(0);
  device.BindBuffer(emitter.vertexBuffer);
  gl.DisableClientState(GL_NORMAL_ARRAY);
  gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
  gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
  const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.VertexPointer(3, GL_FLOAT, sizeof(ParticleVertex), at(offsetof(ParticleVertex, position)));
  gl.EnableClientState(GL_COLOR_ARRAY);
  gl.ColorPointer(4, GL_FLOAT, sizeof(ParticleVertex), at(offsetof(ParticleVertex, colour)));
  gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.TexCoordPointer(2, GL_FLOAT, sizeof(ParticleVertex), at(offsetof(ParticleVertex, texCoord)));
  gl.VertexAttribPointerARB(5, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), at(offsetof(ParticleVertex, corner)));
  gl.EnableVertexAttribArrayARB(5);

  // A weapon's smoke and sparks held by the camera object stay in front of the world.
  const bool isNear = services.scene && services.scene->CamObject() && RootOf(&node) == services.scene->CamObject();
  if (isNear) gl.DepthRange(0.0, 0.1);
  const int vertexCount = particleCount * 4;
  if (isAdditive) {
    gl.DrawArrays(GL_QUADS, 0, vertexCount);
  } else {
    gl.DrawRangeElementsEXT(GL_QUADS, 0, GLuint(vertexCount - 1), vertexCount, GL_UNSIGNED_SHORT,
                            emitter.sortedIndices.data());
  }
  if (isNear) gl.DepthRange(0.0, 1.0);
  gl.DisableClientState(GL_COLOR_ARRAY);
  gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  DisableAttribute(5);
  gl.Disable(GL_TEXTURE_2D);
  gl.CullFace(GL_BACK);
}

void RenderTarget::DrawFlare(const FLARE& flare) {
  const TargetContext& services = Targets();
  if (drawMode != DrawMode::Normal || !services.device) return;
  const RenderDevice& device = *services.device;
  const bool isMain = IsMainTarget();
  // The main view fades the flare by what the occlusion test saw; other views (mirrors,
  // environment faces) ran no test and show it whole.
  float alpha = isMain ? flare.visibility : 1.0f;
  if (isMain && !(flare.visibility > 0.0f)) return;
  const core::vec3_t p = PointOnOwnerBone(flare, flare.localPosition);
  core::vec3_t toEye;
  const float d = p.Sub(toEye, device.eyePosition).Len();
  const float k = 1.0f / std::pow(d, 0.1f);
  const ShaderSetup* setup = FindSetup(device, "_flare");
  if (!setup) {
    WriteLog("Flare shader not found!");
    return;
  }
  BeginFlareState(*this, *setup, flare.texture);
  core::Matrix4x4 sprite;
  core::vec3_t q;
  p.Transform(viewMatrix, q);
  if (!flare.noRotate) {
    sprite.Rotate((q.x + q.y) * k * 0.5f, 0.0f, 0.0f, 1.0f);
  } else {
    // Below 100 units the factor is negative: the flare is gone; from 1100 it is whole.
    alpha *= std::min(1.0f, d * 0.001f - 0.1f);
  }
  SetProgramRows(sprite);
  gl.ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 3, 500.0f / d, 0.0f, 0.0f, 0.0f);
  gl.Color4f(flare.colour[0], flare.colour[1], flare.colour[2], alpha);
  DrawFlareQuad(p, flare.size * k * 10.0f * (isMain ? 1.0f : 2.0f));
}

void RenderTarget::DrawLightShaft(const LIGHT_SOURCE& light) {
  const TargetContext& services = Targets();
  if (drawMode != DrawMode::Normal || !services.device) return;
  RenderDevice& device = *services.device;
  const core::vec3_t p = PointOnOwnerBone(light, light.localPosition);
  core::vec3_t axis;
  light.matrix.RotateVector(axis, 0.0f, -1.0f, 0.0f);
  axis.normalize();
  // The target's view axis towards the eye: how squarely the cone faces the viewer.
  const core::vec3_t viewAxis(viewMatrix.m[2], viewMatrix.m[6], viewMatrix.m[10]);
  const float facing = core::Dot(axis, viewAxis);
  if (light.lightType == kLightSpot && light.drawShaft) {
    const ShaderSetup* setup = FindSetup(device, "_shaft");
    if (!setup) {
      WriteLog("Shaft shader not found!");
      return;
    }
    const uint32_t noise = NoiseTexture();
    if (!noise) return;
    gl.DepthMask(GL_FALSE);
    gl.DepthFunc(GL_LEQUAL);
    gl.Disable(GL_ALPHA_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_POLYGON_OFFSET_FILL);
    currentPass = 0;
    BindPassPrograms(*setup);
    device.SetBlendMode(setup->passes[0].blend);
    const float inverseRadius = light.radius > 0.0f ? 1.0f / light.radius : 0.0f;
    gl.ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, inverseRadius, inverseRadius, inverseRadius, inverseRadius);
    for (GLuint column = 0; column < 3; ++column) {
      const float* m = light.matrix.m + 4 * column;
      gl.ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1 + column, m[0], m[1], m[2], 0.0f);
    }
    // The slices are world points, and the projected cube is looked up along the way
    // from a point back to the light: the matrix's columns only turn that way, so the
    // program also takes the light's place.
    gl.ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 4, p.x, p.y, p.z, 1.0f);
    gl.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, 15, shaftScroll);
    if (services.scene) {
      const uint32_t clockMs = services.scene->GetTime();
      if (!hasShaftScrolled || clockMs != shaftScrollClockMs) {
        const float drift = float(services.scene->FrameTime()) * 0.0002f;
        shaftScroll[0] += drift;
        shaftScroll[1] += drift;
        shaftScrollClockMs = clockMs;
        hasShaftScrolled = true;
      }
    }
    gl.ActiveTextureARB(GL_TEXTURE1_ARB);
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, noise);
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    gl.Enable(GL_TEXTURE_CUBE_MAP_ARB);
    gl.BindTexture(GL_TEXTURE_CUBE_MAP_ARB, light.projectedTexture);
    DrawShaftSlices(light, p, facing);
    gl.ActiveTextureARB(GL_TEXTURE1_ARB);
    gl.Disable(GL_TEXTURE_2D);
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    gl.Disable(GL_TEXTURE_CUBE_MAP_ARB);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  }
  if (!(light.flareSize > 0.0f) || !scene::PointInPlanes(frustum, p)) return;
  // A spot's flare shows only while the cone faces the viewer, as bright as it does.
  float alpha = 1.0f;
  if (light.lightType == kLightSpot) {
    if (!(facing > 0.0f)) return;
    alpha = facing;
  }
  const ShaderSetup* setup = FindSetup(device, "_flare");
  if (!setup) {
    WriteLog("Flare shader not found!");
    return;
  }
  BeginFlareState(*this, *setup, light.flareTexture);
  const auto q = TransformVec4(p.x, p.y, p.z, 1.0f, viewProjectionMatrix);
  core::Matrix4x4 sprite;
  sprite.Rotate(q[0] + q[1], 0.0f, 0.0f, 1.0f);
  SetProgramRows(sprite);
  gl.Color4f(light.colour[0], light.colour[1], light.colour[2], alpha);
  DrawFlareQuad(p, light.flareSize);
}

// The slices run from the eye's side of the light (t = 0) to the far side; each is a
// square of half side R facing the camera, cut to the cone.
void RenderTarget::DrawShaftSlices(const LIGHT_SOURCE& light, const core::vec3_t& p, float facing) const {
  const core::Matrix4x4& view = Targets().device->view;
  const core::vec3_t right(view.m[0], view.m[4], view.m[8]);
  const core::vec3_t up(view.m[1], view.m[5], view.m[9]);
  const core::vec3_t toEye(view.m[2], view.m[6], view.m[10]);
  const float r = light.radius;
  const float f = (std::fabs(facing) + 1.0f) * 0.5f;
  const core::vec3_t nearCentre = Plus(p, Scaled(toEye, f * r));
  const core::vec3_t farCentre = Plus(p, Scaled(toEye, -f * r));
  const core::vec3_t diagonal = Scaled(Plus(right, up), r);        // R (right + up)
  const core::vec3_t antiDiagonal = Scaled(Plus(right, Scaled(up, -1.0f)), r);  // R (right - up)
  gl.Color4f(light.shaftColour[0], light.shaftColour[1], light.shaftColour[2], 0.05f);
  for (int i = 0; i < kShaftSlices; ++i) {
    const float t = float(i) * 0.010101f;
    const core::vec3_t c = Plus(Scaled(nearCentre, 1.0f - t), Scaled(farCentre, t));
    core::vec3_t corners[12] = {Plus(c, Scaled(diagonal, -1.0f)), Plus(c, Scaled(antiDiagonal, -1.0f)),
                                Plus(c, diagonal), Plus(c, antiDiagonal)};
    const int count = ClipPolygonByFrustumSides(light.cone, corners);
    if (count < 3) continue;
    gl.Begin(GL_TRIANGLE_FAN);
    for (int corner = 0; corner < count; ++corner) gl.Vertex3f(corners[corner].x, corners[corner].y, corners[corner].z);
    gl.End();
  }
}

void RenderTarget::DrawVegetation(const VegetationRecord& vegetation) {
  const TargetContext& services = Targets();
  if (drawMode != DrawMode::Normal || !services.device) return;
  RenderDevice& device = *services.device;
  const core::vec3_t camera = device.eyePosition;
  const auto isSeen = [&](const VegetationCellRecord& cell) {
    const core::vec3_t centre(float(cell.originX), float(cell.originY), camera.z);
    const core::vec3_t halfSize(kVegetationCellHalfSize, kVegetationCellHalfSize, kVegetationCellHalfHeight);
    return !cell.needsRebuild && scene::BoxVsPlanes(frustum, centre, halfSize) != scene::Overlap::Outside;
  };
  const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  // Parameter 8 the camera; the shadow pass has no sway group: group 0, white.
  const auto setCamera = [&] {
    gl.ProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 8, camera.x, camera.y, camera.z, 1.0f);
  };
  const ShaderSetup* plantSetup = nullptr;
  const ShaderSetup* shadowSetup = nullptr;
  const MATERIAL* material = nullptr;
  bool isStarted = false;
  for (const VegetationCellRecord& cell : vegetation.cells) {
    if (cell.plantVertexCount <= 0 || cell.plantIndexCount <= 0 || !cell.plantVertices || !cell.plantIndices ||
        cell.plantVertices->name == 0 || cell.plantIndices->name == 0 || !isSeen(cell)) {
      continue;
    }
    if (!isStarted) {
      plantSetup = FindSetup(device, "_grow");
      shadowSetup = FindSetup(device, "_grow_shadow");
      material = services.materials && vegetation.materialId > 0 ? services.materials->GetMaterial(vegetation.materialId)
                                                                  : nullptr;
      if (!plantSetup || !shadowSetup || !material) return;
      gl.DepthMask(GL_TRUE);
      gl.DepthFunc(GL_LEQUAL);
      gl.Enable(GL_ALPHA_TEST);
      gl.AlphaFunc(GL_GREATER, 0.5f);
      gl.Disable(GL_CULL_FACE);
      device.SetBlendMode(int(BlendMode::None));
      gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
      gl.ActiveTextureARB(GL_TEXTURE0_ARB);
      gl.Enable(GL_TEXTURE_2D);
      gl.BindTexture(GL_TEXTURE_2D, material->diffuseTexture);
      currentPass = 0;
      BindPassPrograms(*plantSetup);
      setCamera();
      float wind[8] = {};
      if (vegetation.stepWind) vegetation.stepWind(wind);
      for (GLuint i = 0; i < 8; ++i) gl.ProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, i, wind[i], wind[i], wind[i], wind[i]);
      gl.DisableClientState(GL_NORMAL_ARRAY);
      gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
      gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
      gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
      gl.EnableClientState(GL_VERTEX_ARRAY);
      gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
      gl.EnableClientState(GL_COLOR_ARRAY);
      gl.EnableVertexAttribArrayARB(1);
      gl.EnableVertexAttribArrayARB(2);
      isStarted = true;
    }
    device.BindBuffer(*cell.plantVertices);
    device.BindBuffer(*cell.plantIndices);
    gl.VertexPointer(3, GL_FLOAT, sizeof(PlantVertex), at(offsetof(PlantVertex, offset)));
    gl.VertexAttribPointerARB(1, 3, GL_FLOAT, GL_FALSE, sizeof(PlantVertex), at(offsetof(PlantVertex, position)));
    gl.TexCoordPointer(2, GL_FLOAT, sizeof(PlantVertex), at(offsetof(PlantVertex, texCoord)));
    gl.VertexAttribPointerARB(2, 2, GL_FLOAT, GL_FALSE, sizeof(PlantVertex), at(offsetof(PlantVertex, sway)));
    gl.ColorPointer(3, GL_FLOAT, sizeof(PlantVertex), at(offsetof(PlantVertex, colour)));
    gl.DrawRangeElementsEXT(GL_TRIANGLES, 0, GLuint(cell.plantVertexCount - 1), cell.plantIndexCount,
                            GL_UNSIGNED_SHORT, nullptr);
  }
  if (!isStarted) return;
  gl.DisableClientState(GL_COLOR_ARRAY);
  DisableAttribute(2);
  gl.VertexAttrib4fARB(2, 0.0f, 0.0f, 0.0f, 1.0f);
  gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
  currentPass = 0;
  BindPassPrograms(*shadowSetup);
  setCamera();
  device.SetBlendMode(int(BlendMode::Decal));
  gl.DepthMask(GL_FALSE);
  gl.AlphaFunc(GL_GREATER, 0.0f);
  gl.BindTexture(GL_TEXTURE_2D, material->lightMapTexture);
  for (const VegetationCellRecord& cell : vegetation.cells) {
    if (cell.plantVertexCount <= 0 || cell.shadowVertexCount <= 0 || cell.shadowIndexCount <= 0 ||
        !cell.shadowVertices || !cell.shadowIndices || cell.shadowVertices->name == 0 ||
        cell.shadowIndices->name == 0 || !isSeen(cell)) {
      continue;
    }
    device.BindBuffer(*cell.shadowVertices);
    device.BindBuffer(*cell.shadowIndices);
    gl.VertexPointer(3, GL_FLOAT, sizeof(ShadowVertex), at(offsetof(ShadowVertex, offset)));
    gl.VertexAttribPointerARB(1, 3, GL_FLOAT, GL_FALSE, sizeof(ShadowVertex), at(offsetof(ShadowVertex, position)));
    gl.TexCoordPointer(2, GL_FLOAT, sizeof(ShadowVertex), at(offsetof(ShadowVertex, texCoord)));
    gl.DrawRangeElementsEXT(GL_TRIANGLES, 0, GLuint(cell.shadowVertexCount - 1), cell.shadowIndexCount,
                            GL_UNSIGNED_SHORT, nullptr);
  }
  gl.DepthMask(GL_TRUE);
  gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  DisableAttribute(1);
  device.UnbindBuffer(0);
  device.UnbindBuffer(1);
  gl.Disable(GL_TEXTURE_2D);
  gl.Enable(GL_CULL_FACE);
  gl.AlphaFunc(GL_GREATER, 0.5f);
  device.SetBlendMode(int(BlendMode::None));
}

}  // namespace render
