// How a monster sees, hears and steers: four sensor rays from bone 0 each think step
// (front, both sides, ground), the choice of the enemy with its line of sight, the trail
// of the enemy's last seen positions while he is out of sight, hearing, and the move
// steps of walking and flying kinds, which return the vector to the goal and stop or
// resume the monster before obstacles. The kinds turn that vector into animation states.
#include <algorithm>
#include <bit>
#include <cmath>

#include "core/Log.h"
#include "core/Random.h"
#include "game/ai/MonsterAI.h"
#include "objects/ObjectContext.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace game::ai {

namespace {

constexpr float kGroundRayLength = 5000.0f;
constexpr int kGroundLostLimit = 300;
constexpr float kMinGroundDistance = 10.0f;
constexpr float kWalkingFrontCap = 200.0f;
constexpr int kTrailIntervalMs = 100;
constexpr int kRepickMs = 10000;
constexpr int kRepickSpreadMs = 30000;
constexpr int kStateHeard = 1;
constexpr int kStateDeaf = 6;  // a kind's state in which hearing changes nothing
// Flag bits of the scene's ray cast the monsters pass as they always have: 2 makes the
// room test coarse and the dynamic test read occluder volumes only, 16 keeps only
// dynamic objects of class 8 (doors).
constexpr int kRayCoarse = 2;
constexpr int kRaySensor = 18;

const core::vec3_t kNoEnemyWalk(0.99f, 0.99f, 0.0f);
const core::vec3_t kNoEnemyFly(99999.0f, 99999.0f, 99999.0f);

// v with z dropped, made unit; zero without a horizontal part.
core::vec3_t Horizontal(core::vec3_t v) {
  v.z = 0.0f;
  v.normalize();
  return v;
}

bool IsPlayer(const scene::GAME_OBJECT* object) {
  return object && object->objectClass == scene::kPlayerClass;
}

}  // namespace

float SignedAngleDeg(core::vec3_t a, core::vec3_t b, core::vec3_t c) {
  a.normalize();
  b.normalize();
  // The dot product of two unit vectors rounds past 1 now and then; arccos of that is
  // NaN, and a NaN bearing fails every comparison the kinds make. Clamped.
  const float cosine = std::clamp(Dot(a, b), -1.0f, 1.0f);
  // 180 / 3.14, not 180 / pi: the kinds' angle thresholds were tuned against it.
  const float angle = std::acos(cosine) * 57.324840764331206f;
  return Dot(c, a) < 0.0f ? -angle : angle;
}

void MonsterAI::BuildSensorRays() {
  if (!owner || owner->bones.empty()) return;
  const scene::Bone& bone = owner->bones[0];
  core::vec3_t up;
  bone.world.RotateVector(up, upAxis);
  const core::vec3_t upDirection(0.0f, 0.0f, up.z > 0.0f ? 1.0f : up.z < 0.0f ? -1.0f : 0.0f);
  core::vec3_t side;
  bone.world.RotateVector(side, sideAxis);
  side = Horizontal(side);
  core::vec3_t forward;
  core::vec3_t signedForward;
  forwardAxis.Scaled(signedForward, static_cast<float>(forwardSign));
  bone.world.RotateVector(forward, signedForward);
  forward = Horizontal(forward);
  const core::vec3_t centre = BoneCentre(*owner);
  core::vec3_t eye;
  upDirection.Scaled(eye, eyeHeight);
  eye.AddAssign(centre);
  sensorRange = frustrum_distance;
  const float length = sensorRange;
  core::vec3_t minusSide;
  side.Negated(minusSide);
  const struct {
    SensorRay& ray;
    core::vec3_t origin;
    core::vec3_t direction;
    float length;
  } rays[] = {
      {frontRay, eye, forward, length},
      {plusSideRay, eye, side, length},
      {minusSideRay, eye, minusSide, length},
      {groundRay, centre, core::vec3_t(0.0f, 0.0f, -1.0f), kGroundRayLength},
  };
  for (const auto& row : rays) {
    row.ray.origin = row.origin;
    row.ray.direction = row.direction;
    row.ray.length = row.length;
    core::vec3_t reach;
    row.direction.Scaled(reach, row.length);
    row.origin.Add(row.ray.end, reach);
    row.ray.isHit = 0;
    row.ray.hitObject = 0;
  }
  // The ground ray's end point has always been taken with the sensor range.
  groundRay.end = core::vec3_t(centre.x, centre.y, centre.z - length);
}

void MonsterAI::CastSensorRays(bool onlyTwoRays) {
  BuildSensorRays();
  scene::Scene* scene = objects::Objects().scene;
  if (!scene || !owner) return;
  const bool isGroundOnly = groundOnly != 0;
  SensorRay* const order[] = {&groundRay, &frontRay, &minusSideRay, &plusSideRay};
  const int count = isGroundOnly ? 1 : onlyTwoRays ? 2 : 4;
  for (int index = 0; index < count; ++index) {
    SensorRay& ray = *order[index];
    const bool isGround = &ray == &groundRay;
    core::vec3_t point;
    int bone = 0;
    int triangle = -1;
    const scene::GAME_OBJECT* hit = scene->GetRayCollision(ray.origin, ray.direction, point, bone, triangle, owner,
                                                           ray.length, isGround, isGround ? kRayCoarse : kRaySensor);
    ray.hitObject = hit ? hit->Handle() : 0;
    if (!hit) {
      ray.isHit = 0;
      continue;
    }
    ray.isHit = 1;
    ray.hitPoint = point;
    ray.hitTriangle = triangle;
    ray.hitBone = bone;
    ray.length = point.Minus(ray.origin).Len();
    ray.positionAtHit = BonePosition(*owner);
  }
}

bool MonsterAI::IsLineClear(core::vec3_t from, core::vec3_t to) const {
  scene::Scene* scene = objects::Objects().scene;
  if (!scene) return true;
  core::vec3_t direction = to.Minus(from);
  const float distance = direction.Len();
  if (!(distance > 0.0f)) return true;
  direction.normalize();
  core::vec3_t point;
  int bone = 0;
  int triangle = -1;
  return scene->GetRayCollision(from, direction, point, bone, triangle, owner, distance, true, 0) == nullptr;
}

void MonsterAI::Perceive(bool forceRepick, bool noTrail) {
  scene::Scene* scene = objects::Objects().scene;
  if (!scene || !owner) return;
  scene::GAME_OBJECT* candidate = Enemy();
  if (!candidate) enemy = 0;
  const uint32_t now = scene->GetTime();
  if (!candidate || static_cast<int32_t>(now - static_cast<uint32_t>(enemyRepickTime)) > 0 || forceRepick) {
    scene::GAME_OBJECT* player = scene->CamObject();
    candidate = IsPlayer(player) ? player : nullptr;
    enemyRepickTime = static_cast<int32_t>(now + kRepickMs + core::Random() % kRepickSpreadMs);
  }
  if (!candidate) return;
  // The player is aimed at his bone 2 (his head); one with fewer bones at bone 0.
  const int aimBone = IsPlayer(candidate) && candidate->IsBoneIndex(2) ? 2 : 0;
  const core::vec3_t aim = BoneCentre(*candidate, aimBone);
  prevSeenPosition = lastSeenPosition;
  lastSeenPosition = aim;
  const core::vec3_t eye = frontRay.origin;
  core::vec3_t toAim = aim.Minus(eye);
  const float distance = toAim.Len();
  enemyBearing = SignedAngleDeg(toAim, frontRay.end.Minus(frontRay.origin), plusSideRay.end.Minus(plusSideRay.origin));
  if (distance < frustrum_distance) {
    core::vec3_t direction = toAim;
    direction.normalize();
    core::vec3_t point;
    int bone = 0;
    int triangle = -1;
    const scene::GAME_OBJECT* hit =
        scene->GetRayCollision(eye, direction, point, bone, triangle, owner, distance, false, kRayCoarse);
    if (!hit || (IsPlayer(hit) && hit->superclass == kMonsterSuperclass)) {
      seesEnemy = 1;
      goalPosition = aim;
      SetEnemy(candidate);
      lastTrailTime = static_cast<int32_t>(now);
      trail.clear();
      trail.push_back(aim);
      return;
    }
    seesEnemy = 0;
  }
  if (!Enemy() || seesEnemy != 0 || noTrail) return;
  const core::vec3_t position = BoneCentre(*owner);
  const int trailCount = static_cast<int>(trail.size());
  if (static_cast<int32_t>(now - static_cast<uint32_t>(lastTrailTime + kTrailIntervalMs)) > 0 && trailCount >= 1 &&
      trailCount < kMaxTrailPoints) {
    const core::vec3_t newest = trail.back();
    if (!IsLineClear(newest, aim) && prevSeenPosition.Minus(newest).Len() > trailSpacing) {
      trail.push_back(prevSeenPosition);
    }
    lastTrailTime = static_cast<int32_t>(now);
  }
  core::vec3_t flat = position.Minus(goalPosition);
  flat.z = 0.0f;
  if (flat.Len() < trailSpacing && trail.size() > 1) {
    trail.erase(trail.begin());
    goalPosition = trail.front();
  }
}

void MonsterAI::OnAISound(const scene::message& m) {
  const scene::GAME_OBJECT* source = scene::Services().GameObjectFromHandle(static_cast<uint32_t>(m.lparam));
  if (!source || !owner) return;
  if (IsPlayer(source) && !Enemy()) {
    if (m.rparam == 0) SetEnemy(source);
    return;
  }
  const scene::GAME_OBJECT* current = Enemy();
  if (!current || current->objectClass != source->objectClass) return;
  heardPosition = core::vec3_t(std::bit_cast<float>(m.i[0]), std::bit_cast<float>(m.i[1]),
                               std::bit_cast<float>(m.i[2]));
  if (heardPosition.Minus(BonePosition(*owner)).Len() <= listen_distance && state != kStateDeaf) state = kStateHeard;
}

core::vec3_t MonsterAI::MoveStep(bool onlyTwoRays, bool forceRepick) {
  MonsterWalker* link = Walker();
  if (!link || !owner) return kNoEnemyWalk;
  CastSensorRays(onlyTwoRays);
  if (groundRay.isHit) {
    const scene::GAME_OBJECT* ground = scene::Services().GameObjectFromHandle(groundRay.hitObject);
    if (!IsPlayer(ground) && groundRay.length > kMinGroundDistance) link->SetGroundHeight(groundRay.hitPoint.z, ground);
    groundLostTicks = kGroundLostLimit;
  } else if (--groundLostTicks < 0) {
    const core::vec3_t at = BonePosition(*owner);
    WriteLogParams("Monster %s at %.2f,%.2f,%.2f have no ground! I'm quit!", owner->name, at.x, at.y, at.z);
    if (scene::Scene* scene = objects::Objects().scene) scene->DeleteObject(owner);
    enemy = 0;
    return {};
  }
  Perceive(forceRepick, false);
  if (!Enemy()) return kNoEnemyWalk;
  const core::vec3_t toGoal = goalPosition.Minus(frontRay.origin);
  if (groundOnly) return toGoal;
  if (frontRay.isHit && frontRay.length < std::min(front_attack_distance, kWalkingFrontCap)) {
    Stop();
    return toGoal;
  }
  if (!onlyTwoRays && ((plusSideRay.isHit && plusSideRay.length < side_attack_distance[0]) ||
                       (minusSideRay.isHit && minusSideRay.length < side_attack_distance[1]))) {
    Stop();
    return toGoal;
  }
  Resume();
  if (MonsterWalker* still = Walker()) still->SetTargetForward(toGoal);
  return toGoal;
}

core::vec3_t MonsterAI::FlyStep(bool onlyTwoRays) {
  CastSensorRays(onlyTwoRays);
  Perceive(false, true);
  if (!Enemy()) return kNoEnemyFly;
  const core::vec3_t toGoal = goalPosition.Minus(frontRay.origin);
  if ((frontRay.isHit && frontRay.length < front_attack_distance) ||
      (plusSideRay.isHit && plusSideRay.length < side_attack_distance[0]) ||
      (minusSideRay.isHit && minusSideRay.length < side_attack_distance[1])) {
    Stop();
    return toGoal;
  }
  Resume();
  return toGoal;
}

}  // namespace game::ai
