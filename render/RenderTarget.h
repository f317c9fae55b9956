// A render target: one view of the scene, drawn into its own Pbuffer. It holds the
// camera matrices and frustum of the frame, the objects visible from it, the lights and
// transparent nodes gathered while those update and draw, and the drawing state of the
// mesh being drawn. The render device owns "main_render_target" (the screen's picture,
// rectangle texture) and "main_shadow_target" (256 x 256, shadow casters); boxes,
// environment points and post-process passes make further targets.
//
// Every list is a fixed array inside the target: a frame allocates nothing. A target
// is large (about 60 KiB): make it on the heap. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/EffectRecords.h"
#include "render/LightNodes.h"
#include "render/Pbuffer.h"
#include "scene/Frustum.h"

namespace scene {
class GAME_OBJECT;
class LINK;
class POSITION_NODE;
class Scene;
}  // namespace scene

namespace render {

class MaterialManager;
class MeatCache;
class RenderDevice;
class TextureManager;
class RenderTarget;
class RtBox;
class ZLod3;
struct MATERIAL;
struct Shader;
struct ShaderPass;
struct ShaderSetup;

constexpr int kMaxSetupSteps = 20;
constexpr int kMaxTargetLights = 256;
constexpr int kMaxMeshLights = 16;
constexpr int kMaxVisibleNodes = 4096;
constexpr int kMaxDeferredNodes = 256;
// Dynamic objects one BeginScene gathers; past it the rest are left out (logged once).
constexpr int kMaxGatheredDynamics = 4096;
// The largest r_field kept: 1 would divide the aspect by zero.
constexpr float kMaxField = 0.99f;

enum class DrawMode : int32_t {
  Normal = 0,
  ShadowCasters = 1,    // only meshes that cast shadows, with their shadow setups
  ShadowReceivers = 2,  // meshes receiving the shadow picture
};

// One gathered light.
struct LightEntry {
  const LIGHT_SOURCE* light = nullptr;  // the light node; null for none
  core::vec3_t position;               // world position (the directional entry: direction)
  float inverseRadius = 0.0f;          // 1 / radius
  float weight = 0.0f;                 // for the mesh being drawn
  int32_t scissor[4] = {};             // x0, y0, x1, y1 in target pixels
};

// What targets reach outside themselves; main installs it once these exist.
struct TargetContext {
  RenderDevice* device = nullptr;      // field of view, main target, eye; null: targets draw alone
  scene::Scene* scene = nullptr;       // dynamic list, rooms, player view, sky; null: an empty world
  TextureManager* textures = nullptr;  // hands out the surfaces' textures; null: plain GL names
  MeatCache* meshes = nullptr;         // what DrawLod and the sky draw; null: nothing
  MaterialManager* materials = nullptr;  // the sub-meshes' materials; null: none

  // The level's sky and cloud pictures from its fog element (GL names, 0 none). The
  // device's own pictures, the "invalid" material and the sky meshes are its
  // systemTextures.
  uint32_t skyTexture = 0;
  uint32_t cloudTexture = 0;

  // The scene objects' part of a frame. Empty: a white level lightmap, the sky cube as
  // every environment map, and no wallmarks or vegetation.
  std::function<core::vec3_t(const core::vec3_t& point)> sampleLightmap;
  std::function<void(const core::vec3_t& position)> bindNearestEnvironment;  // to the active unit
  // The wallmark pools (kWallMarkPoolCount of them, owned by the scene objects; null:
  // no wallmarks) and the lakes' growth, which runs first whenever they are drawn.
  WallMarkPool* wallmarkPools = nullptr;
  std::function<void()> growBloodLakes;
  std::function<void(RenderTarget& target)> drawVegetation;  // calls target.DrawVegetation
};

// The context every target uses from now on; null goes back to an empty one. The
// caller keeps it alive while installed.
void InstallTargetContext(TargetContext* context);
TargetContext& Targets();

class RenderTarget {
 public:
  // Makes its Pbuffer of the same name; no GL work (Create is the owner's call).
  explicit RenderTarget(const char* targetName);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Prepares this target's frame at game time timeMs: makes it the current target and
  // its surface current, sets viewport, clear and matrices, builds the frustum, updates
  // the dynamic objects and fills the visible list (nearest first without a box).
  void BeginScene(uint32_t timeMs);

  // The scene pass (ScenePass.cpp). AddLight gathers a light for this frame (from the
  // light's update): a light already listed is ignored, a directional one replaces the
  // frame's directional light; past 256 lights, or with a screen rectangle wholly left of
  // or below the target, the light is dropped. AddDeferredNode queues a node for the
  // transparent pass: at most 256 a frame, draw mode 0 only; a node on no object has no
  // distance to sort by and is not queued.
  void AddLight(const LIGHT_SOURCE* light);
  void AddDeferredNode(scene::LINK* node);
  // The frame after BeginScene: the visible objects' render walks with the game clock,
  // the sky, and in draw mode 0 the main view's extras and the transparent pass.
  void RenderScene();
  void EnablePrograms();
  void DisablePrograms();
  void ApplyFog();
  void DrawSky();
  void DrawDeferred();
  void UpdateFlareVisibility();
  // Dynamic shadows (Shadows.cpp), on the main target after the opaque pass: each
  // visible dynamic object with a cast_shadow mesh is drawn from the directional light
  // into the device's shadow target, then the visible objects in its light volume take
  // that picture in draw mode 2. Nothing without a shadow target or before a directional
  // light has given a direction. Costs one small render and one redraw of the receivers
  // per caster.
  void DrawShadows();

  // The see-through effects (Effects.cpp), drawn only in draw mode 0. DrawWallmarks is
  // the main target's, after the opaque pass: it grows the blood lakes, then stamps and
  // paints every live quad through the stencil, so a mark shows only where a surface
  // lies under it. The others are called by the nodes' render hooks in the transparent
  // pass: DrawParticles with the emitter node (its owner chain tells a weapon held by the
  // camera object) and its record; DrawFlare (on the main target faded by the flare's
  // visibility, elsewhere at full alpha); DrawLightShaft a spot light's 100 slices with
  // draw_shaft, and the light's flare. A missing setup is logged at each call.
  void DrawWallmarks();
  void DrawParticles(const scene::LINK& node, const ParticleEmitterRecord& emitter);
  void DrawFlare(const FLARE& flare);
  void DrawLightShaft(const LIGHT_SOURCE& light);
  // The vegetation cells, the main target's, after the wallmarks: every built cell whose
  // box (its square, 256 high about the camera) meets the frustum, in one indexed draw
  // with the "_grow" programs, then their shadow blobs with "_grow_shadow". The wind
  // steps once a frame anything is drawn. A missing setup or material draws nothing.
  void DrawVegetation(const VegetationRecord& vegetation);

  // Mesh drawing (MeshDraw.cpp). DrawLod draws one mesh node with its lights and its
  // materials' passes. ApplyShaderPass(-1) resets the pass state; otherwise it sets up
  // the material (current step below 0), selects a lighting step (current pass below 0)
  // or applies the current pass; id 0 and ids naming nothing take the "invalid" material,
  // and without it nothing is drawn. BindPassPrograms binds the current pass's programs.
  void DrawLod(ZLod3& node);
  void ApplyShaderPass(int materialId);
  void BindPassPrograms(const ShaderSetup& setup);
  // Rows 0, 1 and 2 of matrix i become vertex-program environment parameters 16 + 3i,
  // 17 + 3i and 18 + 3i; at most 78 matrices, the range a vertex program has.
  static void UploadBoneMatrices(int count, const core::Matrix4x4* matrices);

  // Material state of the mesh being drawn (the mesh pass).
  int32_t setupList[kMaxSetupSteps] = {};  // shader setup per lighting step
  int32_t currentStep = -1;   // -1 while a material is set up
  int32_t currentPass = -1;   // -1 while a step is selected
  int32_t passCount = 0;
  int32_t stepCount = 0;
  bool isHardwareSkinning = false;
  bool isTransparent = false;
  bool isFogPass = false;
  MATERIAL* currentMaterial = nullptr;
  core::vec3_t objectPosition;      // bone 0 of the object drawn
  float farExtent = 0.0f;           // its view distance + its bone 0 radius
  core::vec3_t lightmapColour;
  float shadowParameters[4] = {};   // caster centre x, y, z + 10, 1 / radius
  int32_t passesApplied = -1;

  // Lights of the frame.
  LightEntry directionalLight;      // the type 0 light met; position holds its direction
  LightEntry lights[kMaxTargetLights];
  int32_t lightCount = 0;
  LightEntry* meshLights[kMaxMeshLights] = {};  // the first is always &directionalLight
  int32_t meshLightCount = 0;       // 0 outside draw mode 0
  int32_t currentMeshLight = 0;
  bool isFogOn = false;

  // What the frame draws.
  scene::GAME_OBJECT* visibleNodes[kMaxVisibleNodes] = {};  // nearest first without a box
  uint32_t visibleCount = 0;
  bool isDeferredPass = false;      // during the transparent pass
  int32_t deferredCount = 0;
  scene::LINK* deferredNodes[kMaxDeferredNodes] = {};

  float storedField = 0.0f;         // r_field the main viewport was set from, [0, 0.99]
  DrawMode drawMode = DrawMode::Normal;
  bool isSecondaryView = false;     // targets of boxes and environment points
  float clearColour[4] = {};        // r, g, b, a
  scene::Frustum frustum{};
  core::Matrix4x4 viewMatrix;       // the modelview at BeginScene
  core::Matrix4x4 projectionMatrix; // read back from GL
  core::Matrix4x4 viewProjectionMatrix;  // projection x view
  float fieldOfViewDeg = 0.0f;      // vertical; 0: the render device's
  std::unique_ptr<Pbuffer> pbuffer;  // owned
  Pbuffer* mirrorPbuffer = nullptr;  // the box picture the current mesh shows
  RtBox* box = nullptr;              // the box this target belongs to, else null

 private:
  void SetViewportAndClear(bool isMainTarget);
  void ClipAtBoxFace();
  int GatherDynamics(scene::GAME_OBJECT** gathered, uint32_t timeMs);
  void CollectVisibleNodes(scene::GAME_OBJECT** gathered, int gatheredCount);
  void UpdateVisibleNodes(uint32_t timeMs);
  bool IsMainTarget() const;
  int CollectShadowCasters(scene::GAME_OBJECT** casters, int capacity) const;
  // The projection of the frame: the target's or the device's field of view, aspect 1 or
  // 4/3 over the field's share, near 1, far 30000; multiplied onto GL's current matrix.
  void MultiplyPerspective() const;

  void ScissorRectangle(LightEntry& entry, float radius) const;
  RtBox* FindBox(ZLod3& node) const;
  bool ShowBoxPicture(RtBox& mirror);
  void DrawShaftSlices(const LIGHT_SOURCE& light, const core::vec3_t& p, float facing) const;
  void ChooseMeshLights(const ZLod3& node, const scene::POSITION_NODE& owner);
  void BindVertexData(const ZLod3& node);
  void DrawSubMeshes(ZLod3& node, bool isFogPassNow, bool& isQueued);
  void SetUpMaterial(int materialId);
  void SelectStep();
  void ApplyPass();
  void BindPassTextures(const ShaderPass& pass);
  void SetPassParameters(const ShaderPass& pass);
  const LightEntry* CurrentLight() const;

  bool isGatherFull = false;  // the last gathering left dynamic objects out (logged)
  const Shader* currentShader = nullptr;  // of the material being drawn; null: no shader
  int terrainCounter = 0;    // the next terrain map of the step
  int intensityCounter = 0;  // the next intensity map of the step
};

// The target whose BeginScene ran last (or that the shadow pass draws); null before.
// Scene nodes reach the renderer only through it.
RenderTarget* CurrentTarget();
void SetCurrentTarget(RenderTarget* target);

// Forgets what the effects keep for the run (the noise texture's name, the shaft
// scroll): the device's shutdown calls it, as the texture goes with the context.
void ForgetEffectResources();

// r_field as a target keeps it: NaN and below 0 give 0, above 0.99 gives 0.99.
float ClampField(float field);

}  // namespace render
