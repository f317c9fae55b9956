// The console's hands on the scene: the "map" and "spawn" hooks, and the test aid
// "dumpstate", which writes "state.txt" in the game folder: the game time, then one
// line per listed object with its list, unique id, bone 0 position and name. Later
// subsystems add their fields (controller, class, timers, physics state) to an
// object's line as key=value, so the end-to-end tests read the state instead of
// guessing it from pictures.
//
// One SceneConsole at a time; main makes it once both the console and the scene
// exist, and tests make their own.
#pragma once

#include <string>

#include "core/Console.h"
#include "scene/Scene.h"

namespace game {

constexpr const char* kStateFileName = "state.txt";
// "spawn" puts the copy's bone 0 this far below the eye.
constexpr float kSpawnDepth = 50.0f;

class SceneConsole {
 public:
  SceneConsole(core::Console& console, scene::Scene& scene);
  ~SceneConsole();  // takes the hooks back out
  SceneConsole(const SceneConsole&) = delete;
  SceneConsole& operator=(const SceneConsole&) = delete;

 private:
  core::Console& console;
};

// The text "dumpstate" writes: time=, the lines of the state-line writer,
// "GrenadeCount=N", then the objects.
std::string DescribeState(const scene::Scene& scene);
// Whole lines a folder above game/ adds after time= (game/ai: the live-monster count);
// null writes none. Once at start.
using StateLineWriter = void (*)(std::string& text);
void SetStateLineWriter(StateLineWriter writer);

}  // namespace game
