// Explosions, scrolling materials and emitter rates of the monster kinds (see
// MonsterEffects.h).
#include "game/ai/MonsterEffects.h"

#include "anim/Animation.h"
#include "core/Log.h"
#include "game/EffectKit.h"
#include "game/Explosion.h"
#include "game/ai/MonsterAI.h"
#include "objects/ParticleEmitter.h"
#include "scene/MeshMaterials.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace game::ai {

namespace {

// True when node hangs on root, however deep.
bool IsUnder(const scene::LINK* node, const scene::LINK& root) {
  // The walk starts at node itself, so root counts as being under root and an emitter that is root
  // gets the rate too.
  for (const scene::LINK* up = node; up; up = up->parent) {
    if (up == &root) return true;
  }
  return false;
}

}  // namespace

scene::GAME_OBJECT* SpawnExplosion(const core::vec3_t& at, float radius, float power) {
  scene::GAME_OBJECT* blast = CloneEffect("explosion", scene::kListDynamic);
  if (!blast) return nullptr;
  (void)blast->SetBonePosition(0, at);
  SetBoneRadius(*blast, radius);
  // The power can be set only through the controller, so a clone without one is still returned,
  // placed and sized.
  if (auto* explosion = CloneController<ExplosionController>(blast)) explosion->power = power;
  return blast;
}

void SetEmitterRate(scene::LINK& root, float particlesPerSecond) {
  // The chain from root holds all its descendants, but also whatever was attached to
  // the chain's head after root: the parents tell them apart.
  for (scene::LINK* node = &root; node; node = node->GetChild()) {
    // The type is tested first, so the climb through the parents is made only for emitters.
    if (node->GetType() != scene::kLinkTypeParticleEmitter || !IsUnder(node, root)) continue;
    static_cast<objects::PART_EMITTER*>(node)->particlesPerSecond = particlesPerSecond;
  }
}

bool UvScroll::BindNode(const scene::LINK& node, int index) {
  scene::MeshMaterials* materials = anim::Animations().materials;
  // Without a material table the id stays 0, and the test below returns before materials is
  // dereferenced.
  const int id = materials ? materials->GetMatID(node, index) : 0;
  scene::MaterialUV uv;
  if (id == 0 || !materials->GetUV(id, uv) || !uv.shift) return false;
  mesh = node.Handle();
  subMesh = index;
  // Scrolling goes on from the shift the material has now. The members are written only on
  // success, so a failed bind leaves them as they were.
  shift = *uv.shift;
  return true;
}

bool UvScroll::BindFirst(const scene::GAME_OBJECT& owner, int index, const char* missingLine) {
  // Unbound first, so a second bind that finds nothing does not keep the earlier mesh.
  mesh = 0;
  for (const scene::LINK* node = scene::FirstNodeOfType(&owner, scene::kLinkTypeMesh); node;
       node = scene::FirstNodeOfType(node->GetChild(), scene::kLinkTypeMesh)) {
    if (BindNode(*node, index)) return true;
    WriteLog(missingLine);
  }
  return false;
}

bool UvScroll::BindLast(const scene::GAME_OBJECT& owner, int index, const char* missingLine) {
  mesh = 0;
  for (const scene::LINK* node = scene::FirstNodeOfType(&owner, scene::kLinkTypeMesh); node;
       node = scene::FirstNodeOfType(node->GetChild(), scene::kLinkTypeMesh)) {
    if (BindNode(*node, index)) continue;
    // Undoes a bind made by an earlier mesh node. With mesh A having the material and B after it
    // lacking it, the result is unbound; in the order B, A it is bound to A.
    mesh = 0;
    WriteLog(missingLine);
  }
  return IsBound();
}

// Handle and material id are resolved anew at each call, and the pointer is used at once by the
// callers, never stored.
core::vec3_t* UvScroll::ShiftField() const {
  const scene::LINK* node = mesh != 0 ? scene::Services().NodeFromHandle(mesh) : nullptr;
  scene::MeshMaterials* materials = anim::Animations().materials;
  if (!node || !materials) return nullptr;
  scene::MaterialUV uv;
  const int id = materials->GetMatID(*node, subMesh);
  return id != 0 && materials->GetUV(id, uv) ? uv.shift : nullptr;
}

void UvScroll::Advance(uint32_t frameMs, float speedPerMs) {
  core::vec3_t* field = ShiftField();
  if (!field) return;
  // The step grows with the frame time: 20 ms at 0.001 per ms lowers v by 0.02. The kept shift
  // stands still while the field cannot be resolved.
  shift.y -= static_cast<float>(frameMs) * speedPerMs;
  *field = shift;
}

void UvScroll::Apply() const {
  if (core::vec3_t* field = ShiftField()) *field = shift;
}

}  // namespace game::ai
