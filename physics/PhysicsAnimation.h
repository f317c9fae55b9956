// PhysicsAnimation (element "physics_animation"): the link that gives an object a rigid
// body. It reads the body's shape code and mass, owns the body and keeps it in the
// physics world's table, and at each update either poses the object's bone 0 from the
// body (state 1, simulated) or drags the body along with the animated bone every 33 ms
// of game time (state 0 inert, state 2 active). Contacts become EM_COLLISION messages
// for the object and for what it hit. Game logic stops the body and hits it.
//
// The world and the scene reach the links through the installed context: main installs
// it after the world exists and uninstalls it before the world goes; links destroyed
// later release their bodies without a world to unregister from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Vector.h"
#include "scene/Link.h"

namespace platform {
class XmlNode;
}
namespace scene {
class NodeServices;
class Scene;
}  // namespace scene

namespace physics {

class PhysicsWorld;
class RigidBody;

// Where a gib's death leaves its blood mark: the directed wallmark of objects/, which
// main installs; tests install a recording one.
class MarkSeam {
 public:
  virtual ~MarkSeam() = default;
  // A ray from `from` along direction, up to dist; a wallmark of that id where it meets
  // geometry. size and speed -1 take the wallmark's defaults.
  virtual void PutMarkAtDirection(const core::vec3_t& from, const core::vec3_t& direction, int wallmarkId, float dist,
                                  float size, float speed) = 0;
};

struct PhysicsLinkContext {
  PhysicsWorld* world = nullptr;  // null: rigid bodies are made but never registered
  scene::Scene* scene = nullptr;  // null: frame time 0, no messages, no gib objects
  MarkSeam* marks = nullptr;      // null: gibs leave no marks
};
void InstallPhysicsLinkContext(PhysicsLinkContext* context);
PhysicsLinkContext& PhysicsLinks();

// Registers "physics_animation", "ragdoll_animation" and "gib_animation" with the node
// services. Once at start.
void RegisterPhysicsKinds(scene::NodeServices& services);

constexpr int kBodyStateInert = 0;      // follows the bone, asleep
constexpr int kBodyStateSimulated = 1;  // poses the bone
constexpr int kBodyStateActive = 2;     // follows the bone, collides
// Kinematic states move the body every whole step of this many milliseconds.
constexpr int kFollowStepMs = 33;

class PhysicsAnimation : public scene::ANILINK {
 public:
  explicit PhysicsAnimation(scene::LINK* ownerNode = nullptr);
  ~PhysicsAnimation() override;  // unregisters and releases the body

  // "<physics_animation>", the rigid_body line when there is a body (with state="%d"
  // after model_mass when the present state is not 1), "</physics_animation>"; every
  // line ended by "\n\r".
  std::string SaveXML() const override;
  // The same shape, masses and state; the new body is registered, its master this body.
  ANILINK* Clone() const override;
  void Update(uint32_t timeMs) override;
  int GetType() const override { return scene::kAnimationClassRigidBody; }

  // The first rigid_body child: model_file, model_mass (its leading digits; none or 0
  // logs and takes inverse mass 1, as a missing one), state. Without one: no body.
  void LoadXML(const platform::XmlNode& element);

  // The body keeps its place and loses its velocity.
  void StopBody();
  // An impulse of strength along direction (its downward part dropped unless
  // allowDownward) on one point, shared by the constraints; wakes what the body touches.
  void Hit(core::vec3_t direction, int point, float strength, bool allowDownward);

  RigidBody* Body() const { return body.get(); }
  int BodyIndex() const { return bodyIndex; }
  int State() const { return state; }
  void SetState(int newState) { state = newState; }
  int AccumulatedMs() const { return accumulatedMs; }
  float InverseMass() const { return inverseMass; }
  const std::string& ModelFile() const { return modelFile; }

 private:
  void Adopt(std::unique_ptr<RigidBody> newBody);
  void FollowSteps(bool isActive);
  void NotifyCollision();

  std::string modelFile;
  int state = kBodyStateSimulated;
  int accumulatedMs = 0;
  int firstPoses = 2;
  int bodyIndex = -1;  // -1: no body, or the world's table was full
  float inverseMass = 1.0f;
  std::unique_ptr<RigidBody> body;
};

}  // namespace physics
