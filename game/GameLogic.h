// Game logic's hold on the engine: what main builds once the scene, the node services
// and the script cache stand. It fills the node seams (the controller factory, the
// script's "self", EM_CREATE, script timers), points timers and proximity queries at
// the scene, and gives all of it back when it goes. Tests build their own on their
// scene. One at a time; main thread only.
#pragma once

#include <string>

#include "game/ScriptCache.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace game {

class GameLogic {
 public:
  GameLogic(scene::Scene& scene, scene::NodeServices& services, ScriptCache& scripts);
  ~GameLogic();
  GameLogic(const GameLogic&) = delete;
  GameLogic& operator=(const GameLogic&) = delete;

 private:
  scene::Scene& scene;
  scene::NodeServices& services;
};

// The fields game logic adds to an object's dumpstate line: " class=.. superclass=..
// controller=<class>", the controller's own fields, " timers=" and the live timers as
// id:due:interval:count separated by commas ("none" without any).
void AppendObjectState(std::string& line, const scene::GAME_OBJECT& object);

}  // namespace game
