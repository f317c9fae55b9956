// The hero tests' world, on the game-logic fixture: a hand-made hero (three bones, bone
// 1 the eye on bone 0, class 1, superclass 2, scriptname "_player" through the real
// factory), a physics world that is never stepped (its player body is the stub the
// tests set flags on), the arsenal reset, the generator seeded, keys bound to codes of
// the tests' own, and stub FreeWalk links that record what the hero asks of them.
#pragma once

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "core/ConsoleVars.h"
#include "core/KeyBindings.h"
#include "core/Random.h"
#include "game/Arsenal.h"
#include "game/GameFixture.h"
#include "game/HeroController.h"
#include "game/ScriptVariables.h"
#include "objects/ObjectContext.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "render/ZLod3.h"

namespace test {

using core::vec3_t;

// A FreeWalk stand-in: every request is journalled as "request N", "force L/N",
// "speed L/F"; RequestState answers accept, or 0 for a state listed in refused, and
// an accepted or forced state becomes the active one.
class StubAnim final : public game::HeroAnim {
 public:
  StubAnim(std::vector<std::string>& journalOf, uint32_t linkHandle) : journal(journalOf), handle(linkHandle) {}
  uint32_t Handle() const override { return handle; }
  int RequestState(int state) override {
    journal.push_back("request " + std::to_string(state));
    if (std::find(refused.begin(), refused.end(), state) != refused.end()) return 0;
    if (accept == 1) active = state;
    return accept;
  }
  int ForceTransition(int layer, int state, int, int) override {
    journal.push_back("force " + std::to_string(layer) + "/" + std::to_string(state));
    if (layer == 0) active = state;
    return 1;
  }
  int ActiveState() const override { return active; }
  void SetLayerSpeed(int layer, float factor) override {
    journal.push_back("speed " + std::to_string(layer) + "/" + std::to_string(static_cast<int>(factor)));
  }
  void SetNotifyObj(const scene::LINK*) override {}
  int accept = 1;
  std::vector<int> refused;
  int active = 0;

 private:
  std::vector<std::string>& journal;
  uint32_t handle;
};

// Key codes the tests bind to the actions the hero reads.
constexpr int kKeyForward = 200, kKeyBack = 201, kKeyLeft = 202, kKeyRight = 203, kKeyJump = 204, kKeyDuck = 205,
              kKeyUse = 206, kKeySpeed = 207;

class HeroTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    context.scene = &Scene();
    objects::InstallObjectContext(&context);
    links.world = &world;
    links.scene = &Scene();
    physics::InstallPhysicsLinkContext(&links);
    core::SeedRandom(135);
    game::SetUpWeapons(false);
    game::PlayerHealth() = 100;
    const int bindings[][2] = {{kKeyForward, 0}, {kKeyBack, 1}, {kKeyLeft, 2}, {kKeyRight, 3},
                               {kKeyJump, 4},    {kKeyDuck, 5}, {kKeyUse, 7},  {kKeySpeed, 9}};
    for (const auto& binding : bindings) (void)core::SetKeyBinding(binding[0], binding[1]);
    ClearKeys();
    core::cvar::p_always_run->floatValue = 0.0f;
    core::cvar::m_gamespeed->floatValue = 1.0f;
    core::cvar::e_glow_mul->floatValue = 1.0f;
    core::cvar::e_glow_add->floatValue = 0.0f;
  }
  void TearDown() override {
    theScene.reset();
    world.FreeLevel();
    physics::InstallPhysicsLinkContext(nullptr);
    objects::InstallObjectContext(nullptr);
    for (int code = kKeyForward; code <= kKeySpeed; ++code) (void)core::SetKeyBinding(code, -1);
    ClearKeys();
    GameTest::TearDown();
  }

  // The hero at position, looking level (pitch 90), in the dynamic list with its
  // EM_CREATE delivered by the first frame.
  game::HeroController* MakeHero(vec3_t position = vec3_t(0, 0, 0)) {
    hero = new scene::GAME_OBJECT;
    hero->SetName("hero");
    (void)hero->MakeBones(3);
    hero->bones[1].parentIndex = 0;
    hero->bones[2].parentIndex = 1;
    (void)hero->SetBonePosition(0, position);
    (void)hero->SetBonePosition(1, vec3_t(0, 0, 156));
    (void)hero->SetBoneRotation(1, vec3_t(90, 0, 0));
    (void)hero->SetBoneBBox(0, 100.0, vec3_t(50, 50, 90));
    hero->objectClass = scene::kPlayerClass;
    hero->superclass = 2;
    hero->CreateController("_player", nullptr);
    hero->UpdateBones(1);
    Scene().Add(hero, scene::kListDynamic);
    scene::message create = scene::MakeMessage(scene::EM_CREATE, hero->Handle());
    (void)Scene().PostMessage(create);
    Frame(10);
    return Hero();
  }
  game::HeroController* Hero() const {
    return hero ? game::ControllerCast<game::HeroController>(hero->GetController()) : nullptr;
  }
  physics::PlayerBody* Body() const { return world.Player(); }
  // The HUD object "morda" with a mesh node as its first child (no mesh loaded, so no
  // material to shift); made before the hero, EM_CREATE finds it.
  scene::LINK* MakeFace() {
    auto* face = new scene::GAME_OBJECT;
    face->SetName("morda");
    (void)face->MakeBones(1);
    auto* mesh = new render::ZLod3;
    face->Attach(mesh);
    Scene().Add(face, scene::kListDynamic);
    return mesh;
  }
  // Stub arms and face in place of the links EM_CREATE found.
  void BindStubs() {
    Hero()->BindHands(std::make_unique<StubAnim>(handsJournal, 0x1111));
    auto face = std::make_unique<StubAnim>(faceJournal, 0x2222);
    faceStub = face.get();
    Hero()->BindFace(std::move(face), Hero()->FaceNode());
  }

  static void ClearKeys() {
    game::ScriptVariables* variables = game::Variables();
    std::fill(std::begin(variables->input.keys), std::end(variables->input.keys), 0);
    std::fill(std::begin(variables->input.prevkeys), std::end(variables->input.prevkeys), 0);
    variables->input.mousex = variables->input.mousey = 0;
  }
  // The key down this frame (and, with wasDown, the frame before too).
  static void Press(int code, bool isDown = true, bool wasDown = false) {
    game::Variables()->input.keys[code] = isDown ? 1 : 0;
    game::Variables()->input.prevkeys[code] = wasDown ? 1 : 0;
  }
  static void Mouse(int x, int y) {
    game::Variables()->input.mousex = x;
    game::Variables()->input.mousey = y;
  }

  // An EM_DAMAGE of kind and amount to the hero, delivered by the next frame.
  void PostDamage(int kind, float amount, int katanaFlag = 0) {
    scene::message m = scene::MakeMessage(scene::EM_DAMAGE, hero->Handle());
    m.rparam = kind;
    m.i[7] = std::bit_cast<int32_t>(amount);
    m.i[8] = katanaFlag;
    (void)Scene().PostMessage(m);
  }
  // The log from the last ClearLog on (the whole log before any).
  void ClearLog() { logMark = LogText().size(); }
  std::string NewLog() const { return LogText().substr(std::min(logMark, LogText().size())); }

  float Pitch() const {
    vec3_t rotation;
    (void)hero->GetBoneRotation(1, rotation);
    return rotation.x;
  }

  objects::ObjectContext context;
  physics::PhysicsWorld world{nullptr};
  physics::PhysicsLinkContext links;
  scene::GAME_OBJECT* hero = nullptr;
  std::vector<std::string> handsJournal;
  std::vector<std::string> faceJournal;
  StubAnim* faceStub = nullptr;
  size_t logMark = 0;
};

}  // namespace test
