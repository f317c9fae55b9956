// The policeman's world on the monster fixture: the pool objects of his kit made by
// hand (the parts object with every head, hand and stump mesh by name, the baton, the
// fountain, the flying heads and "gib1" with gib links), a physics world for the gib
// balls, stub links bound through the link binder, and journals of the hit effects and
// blood marks.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MonsterFixture.h"
#include "game/ai/PoliceAI.h"
#include "physics/GibAnimation.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "physics/ZRigidBall.h"

namespace test {

struct RecordingMarks : physics::MarkSeam {
  void PutMarkAtDirection(const vec3_t&, const vec3_t&, int wallmarkId, float, float, float) override {
    marks.push_back(wallmarkId);
  }
  std::vector<int> marks;
};

class PoliceTest : public MonsterTest {
 protected:
  void SetUp() override {
    MonsterTest::SetUp();
    hooks.meshName = NamedMeshName;
    Scene().SetHooks(hooks);
    world = std::make_unique<physics::PhysicsWorld>(&Scene());
    links.world = world.get();
    links.scene = &Scene();
    links.marks = &marks;
    physics::InstallPhysicsLinkContext(&links);
    game::ai::SetMonsterLinkBinder({
        .walker = [this](scene::GAME_OBJECT&, float speed) -> std::unique_ptr<game::ai::MonsterWalker> {
          RecordLink("bind walker " + std::to_string(static_cast<int>(speed * 10)));
          if (!hasWalker) return nullptr;
          auto walker = std::make_unique<StubWalker>(2);
          walker->answers = walkerAnswers;
          walker->missingStates = missingStates;
          lastWalker = walker.get();
          return walker;
        },
        .ragdoll = [this](scene::GAME_OBJECT&) -> std::unique_ptr<game::ai::MonsterRagdoll> {
          if (!hasRagdoll) return nullptr;
          return std::make_unique<StubRagdoll>();
        },
    });
    game::SetHitEffectSpawner([this](scene::GAME_OBJECT&, vec3_t, const char* effectName, int bone, int triangle,
                                     int) -> scene::GAME_OBJECT* {
      effects.push_back(std::string(effectName) + " " + std::to_string(bone) + " " + std::to_string(triangle));
      return nullptr;
    });
    AddKit();
  }
  void TearDown() override {
    game::SetHitEffectSpawner(nullptr);
    game::ai::SetMonsterLinkBinder({});
    theScene.reset();
    physics::InstallPhysicsLinkContext(nullptr);
    world.reset();
    MonsterTest::TearDown();
  }

  // The kit's pool objects; a name in left out is not made.
  void AddKit(const std::vector<std::string>& leftOut = {}) { AddPoliceKit(Scene(), leftOut); }

  // Every bone on bone 0, where it stands, 80 in radius: the body keeps bone 0's centre at
  // its position, in a box reaching 80 each way (the eye 80 above the centre).
  void HangBonesOnRoot(scene::GAME_OBJECT& object) {
    for (size_t bone = 1; bone < object.bones.size(); ++bone) {
      object.bones[bone].parentIndex = 0;
      object.bones[bone].radius = 80.0f;
    }
    object.UpdateBones(Scene().GetTime() + 1);
  }
  // Bone 0 turned as the kits' skeletons stand (local x up, local y forward along -x,
  // toward the hero), the other bones hung on it.
  void StandAsKit(scene::GAME_OBJECT& object) {
    (void)object.SetBoneRotation(0, vec3_t(0, -90, 90));
    HangBonesOnRoot(object);
  }
  // Takes the pool object name out of the pool, or, with a mesh name, every mesh of that
  // name out of the pool object.
  void RemoveFromPool(const char* name, const char* mesh = nullptr) {
    scene::GAME_OBJECT* object = Scene().Pool().Find(name);
    if (!object) return;
    if (!mesh) {
      Scene().DeleteObjectNow(object);
      return;
    }
    for (scene::LINK* node = object->GetChild(); node;) {
      scene::LINK* next = node->GetChild();
      const auto* named = dynamic_cast<const NamedMesh*>(node);
      if (named && named->mesh.starts_with(mesh)) node->Delete();
      node = next;
    }
  }

  // A policeman of 60 bones (every bone the kind uses) at position, his EM_CREATE
  // delivered; params go into the element.
  game::ai::PoliceAI* SpawnPolice(const char* name, vec3_t position, const std::string& inside = "",
                                  int boneCount = 60) {
    scene::GAME_OBJECT* object = SpawnObject(name, "_police", position, inside, boneCount);
    StandAsKit(*object);
    Scene().DispatchMessages();
    return game::ControllerCast<game::ai::PoliceAI>(object->GetController());
  }

  // An EM_DAMAGE of kind and amount on part, from attacker (null: none), delivered now.
  void Hit(const game::ai::MonsterAI& police, int kind, float amount, int part,
           const scene::GAME_OBJECT* attacker = nullptr) {
    scene::message m = scene::MakeMessage(scene::EM_DAMAGE, 0);
    m.lparam = attacker ? static_cast<int32_t>(attacker->Handle()) : 0;
    m.rparam = kind;
    m.i[6] = part;
    m.i[7] = std::bit_cast<int32_t>(amount);
    Deliver(police.owner, m);
  }
  // A think tick of the policeman.
  void Think(const game::ai::MonsterAI& police) { Tick(police.owner); }
  // An animation event (id 1: the state was entered) of the walker, delivered now.
  void AnimationEvent(const game::ai::MonsterAI& monster, int id, int walkerState) {
    scene::message m = scene::MakeMessage(scene::EN_ANIMATION, 0);
    m.lparam = id;
    m.rparam = walkerState;
    Deliver(monster.owner, m);
  }
  // The layer 0 states one think tick requests, "|"-joined ("7|0").
  std::string RequestsOfATick(const game::ai::MonsterAI& monster) {
    TakeLinks();
    Think(monster);
    std::string requests;
    for (const std::string& line : linkJournal) {
      if (line.starts_with("request 0 ")) requests += (requests.empty() ? "" : "|") + line.substr(10);
    }
    linkJournal.clear();
    return requests;
  }

  // How often what stands in text.
  static int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }
  // Objects of that name in the dynamic list, and mesh nodes of that mesh on object.
  int CountDynamic(const char* name) const {
    const auto& list = theScene->DynamicObjects();
    return static_cast<int>(std::count_if(list.begin(), list.end(), [name](const scene::GAME_OBJECT* object) {
      return std::strcmp(object->name, name) == 0 && !object->IsDeleted();
    }));
  }
  static int CountMeshes(const scene::GAME_OBJECT& object, const std::string& mesh) {
    int count = 0;
    for (const scene::LINK* node = object.GetChild(); node; node = node->GetChild()) {
      const auto* named = dynamic_cast<const NamedMesh*>(node);
      count += named && named->mesh == mesh && node->parent == &object ? 1 : 0;
    }
    return count;
  }
  static int CountAttached(const scene::GAME_OBJECT& object, const char* name) {
    int count = 0;
    for (const scene::LINK* node = object.GetChild(); node; node = node->GetChild()) {
      if (node->GetType() == scene::kLinkTypeGameNode && node->parent == &object &&
          std::strcmp(static_cast<const scene::GAME_OBJECT*>(node)->name, name) == 0) {
        ++count;
      }
    }
    return count;
  }
  // The kinds of the gib balls in flight, of objects named name.
  std::vector<int> GibKinds(const char* name) const {
    std::vector<int> kinds;
    for (int slot = 0; slot < physics::kGibSlots; ++slot) {
      const physics::ZRigidBall* ball = world->Gib(slot);
      const scene::GAME_OBJECT* object = ball ? ball->Object() : nullptr;
      if (object && std::strcmp(object->name, name) == 0) kinds.push_back(ball->kind);
    }
    return kinds;
  }

  std::unique_ptr<physics::PhysicsWorld> world;
  physics::PhysicsLinkContext links;
  RecordingMarks marks;
  std::vector<std::string> effects;
  std::map<int, int> walkerAnswers;
  std::set<int> missingStates;
  StubWalker* lastWalker = nullptr;
  bool hasWalker = true;
  bool hasRagdoll = true;
};

}  // namespace test
