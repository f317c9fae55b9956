// The player's collision cache built from one mesh of 5000 triangles (a 50 x 50 grid,
// 4000 units wide, so about a hundred lie within the body's sphere and the rest are
// tested and passed over), and one physics step of a player standing on that grid:
// with its cache as it stands, and with the rebuild forced.
//
// Triangles per second are the items_per_second of the build.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "core/HandleTable.h"
#include "core/Random.h"
#include "physics/GibAnimation.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "physics/RagdollAnimation.h"
#include "physics/RagdollBody.h"
#include "physics/RigidBody.h"
#include "physics/ZRigidBall.h"
#include "platform/Xml.h"
#include "scene/FakeObjectGeometry.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "tools/meshgen/MeshShapes.h"

namespace {

using core::vec3_t;

constexpr int kGridCells = 50;  // 2 x 50 x 50 = 5000 triangles

struct PhysicsBench {
  HandleTable handles;
  scene::NodeServices services{&handles};
  std::unique_ptr<scene::Scene> scene;
  test::FakeGeometry geometry;
  std::unique_ptr<physics::PhysicsWorld> world;
  std::vector<scene::Bone> bones = std::vector<scene::Bone>(2);

  PhysicsBench() {
    scene::InstallNodeServices(&services);
    scene = std::make_unique<scene::Scene>();
    scene->areas.CreateDefaultRoom();
    scene::InstallObjectGeometry(&geometry);
    auto* floor = new scene::GAME_OBJECT;
    floor->SetName("grid");
    (void)floor->MakeBones(1);
    (void)floor->SetBoneBBox(0, 2000.0, vec3_t(2000, 2000, 1));
    floor->UpdateBones(1);
    floor->superclass = 1;
    scene->Add(floor, 0);
    (void)scene->areas.GetRoom(0).AddEntry(floor);
    auto* node = new test::FakeMeshNode;
    floor->Attach(node);
    // The generator's cloud plane faces down; turned over it is a floor.
    meshgen::Mesh grid;
    meshgen::BuildCloudPlane(grid, 4000.0f, 0.0f, kGridCells, 1.0f, "grid");
    test::FakeGeometry::Mesh& mesh = geometry.meshes[node];
    for (const meshgen::Vertex& v : grid.vertices) {
      mesh.positions.insert(mesh.positions.end(), {v.position.x, v.position.y, v.position.z});
    }
    for (size_t i = 0; i < grid.subMeshes[0].indices.size(); i += 3) {
      const auto& indices = grid.subMeshes[0].indices;
      mesh.indices.insert(mesh.indices.end(), {indices[i], indices[i + 2], indices[i + 1]});
    }
    world = std::make_unique<physics::PhysicsWorld>(scene.get());
    auto body = std::make_unique<physics::PlayerBody>();
    body->Init(bones.data(), 100.0f);
    world->SetPlayer(std::move(body));
    (void)world->ProcessPhysics(true);
  }
  ~PhysicsBench() {
    world.reset();
    scene.reset();
    scene::InstallObjectGeometry(nullptr);
    scene::InstallNodeServices(nullptr);
  }
};

void BM_BuildPlayerCacheFrom5000Triangles(benchmark::State& state) {
  PhysicsBench bench;
  physics::PlayerBody& body = *bench.world->Player();
  for (auto _ : state) {
    physics::BuildCollisionCache(body.cache, physics::CacheBuilder::Player, {0, 0, 80}, 300.0f, body.ladderFlags);
    benchmark::DoNotOptimize(body.cache.triangleCount);
  }
  state.counters["kept"] = body.cache.triangleCount;
  state.SetItemsProcessed(state.iterations() * 2 * kGridCells * kGridCells);
}
BENCHMARK(BM_BuildPlayerCacheFrom5000Triangles);

void BM_PlayerStep(benchmark::State& state) {
  PhysicsBench bench;
  const bool isForced = state.range(0) != 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.world->ProcessPhysics(isForced));
  }
  state.counters["onGround"] = bench.world->Player()->isOnGround;
}
BENCHMARK(BM_PlayerStep)->ArgName("forced")->Arg(0)->Arg(1);

// A pile of crates and barrels (layers of 4 x 4, 30 wide, 36 apart) on the grid beside
// the player: one step with every body kept awake, or after 300 settling steps with
// the pile asleep. The awake pile takes one step before the timing: a body builds its
// level cache at its first step (a pass over all 5000 triangles of the grid), which is
// a cost of its arrival, not of every step.
void BM_BodyPileStep(benchmark::State& state) {
  PhysicsBench bench;
  physics::PhysicsLinkContext links{.world = bench.world.get(), .scene = bench.scene.get()};
  physics::InstallPhysicsLinkContext(&links);
  const int count = static_cast<int>(state.range(0));
  const bool isAwake = state.range(1) != 0;
  std::vector<physics::PhysicsAnimation*> pile;
  for (int n = 0; n < count; ++n) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName("pile");
    (void)object->MakeBones(1);
    const int layer = n / 16;
    (void)object->SetBonePosition(0, vec3_t(300.0f + static_cast<float>(n % 4) * 36.0f + static_cast<float>(layer % 2) * 7.0f,
                                            static_cast<float>((n / 4) % 4) * 36.0f,
                                            20.0f + static_cast<float>(layer) * 40.0f));
    (void)object->SetBoneBBox(0, vec3_t(15, 15, 15).Len(), vec3_t(15, 15, 15));
    object->UpdateBones(1);
    bench.scene->Add(object, scene::kListDynamic);
    platform::XmlDocument document;
    (void)document.Parse(n % 3 == 0 ? "<physics_animation><rigid_body model_file=\"#barrel\" model_mass=\"10\"/></physics_animation>"
                                     : "<physics_animation><rigid_body model_file=\"crate\" model_mass=\"10\"/></physics_animation>");
    auto* link = new physics::PhysicsAnimation(object);
    object->AppendAniLink(link);
    link->LoadXML(*document.Root());
    link->Update(1);
    link->Update(2);
    pile.push_back(link);
  }
  for (int step = 0; step < (isAwake ? 1 : 300); ++step) (void)bench.world->ProcessPhysics(false);
  for (auto _ : state) {
    if (isAwake) {
      for (physics::PhysicsAnimation* link : pile) {
        link->Body()->isAsleep = 0;
        link->Body()->restCounter = 0;
      }
    }
    benchmark::DoNotOptimize(bench.world->ProcessPhysics(false));
  }
  int asleep = 0;
  for (physics::PhysicsAnimation* link : pile) asleep += link->Body()->isAsleep;
  state.counters["asleep"] = asleep;
  bench.scene.reset();
  physics::InstallPhysicsLinkContext(nullptr);
}
BENCHMARK(BM_BodyPileStep)->ArgNames({"bodies", "awake"})->Args({16, 1})->Args({64, 1})->Args({256, 1})
    ->Args({64, 0})->Args({256, 0})->Unit(benchmark::kMillisecond);

// Dead ragdolls (chains of eight bones, kept awake) falling on the grid and gibs in
// flight (the game clock stands, so none dies): one step of the world.
void BM_RagdollsAndGibsStep(benchmark::State& state) {
  PhysicsBench bench;
  physics::PhysicsLinkContext links{.world = bench.world.get(), .scene = bench.scene.get()};
  physics::InstallPhysicsLinkContext(&links);
  const int ragdollCount = static_cast<int>(state.range(0));
  const int gibCount = static_cast<int>(state.range(1));
  constexpr int kChainBones = 8;
  std::string element = "<ragdoll_animation>";
  for (int b = 1; b < kChainBones; ++b) element += "<bone_constraint bone_id=\"" + std::to_string(b) + "\" radius=\"3\"/>";
  element += "<support_sphere bone_id=\"0\" radius=\"10\"/></ragdoll_animation>";
  platform::XmlDocument document;
  (void)document.Parse(element);
  std::vector<physics::RAGDOLL_ANI*> ragdolls;
  for (int n = 0; n < ragdollCount; ++n) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName("dead");
    (void)object->MakeBones(kChainBones);
    for (int b = 0; b < kChainBones; ++b) {
      scene::Bone& bone = object->bones[static_cast<size_t>(b)];
      bone.id = b;
      bone.parentIndex = b - 1;
      bone.radius = 8.0f;
      bone.position = b == 0 ? vec3_t(-600.0f + static_cast<float>(n % 4) * 200.0f, -600.0f + static_cast<float>(n / 4) * 200.0f, 100.0f)
                             : vec3_t(15.0f, 0.0f, 0.0f);
    }
    object->UpdateBones(1);
    bench.scene->Add(object, scene::kListDynamic);
    auto* link = new physics::RAGDOLL_ANI(object);
    object->AppendAniLink(link);
    link->LoadXML(*document.Root());
    link->SetPhysicsState(1);
    link->Update(1);
    ragdolls.push_back(link);
  }
  auto* piece = new scene::GAME_OBJECT;
  piece->SetName("gib_piece");
  (void)piece->MakeBones(1);
  piece->AppendAniLink(new physics::GibAnimation(piece));
  bench.scene->Add(piece, scene::kListPool);
  core::SeedRandom(1);
  if (gibCount > 0) physics::SpawnGibs("gib_piece", {400, 400, 20}, gibCount, physics::kGibKindRed);
  for (auto _ : state) {
    for (physics::RAGDOLL_ANI* link : ragdolls) {
      link->Body()->isAsleep = 0;
      link->Body()->restCounter = 0;
    }
    benchmark::DoNotOptimize(bench.world->ProcessPhysics(false));
  }
  int flying = 0;
  for (int slot = 0; slot < physics::kGibSlots; ++slot) flying += bench.world->Gib(slot) ? 1 : 0;
  state.counters["gibs"] = flying;
  bench.world->FreeLevel();
  bench.scene.reset();
  physics::InstallPhysicsLinkContext(nullptr);
}
BENCHMARK(BM_RagdollsAndGibsStep)->ArgNames({"ragdolls", "gibs"})->Args({16, 0})->Args({0, 128})->Args({16, 128})
    ->Unit(benchmark::kMillisecond);

}  // namespace
