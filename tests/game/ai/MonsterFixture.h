// The monster tests' world, on the game-logic fixture: a generated room (a floor of
// class 6 at z = 0, four walls 3000 from the centre, a pillar of 200 x 200 at (1000, 0)),
// every piece a box mesh of triangles through a fake geometry seam; a dummy hero
// (class 1, superclass 2, three bones) that is the camera object and records every
// EM_DAMAGE it gets; the generator seeded; and a test-only monster kind, built by the
// real factory for "_zombie", whose walker and ragdoll are stubs recording each request.
#pragma once

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "game/GameFixture.h"
#include "core/Random.h"
#include "game/ControllerFactory.h"
#include "game/ai/InstallMonsterAI.h"
#include "game/ai/MonsterAI.h"
#include "objects/ObjectContext.h"
#include "platform/Xml.h"
#include "scene/FakeObjectGeometry.h"

namespace test {

using core::vec3_t;

// Every request of a monster to its walker and ragdoll, in order.
inline std::vector<std::string> linkJournal;

class StubWalker : public game::ai::MonsterWalker {
 public:
  explicit StubWalker(int layers) : layerCount(layers) {}
  bool IsThere() const override { return isThere; }
  int LayerCount() const override { return layerCount; }
  int ForceTransition(int layer, int state, int startFrame, int frames) override {
    linkJournal.push_back("force " + std::to_string(layer) + " " + std::to_string(state) + " " +
                          std::to_string(startFrame) + " " + std::to_string(frames));
    return 1;
  }
  void SetLayerWeight(int layer, float weight) override {
    linkJournal.push_back("weight " + std::to_string(layer) + " " + std::to_string(static_cast<int>(weight)));
  }
  void SetGroundHeight(float z, const scene::LINK*) override {
    linkJournal.push_back("ground " + std::to_string(static_cast<int>(z)));
  }
  void SetTargetForward(vec3_t direction) override {
    (void)direction;
    linkJournal.push_back("forward");
  }
  void Delete() override {
    linkJournal.push_back("delete walker");
    isThere = false;
  }
  int layerCount;
  bool isThere = true;
};

class StubRagdoll : public game::ai::MonsterRagdoll {
 public:
  bool IsThere() const override { return true; }
  void Hit(vec3_t, int point, float strength) override {
    linkJournal.push_back("ragdoll hit " + std::to_string(point) + " " + std::to_string(static_cast<int>(strength)));
  }
  void SwitchOn() override { linkJournal.push_back("ragdoll on"); }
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

class MonsterTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    linkJournal.clear();
    TestMonster::variant = SaveVariant::State;
    TestMonster::walkerLayers = 2;
    TestMonster::isThinking = false;
    game::ai::SetGameDifficulty(2);
    core::SeedRandom(135);
    game::SetControllerConstructor(game::ControllerType::Zombie,
                                   [](scene::GAME_OBJECT& object, const game::ControllerChoice&,
                                      const platform::XmlNode* element) -> scene::ObjectController* {
                                     return new TestMonster(&object, element);
                                   });
    game::ai::InstallMonsterAI(hooks, Scene());
    Scene().SetHooks(hooks);
    context.scene = &Scene();
    objects::InstallObjectContext(&context);
    scene::InstallObjectGeometry(&geometry);
    BuildRoom();
    hero = MakeHero(vec3_t(-1000, 0, 100));
  }
  void TearDown() override {
    theScene.reset();
    scene::InstallObjectGeometry(nullptr);
    objects::InstallObjectContext(nullptr);
    game::SetControllerConstructor(game::ControllerType::Zombie, nullptr);
    GameTest::TearDown();
  }

  // A static box piece of the room: bone 0 at centre with the box, a mesh of its 12
  // triangles in world space.
  scene::GAME_OBJECT* AddStaticBox(const char* name, vec3_t centre, vec3_t half, int objectClass) {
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
    Scene().Add(object, 0);
    EXPECT_TRUE(Scene().areas.GetRoom(0).AddEntry(object));
    return object;
  }
  void BuildRoom() {
    Scene().areas.CreateDefaultRoom();
    AddStaticBox("floor", vec3_t(0, 0, -10), vec3_t(3000, 3000, 10), scene::kClassFloor);
    AddStaticBox("wall_n", vec3_t(0, 3010, 250), vec3_t(3000, 10, 250), 0);
    AddStaticBox("wall_s", vec3_t(0, -3010, 250), vec3_t(3000, 10, 250), 0);
    AddStaticBox("wall_e", vec3_t(3010, 0, 250), vec3_t(10, 3000, 250), 0);
    AddStaticBox("wall_w", vec3_t(-3010, 0, 250), vec3_t(10, 3000, 250), 0);
    AddStaticBox("pillar", vec3_t(1000, 0, 250), vec3_t(100, 100, 250), 0);
    Scene().areas.BuildIndexes(-1);
  }

  // A dynamic object of boneCount bones, bone 0 at position with a box of half size
  // half, in the dynamic list.
  scene::GAME_OBJECT* MakeBody(const char* name, int boneCount, vec3_t position, float half) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(boneCount);
    (void)object->SetBonePosition(0, position);
    (void)object->SetBoneBBox(0, half * 1.7320508, vec3_t(half, half, half));
    object->UpdateBones(1);
    Scene().Add(object, scene::kListDynamic);
    return object;
  }
  scene::GAME_OBJECT* MakeHero(vec3_t position) {
    scene::GAME_OBJECT* object = MakeBody("hero", 3, position, 40.0f);
    object->objectClass = scene::kPlayerClass;
    object->superclass = game::ai::kMonsterSuperclass;
    // Bone 0's box is made around the other bones, widened by their radii.
    for (int bone = 1; bone < 3; ++bone) (void)object->SetBoneBBox(bone, 40.0, vec3_t(20, 20, 20));
    auto* recorder = new HeroRecorder(heroHits);
    recorder->SetOwner(object);
    object->SetController(recorder);
    Scene().SetCamObject(object);
    hero = object;
    PlaceHero(position);
    return object;
  }
  // The hero's three bones stacked at position (bone 2, his head, 60 above bone 0),
  // their world matrices posed.
  void PlaceHero(vec3_t position) {
    for (int bone = 0; bone < 3; ++bone) {
      (void)hero->SetBonePosition(bone, vec3_t(position.x, position.y, position.z + 30.0f * bone));
    }
    hero->UpdateBones(Scene().GetTime() + 1);
  }
  // A test monster built by the factory from an object element with the inside given
  // (ai_params children), class 7, superclass 2, bone 0 at position with radius 40;
  // EM_CREATE posted.
  game::ai::MonsterAI* SpawnMonster(const char* name, vec3_t position, const std::string& inside = "",
                                    int boneCount = 1) {
    scene::GAME_OBJECT* object = MakeBody(name, boneCount, position, 40.0f);
    object->objectClass = 7;
    object->superclass = game::ai::kMonsterSuperclass;
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse("<object>" + inside + "</object>"));
    object->CreateController("_zombie", document.Root());
    Post(object, scene::EM_CREATE);
    return game::ai::MonsterOf(object);
  }
  static TestMonster& Test(game::ai::MonsterAI* monster) { return *static_cast<TestMonster*>(monster); }

  // One message delivered now, through the scene's dispatch.
  void Deliver(const scene::GAME_OBJECT* target, scene::message m) {
    m.p_target = target->Handle();
    ASSERT_TRUE(Scene().PostMessage(m));
    Scene().DispatchMessages();
  }
  // A timer tick of an id no timer has.
  void Tick(const scene::GAME_OBJECT* target) {
    scene::message m = scene::MakeMessage(scene::EM_TIME, 0);
    m.rparam = 999999;
    Deliver(target, m);
  }
  // Moves the game clock by the frames' time.
  void RunFrames(int count, uint32_t frameMs = 16) {
    for (int i = 0; i < count; ++i) Frame(frameMs);
  }
  static std::string TakeLinks() {
    std::string text;
    for (const std::string& line : linkJournal) text += (text.empty() ? "" : "|") + line;
    linkJournal.clear();
    return text;
  }

  objects::ObjectContext context;
  FakeGeometry geometry;
  scene::GAME_OBJECT* hero = nullptr;
  std::vector<std::string> heroHits;
};

}  // namespace test
