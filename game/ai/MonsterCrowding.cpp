// The separation of overlapping monsters, once a frame before the physics steps: the
// positions move directly, so the animation and physics of the frame start apart.
#include "game/ai/InstallMonsterAI.h"
#include "game/ai/MonsterAI.h"
#include "scene/Scene.h"

namespace game::ai {

namespace {

bool IsPushed(const scene::GAME_OBJECT* object) {
  return object && object->superclass == kMonsterSuperclass && object->objectClass != scene::kPlayerClass &&
         object->objectClass != kTentacleClass && !object->bones.empty();
}

}  // namespace

void PushApartMonsters(const scene::Scene& scene) {
  const std::vector<scene::GAME_OBJECT*>& objects = scene.DynamicObjects();
  for (size_t a = 0; a < objects.size(); ++a) {
    if (!IsPushed(objects[a])) continue;
    scene::Bone& boneA = objects[a]->bones[0];
    for (size_t b = a + 1; b < objects.size(); ++b) {
      if (!IsPushed(objects[b])) continue;
      scene::Bone& boneB = objects[b]->bones[0];
      core::vec3_t apart = boneA.position.Minus(boneB.position);
      const float distance = apart.Len();
      const float reach = (boneA.radius + boneB.radius) * 0.5f;
      if (!(distance < reach)) continue;
      apart.normalize();
      const float half = (reach - distance) * 0.5f;
      core::vec3_t step;
      apart.Scaled(step, half);
      boneA.position.AddAssign(step);
      boneB.position.SubAssign(step);
    }
  }
}

}  // namespace game::ai
