// The effect controllers' world, on the monster tests' one (MonsterFixture.h: the room
// with its floor at z = 0, walls and pillar, the dummy hero as camera object): pool
// objects built by the real factory from their scriptnames, victims whose controller
// writes every message it gets into one journal, a floor with a controller of its own
// (so the explosion's scorch has one to go through), and the hit effects and wallmarks
// recorded instead of drawn.
#pragma once

#include <bit>
#include <string>
#include <vector>

#include "game/ai/MonsterFixture.h"
#include "game/Controller.h"
#include "game/EffectKit.h"
#include "game/SceneConsole.h"
#include "objects/LightSource.h"
#include "objects/ParticleEmitter.h"
#include "physics/PhysicsAnimation.h"
#include "physics/RigidBody.h"

namespace test {

inline std::vector<std::string> effectJournal;

inline std::string Num(float value) {
  char text[32];
  core::FormatC(text, sizeof text, "%g", value);
  return text;
}

// Writes "<name> damage <kind> <amount> from <attacker> katana <i8>", "<name> collision
// <lparam> <object named by rparam>" and "<name> destroy" into the journal.
class Victim : public game::Controller {
 public:
  Victim() : Controller(game::ControllerType::Default) {}
  void OnEvent(scene::message* m) override {
    const std::string name = owner ? owner->name : "?";
    if (m->message_id == scene::EM_DAMAGE) {
      const scene::GAME_OBJECT* attacker = game::ObjectOf(static_cast<uint32_t>(m->lparam));
      effectJournal.push_back(name + " damage " + std::to_string(m->rparam) + " " +
                              Num(std::bit_cast<float>(m->i[7])) + " from " + (attacker ? attacker->name : "none") +
                              " katana " + std::to_string(m->i[8]));
    } else if (m->message_id == scene::EM_COLLISION) {
      const scene::GAME_OBJECT* item = game::ObjectOf(static_cast<uint32_t>(m->rparam));
      effectJournal.push_back(name + " collision " + std::to_string(m->lparam) + " " + (item ? item->name : "none"));
    } else if (m->message_id == scene::EM_DESTROY) {
      effectJournal.push_back(name + " destroy");
    }
  }
};

class EffectTest : public MonsterTest {
 protected:
  void SetUp() override {
    // The monster fixture sets it; the block of variables is placed at the first start.
    savedDifficulty = game::Variables() ? game::Variables()->gameDifficulty : 0;
    MonsterTest::SetUp();
    effectJournal.clear();
    hero->SetController(nullptr);
    AttachVictim(hero);
    floor = Scene().FindObjectByName("floor");
    auto* floorController = new game::Controller(game::ControllerType::Default);
    floorController->SetOwner(floor);
    floor->SetController(floorController);
    game::SetHitEffectSpawner([this](scene::GAME_OBJECT& owner, core::vec3_t point, const char* name, int bone,
                                     int triangle, int kind) -> scene::GAME_OBJECT* {
      effects.push_back(std::string(name) + " on " + owner.name + " bone " + std::to_string(bone) + " triangle " +
                        std::to_string(triangle) + " mark " + std::to_string(kind) + " at " + Num(point.x) + "," +
                        Num(point.y) + "," + Num(point.z));
      return nullptr;
    });
    game::SetWallMarkPlacer([this](int kind, const core::vec3_t& point, scene::LINK& mesh, int triangle) {
      (void)mesh;
      effects.push_back("mark " + std::to_string(kind) + " triangle " + std::to_string(triangle) + " at " +
                        Num(point.x) + "," + Num(point.y) + "," + Num(point.z));
    });
  }
  void TearDown() override {
    game::SetHitEffectSpawner(nullptr);
    game::SetWallMarkPlacer(nullptr);
    MonsterTest::TearDown();
    // What the monster world installs for good, which the other tests of this program
    // do not expect.
    if (game::Variables()) game::Variables()->gameDifficulty = savedDifficulty;
    game::SetStateLineWriter(nullptr);
  }

  static void AttachVictim(scene::GAME_OBJECT* object) {
    auto* victim = new Victim;
    victim->SetOwner(object);
    object->SetController(victim);
  }
  // A dynamic object of one bone at position, radius and half size half, whose
  // controller journals what it gets.
  scene::GAME_OBJECT* MakeVictim(const char* name, vec3_t position, float half = 10.0f, int objectClass = 7,
                                 int superclass = 0) {
    scene::GAME_OBJECT* object = MakeBody(name, 1, position, half);
    object->objectClass = objectClass;
    object->superclass = superclass;
    AttachVictim(object);
    return object;
  }
  // A pool object of one bone at the origin with radius, run by scriptname through the
  // factory.
  scene::GAME_OBJECT* AddPoolObject(const char* name, const char* scriptName, float radius = 10.0f) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(1);
    (void)object->SetBoneBBox(0, radius, vec3_t(5, 5, 5));
    object->UpdateBones(1);
    object->CreateController(scriptName, nullptr);
    Scene().Add(object, scene::kListPool);
    return object;
  }
  // A light of radius hung on object.
  static objects::LightSource* AddLight(scene::GAME_OBJECT* object, float radius) {
    auto* light = new objects::LightSource(object);
    light->radius = radius;
    light->lightType = render::kLightOmni;
    object->Attach(light);
    return light;
  }
  // A rigid body of a box of half size half read into object's animation chain.
  static physics::PhysicsAnimation* AddBody(scene::GAME_OBJECT* object, const std::string& state = "") {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse("<physics_animation><rigid_body model_file=\"box\" model_mass=\"5\"" + state +
                               "/></physics_animation>"));
    auto* link = new physics::PhysicsAnimation(object);
    object->AppendAniLink(link);
    link->LoadXML(*document.Root());
    return link;
  }
  // A clone of the pool object at position, in the dynamic list; EM_CREATE waits for the
  // next frame.
  scene::GAME_OBJECT* CloneAt(const char* name, vec3_t position) {
    scene::GAME_OBJECT* object = Scene().CloneObject(name, scene::kListDynamic);
    EXPECT_NE(object, nullptr) << name;
    if (object) (void)object->SetBonePosition(0, position);
    return object;
  }
  template <class T>
  static T* ControllerOf(scene::GAME_OBJECT* object) {
    return object ? game::ControllerCast<T>(object->GetController()) : nullptr;
  }
  // A physics contact with touched at point along normal on triangle.
  void Contact(scene::GAME_OBJECT* target, const scene::GAME_OBJECT* touched, vec3_t point, vec3_t normal,
               int triangle) {
    scene::message m = scene::MakeMessage(scene::EM_COLLISION, target->Handle());
    m.lparam = static_cast<int32_t>(game::HandleOf(touched));
    game::SetFloats(m, 0, point);
    game::SetFloats(m, 3, normal);
    m.i[6] = triangle;
    EXPECT_TRUE(Scene().PostMessage(m));
  }
  static std::string TakeEffectJournal() {
    std::string text;
    for (const std::string& line : effectJournal) text += (text.empty() ? "" : "|") + line;
    effectJournal.clear();
    return text;
  }
  std::string TakeEffects() {
    std::string text;
    for (const std::string& line : effects) text += (text.empty() ? "" : "|") + line;
    effects.clear();
    return text;
  }
  int CountCreated(const std::string& name) const {
    int count = 0;
    for (const std::string& created : createdNames) count += created == name;
    return count;
  }
  // Objects of the dynamic list named name (clones without a controller are not in
  // createdNames).
  int CountListed(const std::string& name) {
    int count = 0;
    for (const scene::GAME_OBJECT* object : Scene().DynamicObjects()) count += name == object->name;
    return count;
  }
  bool IsAlive(const scene::GAME_OBJECT* object, uint32_t handle) const {
    return game::ObjectOf(handle) == object;
  }

  scene::GAME_OBJECT* floor = nullptr;
  uint32_t savedDifficulty = 0;
  std::vector<std::string> effects;
};

}  // namespace test
