// The props and doors: the hit table over damage kinds and surfaces, a prop's answer to
// hits and notifies (effects recorded by the fixture's spawner, its rigid body pushed),
// the hinged and sliding doors tick by tick, their saved fields, clones and dumpstate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "EffectFixture.h"
#include "game/Arsenal.h"
#include "game/DefaultController.h"
#include "game/GameLogic.h"
#include "game/HitEffectTable.h"
#include "objects/HitEffects.h"
#include "objects/WallMarks.h"
#include "render/Material.h"
#include "render/MeshFixtures.h"
#include "render/ShaderSetup.h"
#include "render/ZLod3.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::AutoDoorController;
using game::DefaultController;
using game::DoorController;

// "particles_сoncrete" with the Cyrillic letter, as the levels name that pool object.
const std::string kCyrillicConcrete = "particles_\xf1oncrete";

// Tells two kinds of "nothing" apart. Inside the table the lookup returns a cell, though its
// effect and sound may be null and its mark -1; outside the table it returns no cell at all. A
// caller therefore has to check the pointer first and then each field.
TEST(HitEffectTableTest, CellsByDamageKindAndSurface) {
  struct Row {
    int damageKind;
    int surfaceKind;
    const char* effect;  // null: no effect
    int wallmarkKind;
    const char* sound;   // null: no sound
    const char* reason;
  } rows[] = {
      {5, 3, "particles_wood", 9, "bullet_hit_stone1", "a bullet on \"_wood\""},
      {6, 0, "particles_concrete", 0, "bullet_hit_stone1", "every firearm shares the bullet column"},
      {16, 12, kCyrillicConcrete.c_str(), 7, "bullet_hit_stone1", "concrete's bullet effect has the Cyrillic letter"},
      {7, 14, "particles_concrete", 0, "bullet_hit_stone1", "tile's has the Latin one"},
      {1, 6, "particles_concrete_knife", -1, "hit_metal", "fists on tin"},
      {4, 4, "particles_metall", 17, "katana_hit_metall", "a katana cut on metal"},
      {2, 16, "particles_concrete_knife", 1, "hit_wood", "rubber sounds of wood"},
      {11, 14, "particles_brick_knife", -1, "hit_metal3", "kind 11 on tile"},
      {14, 3, "particles_wood", -1, nullptr, "kind 14 on wood: an effect without a sound"},
      {14, 1, nullptr, -1, nullptr, "kind 14 on stone: nothing"},
      {5, 10, nullptr, -1, nullptr, "water shows nothing"},
      {0, 3, nullptr, -1, nullptr, "kind 0 has no row"},
      {8, 3, nullptr, -1, nullptr, "kind 8 has no row"},
      {19, 3, nullptr, -1, nullptr, "the last kind of the table has no row"},
      {5, 17, nullptr, -1, nullptr, "surfaces 17 .. 19 show nothing"},
      {5, 19, nullptr, -1, nullptr, "the last surface column"},
  };
  for (const Row& row : rows) {
    const game::HitEffect* cell = game::FindHitEffect(row.damageKind, row.surfaceKind);
    ASSERT_NE(cell, nullptr) << row.reason;
    // Null is turned into "(none)" on both sides, because a std::string must not be built from a
    // null pointer.
    EXPECT_EQ(cell->effect ? std::string(cell->effect) : "(none)", row.effect ? row.effect : "(none)") << row.reason;
    EXPECT_EQ(cell->wallmarkKind, row.wallmarkKind) << row.reason;
    EXPECT_EQ(cell->sound ? std::string(cell->sound) : "(none)", row.sound ? row.sound : "(none)") << row.reason;
  }
  EXPECT_EQ(kCyrillicConcrete.size(), 18u) << "the letter is one byte";

  struct Outside {
    int damageKind;
    int surfaceKind;
    // Kinds and surfaces both run from 0 to 19, so 20 and -1 are the nearest values outside on
    // either side.
    const char* reason;
  } outside[] = {
      {20, 3, "the first kind past the table"},   {100, 3, "the last kind before the monsters'"},
      {101, 3, "a monster's blow"},               {-1, 3, "a negative kind indexes nothing"},
      {-5, 3, "nor does one further down"},       {5, 20, "a surface past the table"},
      {5, -1, "a negative surface"},
  };
  for (const Outside& row : outside) {
    EXPECT_EQ(game::FindHitEffect(row.damageKind, row.surfaceKind), nullptr) << row.reason;
  }
}

// Props and doors get their events directly through Deliver and Tick, so a test controls each
// tick; effects are recorded as text by the base fixture and hints by this one. The key and the
// installed hint setter are globals, which is why TearDown resets them for the next test.
class PropTest : public test::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    game::SetUpWeapons(false);
    // The lambda keeps a pointer to this fixture, so it must be removed before the fixture dies.
    game::SetDoorHintSetter([this](const char* text) { hints.push_back(text); });
  }
  void TearDown() override {
    game::SetDoorHintSetter(nullptr);
    game::hasKey = 0;
    if (hasMeshContext) {
      // Only tests with a mesh crate come here. The scene is emptied first, while the mesh context
      // and its caches still exist for the nodes that use them; then the context is uninstalled,
      // and the shader tables are cleared last.
      Scene().Delete();
      render::InstallMeshContext(nullptr);
      render::ClearShaderTables();
    }
    EffectTest::TearDown();
  }

  // A dynamic object of one bone at position with a box of half size half, run by the
  // factory from scriptname; EM_CREATE delivered.
  scene::GAME_OBJECT* MakeProp(const char* name, const char* scriptName, vec3_t position, float half = 20.0f) {
    scene::GAME_OBJECT* object = MakeBody(name, 1, position, half);
    object->CreateController(scriptName, nullptr);
    Deliver(object, scene::MakeMessage(scene::EM_CREATE, 0));
    return object;
  }
  // A crate carrying a mesh of one quad (x and y 0 .. 1, facing +z) of the material
  // "crate_wood" (surface "_wood"); its shader "rigid" skins it on the GPU, so the node
  // keeps no posed copy of its vertices.
  scene::GAME_OBJECT* MakeWoodenCrate(vec3_t position) {
    // The order matters: the shader must be in the table and both files written before the child
    // nodes are read, since reading the lod3 node loads the mesh, whose material names the shader.
    render::ClearShaderTables();
    std::strcpy(render::ShaderTable[0].name, "rigid");
    render::ShaderTable[0].skinType = 2;
    WriteGameFile("m/crate_wood.MAT.TXT", "shader rigid\n");
    WriteGameFile("m/crate.meat3", MeatBytes(QuadRow({"crate_wood"}, 1)));
    meshContext.meshes = &meshes;
    meshContext.materials = &materials;
    meshContext.maxHardwareBones = [] { return 32; };
    render::InstallMeshContext(&meshContext);
    hasMeshContext = true;
    render::RegisterMeshNodeKind(services);
    scene::GAME_OBJECT* crate = MakeBody("crate", 1, position, 20.0f);
    platform::XmlDocument document;
    // The mesh name uses a backslash, as level files do, and still finds the file written above
    // with a forward slash.
    EXPECT_TRUE(document.Parse("<object><lod3 meatname=\"m\\crate.meat3\"/></object>"));
    scene::ReadChildNodes(*crate, *document.Root(), scene::kListDynamic);
    // EM_CREATE is left to the caller, unlike in MakeProp.
    crate->CreateController("", nullptr);
    return crate;
  }
  // An EM_DAMAGE of kind from origin to point on triangle, i[8] markFlag.
  void Hit(scene::GAME_OBJECT* target, int kind, vec3_t origin, vec3_t point, int triangle, int markFlag) {
    // The hero is the attacker and the damage is fixed at 10. The origin fills i[0] to i[2] and
    // the point i[3] to i[5], as floats; the controller finds the surface from the triangle in
    // i[6].
    scene::message m = game::DamageMessage(hero, kind, 10.0f);
    game::SetFloats(m, 0, origin);
    game::SetFloats(m, 3, point);
    m.i[6] = triangle;
    m.i[8] = markFlag;
    Deliver(target, m);
  }
  void Notify(scene::GAME_OBJECT* target, int32_t code, int32_t rparam = 0) {
    scene::message m = scene::MakeMessage(scene::EM_NOTIFY, 0);
    // Doors read their code from lparam. The gib codes travel in rparam instead, so the test of
    // the fountains builds its own message.
    m.lparam = code;
    m.rparam = rparam;
    Deliver(target, m);
  }
  void Ticks(scene::GAME_OBJECT* target, int count) {
    for (int i = 0; i < count; ++i) Tick(target);
  }
  static std::string StateOf(const scene::GAME_OBJECT& object) {
    std::string line;
    game::AppendObjectState(line, object);
    // Cuts off the timers, leaving only the class and the controller's own fields to compare. A
    // line without timers is returned whole.
    return line.substr(0, line.find(" timers="));
  }

  std::vector<std::string> hints;
  render::MaterialManager materials;
  // Holds a pointer to the material manager, so that one is declared before it and outlives it.
  render::MeatCache meshes{render::MeshResources{&materials, nullptr}};
  render::MeshContext meshContext;
  bool hasMeshContext = false;
};

TEST_F(PropTest, AnEmptyScriptnameGetsTheDefaultControllerAndSavesItsName) {
  scene::GAME_OBJECT* prop = MakeProp("prop", "", vec3_t(0, 0, 100));
  ASSERT_NE(ControllerOf<DefaultController>(prop), nullptr);
  EXPECT_NE(prop->SaveXML().find("scriptname=\"\""), std::string::npos) << prop->SaveXML();
  DefaultController* copy = static_cast<DefaultController*>(prop->GetController()->Clone());
  EXPECT_EQ(game::TypeOf(copy), game::ControllerType::Default);
  // The clone was never given to an object, so the test has to delete it.
  delete copy;
  EXPECT_EQ(LogText().find("not built yet"), std::string::npos) << LogText();
}

TEST_F(PropTest, AHitShowsTheCellOfItsKindAndSurface) {
  scene::GAME_OBJECT* crate = MakeWoodenCrate(vec3_t(0, 0, 100));
  Deliver(crate, scene::MakeMessage(scene::EM_CREATE, 0));
  const vec3_t origin(-300, 0, 100);
  // The middle of the side at x -20 of the crate's box, hit from further out on the same axis.
  const vec3_t point(-20, 0, 100);
  struct Row {
    int kind;
    int triangle;
    int markFlag;
    const char* expected;
    const char* reason;
  } rows[] = {
      {5, 0, 0, "particles_wood on crate bone 0 triangle 0 mark 9 at -20,0,100", "a bullet on \"_wood\""},
      {5, 1, 1, "particles_wood on crate bone 0 triangle 1 mark 9 at -20,0,100", "any i[8] but -1 leaves the mark"},
      {5, 0, -1, "particles_wood on crate bone 0 triangle 0 mark -1 at -20,0,100", "i[8] -1: no wallmark"},
      {5, -1, 0, "particles_concrete on crate bone 0 triangle -1 mark 0 at -20,0,100", "i[6] -1 reads surface 0"},
      {5, 7, 0, "particles_concrete on crate bone 0 triangle 7 mark 0 at -20,0,100",
       "a triangle past the mesh is surface 0"},
      {4, 0, 0, "particles_wood on crate bone 0 triangle 0 mark 17 at -20,0,100", "a katana on wood"},
      {0, 0, 0, "", "kind 0 has no row"},
      {14, 0, 0, "particles_wood on crate bone 0 triangle 0 mark -1 at -20,0,100", "kind 14 on wood"},
      {20, 0, 0, "", "kind 20: past the table, nothing"},
      {100, 0, 0, "", "kind 100: nothing"},
      {101, 0, 0, "", "a monster's blow: nothing"},
      {-5, 0, 0, "", "a negative kind: nothing"},
  };
  for (const Row& row : rows) {
    // TakeEffects also empties the record, so each row is compared with its own hit alone.
    Hit(crate, row.kind, origin, point, row.triangle, row.markFlag);
    EXPECT_EQ(TakeEffects(), row.expected) << row.reason;
  }
}

// The crate turned a quarter about x: its face, modelled facing +z at z = 0, now stands
// in the plane y = 0 facing -y. The effect faces out of it and the mark lies on it.
TEST_F(PropTest, AMarkOnATurnedCrateLiesOnItsFace) {
  scene::GAME_OBJECT* crate = MakeWoodenCrate(vec3_t(100, 0, 100));
  const auto* mesh = static_cast<const render::ZLod3*>(scene::FirstNodeOfType(crate, scene::kLinkTypeMesh));
  ASSERT_NE(mesh, nullptr);
  // A precondition of this test: with no posed vertices to read, the face under the hit can only
  // be found by applying the bone's matrix to the mesh as modelled.
  ASSERT_TRUE(mesh->vertexCopy.empty()) << "skinned on the GPU";
  AddPoolObject("spark", "");
  objects::WallMarks marks;
  // The test needs only the vertices in memory, so the upload to the graphics card does nothing.
  marks.uploadBuffer = [](const render::VertexBuffer&, const void*) {};
  context.wallMarks = &marks;
  ASSERT_TRUE(crate->SetBoneRotation(0, vec3_t(90, 0, 0)));
  // SetBoneRotation alone does not move the world matrix; the bones must be updated before the
  // hit, or the face would still be taken as facing +z.
  crate->UpdateBones(Scene().GetTime() + 1);

  // The middle of the quad after the turn: (0.5, 0.5, 0) in the model becomes (0.5, 0, 0.5), and
  // the crate's position adds (100, 0, 100).
  const vec3_t point(100.5f, 0.0f, 100.5f);
  scene::GAME_OBJECT* effect = objects::SpawnHitEffect(*crate, point, "spark", 0, 0, 0);
  // The marks are local to this test, so the context must not keep their address.
  context.wallMarks = nullptr;
  ASSERT_NE(effect, nullptr);
  effect->UpdateBones(Scene().GetTime() + 1);
  // Elements 8 to 10 are the bone's z axis in the world. The model's +z turned by 90 degrees about
  // x is (0, -1, 0).
  const float* m = effect->bones[0].world.m;
  EXPECT_NEAR(m[8], 0.0f, 1e-5f);
  EXPECT_NEAR(m[9], -1.0f, 1e-5f) << "its z axis out of the turned face";
  EXPECT_NEAR(m[10], 0.0f, 1e-5f);
  ASSERT_EQ(marks.Pool(0).liveQuads, 1);
  for (int corner = 0; corner < 4; ++corner) {
    const render::WallMarkVertex& vertex = marks.Pool(0).vertices[corner];
    EXPECT_NEAR(vertex.position[1], 0.0f, 1e-3f) << "corner " << corner << " in the face's plane";
    EXPECT_NEAR(vertex.normal[1], -1.0f, 1e-5f) << corner;
  }
  // A quad collapsed onto the hit point would pass the checks of plane and normal; this one shows
  // that its first corner lies away from it.
  EXPECT_GT(std::abs(marks.Pool(0).vertices[0].position[2] - 100.5f) +
                std::abs(marks.Pool(0).vertices[0].position[0] - 100.5f),
            0.0f)
      << "spread over the face";
}

TEST_F(PropTest, NotifiesShowGibFountainsWithTheirMarks) {
  scene::GAME_OBJECT* prop = MakeProp("prop", "", vec3_t(0, 0, 100));
  scene::message m = scene::MakeMessage(scene::EM_NOTIFY, 0);
  game::SetFloats(m, 3, vec3_t(5, 6, 7));
  m.i[6] = 2;
  // Four codes go in and two effects come out, so the others must pass without showing anything.
  for (const int code : {137, 144, 1000, 136}) {
    m.rparam = code;
    Deliver(prop, m);
  }
  EXPECT_EQ(TakeEffects(),
            "gibs_blood_fountain on prop bone 0 triangle 2 mark 3 at 5,6,7|"
            "gibs_green_fountain on prop bone 0 triangle 2 mark 16 at 5,6,7");
}

// The controller's push is measured against a twin. The reference body has no controller and gets
// three direct pushes, a third body gets one; the crate must match the first exactly and differ
// from the second.
TEST_F(PropTest, ARigidBodyIsPushedThreeTimesAlongTheShot) {
  scene::GAME_OBJECT* crate = MakeBody("crate", 1, vec3_t(0, 0, 100), 20.0f);
  physics::PhysicsAnimation* body = AddBody(crate);
  crate->CreateController("", nullptr);
  Deliver(crate, scene::MakeMessage(scene::EM_CREATE, 0));
  scene::GAME_OBJECT* reference = MakeBody("reference", 1, vec3_t(0, 0, 100), 20.0f);
  physics::PhysicsAnimation* referenceBody = AddBody(reference);
  scene::GAME_OBJECT* once = MakeBody("once", 1, vec3_t(0, 0, 100), 20.0f);
  physics::PhysicsAnimation* onceBody = AddBody(once);
  // EM_CREATE has found the rigid body and kept its handle; without it the hit would have nothing
  // to push.
  ASSERT_NE(ControllerOf<DefaultController>(crate)->body, 0u);

  // Shot from above: the downward part of the push is dropped.
  const vec3_t origin(-300, 0, 400);
  const vec3_t point(-20, 0, 100);
  Hit(crate, 5, origin, point, -1, 0);
  // The direction handed over is the full (280, 0, -300), as for the crate, so equal results in z
  // show that both treat the downward part alike.
  for (int push = 0; push < 3; ++push) referenceBody->Hit(point.Minus(origin), 0, 1.0f, false);
  onceBody->Hit(point.Minus(origin), 0, 1.0f, false);
  const physics::MassPoint& pushed = body->Body()->points[0];
  // Exact equality is fair here: equal bodies start at the same place and no frame has run yet, so
  // the same pushes give the same floats.
  EXPECT_EQ(pushed.position.x, referenceBody->Body()->points[0].position.x);
  EXPECT_EQ(pushed.position.z, referenceBody->Body()->points[0].position.z);
  EXPECT_NE(pushed.position.x, onceBody->Body()->points[0].position.x) << "three pushes, not one";
  // The pushes change the mass points at once, but the body's centre is checked only after the
  // physics has run.
  Frame(16);
  Frame(16);
  EXPECT_GT(body->Body()->GetCentre().x, 0.0f) << "along the shot";

  // A monster's blow does not push.
  scene::GAME_OBJECT* still = MakeBody("still", 1, vec3_t(500, 0, 100), 20.0f);
  physics::PhysicsAnimation* stillBody = AddBody(still);
  still->CreateController("", nullptr);
  Deliver(still, scene::MakeMessage(scene::EM_CREATE, 0));
  const vec3_t before = stillBody->Body()->points[0].position;
  Hit(still, 101, origin, point, -1, 0);
  EXPECT_EQ(stillBody->Body()->points[0].position.x, before.x);
}

// A tick turns the door by 4 degrees: 22 ticks make 88, and the 23rd would make 92. The object
// class serves as the sign of movement, changing with the use and returning only when the end is
// reached.
TEST_F(PropTest, AHingedDoorSwingsToNinetyInTwentyThreeTicks) {
  scene::GAME_OBJECT* door = MakeProp("door", "_door", vec3_t(0, 0, 100));
  auto* controller = ControllerOf<DoorController>(door);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(door->objectClass, game::kHingedDoorClass);
  EXPECT_EQ(controller->angle, 0.0f);
  Notify(door, game::kNotifyUse);
  EXPECT_EQ(controller->opening, 1);
  EXPECT_EQ(door->objectClass, game::kMovingDoorClass) << "used: moving at once";
  Ticks(door, 22);
  EXPECT_EQ(controller->angle, 88.0f);
  EXPECT_EQ(door->objectClass, game::kMovingDoorClass);
  Tick(door);
  EXPECT_EQ(controller->angle, 90.0f) << "92 clamps to 90";
  EXPECT_EQ(door->objectClass, game::kHingedDoorClass) << "at rest";
  // The ticks change the bone's rotation, while the world matrix read below follows only with this
  // update.
  door->UpdateBones(Scene().GetTime() + 1);
  const float* m = door->bones[0].world.m;
  EXPECT_NEAR(m[0], 0.0f, 1e-5f) << "its x axis turned onto y";
  EXPECT_NEAR(m[1], 1.0f, 1e-5f);
  EXPECT_EQ(StateOf(*door), " class=8 superclass=0 controller=DoorController angle=90 opening=1 needskey=0");

  Notify(door, game::kNotifyUse);
  Ticks(door, 23);
  EXPECT_EQ(controller->angle, 0.0f);
  EXPECT_EQ(door->objectClass, game::kHingedDoorClass);
  // A quaternion with w of 1 is no rotation at all, so the door is back where it started without
  // an error adding up.
  EXPECT_NEAR(door->bones[0].rotation.w, 1.0f, 1e-6f) << "shut as it was";
}

// Using the door without the key only shows the hint. With the key it opens, and both the key and
// the door's need for it are gone, so every later use works as on a plain door.
TEST_F(PropTest, AKeyDoorWantsTheKeyAndTakesIt) {
  scene::GAME_OBJECT* door = MakeProp("door", "_door_key", vec3_t(0, 0, 100));
  auto* controller = ControllerOf<DoorController>(door);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->needsKey, 1);
  Notify(door, game::kNotifyUse);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0], "\xcd\xf3\xe6\xe5\xed \xea\xeb\xfe\xf7\xe8\xea!") << "\"Нужен ключик!\"";
  EXPECT_EQ(controller->opening, 0);
  EXPECT_EQ(door->objectClass, game::kHingedDoorClass) << "shut, at rest";
  // Ticks after the refusal show that nothing was set in motion that would start later.
  Ticks(door, 3);
  EXPECT_EQ(controller->angle, 0.0f);

  game::hasKey = 1;
  Notify(door, game::kNotifyUse);
  EXPECT_EQ(controller->opening, 1);
  EXPECT_EQ(game::hasKey, 0) << "the key is taken";
  EXPECT_EQ(controller->needsKey, 0);
  Ticks(door, 23);
  Notify(door, game::kNotifyUse);
  EXPECT_EQ(controller->opening, 0) << "closed again without a key";
  EXPECT_EQ(hints.size(), 1u);

  // Notify 1001 swings a key door without one and forgets the key.
  scene::GAME_OBJECT* other = MakeProp("other", "_door_key", vec3_t(300, 0, 100));
  // A forced swing neither asks for the key nor shows the hint, which is why the count of hints
  // stays at one.
  Notify(other, game::kNotifyDoorForce);
  EXPECT_EQ(ControllerOf<DoorController>(other)->opening, 1);
  EXPECT_EQ(ControllerOf<DoorController>(other)->needsKey, 0);
  EXPECT_EQ(hints.size(), 1u);
}

TEST_F(PropTest, AHingedDoorSavedOpenStandsAtNinetyAfterItsLoad) {
  scene::GAME_OBJECT* door = MakeProp("door", "_door", vec3_t(0, 0, 100));
  ASSERT_TRUE(door->SetBoneRotation(0, vec3_t(0, 0, 30)));
  auto* controller = ControllerOf<DoorController>(door);
  // MakeProp delivered EM_CREATE before the door was turned, so the closed rotation is set by hand
  // to the 30 degrees. A rotation other than zero shows below whether loading keeps it.
  controller->closedRotation = door->bones[0].rotation;
  Notify(door, game::kNotifyUse);
  // Ten ticks bring the door to 40 degrees, so it is saved halfway through its swing.
  Ticks(door, 10);
  scene::SerialStream written;
  controller->Serialize(&written);
  // Two flags of one byte and the four floats of the closed rotation. The angle is not among them,
  // so a half open door cannot come back at 40 degrees.
  ASSERT_EQ(written.Size(), 18);

  DoorController loaded;
  // The second controller only borrows the door, which keeps its own; the link is cut at the end
  // before the local controller is destroyed.
  loaded.SetOwner(door);
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  loaded.Serialize(&written);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  EXPECT_EQ(loaded.angle, 0.0f);
  scene::message create = scene::MakeMessage(scene::EM_CREATE, door->Handle());
  // EM_CREATE turns the loaded opening flag into the end position of 90 at once, without running
  // the ticks that were left.
  loaded.OnEvent(&create);
  EXPECT_EQ(loaded.angle, 90.0f) << "a door saved opening stands open";
  EXPECT_EQ(loaded.closedRotation.z, controller->closedRotation.z) << "the loaded closed rotation is kept";
  scene::SerialStream again;
  loaded.Serialize(&again);
  ASSERT_EQ(again.Size(), written.Size());
  // Compared byte for byte, so saving a loaded door again loses nothing.
  EXPECT_EQ(std::memcmp(again.Data(), written.Data(), 18), 0);
  loaded.SetOwner(nullptr);
}

TEST_F(PropTest, SavedDoorFieldsReadFromAnyBytesWriteTheSameAgain) {
  struct Row {
    std::string hex;
    const char* reason;
  } rows[] = {
      {"", "nothing saved: the constructor's values"},
      {"0701", "flags other than 0 and 1, the rest missing"},
      {"0101" "0000c07f" "0000c07f" "0000c07f" "0000c07f" "01" "0000c07f0000803f00000040", "numbers that are none"},
      {"01010000803f000000000000000000000000ff", "a long stream"},
  };
  for (const Row& row : rows) {
    DoorController door;
    AutoDoorController autoDoor;
    // Both door types get the same bytes, though their saved fields differ, so a row that fits one
    // is odd input for the other.
    for (scene::ObjectController* controller : {static_cast<scene::ObjectController*>(&door),
                                                static_cast<scene::ObjectController*>(&autoDoor)}) {
      scene::SerialStream variables;
      variables.FromHex(row.hex);
      scene::SetSerialDirection(scene::SerialDirection::Reading);
      controller->Serialize(&variables);
      scene::SerialStream written;
      controller->Serialize(&written);
      scene::SetSerialDirection(scene::SerialDirection::Reading);
      controller->Serialize(&written);
      scene::SerialStream rewritten;
      controller->Serialize(&rewritten);
      ASSERT_EQ(rewritten.Size(), written.Size()) << row.reason;
      EXPECT_EQ(std::memcmp(rewritten.Data(), written.Data(), static_cast<size_t>(written.Size())), 0) << row.reason;
    }
    EXPECT_LE(door.opening, 1) << row.reason;
    EXPECT_TRUE(std::isfinite(door.closedRotation.w)) << row.reason;
    EXPECT_TRUE(autoDoor.slide >= 0.0f && autoDoor.slide <= 1.0f) << row.reason;
    EXPECT_TRUE(std::isfinite(autoDoor.closedPosition.x)) << row.reason;
  }
}

TEST_F(PropTest, ClonedDoorsAreFresh) {
  scene::GAME_OBJECT* door = MakeProp("door", "_door_key", vec3_t(0, 0, 100));
  // Opens the original and clears its need for a key first, so that the checks below tell a fresh
  // clone from a copied state.
  Notify(door, game::kNotifyDoorForce);
  auto* copy = static_cast<DoorController*>(door->GetController()->Clone());
  EXPECT_EQ(game::TypeOf(copy), game::ControllerType::Door);
  EXPECT_EQ(copy->opening, 0);
  EXPECT_EQ(copy->needsKey, 0);
  // The clone has had no EM_CREATE yet; a door that has had one stands at 0 when shut.
  EXPECT_EQ(copy->angle, -1.0f);
  delete copy;

  scene::GAME_OBJECT* slider = MakeProp("slider", "_door_auto_key", vec3_t(300, 0, 100));
  EXPECT_EQ(ControllerOf<AutoDoorController>(slider)->locked, 1);
  Notify(slider, game::kNotifyDoorForce);
  auto* slideCopy = static_cast<AutoDoorController*>(slider->GetController()->Clone());
  EXPECT_EQ(game::TypeOf(slideCopy), game::ControllerType::AutoDoor);
  EXPECT_EQ(slideCopy->locked, 0) << "a clone is never locked";
  EXPECT_EQ(slideCopy->heldOpen, 0);
  // Marks a closed position that has not been taken yet. The clone may be placed elsewhere, so it
  // must not inherit the original's.
  EXPECT_EQ(slideCopy->closedPosition.z, game::kUndefinedZ);
  delete slideCopy;
}

TEST_F(PropTest, ASlidingDoorOpensInTenTicksWhileSomebodyIsNear) {
  scene::GAME_OBJECT* door = MakeProp("door", "_door_auto", vec3_t(0, 0, 100), 20.0f);
  auto* controller = ControllerOf<AutoDoorController>(door);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(door->objectClass, game::kSlidingDoorClass);
  EXPECT_NEAR(controller->slideLength, 37.2f, 1e-4f) << "1.86 times the half width";
  // The distance is computed from the door's own radius, so the hero can stand one unit beyond and
  // one unit within it.
  const float reach = 3.0f * game::BoneRadius(*door);
  PlaceHero(vec3_t(reach + 1.0f, 0, 100));
  Ticks(door, 3);
  EXPECT_EQ(controller->slide, 0.0f) << "just beyond three radii: shut";
  PlaceHero(vec3_t(reach - 1.0f, 0, 100));
  // Nine ticks must not be enough, which pins the opening to exactly ten.
  Ticks(door, 9);
  EXPECT_LT(controller->slide, 1.0f);
  Tick(door);
  EXPECT_EQ(controller->slide, 1.0f) << "open in ten ticks";
  EXPECT_NEAR(door->bones[0].position.x, 37.2f, 1e-3f) << "along its own x";
  EXPECT_EQ(StateOf(*door), " class=9 superclass=0 controller=AutoDoorController slide=1 locked=0 heldopen=0 occupied=1");

  // Nobody sends the door a notify: it looks for the hero on each tick and slides back by itself
  // once he is out of reach.
  PlaceHero(vec3_t(-1000, 0, 100));
  Ticks(door, 10);
  EXPECT_EQ(controller->slide, 0.0f) << "shut ten ticks after he left";
  EXPECT_NEAR(door->bones[0].position.x, 0.0f, 1e-3f);
}

TEST_F(PropTest, ALockedSlidingDoorOpensOnlyWhenHeldOpenAndShutsAtOnce) {
  scene::GAME_OBJECT* door = MakeProp("door", "_door_auto_key", vec3_t(0, 0, 100), 20.0f);
  // Turned a quarter, so that sliding along the door's own x shows as movement on the world's y.
  ASSERT_TRUE(door->SetBoneRotation(0, vec3_t(0, 0, 90)));
  door->UpdateBones(Scene().GetTime() + 1);
  auto* controller = ControllerOf<AutoDoorController>(door);
  PlaceHero(vec3_t(10, 0, 100));
  Ticks(door, 12);
  EXPECT_EQ(controller->slide, 0.0f) << "locked: he stands at it in vain";
  Notify(door, game::kNotifyDoorForce);
  // The hero is moved away before the ticks, so only the forced opening can explain the movement.
  PlaceHero(vec3_t(-1000, 0, 100));
  Ticks(door, 10);
  EXPECT_EQ(controller->slide, 1.0f) << "held open with nobody near";
  EXPECT_NEAR(door->bones[0].position.y, 37.2f, 1e-3f) << "along its own x, turned onto y";
  EXPECT_NEAR(door->bones[0].position.x, 0.0f, 1e-3f);
  Notify(door, game::kNotifyDoorLock);
  EXPECT_EQ(controller->locked, 1);
  EXPECT_EQ(controller->heldOpen, 0);
  // Checked before another tick runs: the lock puts the door back at its closed position directly
  // instead of letting it slide for ten ticks.
  EXPECT_NEAR(door->bones[0].position.y, 0.0f, 1e-6f) << "shut at once";
  // The hero comes back within reach, which would open an unlocked door.
  PlaceHero(vec3_t(10, 0, 100));
  Ticks(door, 5);
  EXPECT_EQ(door->bones[0].position.y, 0.0f) << "and stays shut";
}

}  // namespace
