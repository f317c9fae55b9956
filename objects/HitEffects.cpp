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

// Corner k of triangle in the world. A node skinned on the CPU keeps its vertices posed in
// its own copy; one skinned by the GPU (or a pool template) has only the mesh as it was
// modelled, so the corner goes through the skin matrix of its first bone (the owner's
// bone times the mesh's bind matrix), as the drawing does: on a crate that was pushed
// or a door that swung, effects and marks land on the face that is shown.
core::vec3_t WorldCorner(const render::ZLod3& node, const scene::GAME_OBJECT& owner, int triangle, int k) {
  const float* vertex = node.GetIndexedVertex(3 * triangle + k);
  const core::vec3_t stored(vertex[0], vertex[1], vertex[2]);
  const render::Meat* mesh = node.Mesh();
  if (!node.vertexCopy.empty() || !mesh) return stored;
  const size_t vertexIndex = mesh->indices[size_t(3 * triangle + k)];
  int bone = 0;
  if (vertexIndex < mesh->skin.size()) bone = static_cast<int>(mesh->skin[vertexIndex].boneIndices[0]);
  const scene::Bone* ownerBone = owner.FindBone(bone);
  if (!ownerBone) return stored;
  core::Matrix4x4 skin = ownerBone->world;
  if (bone < static_cast<int>(mesh->boneMatrices.size())) {
    ownerBone->world.Multiply(mesh->boneMatrices[size_t(bone)], skin);
  }
  core::vec3_t world;
  stored.Transform(skin, world);
  return world;
}

// The triangle's corners in the world and its unit normal ((b - a) x (c - a)); the
// caller has checked that the mesh has the triangle.
void WorldTriangle(const render::ZLod3& node, const scene::GAME_OBJECT& owner, int triangle, core::vec3_t corners[3],
                   core::vec3_t& normal) {
  for (int k = 0; k < 3; ++k) corners[k] = WorldCorner(node, owner, triangle, k);
  core::vec3_t ab;
  core::vec3_t ac;
  corners[1].Sub(ab, corners[0]);
  corners[2].Sub(ac, corners[0]);
  ab.Cross(normal, ac);
  if (normal.Len() != 0.0f) normal.normalize();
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
  core::vec3_t corners[3];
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
    WorldTriangle(*mesh, owner, triangle, corners, facing);
  }
  (void)effect->SetBonePosition(0, place);
  if (scene::Bone* root = effect->FindBone(0)) root->rotation.FromTwoVectors(core::vec3_t(0, 0, 1), facing);

  if (!isBoneHit && kind != -1) {
    if (WallMarks* wallMarks = Objects().wallMarks) {
      wallMarks->PlaceWallMark(kind, point, corners, -1.0f, -1.0f);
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
