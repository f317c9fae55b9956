// Rigid bodies: shapes, integration, rest, placing and posing (see RigidBody.h).
#include "physics/RigidBody.h"

#include <algorithm>
#include <cstring>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "physics/PhysicsWorld.h"
#include "scene/Bone.h"

namespace physics {

namespace {

// The box's hull edges, then its diagonals (the vertical edges again among them).
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Together with kBoxEdges this joins every pair of the 8 corners, 8 * 7 / 2 = 28, so the box can
// neither shear nor fold; the four vertical edges are held twice a pass.
constexpr int kBoxInner[20][2] = {{0, 6}, {1, 7}, {2, 4}, {3, 5}, {0, 2}, {1, 3}, {4, 6},
                                  {5, 7}, {0, 4}, {0, 5}, {0, 7}, {1, 4}, {1, 5}, {1, 6},
                                  {2, 5}, {2, 6}, {2, 7}, {3, 4}, {3, 6}, {3, 7}};
// The order of the three indices sets the sign of FaceNormal: (0, 1, 2) and (0, 2, 1) point
// opposite ways.
constexpr BodyFace kBoxFaces[12] = {{0, 1, 2}, {2, 3, 0}, {7, 6, 5}, {5, 4, 7}, {4, 1, 0}, {1, 4, 5},
                                    {5, 2, 1}, {2, 5, 6}, {6, 3, 2}, {3, 6, 7}, {7, 0, 3}, {0, 7, 4}};
// Indices 0 to 7 are the first box and 8 to 15 the second, so these faces are valid only on the
// points of BuildCross.
constexpr BodyFace kCrossFaces[24] = {
    {0, 1, 2},   {2, 3, 0},    {7, 6, 5},    {5, 4, 7},   {4, 1, 0},    {1, 4, 5},
    {5, 13, 9},  {9, 1, 5},    {6, 3, 2},    {3, 6, 7},   {2, 10, 14},  {14, 6, 2},
    {8, 9, 10},  {10, 11, 8},  {15, 14, 13}, {13, 12, 15}, {4, 8, 12},  {8, 4, 0},
    {13, 10, 9}, {10, 13, 14}, {7, 15, 11},  {11, 3, 7},  {15, 8, 11},  {8, 15, 12}};

constexpr float kBodyInverseMass = 1.0f;

static_assert(std::size(kBoxFaces) <= kMaxBodyFaces && std::size(kCrossFaces) <= kMaxBodyFaces);
static_assert(16 <= kMaxBodyPoints);

}  // namespace

// Since previous stays put, this also scales the point's Verlet velocity by 1 - blend: position
// 10, previous 8 and blend 0.25 give 9.5, so the motion drops from 2 to 1.5.
void BlendPoint(MassPoint& point, float blend) {
  const float keep = 1.0f - blend;
  point.position.x = point.position.x * keep + point.previous.x * blend;
  point.position.y = point.position.y * keep + point.previous.y * blend;
  point.position.z = point.position.z * keep + point.previous.z * blend;
}

// Leaves z alone, so damping sideways motion does not slow a fall.
void BlendPointXY(MassPoint& point, float blend) {
  const float keep = 1.0f - blend;
  point.position.x = point.position.x * keep + point.previous.x * blend;
  point.position.y = point.position.y * keep + point.previous.y * blend;
}

RigidBody::RigidBody(const char* shapeName, const scene::Bone* bones) : cache(std::make_unique<CollisionCache>()) {
  cache->Clear();
  cache->triangleCount = -1;
  const char* const text = shapeName ? shapeName : "";
  collidesWithPlayer = text[0] == '_' ? 0 : 1;
  const core::vec3_t halfSize = bones ? bones[0].halfSize : core::vec3_t();
  // The mark may stand second so that it combines with a leading underscore: "_#" gives a cross
  // that ignores the player. An empty name stops at text[0] and becomes a box.
  const bool isCross = text[0] == '#' || (text[0] != '\0' && text[1] == '#');
  if (isCross) {
    BuildCross(halfSize);
  } else {
    BuildBox(halfSize);
  }
  std::strncpy(name, text, sizeof(name) - 1);
}

RigidBody::~RigidBody() = default;

// Replaces all points and constraints, so positions, motion and changed inverse masses are lost.
// The points come first because the constraints are constructed from them.
void RigidBody::BuildBox(const core::vec3_t& h) {
  points.assign(8, MassPoint());
  for (int k = 0; k < 8; ++k) points[static_cast<size_t>(k)].Init(BoxCorner(h, k), kBodyInverseMass);
  constraints.clear();
  constraints.reserve(32);
  for (const auto& edge : kBoxEdges) constraints.emplace_back(edge[0], edge[1], points.data(), 1);
  for (const auto& pair : kBoxInner) constraints.emplace_back(pair[0], pair[1], points.data(), 0);
  faces.assign(std::begin(kBoxFaces), std::end(kBoxFaces));
}

void RigidBody::BuildCross(const core::vec3_t& h) {
  points.assign(16, MassPoint());
  for (int k = 0; k < 8; ++k) {
    const core::vec3_t corner = BoxCorner(h, k);
    points[static_cast<size_t>(k)].Init(corner, kBodyInverseMass);
    // The second box: the first turned a quarter about z (x and y swapped in size).
    points[static_cast<size_t>(k + 8)].Init(BoxCorner(core::vec3_t(h.y, h.x, h.z), k), kBodyInverseMass);
  }
  constraints.clear();
  // Two boxes of 32 constraints, 20 + 20 crosswise ties and 8 corner ties make 112.
  constraints.reserve(112);
  for (int base : {0, 8}) {
    for (const auto& edge : kBoxEdges) constraints.emplace_back(edge[0] + base, edge[1] + base, points.data(), 1);
    for (const auto& pair : kBoxInner) constraints.emplace_back(pair[0] + base, pair[1] + base, points.data(), 0);
  }
  // The pair (0, 6) ties 8 to 6 here and 0 to 14 in the next loop, which locks the two boxes
  // together.
  for (const auto& pair : kBoxInner) constraints.emplace_back(pair[0] + 8, pair[1], points.data(), 0);
  for (const auto& pair : kBoxInner) constraints.emplace_back(pair[0], pair[1] + 8, points.data(), 0);
  for (int k = 0; k < 8; ++k) constraints.emplace_back(k, k + 8, points.data(), 1);
  faces.assign(std::begin(kCrossFaces), std::end(kCrossFaces));
}

bool RigidBody::Integrate() {
  if (isAsleep) return false;
  if (master) {
    // The master may have been rebuilt with fewer points (FollowBone turns a cross
    // into a box): only the points both have are copied.
    const size_t count = std::min(points.size(), master->points.size());
    // Copied at every awake step, so a mass changed on the master reaches its clones without a
    // call to them.
    for (size_t i = 0; i < count; ++i) points[i].inverseMass = master->points[i].inverseMass;
  }
  for (MassPoint& point : points) {
    point.acceleration.z = kBodyGravity;
    VerletStep(point);
  }
  // Taken after all points have moved. A sleeping body returns earlier and keeps its last centre,
  // which WakeTouching relies on.
  centre = GetCentre();
  averageMotion = AverageMotion();
  return true;
}

void RigidBody::SatisfyConstraints() {
  // Constraints share points, so satisfying one disturbs its neighbours; repeated passes bring
  // them all closer to their lengths.
  for (int pass = 0; pass < iterations; ++pass) {
    for (VerletConstraint& constraint : constraints) SatisfyConstraint(constraint, points.data());
  }
}

// Sleep needs kRestSteps + 1 quiet calls in a row, and one call at or above kQuietMotion starts
// the count again. The other branches clear isAsleep, so this is a test for bodies that are awake.
void RigidBody::RestTest() {
  if (AverageMotion() >= kQuietMotion) {
    restCounter = 0;
    isAsleep = 0;
  } else if (restCounter >= kRestSteps) {
    // Drops the leftover Verlet velocity, so the body does not lurch when it is woken later.
    for (MassPoint& point : points) point.previous = point.position;
    isAsleep = 1;
    restCounter = 0;
  } else {
    ++restCounter;
    isAsleep = 0;
  }
}

core::vec3_t RigidBody::GetCentre() const {
  core::vec3_t sum;
  if (points.empty()) return sum;
  for (const MassPoint& point : points) sum.AddAssign(point.position);
  sum.ScaleAssign(1.0f / static_cast<float>(points.size()));
  return sum;
}

// Averages the lengths of the motions, not the motions themselves, so a body spinning in place
// counts as moving: +2 and -2 give 2, not 0.
float RigidBody::AverageMotion() const {
  if (points.empty()) return 0.0f;
  float sum = 0.0f;
  for (const MassPoint& point : points) {
    core::vec3_t motion;
    point.position.Sub(motion, point.previous);
    sum += motion.Len();
  }
  return sum / static_cast<float>(points.size());
}

// Treats the current positions as offsets local to the bone, so the points must be freshly built;
// a second call would transform them again. The body ends with no velocity.
void RigidBody::PlaceAtBone(scene::Bone* target) {
  bone = target;
  if (!target) return;
  for (MassPoint& point : points) {
    core::vec3_t local;
    point.position.Add(local, target->centre);
    local.Transform(target->world, point.position);
    point.previous = point.position;
  }
}

void RigidBody::FollowBone(scene::Bone* target) {
  bone = target;
  if (!target) return;
  // Saved before BuildBox overwrites the points. They become the previous positions below, so the
  // bone's movement since the last call turns into the body's velocity.
  std::vector<core::vec3_t> former;
  former.reserve(points.size());
  for (const MassPoint& point : points) former.push_back(point.position);
  BuildBox(target->halfSize);
  PlaceAtBone(target);
  const size_t count = std::min(former.size(), points.size());
  for (size_t i = 0; i < count; ++i) {
    MassPoint& point = points[i];
    point.previous = former[i];
    core::vec3_t motion;
    point.position.Sub(motion, point.previous);
    point.speed = motion.Len();
  }
}

void RigidBody::PoseBone(bool force, float factor) {
  // Corner 4 is read below, hence at least five points. With force, a sleeping body is posed too.
  if (!bone || points.size() < 5 || (!force && isAsleep)) return;
  std::vector<core::vec3_t> posed(points.size());
  core::vec3_t sum;
  for (size_t n = 0; n < points.size(); ++n) {
    const MassPoint& point = points[n];
    core::vec3_t& q = posed[n];
    q.x = point.previous.x * (1.0f - factor) + point.position.x * factor;
    q.y = point.previous.y * (1.0f - factor) + point.position.y * factor;
    q.z = point.previous.z * (1.0f - factor) + point.position.z * factor;
    sum.AddAssign(q);
  }
  sum.ScaleAssign(1.0f / static_cast<float>(points.size()));
  bone->position = sum;
  core::vec3_t axes[3];
  // Corner 0 is the origin of the frame: corner 3 lies along x, 1 along y and 4 along z. In a
  // cross these belong to the first box, so the second does not affect the rotation.
  posed[3].Sub(axes[0], posed[0]);
  posed[1].Sub(axes[1], posed[0]);
  posed[4].Sub(axes[2], posed[0]);
  core::Matrix4x4 rotation;
  for (int column = 0; column < 3; ++column) {
    axes[column].normalize();
    rotation.m[4 * column + 0] = axes[column].x;
    rotation.m[4 * column + 1] = axes[column].y;
    rotation.m[4 * column + 2] = axes[column].z;
  }
  bone->rotation.FromMatrix(rotation);
}

float RigidBody::BoneRadius() const { return bone ? bone->radius : 0.0f; }

// Wakes a whole pile: each woken body wakes its own sleeping neighbours. Touching means bounding
// spheres overlap, so radii 10 and 15 wake at a distance of 24 but not 25.
void RigidBody::WakeTouching(const PhysicsWorld& world) {
  const float radius = BoneRadius();
  for (int i = 0; i < world.BodyCount(); ++i) {
    RigidBody* other = world.Body(i);
    if (!other || other == this || !other->isAsleep) continue;
    core::vec3_t apart;
    other->centre.Sub(apart, centre);
    if (apart.Len() < radius + other->BoneRadius()) {
      // Cleared before the recursion; otherwise two neighbours would call each other without end.
      other->isAsleep = 0;
      other->WakeTouching(world);
    }
  }
}

// Shape comes from the name and bones, and only inverse masses are copied, not positions or
// motion. The copy keeps a plain pointer to this body, which must outlive the copy's use of it in
// Integrate.
std::unique_ptr<RigidBody> RigidBody::Clone(const scene::Bone* bones) const {
  auto copy = std::make_unique<RigidBody>(name, bones);
  const size_t count = std::min(copy->points.size(), points.size());
  for (size_t i = 0; i < count; ++i) copy->points[i].inverseMass = points[i].inverseMass;
  copy->master = const_cast<RigidBody*>(this);
  return copy;
}

// Computed from the current positions, so it follows the body as it turns. The face index is not
// checked and must lie within faces.
core::vec3_t RigidBody::FaceNormal(int face) const {
  const BodyFace& f = faces[static_cast<size_t>(face)];
  const core::vec3_t& p = points[static_cast<size_t>(f.i)].position;
  core::vec3_t u;
  core::vec3_t v;
  points[static_cast<size_t>(f.j)].position.Sub(u, p);
  points[static_cast<size_t>(f.k)].position.Sub(v, p);
  core::vec3_t normal;
  u.Cross(normal, v);
  normal.normalize();
  return normal;
}

}  // namespace physics
