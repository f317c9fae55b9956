// The monster kit the tests and the benchmark share: a test-only monster kind, built
// by the real factory for "_zombie", whose walker and ragdoll are stubs recording each
// request; a dummy hero's controller recording every EM_DAMAGE; and a generated room
// (a floor of class 6 at z = 0, four walls 3000 from the centre, a pillar of 200 x 200
// at (1000, 0)), every piece a box mesh of triangles through a fake geometry seam; and
// the kits' pool objects made by hand (mesh nodes that know their mesh's name).
#pragma once

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "game/ControllerFactory.h"
#include "game/ai/MonsterAI.h"
#include "physics/GibAnimation.h"
#include "platform/Xml.h"
#include "scene/FakeObjectGeometry.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace test {

using core::vec3_t;

// Every request of a monster to its walker and ragdoll, in order, while isRecording.
inline std::vector<std::string> linkJournal;
inline bool isRecordingLinks = true;
inline void RecordLink(std::string line) {
  if (isRecordingLinks) linkJournal.push_back(std::move(line));
}

class StubWalker : public game::ai::MonsterWalker {
 public:
  explicit StubWalker(int layers) : layerCount(layers) {}
  bool IsThere() const override { return isThere; }
  int LayerCount() const override { return layerCount; }
  // Answers 1 unless the test set another answer for the state in answers.
  int RequestState(int layer, int state) override {
    RecordLink("request " + std::to_string(layer) + " " + std::to_string(state));
    const auto found = answers.find(state);
    return found != answers.end() ? found->second : 1;
  }
  int ActiveState(int) const override { return 0; }
  bool HasState(int layer, int state) const override {
    return layer >= 0 && layer < layerCount && !missingStates.contains(state);
  }
  int ForceTransition(int layer, int state, int startFrame, int frames) override {
    RecordLink("force " + std::to_string(layer) + " " + std::to_string(state) + " " +
                          std::to_string(startFrame) + " " + std::to_string(frames));
    return 1;
  }
  void SetLayerWeight(int layer, float weight) override {
    RecordLink("weight " + std::to_string(layer) + " " + std::to_string(static_cast<int>(weight)));
  }
  void SetLayerSpeed(int layer, float speed) override {
    RecordLink("speed " + std::to_string(layer) + " " + std::to_string(static_cast<int>(speed * 10)));
  }
  void SetGroundHeight(float z, const scene::LINK*) override {
    RecordLink("ground " + std::to_string(static_cast<int>(z)));
  }
  void SetTargetForward(vec3_t direction) override {
    (void)direction;
    RecordLink("forward");
  }
  void Delete() override {
    RecordLink("delete walker");
    isThere = false;
  }
  int layerCount;
  bool isThere = true;
  std::map<int, int> answers;
  std::set<int> missingStates;
};

class StubRagdoll : public game::ai::MonsterRagdoll {
 public:
  bool IsThere() const override { return isThere; }
  void Hit(vec3_t, int point, float strength) override {
    RecordLink("ragdoll hit " + std::to_string(point) + " " + std::to_string(static_cast<int>(strength)));
  }
  void SwitchOn() override { RecordLink("ragdoll on"); }
  void Delete() override {
    RecordLink("delete ragdoll");
    isThere = false;
  }
  bool isThere = true;
};

// The tests' kind: the base's defaults, three body parts, the walker of two layers and
// a ragdoll; it saves with the variant the test asks for, thinks on its own timer of 10
// ms while aiActive (a move step and, seeing its enemy, a shot), and dies by OnDamage.
enum class SaveVariant { Base, State, Mode, Flag };

class TestMonster : public game::ai::MonsterAI {
 public:
  static inline SaveVariant variant = SaveVariant::State;
  static inline int walkerLayers = 2;
  static inline bool isThinking = false;

  TestMonster(scene::GAME_OBJECT* object, const platform::XmlNode* element) : MonsterAI(game::ControllerType::Zombie) {
    SetOwner(object);
    health = 100;
    frustrum_distance = 4500.0f;
    listen_distance = 1000.0f;
    front_attack_distance = 300.0f;
    side_attack_distance[0] = side_attack_distance[1] = 100.0f;
    upAxis = vec3_t(0, 0, 1);
    sideAxis = vec3_t(0, 1, 0);
    forwardAxis = vec3_t(1, 0, 0);
    forwardSign = 1;
    eyeHeight = 50.0f;
    frustrum_angle = 1.57f;
    bodyParts[0] = {0, 1.0f};
    bodyParts[1] = {1, 2.0f};
    bodyParts[2] = {2, 0.5f};
    bodyPartCount = 3;
    LoadAIParams(element);
    BindWalker(std::make_unique<StubWalker>(walkerLayers));
    BindRagdoll(std::make_unique<StubRagdoll>());
  }
  ObjectController* Clone() const override {
    auto* copy = new TestMonster(nullptr, nullptr);
    copy->CopyFrom(this);
    return copy;
  }
  void Serialize(scene::SerialStream* stream) override {
    switch (variant) {
      case SaveVariant::Base:
        MonsterAI::Serialize(stream);
        break;
      case SaveVariant::State:
        SerializeMonsterState(stream);
        break;
      case SaveVariant::Mode:
        SerializeMonsterStateMode(stream, mode);
        break;
      case SaveVariant::Flag:
        SerializeMonsterStateFlag(stream, flag);
        break;
    }
  }
  void OnEvent(scene::message* m) override {
    MonsterAI::OnEvent(m);
    seenIds.push_back(m->message_id);
    if (m->message_id == scene::EM_CREATE && isThinking && owner) {
      aiActive = 1;
      thinkTimer = owner->CreateTimer(10, -1);
    }
    if (m->message_id == scene::EM_TIME && m->rparam == thinkTimer && aiActive && !dead) Think();
    if (m->message_id == scene::EM_DAMAGE) OnDamage(*m, 1, 1);
    if (m->message_id == scene::EM_AISOUND) OnAISound(*m);
  }
  void Think() {
    const vec3_t toGoal = MoveStep(false, false);
    if (seesEnemy && owner) {
      vec3_t direction = toGoal;
      direction.normalize();
      ShootRay(5000.0f, frontRay.origin, direction, 6);
    }
  }

  std::vector<int> seenIds;  // the ids the kind sees after the base handling
  int32_t mode = 0;
  uint8_t flag = 0;
  int thinkTimer = 0;
};

// Records every EM_DAMAGE: "damage <kind> <amount> from <attacker>".
class HeroRecorder : public scene::ObjectController {
 public:
  explicit HeroRecorder(std::vector<std::string>& hits) : record(hits) {}
  void OnEvent(scene::message* m) override {
    if (m->message_id != scene::EM_DAMAGE) return;
    const scene::GAME_OBJECT* attacker = scene::Services().GameObjectFromHandle(static_cast<uint32_t>(m->lparam));
    record.push_back("damage " + std::to_string(m->rparam) + " " +
                     std::to_string(std::bit_cast<float>(m->i[7])) + " from " + (attacker ? attacker->name : "none"));
  }
  std::vector<std::string>& record;
};


// A static box piece of the room: bone 0 at centre with the box, a mesh of its 12
// triangles in world space, in the scene's static list and room 0.
inline scene::GAME_OBJECT* AddStaticBox(scene::Scene& scene, FakeGeometry& geometry, const char* name,
                                        vec3_t centre, vec3_t half, int objectClass) {
  auto* object = new scene::GAME_OBJECT;
  object->SetName(name);
  (void)object->MakeBones(1);
  (void)object->SetBonePosition(0, centre);
  (void)object->SetBoneBBox(0, half.Len(), half);
  object->UpdateBones(1);
  object->superclass = 1;
  object->objectClass = objectClass;
  auto* mesh = new FakeMeshNode;
  object->Attach(mesh);
  FakeGeometry::Mesh& triangles = geometry.meshes[mesh];
  for (int corner = 0; corner < 8; ++corner) {
    triangles.positions.push_back(centre.x + ((corner & 1) ? half.x : -half.x));
    triangles.positions.push_back(centre.y + ((corner & 2) ? half.y : -half.y));
    triangles.positions.push_back(centre.z + ((corner & 4) ? half.z : -half.z));
  }
  constexpr uint16_t kFaces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                   2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  triangles.indices.assign(std::begin(kFaces), std::end(kFaces));
  scene.Add(object, 0);
  // As the loader places it: the room's entry and the object's own room, so deleting it
  // takes it out of the room again.
  if (scene.areas.GetRoom(0).AddEntry(object)) object->room = 0;
  return object;
}

// The room: one default room holding the floor, the walls and the pillar, indexed.
inline void BuildMonsterRoom(scene::Scene& scene, FakeGeometry& geometry) {
  scene.areas.CreateDefaultRoom();
  AddStaticBox(scene, geometry, "floor", vec3_t(0, 0, -10), vec3_t(3000, 3000, 10), scene::kClassFloor);
  AddStaticBox(scene, geometry, "wall_n", vec3_t(0, 3010, 250), vec3_t(3000, 10, 250), 0);
  AddStaticBox(scene, geometry, "wall_s", vec3_t(0, -3010, 250), vec3_t(3000, 10, 250), 0);
  AddStaticBox(scene, geometry, "wall_e", vec3_t(3010, 0, 250), vec3_t(10, 3000, 250), 0);
  AddStaticBox(scene, geometry, "wall_w", vec3_t(-3010, 0, 250), vec3_t(10, 3000, 250), 0);
  AddStaticBox(scene, geometry, "pillar", vec3_t(1000, 0, 250), vec3_t(100, 100, 250), 0);
  scene.areas.BuildIndexes(-1);
}

// A mesh node that knows its mesh's name (the meshName hook answers it).
class NamedMesh : public FakeMeshNode {
 public:
  explicit NamedMesh(std::string meshName) : mesh(std::move(meshName)) {}
  scene::LINK* Clone() const override { return new NamedMesh(mesh); }
  std::string mesh;
};

inline const char* const kPoliceMeshes[] = {
    "Police_head1", "Police_head2", "Police_head4", "Police_left_hand1", "Police_left_hand2", "Police_left_hand4",
    "Police_right_hand1", "Police_right_hand2", "Police_right_hand4", "Police_neck1", "Police_neck2", "Police_neck4",
    "Police_left_hand_cut", "Police_right_hand_cut"};

inline const char* const kZombieMeshes[] = {"Police_head3",         "Police_left_hand3",    "Police_right_hand3",
                                            "Police_neck3",         "Police_left_hand_cut", "Police_right_hand_cut"};

inline const char* NamedMeshName(const scene::LINK& node) {
  const auto* named = dynamic_cast<const NamedMesh*>(&node);
  return named ? named->mesh.c_str() : nullptr;
}

// A pool object of one bone, with a gib link when asked.
inline void AddPoolObject(scene::Scene& scene, const char* name, bool hasGibLink) {
  auto* object = new scene::GAME_OBJECT;
  object->SetName(name);
  (void)object->MakeBones(1);
  if (hasGibLink) object->AppendAniLink(new physics::GibAnimation(object));
  scene.Add(object, scene::kListPool);
}

// The policeman's pool objects made by hand (the parts object with every head, hand and
// stump mesh by name, the baton, the fountain, the pistol and its magazine, the flying
// heads and "gib1" with gib links), the zombie's ("zombie_parts" and "zombie_head") and
// the SWAT's ("swat_parts", "swat_groza" and its two drops); a name in leftOut is not
// made. The scene's meshName hook must be
// NamedMeshName.
inline void AddPoliceKit(scene::Scene& scene, const std::vector<std::string>& leftOut = {}) {
  auto isLeftOut = [&](const std::string& name) {
    return std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end();
  };
  if (!isLeftOut("police_parts")) {
    auto* parts = new scene::GAME_OBJECT;
    parts->SetName("police_parts");
    (void)parts->MakeBones(1);
    for (const char* mesh : kPoliceMeshes) {
      if (!isLeftOut(mesh)) parts->Attach(new NamedMesh(mesh));
    }
    scene.Add(parts, scene::kListPool);
  }
  for (const char* name : {"police_baton", "part_blood_fountain", "police_gun", "item_pm_magazin"}) {
    if (!isLeftOut(name)) AddPoolObject(scene, name, false);
  }
  for (const char* name : {"police_head1", "police_head2", "police_head4", "gib1"}) {
    if (!isLeftOut(name)) AddPoolObject(scene, name, true);
  }
  // The zombie's parts (the third set) and its flying head.
  if (!isLeftOut("zombie_parts")) {
    auto* parts = new scene::GAME_OBJECT;
    parts->SetName("zombie_parts");
    (void)parts->MakeBones(1);
    for (const char* mesh : kZombieMeshes) {
      if (!isLeftOut(mesh)) parts->Attach(new NamedMesh(mesh));
    }
    scene.Add(parts, scene::kListPool);
  }
  if (!isLeftOut("zombie_head")) AddPoolObject(scene, "zombie_head", true);
  // The SWAT's hands and stumps, its rifle and its drops.
  if (!isLeftOut("swat_parts")) {
    auto* parts = new scene::GAME_OBJECT;
    parts->SetName("swat_parts");
    (void)parts->MakeBones(1);
    for (const char* mesh : {"04_SWAT_Lhand", "04_SWAT_Rhand", "04_SWAT_Lhand2", "04_SWAT_Rhand2"}) {
      if (!isLeftOut(mesh)) parts->Attach(new NamedMesh(mesh));
    }
    scene.Add(parts, scene::kListPool);
  }
  for (const char* name : {"swat_groza", "item_groza_oboima", "item_groza_grenade", "hide_corpse_blood_fountain"}) {
    if (!isLeftOut(name)) AddPoolObject(scene, name, false);
  }
}

// Builds a TestMonster for the factory's "_zombie" rows.
inline scene::ObjectController* MakeTestMonster(scene::GAME_OBJECT& object, const game::ControllerChoice&,
                                                const platform::XmlNode* element) {
  return new TestMonster(&object, element);
}

}  // namespace test
