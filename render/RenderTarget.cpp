// The render target's record and its frame start: viewport and clear, projection and
// frustum, the update of the dynamic objects, the visible set through the rooms and
// its order. The drawing of the frame is the scene pass's.
//
// Updates run scripts, and a script may delete any object. A deleted object is freed
// when the update walk that deleted it returns, so between the updates of one frame
// every gathered or visible object is checked through its handle before it is touched,
// and the visible list is left holding only live objects.
#include "render/RenderTarget.h"

#include <cmath>

#include "core/Console.h"
#include "core/Log.h"
#include "render/Culling.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/RtBox.h"
#include "render/SceneObjectServices.h"
#include "render/VariableValue.h"
#include "scene/AreaManager.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace render {
namespace {

TargetContext emptyContext;
TargetContext* installedContext = &emptyContext;
RenderTarget* currentTarget = nullptr;

constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 30000.0f;
constexpr int kPlayerClass = 1;

// Whether the object still lives (its handle resolves to it); an object without a
// handle cannot be asked and counts as alive.
bool IsAlive(const scene::GAME_OBJECT* object, uint32_t handle) {
  return handle == 0 || scene::Services().NodeFromHandle(handle) == object;
}

}  // namespace

void InstallTargetContext(TargetContext* context) { installedContext = context ? context : &emptyContext; }
TargetContext& Targets() { return *installedContext; }

RenderTarget* CurrentTarget() { return currentTarget; }
void SetCurrentTarget(RenderTarget* target) { currentTarget = target; }

float ClampField(float field) {
  if (!(field > 0.0f)) return 0.0f;
  return field > kMaxField ? kMaxField : field;
}

RenderTarget::RenderTarget(const char* targetName) : pbuffer(std::make_unique<Pbuffer>(targetName)) {}

RenderTarget::~RenderTarget() {
  if (currentTarget == this) currentTarget = nullptr;
}

void RenderTarget::BeginScene(uint32_t timeMs) {
  currentTarget = this;
  pbuffer->MakeCurrent();
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.DepthMask(GL_TRUE);
  gl.ClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  gl.ClearStencil(0);

  const RenderDevice* device = Targets().device;
  SetViewportAndClear(IsMainTarget());

  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  MultiplyPerspective();
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadMatrixf(viewMatrix.m);

  deferredCount = 0;
  lightCount = 0;
  directionalLight.light = nullptr;
  isDeferredPass = false;

  gl.GetFloatv(GL_PROJECTION_MATRIX, projectionMatrix.m);
  projectionMatrix.Multiply(viewMatrix, viewProjectionMatrix);
  frustum.FromMatrix(viewProjectionMatrix);
  if (box) ClipAtBoxFace();

  scene::GAME_OBJECT* gathered[kMaxGatheredDynamics];
  const int gatheredCount = GatherDynamics(gathered, timeMs);
  CollectVisibleNodes(gathered, gatheredCount);
  UpdateVisibleNodes(timeMs);

  // A box's picture keeps the order and distances of the main view: its objects are
  // what the mirror shows of them.
  if (box) return;
  const core::vec3_t eye = device ? device->eyePosition : core::vec3_t();
  for (uint32_t i = 0; i < visibleCount; ++i) visibleNodes[i]->viewDistance = CameraDistance(*visibleNodes[i], eye);
  if (visibleCount >= 2) SortByDistance(visibleNodes, 0, static_cast<int>(visibleCount) - 1);
  if (IsMainTarget() && drawMode == DrawMode::Normal) Vegetation::Update(timeMs);
}

// The box's face: the near clipping plane moves onto the mirror's plane (the third row of
// the view-projection becomes the plane minus the fourth row), so nothing between the
// mirror and what it reflects is drawn; with the clip flag GL draws through that matrix
// too. The frustum is narrowed to the face as a portal would be.
void RenderTarget::ClipAtBoxFace() {
  const float* plane = box->plane;
  float* m = viewProjectionMatrix.m;
  m[2] = plane[0] - m[3];
  m[6] = plane[1] - m[7];
  m[10] = plane[2] - m[11];
  m[14] = plane[3] - m[15];
  if (box->clip) {
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(m);
  }
  frustum.FromMatrix(viewProjectionMatrix);
  const scene::LINK* parent = box->parent;
  if (!parent || parent->GetType() != scene::kLinkTypeGameNode) return;
  const auto& owner = static_cast<const scene::POSITION_NODE&>(*parent);
  if (owner.bones.empty()) return;
  const scene::Bone& bone = owner.bones[0];
  const core::vec3_t& half = bone.halfSize;
  const core::vec3_t corners[4] = {{half.x, half.y, 0.0f}, {half.x, -half.y, 0.0f}, {-half.x, -half.y, 0.0f},
                                   {-half.x, half.y, 0.0f}};
  core::vec3_t face[4];
  for (int i = 0; i < 4; ++i) corners[i].Transform(bone.world, face[i]);
  scene::Frustum narrowed = frustum;
  if (scene::PortalFrustum(frustum, narrowed, face)) frustum = narrowed;
}

bool RenderTarget::IsMainTarget() const {
  const RenderDevice* device = Targets().device;
  return device && device->mainTarget.get() == this;
}

void RenderTarget::MultiplyPerspective() const {
  const RenderDevice* device = Targets().device;
  const float deviceFov = device ? device->fieldOfViewDeg : 55.0f;
  const bool hasOwnFov = fieldOfViewDeg != 0.0f;
  const double aspect = hasOwnFov ? 1.0 : (4.0 / 3.0) / (1.0 - storedField);
  glu.Perspective(hasOwnFov ? fieldOfViewDeg : deviceFov, aspect, kNearPlane, kFarPlane);
}

// The main target keeps bands at the top and bottom of r_field's share together; a
// change of r_field clears the whole buffer once, so no old band stays.
void RenderTarget::SetViewportAndClear(bool isMainTarget) {
  const int width = pbuffer->width;
  const int height = pbuffer->height;
  if (!isMainTarget) {
    gl.Viewport(0, 0, width, height);
  } else {
    const float field = ClampField(VariableOr(core::cvar::r_field, 0.0f));
    const bool isFieldChanged = field != storedField;
    if (isFieldChanged) {
      gl.Viewport(0, 0, width, height);
      gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      storedField = field;
    }
    const float top = static_cast<float>(height) * storedField * 0.5f;
    const float rows = static_cast<float>(height) * (1.0f - storedField);
    gl.Viewport(0, static_cast<GLint>(top), width, static_cast<GLsizei>(rows));
    if (isFieldChanged) return;
  }
  // The sky covers the whole picture, so the colour needs no clear under it, unless
  // the lines of a wireframe or an asked-for clear would show what lies beneath.
  const scene::Scene* scene = Targets().scene;
  const bool isSkyCovering = drawMode == DrawMode::Normal && VariableOr(core::cvar::r_draw_sky, 1.0f) != 0.0f &&
                             VariableOr(core::cvar::r_clear_bb, 1.0f) == 0.0f && scene &&
                             !scene->fog.skyTexture.empty() && VariableOr(core::cvar::r_wireframe, 0.0f) == 0.0f;
  gl.Clear(isSkyCovering ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                         : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The dynamic objects with bones, the player's own only while the view is the player's,
// each updated once for this time value. At most kMaxGatheredDynamics; the rest are
// left out of this frame, said once until the list fits again.
int RenderTarget::GatherDynamics(scene::GAME_OBJECT** gathered, uint32_t timeMs) {
  const scene::Scene* scene = Targets().scene;
  if (!scene) return 0;
  uint32_t handles[kMaxGatheredDynamics];
  int count = 0;
  bool isFull = false;
  for (scene::GAME_OBJECT* object : scene->DynamicObjects()) {
    if (!object || object->BoneCount() == 0) continue;
    if (!scene->isPlayerView && object->objectClass == kPlayerClass) continue;
    if (box && (object == scene->CamObject() || (box->HasObjectList() && !box->IsListed(*object)))) continue;
    if (count == kMaxGatheredDynamics) {
      isFull = true;
      break;
    }
    handles[count] = object->Handle();
    gathered[count++] = object;
  }
  if (isFull && !isGatherFull) {
    WriteLogParams("Render target %s: more than %d dynamic objects, the rest not drawn", pbuffer->name.c_str(),
                   kMaxGatheredDynamics);
  }
  isGatherFull = isFull;
  for (int i = 0; i < count; ++i) {
    if (!IsAlive(gathered[i], handles[i])) {
      gathered[i] = nullptr;
      continue;
    }
    scene::LINK::UpdateTree(gathered[i], timeMs);
  }
  // The last update may have deleted objects gathered before it.
  for (int i = 0; i < count; ++i) {
    if (gathered[i] && !IsAlive(gathered[i], handles[i])) gathered[i] = nullptr;
  }
  return count;
}

// No rooms: nothing. One room: from room 0. Several: from the room of the eye.
void RenderTarget::CollectVisibleNodes(scene::GAME_OBJECT** gathered, int gatheredCount) {
  visibleCount = 0;
  if (box && box->HasObjectList()) {
    scene::GAME_OBJECT* listed[kMaxBoxObjects];
    const int listedCount = box->ListedObjects(listed, kMaxBoxObjects);
    visibleCount = uint32_t(scene::CullObjectList(frustum, visibleNodes, listed, listedCount, kMaxVisibleNodes));
    return;
  }
  scene::Scene* scene = Targets().scene;
  if (!scene) return;
  scene::AreaManager& areas = scene->areas;
  if (areas.RoomCount() == 0) return;
  const int room = areas.RoomCount() == 1 ? 0 : areas.FindRoom(frustum.apex);
  const int collected = areas.CollectVisible(frustum, visibleNodes, kMaxVisibleNodes, room, gatheredCount, gathered);
  visibleCount = static_cast<uint32_t>(collected > 0 ? collected : 0);
}

// Every visible object, its collected flag cleared, updated once for this time value
// (a gathered dynamic object has run already and does nothing more). Objects deleted
// meanwhile leave the list.
void RenderTarget::UpdateVisibleNodes(uint32_t timeMs) {
  uint32_t handles[kMaxVisibleNodes];
  for (uint32_t i = 0; i < visibleCount; ++i) handles[i] = visibleNodes[i]->Handle();
  for (uint32_t i = 0; i < visibleCount; ++i) {
    if (!IsAlive(visibleNodes[i], handles[i])) continue;
    visibleNodes[i]->isCollected = 0;
    scene::LINK::UpdateTree(visibleNodes[i], timeMs);
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < visibleCount; ++i) {
    if (IsAlive(visibleNodes[i], handles[i])) visibleNodes[kept++] = visibleNodes[i];
  }
  visibleCount = kept;
}

}  // namespace render
