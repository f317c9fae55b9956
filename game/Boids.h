// BoidsController ("_boids"): a swarm of "bee" clones hung on the swarm's object, moved
// every 10 ms (once a frame at most) by the three flocking rules (cohesion, separation,
// alignment) and a soft wall at the faces of the object's bone 0 box. Positions are in
// the swarm object's frame, so the swarm moves with its object.
//
// Sizes: 20 bees, or the count a spawn point set before EM_CREATE (SetCountOverride);
// above 50 the swarm is cut to 50 and a negative size is none, each with a log line.
// With fewer than two bees the means of the other bees have nobody to average, so a
// lone bee keeps only separation and the wall.
//
// What this leaves to others: the pool's "bee" object (a missing one leaves the swarm
// without bees) and the spawn point that sizes a swarm it spawns.
#pragma once

#include <cstdint>
#include <string>

#include "core/Vector.h"
#include "game/Controller.h"

namespace scene {
struct message;
}

namespace game {

struct Boid {
  core::vec3_t position;  // in the swarm object's frame
  core::vec3_t velocity;  // per tick
  double yaw = 0.0;       // degrees
  double pitch = 0.0;     // degrees
  uint32_t bee = 0;       // node handle of the bee's object, 0 when its clone was missing
};

class BoidsController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::Boids;
  static constexpr int kMaxBoids = 50;
  static constexpr int kDefaultCount = 20;
  static constexpr int kStepMs = 10;

  BoidsController() : Controller(kType) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new BoidsController; }
  // The size and, with any bees, the first one's position.
  void DescribeFields(std::string& line) const override;

  // The size of a swarm before its EM_CREATE (the spawn point's remaining count); 0
  // keeps the default.
  void SetCountOverride(int32_t size) { countOverride = size; }

  // One tick of the rules over the first count boids, in index order, each seeing the
  // new values of those before it; then the bees are placed.
  void Step();

  Boid boids[kMaxBoids];
  int32_t count = kDefaultCount;
  core::vec3_t boundsMin;
  core::vec3_t boundsMax;
  double maxSpeed = 10.0;  // per tick
  int32_t countOverride = 0;

 private:
  void Create();
  void StepBoid(Boid& boid) const;
  void PlaceBees() const;
};

}  // namespace game
