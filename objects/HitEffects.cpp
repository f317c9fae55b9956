// Hit effects and directed marks.
#include "objects/HitEffects.h"

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "objects/ObjectContext.h"
#include "objects/WallMarks.h"
#include "render/ZLod3.h"
#include "scene/GameObject.h"
#include "scene/Scene.h"

namespace objects {

namespace {

constexpr int kSuperclassMonster = 2;

// The first mesh node of object's chain, or null.
const render::ZLod3* FirstMesh(const scene::GAME_OBJECT& object) {
  return static_cast<const render::ZLod3*>(scene::FirstNodeOfType(&object, scene::kLinkTypeMesh));
}

}  // namespace

scene::GAME_OBJECT* SpawnHitEffect(scene::GAME_OBJECT& owner, const core::vec3_t& point, const char* name, int bone,
                                   int triangle, int kind) {
  scene::Scene* scene = Objects().scene;
  if (!scene || !name) return nullptr;
  const bool isBoneHit = triangle == -1;
  scene::GAME_OBJECT* effect = scene->CloneObject(name, isBoneHit ? 0 : scene::kListDynamic);
  if (!effect) return nullptr;

  core::vec3_t place = point;
  core::vec3_t facing;
  if (isBoneHit) {
    owner.Attach(effect);
    effect->ownerBoneId = bone;
    // The full inverse: on a scaled bone the rigid one would put the effect at s^2 of
    // its distance from the bone.
    if (const scene::Bone* carrier = scene::OwnerBone(*effect)) {
      core::Matrix4x4 inverse;
      if (carrier->world.InverseAffine(inverse)) point.Transform(inverse, place);
      carrier->position.Sub(facing, carrier->centre);
      facing.normalize();
    }
  } else {
    const render::ZLod3* mesh = FirstMesh(owner);
    if (!mesh || !MeshHasTriangle(*mesh, triangle)) return nullptr;
    mesh->GetTriangleNormal(facing, triangle);
  }
  (void)effect->SetBonePosition(0, place);
  if (scene::Bone* root = effect->FindBone(0)) root->rotation.FromTwoVectors(core::vec3_t(0, 0, 1), facing);

  if (!isBoneHit && kind != -1) {
    if (WallMarks* wallMarks = Objects().wallMarks) {
      wallMarks->PlaceWallMark(kind, point, *FirstMesh(owner), triangle, -1.0f, -1.0f);
    }
  }
  return effect;
}

void PutMarkAtDirection(const core::vec3_t& start, const core::vec3_t& direction, int kind, float dist, float size,
                        float speed) {
  ObjectContext& context = Objects();
  if (!context.scene || !context.wallMarks) return;
  core::vec3_t hitPoint;
  int boneNumber = 0;
  int triangle = -1;
  const scene::GAME_OBJECT* hit =
      context.scene->GetRayCollision(start, direction, hitPoint, boneNumber, triangle, nullptr, dist, true, 0);
  if (!hit || hit->superclass == kSuperclassMonster) return;
  core::vec3_t offset;
  hitPoint.Sub(offset, start);
  if (!(offset.Len() < dist)) return;
  const render::ZLod3* mesh = FirstMesh(*hit);
  if (!mesh || triangle == -1 || kind == -1) return;
  context.wallMarks->PlaceWallMark(kind, hitPoint, *mesh, triangle, size, speed);
}

}  // namespace objects
