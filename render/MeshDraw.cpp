// Drawing one mesh node: the lights that reach it, its vertex arrays, GPU skinning, and
// each sub-mesh once per lighting step and pass of its material's shader, then a fog
// pass. ApplyShaderPass turns a material, the chosen lights and a shader setup into GL
// state; the scene pass's frame steps are ScenePass.cpp.
//
// Lighting steps: ambient first (with the frame's directional light), then one additive
// step per further mesh light, then the environment map. Each step names a setup of the
// shader by kind and variant (plain, or skinned on the card). After the first pass of a
// material no later pass writes depth or alpha-tests, and with depth written they test
// GL_EQUAL, so each pass shades only the visible surface.
//
// Until the scene objects exist a frame may have no directional light: the first step
// then sees colour zero, an identity light matrix and no projector.
//
// Mirrors: a mesh naming a render-target box renders the box's picture first (once per
// game-clock value, however many meshes show it) and projects it through unit 0's
// texture matrix. The node keeps the box as a node handle, so a box deleted since is
// looked up again by name.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/ConsoleVars.h"
#include "core/Log.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/Material.h"
#include "render/Meat.h"
#include "render/NodePlacement.h"
#include "render/RenderDevice.h"
#include "render/RenderPath.h"
#include "render/RtBox.h"
#include "render/RenderTarget.h"
#include "render/ShaderSetup.h"
#include "render/ShaderSetupLocal.h"
#include "render/VariableValue.h"
#include "render/ZLod3.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace render {
namespace {

enum SetupKind { kSetupFog, kSetupHeightFog, kSetupShadow, kSetupAmbient, kSetupOmni, kSetupCube, kSetupEnv };

enum TextureBinding {
  kBindNone, kBindDiffuse, kBindLightmap, kBindNormal, kBindEnvironment, kBindShadow, kBindMirror,
  kBindOffset, kBindNormalization, kBindSpecularRamp, kBindProjector, kBindTerrain, kBindIntensity,
};

enum ProgramParam {
  kParamNone, kParamAmbient, kParamSpecular, kParamCamera, kParamLightColour, kParamLightPosition,
  kParamLightDirection, kParamLightMatrix,
};

constexpr int kPathNv20 = 0;
constexpr int kPathNv30x = 2;
constexpr int kPathR200 = 3;
constexpr GLuint kFirstBoneParameter = 16;
constexpr int kMaxUploadedBones = (kMaxVertexParameters - int(kFirstBoneParameter)) / 3;

bool IsCombinerPath(int path) { return path == kPathNv20 || path == kPathNv30x; }

struct Vec4 {
  float v[4];
};

Vec4 Scaled(const float* colour, float scale, float alpha) {
  return {{colour[0] * scale, colour[1] * scale, colour[2] * scale, alpha}};
}

// Mesa keeps the ATI shader's global constants it took at the shader's first draw for
// every later draw with the same shader: setting them marks only the program changed,
// and a program that stays bound is not looked at again. So one shader drawing mesh
// after mesh (the ambient pass of a room's walls, floor and props) showed every mesh in
// the first one's level light colour. Writing a fragment program environment parameter
// marks the fragment constants themselves changed, and the driver then takes the new
// ones; the value written back is the one there, so ARB programs see nothing. A driver
// without ARB fragment programs (a real R200) takes the constants as they are set.
void MarkFragmentConstantsChanged() {
  if (!glExtensions.Has(GlExtension::ArbFragmentProgram)) return;
  float value[4] = {};
  gl.GetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 0, value);
  gl.ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 0, value);
}

}  // namespace

void RenderTarget::UploadBoneMatrices(int count, const core::Matrix4x4* matrices) {
  count = std::clamp(count, 0, kMaxUploadedBones);
  for (int i = 0; i < count; ++i) {
    const float* m = matrices[i].m;
    const GLuint first = kFirstBoneParameter + GLuint(3 * i);
    gl.ProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, first, m[0], m[4], m[8], m[12]);
    gl.ProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, first + 1, m[1], m[5], m[9], m[13]);
    gl.ProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, first + 2, m[2], m[6], m[10], m[14]);
  }
}

void RenderTarget::DrawLod(ZLod3& node) {
  const TargetContext& services = Targets();
  if (!services.device) return;
  if (drawMode == DrawMode::ShadowCasters && !node.castShadow) return;
  if (drawMode == DrawMode::ShadowReceivers && node.receiverState == 0) return;
  Meat* mesh = node.Mesh();
  if (!mesh) return;
  if (isSecondaryView && mesh->bufferMode != kMeatStatic) return;
  mirrorPbuffer = nullptr;
  if (drawMode != DrawMode::ShadowReceivers && node.rtBoxName[0]) {
    if (drawMode != DrawMode::Normal || !IsMainTarget()) return;
    if (RtBox* mirror = FindBox(node)) {
      if (!ShowBoxPicture(*mirror)) return;
    }
  }
  const scene::LINK* parent = node.parent;
  if (!parent || parent->GetType() != scene::kLinkTypeGameNode) return;
  const auto& owner = static_cast<const scene::POSITION_NODE&>(*parent);
  if (owner.bones.empty()) return;

  const scene::Bone& bone = owner.bones[0];
  objectPosition = core::vec3_t(bone.world.m[12], bone.world.m[13], bone.world.m[14]);
  farExtent = owner.viewDistance + bone.radius;
  meshLightCount = 0;
  if (drawMode == DrawMode::Normal) ChooseMeshLights(node, owner);

  // The camera object's own meshes (the hero's hands and weapon) are drawn in front of
  // everything the world puts between them and the eye.
  const bool isNear = drawMode == DrawMode::Normal && services.scene && services.scene->CamObject() &&
                      RootOf(&owner) == services.scene->CamObject();
  if (isNear) gl.DepthRange(0.0, 0.1);

  BindVertexData(node);
  bool isQueued = false;
  DrawSubMeshes(node, false, isQueued);
  if (VariableOr(core::cvar::r_scissor, 1.0f) != 0.0f) gl.Disable(GL_SCISSOR_TEST);

  if (drawMode == DrawMode::Normal && isFogOn && services.scene) {
    const scene::SceneFog& fog = services.scene->fog;
    if (fog.isTypeOne || farExtent > fog.startDist) {
      isFogPass = true;
      DrawSubMeshes(node, true, isQueued);
      isFogPass = false;
    }
  }
  if (drawMode == DrawMode::ShadowReceivers && node.receiverState < 0) node.receiverState = 0;
  if (mirrorPbuffer) {
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    mirrorPbuffer = nullptr;
  }
  if (isNear) gl.DepthRange(0.0, 1.0);
}

// The box the node names: the first node of type 14 along the chain of the object of
// that name. Kept as a handle; a stale one (the box went) is looked up again.
RtBox* RenderTarget::FindBox(ZLod3& node) const {
  if (scene::LINK* kept = scene::Services().NodeFromHandle(node.rtBoxHandle)) {
    if (kept->GetType() == kLinkTypeRtBox) return static_cast<RtBox*>(kept);
  }
  node.rtBoxHandle = 0;
  const scene::Scene* scene = Targets().scene;
  scene::GAME_OBJECT* object = scene ? scene->FindObjectByName(node.rtBoxName) : nullptr;
  for (scene::LINK* link = object; link; link = link->GetChild()) {
    if (link->GetType() != kLinkTypeRtBox) continue;
    node.rtBoxHandle = link->Handle();
    return static_cast<RtBox*>(link);
  }
  return nullptr;
}

// False when the eye is behind the mirror (the mesh is not drawn). Otherwise the box's
// picture is made if this game-clock value has none yet, and becomes the mesh's mirror
// texture, projected from the eye through unit 0's texture matrix.
bool RenderTarget::ShowBoxPicture(RtBox& mirror) {
  const TargetContext& services = Targets();
  RenderDevice& device = *services.device;
  const core::vec3_t& eye = device.eyePosition;
  const float* plane = mirror.plane;
  if (plane[0] * eye.x + plane[1] * eye.y + plane[2] * eye.z + plane[3] < 0.0f) return false;
  RenderTarget* boxTarget = mirror.renderTarget.get();
  if (!boxTarget) return true;

  const uint32_t clockMs = services.scene ? services.scene->GetTime() : 0;
  if (mirror.pictureTimeMs != clockMs || clockMs == 0) {
    mirror.pictureTimeMs = clockMs;
    mirror.Update(clockMs);
    boxTarget->viewMatrix = viewMatrix;
    const scene::LINK* boxOwner = mirror.parent;
    if (boxOwner && boxOwner->GetType() == scene::kLinkTypeGameNode) {
      const auto& owner = static_cast<const scene::POSITION_NODE&>(*boxOwner);
      if (!owner.bones.empty()) {
        const core::vec3_t& centre = owner.bones[0].centre;
        boxTarget->viewMatrix.Translate(centre.x, centre.y, centre.z);
      }
    }
    boxTarget->viewMatrix.MultiplyAssign(mirror.reflection);
    boxTarget->drawMode = DrawMode::Normal;
    boxTarget->storedField = storedField;
    boxTarget->BeginScene(clockMs);
    boxTarget->RenderScene();
    boxTarget->pbuffer->CopyToTexture(kPbufferFront);  // a surface in copy mode only
    SetCurrentTarget(this);
    pbuffer->MakeCurrent();
  }
  mirrorPbuffer = boxTarget->pbuffer.get();
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.MatrixMode(GL_TEXTURE);
  gl.LoadIdentity();
  gl.Translatef(0.5f, 0.5f, 0.0f);
  gl.Scalef(0.5f, 0.5f, 0.0f);
  glu.Perspective(device.fieldOfViewDeg, (4.0 / 3.0) / (1.0 - storedField), 1.0, 30000.0);
  core::Matrix4x4 projection;
  gl.GetFloatv(GL_TEXTURE_MATRIX, projection.m);
  core::Matrix4x4 projector;
  gl.LoadMatrixf(projection.Multiply(boxTarget->viewMatrix, projector).m);
  gl.MatrixMode(GL_MODELVIEW);
  return true;
}

// Up to 16 lights a mesh: the directionalLight entry always first, then the listed lights
// whose sphere reaches the box of bone 0. Past 16, a newcomer takes the place of the
// weakest chosen light (largest weight) whatever its own weight: the list order of the
// frame decides, as it always has.
void RenderTarget::ChooseMeshLights(const ZLod3& node, const scene::POSITION_NODE& owner) {
  meshLights[0] = &directionalLight;
  meshLightCount = 1;
  const scene::Bone& bone = owner.bones[0];
  for (int i = 0; i < lightCount; ++i) {
    LightEntry& entry = lights[i];
    const LIGHT_SOURCE& light = *entry.light;
    if (node.skinType == 0 && !IsLightListed(light, owner)) continue;
    core::vec3_t local;
    bone.world.InverseTransformPoint(local, entry.position);
    local.SubAssign(bone.centre);
    const float r = light.radius;
    if (std::fabs(local.x) > bone.halfSize.x + r || std::fabs(local.y) > bone.halfSize.y + r ||
        std::fabs(local.z) > bone.halfSize.z + r) {
      continue;
    }
    const float brightness = std::fabs(light.colour[0] + light.colour[1] + light.colour[2]);
    const float reach = local.Len() * entry.inverseRadius;
    entry.weight = brightness > 0.0f ? reach * reach / brightness : FLT_MAX;
    if (meshLightCount < kMaxMeshLights) {
      meshLights[meshLightCount++] = &entry;
      continue;
    }
    int weakest = 1;
    for (int k = 2; k < kMaxMeshLights; ++k) {
      if (meshLights[k]->weight > meshLights[weakest]->weight) weakest = k;
    }
    meshLights[weakest] = &entry;
  }
}

void RenderTarget::BindVertexData(const ZLod3& node) {
  RenderDevice& device = *Targets().device;
  Meat& mesh = *node.Mesh();
  device.BindBuffer(mesh.indexBuffer);
  device.BindBuffer(node.ownBuffer.name ? node.ownBuffer : mesh.vertexBuffer);
  const GLsizei stride = mesh.stride * 4;
  const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  const auto attribute = [&](GLuint index, GLint size, size_t offset, bool isOn) {
    if (isOn) {
      gl.VertexAttribPointerARB(index, size, GL_FLOAT, GL_FALSE, stride, at(offset));
      gl.EnableVertexAttribArrayARB(index);
    } else {
      gl.DisableVertexAttribArrayARB(index);
    }
  };
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.VertexPointer(3, GL_FLOAT, stride, at(0));
  if (mesh.vectorCount > 0) {
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.NormalPointer(GL_FLOAT, stride, at(12));
  } else {
    gl.DisableClientState(GL_NORMAL_ARRAY);
  }
  attribute(6, 3, 24, mesh.vectorCount == 3);
  attribute(7, 3, 36, mesh.vectorCount == 3);
  const size_t coordinates = size_t(mesh.vectorCount + 1) * 12;
  for (int unit = 1; unit >= 0; --unit) {
    gl.ClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
    if (mesh.textureSets > unit) {
      gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
      gl.TexCoordPointer(2, GL_FLOAT, stride, at(coordinates + size_t(unit) * 8));
    } else {
      gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }

  isHardwareSkinning = node.skinType == kMeatHardwareSkin;
  const size_t skin = coordinates + size_t(mesh.textureSets) * 8;
  const bool hasSkinArrays = isHardwareSkinning && !node.isRigidSkin;
  attribute(5, 4, skin, hasSkinArrays);
  attribute(1, 4, skin + 16, hasSkinArrays);
  if (isHardwareSkinning) {
    const int count = std::min(mesh.boneCount, int(node.skinMatrices.size()));
    UploadBoneMatrices(count, node.skinMatrices.data());
  } else if (node.needsReskin) {
    const_cast<ZLod3&>(node).SkinVertices(false);
  }
}

void RenderTarget::DrawSubMeshes(ZLod3& node, bool isFogPassNow, bool& isQueued) {
  const Meat& mesh = *node.Mesh();
  int firstIndex = 0;
  for (const SubMesh& subMesh : mesh.subMeshes) {
    const int first = firstIndex;
    firstIndex += subMesh.indexCount;
    if (subMesh.indexCount == 0) continue;
    currentStep = -1;
    currentPass = -1;
    ApplyShaderPass(subMesh.materialId);
    if (isTransparent && !isDeferredPass) {
      if (!isFogPassNow && !isQueued) AddDeferredNode(&node);
      isQueued = true;
      continue;
    }
    for (int step = 0; step < stepCount; ++step) {
      currentStep = step;
      currentPass = -1;
      ApplyShaderPass(subMesh.materialId);
      for (int pass = 0; pass < passCount; ++pass) {
        currentPass = pass;
        ApplyShaderPass(subMesh.materialId);
        const void* offset = reinterpret_cast<const void*>(size_t(first) * 2);
        if (gl.DrawRangeElementsEXT) {
          gl.DrawRangeElementsEXT(GL_TRIANGLES, GLuint(subMesh.lowestVertex), GLuint(subMesh.highestVertex),
                                  subMesh.indexCount, GL_UNSIGNED_SHORT, offset);
        } else {
          gl.DrawElements(GL_TRIANGLES, subMesh.indexCount, GL_UNSIGNED_SHORT, offset);
        }
        if (drawMode == DrawMode::ShadowReceivers && node.receiverState < 0) node.receiverState = 1;
        if (mirrorPbuffer) mirrorPbuffer->UnbindTexture(kPbufferFront);
      }
    }
  }
}

void RenderTarget::ApplyShaderPass(int materialId) {
  isTransparent = false;
  if (materialId == -1) {
    stepCount = 0;
    passCount = 0;
    DisablePrograms();
    RenderDevice& device = *Targets().device;
    if (device.renderPath == kPathR200) {
      for (int unit = 0; unit < device.textureUnits; ++unit) {
        gl.ActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        gl.Disable(GL_TEXTURE_1D);
        gl.Disable(GL_TEXTURE_2D);
        gl.Disable(GL_TEXTURE_CUBE_MAP_ARB);
      }
      gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    }
    gl.Disable(GL_ALPHA_TEST);
    gl.Disable(GL_BLEND);
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LEQUAL);
    gl.Disable(GL_SCISSOR_TEST);
    return;
  }
  if (currentStep < 0) return SetUpMaterial(materialId);
  if (currentPass < 0) return SelectStep();
  ApplyPass();
}

void RenderTarget::SetUpMaterial(int materialId) {
  const TargetContext& services = Targets();
  stepCount = 0;
  currentMeshLight = 0;
  passesApplied = -1;
  currentShader = nullptr;
  currentMaterial = nullptr;
  const auto record = [&](int id) -> MATERIAL* {
    MATERIAL* material = services.materials && id > 0 ? services.materials->GetMaterial(id) : nullptr;
    return material && material->ownSlotIndex != 0 ? material : nullptr;
  };
  MATERIAL* material = record(materialId);
  if (!material) material = record(systemTextures.invalidMaterial);
  // Not even the "invalid" material (a full clear of the tables before it was made
  // again): there is nothing to draw with.
  if (!material) return;
  currentMaterial = material;
  if (material->shaderIndex < 0 || material->shaderIndex >= kMaxShaders) {
    WriteLogParams("Shader %s not found", material->shaderName);
    return;
  }
  const Shader& shader = ShaderTable[material->shaderIndex];
  currentShader = &shader;
  isTransparent = drawMode == DrawMode::Normal && shader.sort != 0;
  if (isTransparent != isDeferredPass) return;

  const int32_t* setups = shader.setups[isHardwareSkinning ? 1 : 0];
  const auto addStep = [&](int kind) { setupList[stepCount++] = setups[kind]; };
  if (drawMode == DrawMode::Normal && !isFogPass) {
    addStep(kSetupAmbient);
    if (!shader.noLight) {
      for (int i = 1; i < meshLightCount; ++i) {
        addStep(meshLights[i]->light->lightType == kLightOmni ? kSetupOmni : kSetupCube);
      }
    }
    if (VariableOr(core::cvar::r_environment, 1.0f) != 0.0f && setups[kSetupEnv] >= 0) addStep(kSetupEnv);
  } else if (drawMode == DrawMode::Normal) {
    const bool isHeightFog = services.scene && services.scene->fog.isTypeOne;
    const int kind = isHeightFog ? kSetupHeightFog : kSetupFog;
    if (setups[kind] >= 0) addStep(kind);
  } else {
    const bool isWanted = drawMode == DrawMode::ShadowCasters ? shader.shadowCast : shader.shadowReceive;
    if (!isWanted) return;
    addStep(kSetupShadow);
  }

  if (drawMode == DrawMode::ShadowReceivers) {
    gl.DepthMask(GL_FALSE);
  } else {
    gl.DepthMask(shader.writeZ && !isFogPass ? GL_TRUE : GL_FALSE);
    gl.DepthFunc(GL_LEQUAL);
  }
  (shader.twoSide ? gl.Disable : gl.Enable)(GL_CULL_FACE);
  (drawMode == DrawMode::Normal && shader.alphaTest && !isFogPass ? gl.Enable : gl.Disable)(GL_ALPHA_TEST);
  if (shader.polyOffset) {
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    gl.PolygonOffset(-2.0f, -1.0f);
  } else {
    gl.Disable(GL_POLYGON_OFFSET_FILL);
  }
  const core::vec3_t& shift = material->uvShift;
  const float uv[4] = {shift.x, shift.y, shift.z, 0.0f};
  gl.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, 15,
                               drawMode == DrawMode::ShadowReceivers ? shadowParameters : uv);
}

void RenderTarget::SelectStep() {
  terrainCounter = 0;
  intensityCounter = 0;
  const int setup = currentStep < stepCount ? setupList[currentStep] : -1;
  passCount = setup >= 0 && setup < kMaxShaderSetups ? std::min(ShaderSetupTable[setup].passCount, kMaxShaderPasses) : 0;
  if (currentStep > 0) ++currentMeshLight;
}

const LightEntry* RenderTarget::CurrentLight() const {
  return currentMeshLight >= 0 && currentMeshLight < meshLightCount ? meshLights[currentMeshLight] : nullptr;
}

void RenderTarget::ApplyPass() {
  RenderDevice& device = *Targets().device;
  if (!currentMaterial || !currentShader || currentStep >= stepCount || currentPass >= passCount) return;
  const ShaderSetup& setup = ShaderSetupTable[setupList[currentStep]];
  const ShaderPass& pass = setup.passes[currentPass];
  device.SetBlendMode(pass.blend);
  if (++passesApplied == 1) {
    gl.DepthMask(GL_FALSE);
    if (currentShader->writeZ && !currentShader->polyOffset) gl.DepthFunc(GL_EQUAL);
    gl.Disable(GL_ALPHA_TEST);
  }
  const bool isListedLight = currentMeshLight > 0 && currentMeshLight < meshLightCount;
  if (isListedLight && VariableOr(core::cvar::r_scissor, 1.0f) != 0.0f && !box) {
    const int32_t* rect = meshLights[currentMeshLight]->scissor;
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
  } else {
    gl.Disable(GL_SCISSOR_TEST);
  }
  gl.ColorMask(pass.writeColor, pass.writeColor, pass.writeColor, pass.writeAlpha);
  if (IsCombinerPath(device.renderPath)) gl.Enable(GL_PER_STAGE_CONSTANTS_NV);
  BindPassTextures(pass);
  BindPassPrograms(setup);
  SetPassParameters(pass);
}

void RenderTarget::BindPassTextures(const ShaderPass& pass) {
  const TargetContext& services = Targets();
  const RenderDevice& device = *services.device;
  const MATERIAL& material = *currentMaterial;
  const LightEntry* light = CurrentLight();
  const int unitCount = std::clamp(device.textureUnits, 0, kMaxTextureUnits);
  for (int unit = 0; unit < unitCount; ++unit) {
    const int binding = pass.textureBindings[unit];
    gl.ActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
    GLenum target = GL_TEXTURE_2D;
    GLuint name = 0;
    switch (binding) {
      case kBindDiffuse: name = material.diffuseTexture; break;
      case kBindLightmap: name = material.lightMapTexture; break;
      case kBindNormal: name = material.normalMapTexture; break;
      case kBindOffset: name = material.waterNormalTexture; break;
      case kBindEnvironment:
        target = GL_TEXTURE_CUBE_MAP_ARB;
        if (isSecondaryView || !services.bindNearestEnvironment) {
          name = systemTextures.skyCube;
        } else {
          services.bindNearestEnvironment(objectPosition);
        }
        break;
      case kBindShadow:
        // Not while the casters are drawn into that very picture: GL reads nothing
        // defined from a texture it draws into.
        if (device.shadowTarget && device.shadowTarget.get() != this) {
          device.shadowTarget->pbuffer->BindTexture(kPbufferFront);
        }
        break;
      case kBindMirror:
        if (mirrorPbuffer) mirrorPbuffer->BindTexture(kPbufferFront);
        if (IsCombinerPath(device.renderPath)) {
          // The ripple a water normal map gives the mirror's picture, in texels.
          const float offsetMatrix[4] = {0.03125f, -0.03125f, -0.03125f, 0.03125f};
          gl.TexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, offsetMatrix);
        }
        break;
      case kBindNormalization:
        target = GL_TEXTURE_CUBE_MAP_ARB;
        name = systemTextures.normalization;
        break;
      case kBindSpecularRamp:
        target = GL_TEXTURE_1D;
        name = systemTextures.specular;
        break;
      case kBindProjector:
        target = GL_TEXTURE_CUBE_MAP_ARB;
        name = light && light->light ? light->light->projectedTexture : 0;
        break;
      // Four terrain and four intensity maps a material: a pass asking for a fifth
      // gets none rather than whatever lies past them.
      case kBindTerrain:
        name = terrainCounter < kMaterialMapSlots ? material.terrainTextures[terrainCounter] : 0;
        ++terrainCounter;
        break;
      case kBindIntensity:
        name = intensityCounter < kMaterialMapSlots ? material.intensityTextures[intensityCounter] : 0;
        ++intensityCounter;
        break;
      default: break;
    }
    if (device.renderPath == kPathR200) {
      gl.Disable(GL_TEXTURE_1D);
      gl.Disable(GL_TEXTURE_2D);
      gl.Disable(GL_TEXTURE_CUBE_MAP_ARB);
      if (binding != kBindNone) gl.Enable(target);
    }
    if (name) gl.BindTexture(target, name);
  }
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
}

void RenderTarget::SetPassParameters(const ShaderPass& pass) {
  const TargetContext& services = Targets();
  const RenderDevice& device = *services.device;
  const MATERIAL& material = *currentMaterial;
  const LightEntry* entry = CurrentLight();
  const LIGHT_SOURCE* light = entry ? entry->light : nullptr;
  const core::vec3_t& eye = device.eyePosition;
  Vec4 ambient = {{0.5f, 0.5f, 0.5f, 1.0f}};
  if (services.scene) {
    const core::vec3_t& colour = services.scene->ambientColour;
    ambient = {{colour.x, colour.y, colour.z, services.scene->ambientAlpha}};
  }
  const Vec4 zero = {{0.0f, 0.0f, 0.0f, 0.0f}};
  const Vec4 camera = {{eye.x, eye.y, eye.z, 0.0f}};
  const Vec4 position = entry ? Vec4{{entry->position.x, entry->position.y, entry->position.z, entry->inverseRadius}} : zero;
  const float lightScale = device.isArbFragmentProgramPath ? float(currentShader->lightScale) : 1.0f;

  GLuint local = 0;
  for (int slot = 0; slot < 8; ++slot) {
    Vec4 value = zero;
    switch (pass.vertexParams[slot]) {
      case kParamNone: continue;
      case kParamAmbient: value = ambient; break;
      case kParamSpecular: std::copy(material.specularColor, material.specularColor + 4, value.v); break;
      case kParamCamera: value = camera; break;
      case kParamLightColour: if (light) std::copy(light->colour, light->colour + 4, value.v); break;
      case kParamLightPosition: value = position; break;
      case kParamLightDirection: value = position; value.v[3] = 1.0f; break;
      case kParamLightMatrix: {
        const core::Matrix4x4 identity;
        const float* m = light ? light->matrix.m : identity.m;
        for (int column = 0; column < 3; ++column) gl.ProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, local++, m + 4 * column);
        continue;
      }
      default: continue;
    }
    gl.ProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, local++, value.v);
  }

  bool isAmbientUsed = false;
  for (int slot = 0; slot < 8; ++slot) isAmbientUsed |= pass.fragmentParams[slot] == kParamAmbient;
  if (drawMode == DrawMode::Normal && currentStep == 0 && isAmbientUsed) {
    lightmapColour = services.sampleLightmap ? services.sampleLightmap(objectPosition) : core::vec3_t(1, 1, 1);
  }
  const float lightmap[3] = {lightmapColour.x, lightmapColour.y, lightmapColour.z};
  const bool isLightStep = currentMeshLight > 0 && currentMeshLight < meshLightCount;
  const bool isFirstLitByDirectional = meshLightCount > 0 && meshLights[0] == &directionalLight;
  bool isAtiConstantSet = false;
  for (int slot = 0; slot < 8; ++slot) {
    Vec4 value = zero;
    switch (pass.fragmentParams[slot]) {
      case kParamAmbient:
        value = ambient;
        if (isFirstLitByDirectional) {
          for (int c = 0; c < 3; ++c) value.v[c] *= lightmap[c];
          value.v[3] = 0.0f;
        }
        break;
      case kParamSpecular:
        if (isLightStep && light) {
          for (int c = 0; c < 3; ++c) value.v[c] = light->colour[c] * material.specularColor[c] * lightScale;
        } else {
          std::copy(material.specularColor, material.specularColor + 4, value.v);
        }
        break;
      case kParamCamera: value = camera; break;
      case kParamLightColour:
        if (currentMeshLight == 0) {
          if (directionalLight.light) {
            for (int c = 0; c < 3; ++c) value.v[c] = directionalLight.light->colour[c] * lightmap[c];
          }
        } else if (light) {
          value = Scaled(light->colour, lightScale, light->colour[3] * lightScale);
        }
        break;
      case kParamLightPosition:
      case kParamLightDirection: value = position; break;
      default: continue;  // none, and the light matrix, which fragment stages never take
    }
    if (IsCombinerPath(device.renderPath)) {
      const int stage = pass.fragmentParamStage[slot];
      if (stage < 0) {
        gl.CombinerParameterfvNV(GLenum(GL_CONSTANT_COLOR0_NV + slot), value.v);
      } else {
        gl.CombinerStageParameterfvNV(GLenum(GL_COMBINER0_NV + stage),
                                      GLenum(GL_CONSTANT_COLOR0_NV + pass.fragmentParamConstant[slot]), value.v);
      }
    } else if (device.renderPath == kPathR200) {
      gl.SetFragmentShaderConstantATI(GLuint(GL_CON_0_ATI + slot), value.v);
      isAtiConstantSet = true;
    } else {
      gl.ProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(slot), value.v);
    }
  }
  if (isAtiConstantSet) MarkFragmentConstantsChanged();
}

void RenderTarget::BindPassPrograms(const ShaderSetup& setup) {
  const RenderDevice& device = *Targets().device;
  const int passIndex = std::clamp(currentPass, 0, kMaxShaderPasses - 1);
  const ShaderPass& pass = setup.passes[passIndex];
  gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, pass.vertexProgram);
  if (IsCombinerPath(device.renderPath)) {
    ApplyTextureShaderState(pass);
    gl.CallList(pass.fragmentObject);
  } else if (device.renderPath == kPathR200) {
    gl.BindFragmentShaderATI(pass.fragmentObject);
  } else {
    gl.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, pass.fragmentObject);
  }
}

}  // namespace render
