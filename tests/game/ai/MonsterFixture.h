// The monster tests' world, on the game-logic fixture: the kit's room and test kind
// (MonsterKit.h), a dummy hero (class 1, superclass 2, three bones) that is the camera
// object and records every EM_DAMAGE it gets, and the generator seeded.
#pragma once

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "MonsterKit.h"
#include "game/GameFixture.h"
#include "core/Random.h"
#include "game/ControllerFactory.h"
#include "game/ScriptVariables.h"
#include "game/ai/InstallMonsterAI.h"
#include "game/ai/MonsterAI.h"
#include "objects/ObjectContext.h"
#include "platform/Xml.h"
#include "scene/FakeObjectGeometry.h"

namespace test {

using core::vec3_t;

class MonsterTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    linkJournal.clear();
    TestMonster::variant = SaveVariant::State;
    TestMonster::walkerLayers = 2;
    TestMonster::isThinking = false;
    game::Variables()->gameDifficulty = 2;  // normal, as the menu sets it
    core::SeedRandom(135);
    isRecordingLinks = true;
    game::ai::InstallMonsterAI(hooks, Scene());
    // The test kind stands in for the zombie on "_zombie" (after the game's own rows).
    game::SetControllerConstructor(game::ControllerType::Zombie, MakeTestMonster);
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

  void BuildRoom() { BuildMonsterRoom(Scene(), geometry); }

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
    return game::ai::MonsterOf(SpawnObject(name, "_zombie", position, inside, boneCount));
  }
  // The same for any scriptname.
  scene::GAME_OBJECT* SpawnObject(const char* name, const char* scriptName, vec3_t position,
                                  const std::string& inside, int boneCount) {
    scene::GAME_OBJECT* object = MakeBody(name, boneCount, position, 40.0f);
    object->objectClass = 7;
    object->superclass = game::ai::kMonsterSuperclass;
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse("<object>" + inside + "</object>"));
    object->CreateController(scriptName, document.Root());
    Post(object, scene::EM_CREATE);
    return object;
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
