// The drawing half of a render target: one frame of a view (fog, the opaque pass over
// the visible objects, the sky and its clouds, the main view's wallmarks, vegetation and
// shadows, then the transparent pass back to front), the two lists scene nodes fill
// while they update and draw (lights, transparent nodes), and the drawing of one mesh
// node through its material's shader setups (ScenePass.cpp, MeshDraw.cpp).
//
// What a frame draws is decided elsewhere: the target's BeginScene sets the view
// fields below, empties the lists (ResetLists) and gathers the visible objects, which
// RenderScene is handed. Vegetation, wallmarks, shadows, the level lightmap and the
// environment maps are reached through the hooks of ScenePassServices; an empty hook
// draws nothing or gives the neutral answer, so a level draws before those kinds exist.
//
// All lists are fixed arrays in the object: nothing is allocated per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/Matrix.h"
#include "render/LightNodes.h"
#include "scene/Frustum.h"

namespace scene {
class GAME_OBJECT;
class LINK;
class POSITION_NODE;
class Scene;
}

namespace render {

class MaterialManager;
class MeatCache;
class RenderDevice;
class ZLod3;
struct MATERIAL;
struct Shader;
struct ShaderPass;
struct ShaderSetup;

constexpr int kMaxTargetLights = 256;
constexpr int kMaxDeferredNodes = 256;
constexpr int kMaxMeshLights = 16;
constexpr int kMaxLightingSteps = 20;  // ambient, 15 lights, env: 17 at most are used

// Draw modes of a target.
constexpr int32_t kDrawNormal = 0;
constexpr int32_t kDrawShadowCasters = 1;
constexpr int32_t kDrawShadowReceivers = 2;

// The far plane every view of the game is drawn with; the sky lies on it.
constexpr float kViewNear = 1.0f;
constexpr float kViewFar = 30000.0f;

struct LightEntry {
  const LIGHT_SOURCE* light = nullptr;  // null: the slot names no light
  core::vec3_t position;     // world position; the direction for the directional entry
  float inverseRadius = 0.0f;
  float weight = 0.0f;       // for the mesh being drawn; smaller is stronger
  int32_t scissor[4] = {};   // x0, y0, x1, y1 in target pixels
};

// A node queued for the transparent pass, with the object whose distance sorts it.
struct DeferredNode {
  scene::LINK* node = nullptr;
  const scene::POSITION_NODE* owner = nullptr;
};

// What the scene pass reaches beyond the target; main fills it and keeps it alive while
// installed. Texture fields hold GL names (0 none), mesh fields mesh-cache slots (-1
// none). Empty hooks: white lightmap, the sky cube as every environment map, and no
// wallmarks, vegetation, shadows or shadow picture.
struct ScenePassServices {
  RenderDevice* device = nullptr;
  MeatCache* meshes = nullptr;
  MaterialManager* materials = nullptr;
  scene::Scene* scene = nullptr;  // ambient colour, fog, camera object, clocks

  uint32_t normalizationCube = 0;
  uint32_t specularRamp = 0;
  uint32_t skyCube = 0;
  int invalidMaterial = 0;        // the material drawn for a missing one; 0 none
  int skyMesh = -1;
  int cloudMesh = -1;
  uint32_t skyTexture = 0;        // the level's, from its fog element
  uint32_t cloudTexture = 0;

  std::function<void(float rgb[3], const core::vec3_t& point)> sampleLightmap;
  std::function<void(const core::vec3_t& position)> bindNearestEnvironment;
  std::function<void()> bindShadowTexture;
  std::function<void()> drawWallmarks;
  std::function<void()> drawVegetation;
  std::function<void()> drawShadows;  // called only with r_shadows on
};

// The services every pass uses from now on; null goes back to an empty record.
void InstallScenePassServices(ScenePassServices* services);
ScenePassServices& ScenePassContext();

class ScenePass {
 public:
  ScenePass();
  ScenePass(const ScenePass&) = delete;
  ScenePass& operator=(const ScenePass&) = delete;

  // The view of this frame, set by the target's BeginScene.
  core::Matrix4x4 view;
  core::Matrix4x4 projection;
  core::Matrix4x4 viewProjection;  // projection * view
  scene::Frustum frustum{};
  int width = 0;                   // of the target's buffer, pixels
  int height = 0;
  int32_t drawMode = kDrawNormal;
  bool isMainTarget = false;       // the render device's main view
  bool hasBox = false;             // the target of a render-target box
  uint8_t secondaryView = 0;       // box and environment targets
  float fieldOfViewDeg = 0.0f;     // 0: the device's
  float storedField = 0.0f;        // the r_field the viewport was set from

  // Empties the light and deferred lists and clears the deferred-pass flag: once per
  // frame, before the visible objects update.
  void ResetLists();

  // Gathers a light for this frame (from the light's update). A light already listed
  // is ignored; a directional light replaces the frame's directional light; past 256
  // lights, or with a screen rectangle wholly left of or below the target, the light
  // is dropped.
  void AddLight(const LIGHT_SOURCE* light);
  // Queues a node for the transparent pass: at most 256 a frame, draw mode 0 only. A
  // node that hangs on no object has no distance to sort by and is not queued.
  void AddDeferredNode(scene::LINK* node);

  // The frame: the visible objects' render walks with the game clock, the sky, and in
  // draw mode 0 the main view's extras and the transparent pass.
  void RenderScene(std::span<scene::GAME_OBJECT* const> visible);

  // Steps of RenderScene.
  void EnablePrograms();
  void DisablePrograms();
  void ApplyFog();
  void DrawSky();
  void DrawDeferred();
  void UpdateFlareVisibility();

  // Draws one mesh node into this target with its lights and its materials' passes.
  void DrawLod(ZLod3& node);
  // -1 resets the pass state; otherwise sets up the material (current step below 0),
  // selects a lighting step (current pass below 0) or applies the current pass. Id 0
  // and ids naming nothing take the "invalid" material; without it nothing is drawn.
  void ApplyShaderPass(int materialId);
  // Binds the programs of the current pass of setup.
  void BindPassPrograms(const ShaderSetup& setup);
  // Rows 0, 1 and 2 of matrix i become vertex-program environment parameters 16 + 3i,
  // 17 + 3i and 18 + 3i.
  static void UploadBoneMatrices(int count, const core::Matrix4x4* matrices);

  // The lists.
  LightEntry directional;          // light null when the frame has none
  LightEntry lights[kMaxTargetLights];
  int lightCount = 0;
  DeferredNode deferred[kMaxDeferredNodes];
  int deferredCount = 0;
  uint8_t deferredPass = 0;        // 1 while the transparent pass runs
  uint8_t fogOn = 0;

  // The draw state of the mesh being drawn, rebuilt by each material setup.
  int32_t setupList[kMaxLightingSteps] = {};
  int32_t currentStep = -1;
  int32_t currentPass = -1;
  int32_t passCount = 0;
  int32_t stepCount = 0;
  uint8_t hardwareSkinning = 0;
  uint8_t transparent = 0;
  uint8_t fogPass = 0;
  MATERIAL* currentMaterial = nullptr;
  core::vec3_t objectPosition;
  float farExtent = 0.0f;
  float lightmapColour[3] = {};
  float shadowParameters[4] = {};
  int32_t passesApplied = -1;
  LightEntry* meshLights[kMaxMeshLights] = {};
  int meshLightCount = 0;
  int currentMeshLight = 0;

 private:
  void ScissorRectangle(LightEntry& entry, float radius) const;
  void ChooseMeshLights(const ZLod3& node, const scene::POSITION_NODE& owner);
  void BindVertexData(const ZLod3& node);
  void DrawSubMeshes(ZLod3& node, bool isFogPass, bool& isQueued);
  void SetUpMaterial(int materialId);
  void SelectStep();
  void ApplyPass();
  void BindPassTextures(const ShaderPass& pass);
  void SetPassParameters(const ShaderPass& pass);
  const LightEntry* CurrentLight() const;
  void SkyProjection() const;

  const Shader* currentShader = nullptr;
  int terrainCounter = 0;
  int intensityCounter = 0;
};

}  // namespace render
