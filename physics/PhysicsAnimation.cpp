// The rigid-body link (see PhysicsAnimation.h).
#include "physics/PhysicsAnimation.h"

#include <cstring>
#include <limits>

#include "core/Log.h"
#include "physics/GibAnimation.h"
#include "physics/PhysicsWorld.h"
#include "physics/RagdollAnimation.h"
#include "physics/RigidBody.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace physics {

namespace {

PhysicsLinkContext emptyContext;
PhysicsLinkContext* installedContext = nullptr;

constexpr float kMassScale = 100.0f;        // inverse mass = 100 / model_mass
constexpr float kHitScale = 0.5882353f;     // 1 / 1.7
constexpr int kHitRepeats = 6;
constexpr int kHitConstraintPasses = 5;
constexpr int kHitPointExtra = 5;
constexpr const char* kLineEnd = "\n\r";

scene::POSITION_NODE* BoneOwner(scene::LINK* node) {
  return node && node->GetType() == scene::kLinkTypeGameNode ? static_cast<scene::POSITION_NODE*>(node) : nullptr;
}

const char* OwnerName(scene::LINK* node) {
  const scene::POSITION_NODE* owner = BoneOwner(node);
  return owner ? owner->name : "";
}

// The whole number the text starts with; false without a leading digit. Large values
// stop at a billion (a mass nobody types), and before a digit that would carry them
// past the int range.
bool LeadingInteger(const char* text, int& value) {
  if (!text || *text < '0' || *text > '9') return false;
  value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const int digit = *text - '0';
    if (value < 1000000000 && value <= (std::numeric_limits<int>::max() - digit) / 10) value = value * 10 + digit;
  }
  return true;
}

int32_t FloatBits(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

scene::ANILINK* ConstructPhysicsAnimation(scene::LINK& owner) { return new PhysicsAnimation(&owner); }

// The element is always kept: what it lacks falls back to defaults with a log line.
bool ReadPhysicsAnimation(scene::ANILINK& link, const platform::XmlNode& element) {
  static_cast<PhysicsAnimation&>(link).LoadXML(element);
  return true;
}

}  // namespace

void InstallPhysicsLinkContext(PhysicsLinkContext* context) { installedContext = context; }

PhysicsLinkContext& PhysicsLinks() { return installedContext ? *installedContext : emptyContext; }

void RegisterPhysicsKinds(scene::NodeServices& services) {
  services.RegisterAniLinkKind("physics_animation",
                               scene::AniLinkKind{ConstructPhysicsAnimation, ReadPhysicsAnimation});
  RegisterRagdollKind(services);
  RegisterGibKind(services);
}

PhysicsAnimation::PhysicsAnimation(scene::LINK* ownerNode) { owner = ownerNode; }

PhysicsAnimation::~PhysicsAnimation() {
  if (!body) return;
  if (PhysicsWorld* world = PhysicsLinks().world) world->RemoveBody(bodyIndex, body.get());
}

void PhysicsAnimation::Adopt(std::unique_ptr<RigidBody> newBody) {
  if (body) {
    if (PhysicsWorld* world = PhysicsLinks().world) world->RemoveBody(bodyIndex, body.get());
  }
  body = std::move(newBody);
  bodyIndex = -1;
  if (!body) return;
  if (PhysicsWorld* world = PhysicsLinks().world) bodyIndex = world->AddBody(body.get());
}

void PhysicsAnimation::LoadXML(const platform::XmlNode& element) {
  scene::POSITION_NODE* node = BoneOwner(owner);
  if (node) {
    for (int i = 0; i < node->BoneCount(); ++i) node->UpdateBoneMatrix(i);
  }
  const platform::XmlNode* rigid = element.FirstChildElement("rigid_body");
  if (!rigid) {
    Adopt(nullptr);
    return;
  }
  const char* const file = rigid->Attribute("model_file");
  modelFile = file ? file : "";
  inverseMass = 1.0f;
  if (const char* mass = rigid->Attribute("model_mass")) {
    int wholeMass = 0;
    if (LeadingInteger(mass, wholeMass) && wholeMass > 0) {
      inverseMass = kMassScale / static_cast<float>(wholeMass);
    } else {
      // 100 / 0 would give the points infinite weight and the constraints NaN.
      WriteLogParams("Object \"%s\": model_mass \"%s\" is not a mass; the body weighs 100.", OwnerName(owner), mass);
    }
  }
  state = kBodyStateSimulated;
  int readState = 0;
  if (scene::ReadIntAttribute(*rigid, "state", readState)) state = readState;
  auto newBody = std::make_unique<RigidBody>(modelFile.c_str(), node && node->BoneCount() > 0 ? &node->bones[0] : nullptr);
  for (MassPoint& point : newBody->points) point.inverseMass = inverseMass;
  Adopt(std::move(newBody));
}

std::string PhysicsAnimation::SaveXML() const {
  std::string text = std::string("<physics_animation>") + kLineEnd;
  if (body) {
    char mass[64];
    std::snprintf(mass, sizeof(mass), "%.2f", kMassScale / inverseMass);
    text += "<rigid_body model_file=\"" + platform::EscapeXml(modelFile) + "\" model_mass=\"" + mass + "\"";
    // The state was once left out, so inert and active props came back simulated and fell.
    if (state != kBodyStateSimulated) text += " state=\"" + std::to_string(state) + "\"";
    text += std::string("/>") + kLineEnd;
  }
  return text + "</physics_animation>" + kLineEnd;
}

scene::ANILINK* PhysicsAnimation::Clone() const {
  auto* copy = new PhysicsAnimation();
  copy->modelFile = modelFile;
  copy->state = state;
  copy->inverseMass = inverseMass;
  if (body) {
    const scene::POSITION_NODE* node = BoneOwner(owner);
    copy->Adopt(body->Clone(node && node->BoneCount() > 0 ? &node->bones[0] : nullptr));
  }
  return copy;
}

void PhysicsAnimation::Update(uint32_t /*timeMs*/) {
  if (!body) return;
  body->isEnabled = 1;
  body->owner = owner ? owner->Handle() : 0;
  scene::POSITION_NODE* node = BoneOwner(owner);
  scene::Bone* bone = node ? node->FindBone(0) : nullptr;
  if (!bone) return;
  const PhysicsLinkContext& links = PhysicsLinks();
  if (state == kBodyStateSimulated) {
    // Simulated from here on: the loader places every body this way before its
    // settling steps, which must move them, or crates placed in the air would hang
    // there until the first frame and fall in sight of the player. The first poses
    // are still to come, so even a body that fell asleep while settling poses its bone.
    body->isSimulating = 1;
    if (!body->bone) {
      node->UpdateBoneMatrix(0);
      body->PlaceAtBone(bone);
      return;
    }
    body->bone = bone;  // the owner may have made its bones anew
    body->PoseBone(firstPoses > 0, links.world ? links.world->Interpolation() : 0.0f);
    if (firstPoses > 0) --firstPoses;
    if (body->isHit) NotifyCollision();
    return;
  }
  if (state != kBodyStateInert && state != kBodyStateActive) return;
  accumulatedMs += links.scene ? static_cast<int>(links.scene->FrameTime()) : 0;
  if (accumulatedMs <= kFollowStepMs) return;
  const bool isActive = state == kBodyStateActive;
  // Each whole multiple of 33 below the accumulated time is one step of the bone.
  const int steps = (accumulatedMs - 1) / kFollowStepMs;
  if (!isActive) node->UpdateBoneMatrix(0);
  for (int i = 0; i < steps; ++i) {
    if (isActive) node->UpdateBoneMatrix(0);
    body->FollowBone(bone);
    body->isSimulating = isActive ? 1 : 0;
    body->isAsleep = isActive ? 0 : 1;
  }
  accumulatedMs -= steps * 1000 / 30;
  if (isActive && body->isHit) NotifyCollision();
}

void PhysicsAnimation::NotifyCollision() {
  if (!body->objectHit) {
    WriteLog("Error: object_hit field not set !!! Failed to send notify.");
    return;
  }
  scene::Scene* scene = PhysicsLinks().scene;
  if (!scene) return;
  scene::message m = scene::MakeMessage(scene::EM_COLLISION, owner ? owner->Handle() : 0);
  m.lparam = static_cast<int32_t>(body->objectHit);
  const core::vec3_t& point = body->hitPoint;
  const core::vec3_t& normal = body->hitNormal;
  const float values[6] = {point.x, point.y, point.z, normal.x, normal.y, normal.z};
  for (int i = 0; i < 6; ++i) m.i[i] = FloatBits(values[i]);
  m.i[6] = body->hitTriangle;
  // Both records carry the handles; one whose object is gone is dropped by the scene.
  scene::message toObject = m;
  scene->PostMessage(m);
  toObject.p_target = body->objectHit;
  scene->PostMessage(toObject);
}

void PhysicsAnimation::StopBody() {
  if (!body) return;
  for (MassPoint& point : body->points) point.previous = point.position;
}

void PhysicsAnimation::Hit(core::vec3_t direction, int point, float strength, bool allowDownward) {
  if (!body || point < 0 || point >= static_cast<int>(body->points.size())) return;
  direction.normalize();
  if (!allowDownward && direction.z < 0.0f) direction.z = 0.0f;
  const float k = strength * body->points[static_cast<size_t>(point)].inverseMass * kHitScale;
  core::vec3_t impulse;
  direction.Scaled(impulse, k);
  impulse.x /= 6.0f;
  impulse.y /= 6.0f;
  impulse.z /= 6.0f;
  core::vec3_t extra;
  impulse.Scaled(extra, static_cast<float>(kHitPointExtra));
  for (int repeat = 0; repeat < kHitRepeats; ++repeat) {
    for (MassPoint& each : body->points) each.position.AddAssign(impulse);
    body->points[static_cast<size_t>(point)].position.AddAssign(extra);
    body->isAsleep = 0;
    body->restCounter = 0;
    body->CollideWorld();
    for (int pass = 0; pass < kHitConstraintPasses; ++pass) body->SatisfyConstraints();
  }
  if (PhysicsWorld* world = PhysicsLinks().world) {
    body->WakeTouching(*world);
    world->WakeRagdollsNear(body->centre, body->BoneRadius());
  }
}

}  // namespace physics
