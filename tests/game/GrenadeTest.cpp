// Grenades by their fuse (contact, pickup, timed), the count of live grenades, and
// molotovs on monsters, walls and moving objects; several contacts queued in one
// dispatch act once.
#include <gtest/gtest.h>

#include "EffectFixture.h"
#include "game/Explosion.h"
#include "game/Grenade.h"
#include "game/SceneConsole.h"

namespace {

using core::vec3_t;
using game::ExplosionController;
using game::GrenadeController;

// Both templates belong in every test here, because a grenade that goes off clones the object
// named "explosion" from the pool.
class GrenadeTest : public test::EffectTest {
 protected:
  void SetUp() override {
    test::EffectTest::SetUp();
    AddPoolObject("explosion", "_explosion", 300.0f);
    AddPoolObject("grenade", "_grenade", 5.0f);
  }
  // The newest object of the dynamic list named name, or null.
  scene::GAME_OBJECT* Newest(const char* name) {
    // The walk runs from the back because later objects stand later in the list, so an older
    // object of the same name does not hide the new one.
    const auto& list = Scene().DynamicObjects();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (std::string((*it)->name) == name) return *it;
    }
    return nullptr;
  }
  // The class and the fuse are set straight after cloning, before a frame has delivered EM_CREATE,
  // which is when a timed grenade starts its clock. Call Frame afterwards, not in between.
  scene::GAME_OBJECT* Throw(vec3_t position, int fuse, int objectClass = 61) {
    scene::GAME_OBJECT* grenade = CloneAt("grenade", position);
    grenade->objectClass = objectClass;
    ControllerOf<GrenadeController>(grenade)->fuse = fuse;
    return grenade;
  }
};

TEST_F(GrenadeTest, AContactGrenadeOnAFloorTriangleGivesOneExplosionThatScorchesThere) {
  scene::GAME_OBJECT* grenade = Throw(vec3_t(10, 0, 50), GrenadeController::kFuseContact);
  ControllerOf<GrenadeController>(grenade)->damage = 60.0f;
  Frame(16);
  // The contacts wait in the queue together, so the second and third still reach a grenade that
  // has already gone off and must be ignored by it.
  for (int contact = 0; contact < 3; ++contact) Contact(grenade, floor, vec3_t(10, 0, 0), vec3_t(0, 0, 1), 3);
  Frame(16);
  EXPECT_EQ(CountCreated("explosion"), 1) << "three contacts queued in one frame: one explosion";
  auto* explosion = ControllerOf<ExplosionController>(Newest("explosion"));
  ASSERT_NE(explosion, nullptr);
  EXPECT_EQ(explosion->groundObject, floor->Handle());
  EXPECT_EQ(explosion->groundTriangle, 3);
  EXPECT_EQ(explosion->power, 60.0f) << "the grenade's damage is the blast's power";
  Frame(16);
  // The blast was cloned during the last frame, so it takes one more frame to get its own
  // EM_CREATE and scorch the triangle it was handed.
  EXPECT_EQ(TakeEffects(), "particles_explosion on floor bone 0 triangle 3 mark 4 at 10,0,0");
  EXPECT_EQ(Newest("grenade"), nullptr) << "the grenade is gone";
}

TEST_F(GrenadeTest, AContactWithoutATriangleExplodesWhereTheGrenadeIs) {
  scene::GAME_OBJECT* grenade = Throw(vec3_t(300, 0, 80), GrenadeController::kFuseContact);
  scene::GAME_OBJECT* crate = MakeVictim("crate", vec3_t(330, 0, 80), 20);
  Frame(16);
  Frame(16);
  // Triangle -1 means the contact names no surface. The contact lies at x = 310 and the grenade at
  // 300, so the position checked below tells which of the two was used.
  Contact(grenade, crate, vec3_t(310, 0, 80), vec3_t(-1, 0, 0), -1);
  Frame(16);
  scene::GAME_OBJECT* blast = Newest("explosion");
  ASSERT_NE(blast, nullptr);
  vec3_t position;
  (void)blast->GetBonePosition(0, position);
  EXPECT_EQ(position.x, 300.0f);
  EXPECT_EQ(ControllerOf<ExplosionController>(blast)->groundObject, 0u) << "it casts its own ray";
  // The damage was left as constructed, which the state line in the count test shows as 35. The
  // blast nevertheless keeps its own default power.
  EXPECT_EQ(ControllerOf<ExplosionController>(blast)->power, ExplosionController::kDefaultPower);
}

TEST_F(GrenadeTest, ATimedGrenadeWaitsItsFuseWhateverItTouches) {
  // After 59 frames the grenade is 58 * 50 = 2900 ms old, short of its 3000. Three more frames
  // bring it to 3050, with one frame to spare for the timer's delivery.
  scene::GAME_OBJECT* grenade = Throw(vec3_t(0, 0, 50), 3000);
  // Frames of 50 ms (a longer one counts as 50): created at the first, due 3000 later.
  for (int i = 0; i < 59; ++i) {
    Frame(50);
    if (i % 5 == 0) Contact(grenade, floor, vec3_t(0, 0, 0), vec3_t(0, 0, 1), 3);
  }
  EXPECT_EQ(CountCreated("explosion"), 0);
  for (int i = 0; i < 3; ++i) Frame(50);
  EXPECT_EQ(CountCreated("explosion"), 1);
}

// The brick meets the hero and then the same monster twice, all queued before the first frame. The
// journal must show one offer to the hero and one hit for 20. The second grenade touches nothing
// and still becomes an item, so the change does not depend on a contact.
TEST_F(GrenadeTest, APickupIsOfferedToThePlayerHurtsItsFirstVictimOnceAndTurnsIntoAnItem) {
  AddPoolObject("item_brick", "");
  AddPoolObject("item_grenade_f1", "");
  scene::GAME_OBJECT* monster = MakeVictim("m", vec3_t(200, 0, 40), 20, 7, 2);
  scene::GAME_OBJECT* brick = Throw(vec3_t(100, 0, 40), GrenadeController::kFusePickup, game::kClassBrick);
  ControllerOf<GrenadeController>(brick)->damage = 20.0f;
  Throw(vec3_t(-100, 0, 40), GrenadeController::kFusePickup, game::kClassGrenadeF1);
  Contact(brick, hero, vec3_t(0, 0, 40), vec3_t(1, 0, 0), -1);
  Contact(brick, monster, vec3_t(180, 0, 40), vec3_t(-1, 0, 0), -1);
  Contact(brick, monster, vec3_t(180, 0, 40), vec3_t(-1, 0, 0), -1);
  Frame(16);
  Frame(16);
  Frame(16);
  EXPECT_EQ(TakeEffectJournal(), "hero collision 62 grenade|m damage 11 20 from none katana 0");
  scene::GAME_OBJECT* item = Newest("item_brick");
  ASSERT_NE(item, nullptr);
  vec3_t position;
  (void)item->GetBonePosition(0, position);
  EXPECT_EQ(position.z, 100.0f) << "60 above the brick";
  EXPECT_NE(Newest("item_grenade_f1"), nullptr) << "any other class lies as a grenade";
  EXPECT_EQ(Newest("grenade"), nullptr);
}

TEST_F(GrenadeTest, TheCountFollowsTheGrenadesThatLive) {
  // The long fuse keeps both grenades from going off while they are counted, so the count changes
  // through deletion alone.
  scene::GAME_OBJECT* first = Throw(vec3_t(0, 0, 50), 5000);
  scene::GAME_OBJECT* second = Throw(vec3_t(50, 0, 50), 5000);
  EXPECT_EQ(game::GrenadeCount, 0) << "counted from EM_CREATE";
  Frame(16);
  EXPECT_EQ(game::GrenadeCount, 2);
  const std::string state = game::DescribeState(Scene());
  EXPECT_NE(state.find("\nGrenadeCount=2\n"), std::string::npos) << state;
  EXPECT_NE(state.find(" controller=GrenadeController fuse=5000 damage=35 hit=0 timers="), std::string::npos) << state;
  Scene().DeleteObject(first);
  Frame(16);
  EXPECT_EQ(game::GrenadeCount, 1);
  // DeleteObject above needs a frame before the count drops, while this call removes the grenade
  // at once. The count must come down by either way, and only once.
  Scene().DeleteObjectNow(second);
  EXPECT_EQ(game::GrenadeCount, 0) << "a grenade that goes without EM_DESTROY is uncounted too";
}

// Molotovs

class MolotovTest : public test::EffectTest {
 protected:
  // The pool gets no "molotov_exployed" here, so that a test can choose between a bottle with
  // shards and one without.
  void SetUp() override {
    test::EffectTest::SetUp();
    AddPoolObject("molotov", "_molotov_coctail", 5.0f);
    AddPoolObject("particles_fire_molotov", "", 5.0f);
    // The odd position (3, 4, 5) is a marker: a fire that keeps the template's place can be told
    // from one that was moved to the origin.
    scene::GAME_OBJECT* monsterFire = AddPoolObject("particles_fire_monster", "", 5.0f);
    (void)monsterFire->SetBonePosition(0, vec3_t(3, 4, 5));
  }
  // The object named name hanging in parent's chain, or null.
  static scene::GAME_OBJECT* Hanging(scene::GAME_OBJECT* parent, const char* name) {
    // Attached nodes form a chain, so the search steps from child to child. Nodes of other types
    // hang in it too, and the type check has to come before the cast to GAME_OBJECT.
    for (scene::LINK* node = parent->GetChild(); node; node = node->GetChild()) {
      if (node->GetType() != scene::kLinkTypeGameNode) continue;
      auto* object = static_cast<scene::GAME_OBJECT*>(node);
      if (std::string(object->name) == name) return object;
    }
    return nullptr;
  }
};

TEST_F(MolotovTest, OnAMonsterTheFireRidesOnItAtTheOriginForARobot) {
  AddPoolObject("molotov_exployed", "", 5.0f);
  scene::GAME_OBJECT* zombie = MakeVictim("zombie", vec3_t(200, 0, 40), 20, 7, 2);
  scene::GAME_OBJECT* robot = MakeVictim("robot", vec3_t(-200, 0, 40), 20, game::kClassRobot, 2);
  scene::GAME_OBJECT* first = CloneAt("molotov", vec3_t(190, 0, 40));
  scene::GAME_OBJECT* second = CloneAt("molotov", vec3_t(-190, 0, 40));
  Frame(16);
  // The first bottle reports its monster twice and the second once. Without the guard against
  // repeats the shards counted below would be 3 and not 2.
  Contact(first, zombie, vec3_t(180, 0, 40), vec3_t(-1, 0, 0), -1);
  Contact(first, zombie, vec3_t(180, 0, 40), vec3_t(-1, 0, 0), -1);
  Contact(second, robot, vec3_t(-180, 0, 40), vec3_t(1, 0, 0), -1);
  Frame(16);
  EXPECT_EQ(CountListed("molotov_exployed"), 2) << "one bottle breaks once";
  scene::GAME_OBJECT* zombieFire = Hanging(zombie, "particles_fire_monster");
  scene::GAME_OBJECT* robotFire = Hanging(robot, "particles_fire_monster");
  ASSERT_NE(zombieFire, nullptr);
  ASSERT_NE(robotFire, nullptr);
  EXPECT_FALSE(Scene().IsValidDynamicObject(zombieFire)) << "it rides, in no list";
  vec3_t position;
  (void)zombieFire->GetBonePosition(0, position);
  EXPECT_EQ(position.x, 3.0f) << "where the pool had it";
  (void)robotFire->GetBonePosition(0, position);
  EXPECT_EQ(position.Len(), 0.0f) << "a robot's fire sits at its origin";
}

// Both fires are placed 30 out along the contact normal. At the wall that is 3000 - 30 = 2970 in
// the world. At the crate it is 480 - 30 = 450, which becomes 450 - 500 = -50 once it is expressed
// in the frame of the crate at 500.
TEST_F(MolotovTest, OnAWallAMarkAndAFireThirtyOutAndOnACrateAFireThatRidesIt) {
  scene::GAME_OBJECT* crate = MakeVictim("crate", vec3_t(500, 0, 100), 20);
  scene::GAME_OBJECT* wallBottle = CloneAt("molotov", vec3_t(2990, 0, 100));
  scene::GAME_OBJECT* crateBottle = CloneAt("molotov", vec3_t(470, 0, 100));
  Frame(16);
  Contact(wallBottle, Scene().FindObjectByName("wall_e"), vec3_t(3000, 0, 100), vec3_t(-1, 0, 0), 4);
  Contact(crateBottle, crate, vec3_t(480, 0, 100), vec3_t(-1, 0, 0), 2);
  Frame(16);
  EXPECT_EQ(CountListed("molotov_exployed"), 0) << "the pool has none: no shards, the rest all the same";
  EXPECT_EQ(TakeEffects(), "mark 5 triangle 4 at 3000,0,100")
      << "the crate has no mesh: no mark on it";
  std::vector<scene::GAME_OBJECT*> fires;
  for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) {
    if (std::string(object->name) == "particles_fire_molotov") fires.push_back(object);
  }
  ASSERT_EQ(fires.size(), 1u) << "the wall's fire is listed, the crate's rides it";
  vec3_t position;
  (void)fires[0]->GetBonePosition(0, position);
  EXPECT_EQ(position.x, 2970.0f);
  EXPECT_EQ(fires[0]->parent, nullptr);
  vec3_t up;
  // The rotation is made unit length before it becomes a matrix, so that turning (0, 0, 1) gives a
  // direction that can be compared with the normal (-1, 0, 0).
  fires[0]->bones[0].rotation.Normalize();
  core::Matrix4x4 turn;
  turn.Identity();
  fires[0]->bones[0].rotation.ToMatrix(turn);
  turn.RotateVector(up, 0, 0, 1);
  EXPECT_NEAR(up.x, -1.0f, 1e-5f) << "its local z along the normal";
  scene::GAME_OBJECT* riding = Hanging(crate, "particles_fire_molotov");
  ASSERT_NE(riding, nullptr);
  (void)riding->GetBonePosition(0, position);
  EXPECT_NEAR(position.x, -50.0f, 1e-3f) << "30 out from the contact, in the crate's frame";
}

}  // namespace
