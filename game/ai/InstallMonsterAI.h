// What game/ai gives the rest of the game, in one call that main, the test fixtures and
// the benchmarks make: the controller factory's rows of the monster kinds (the
// constructor table's entries of the kinds built), and the
// scene's hooks pushApartMonsters (before the physics steps) and liveMonsterCount (the
// statistics line's "Active monster in game: %d"), and dumpstate's line
// "ActiveMonsterCount=N".
#pragma once

namespace scene {
class Scene;
struct SceneHooks;
}  // namespace scene

namespace game::ai {

// Once at start, before the hooks are handed to the scene; scene must outlive them.
void InstallMonsterAI(scene::SceneHooks& hooks, scene::Scene& scene);

// Separates overlapping monsters: for each pair of the dynamic list's monsters (neither
// the player nor a tentacle), in list order, bone 0 positions closer than the mean of
// their radii move apart by half the overlap each. O(monsters^2), no allocation.
void PushApartMonsters(const scene::Scene& scene);

}  // namespace game::ai
