// Laser emitters by their period, bolts that hit the first object within one step and
// never their shooter, the 80 steps of a bolt and of a spit gob, and a gob's contacts.
#include <gtest/gtest.h>

#include "EffectFixture.h"
#include "game/Laser.h"
#include "game/ScriptTimer.h"

namespace {

using core::vec3_t;
using game::LaserController;
using game::SpitController;

// Runs emitters, bolts and gobs frame by frame in the effect fixture and reads the outcome from
// created names, bone positions and the effect journal. SetUp puts both shot templates in the
// pool, because emitters and CloneAt copy their shots from there. An object starts only when its
// EM_CREATE is delivered in a frame, so the tests spend their first frames on that before they
// count steps or contacts.
class LaserTest : public test::EffectTest {
 protected:
  void SetUp() override {
    test::EffectTest::SetUp();
    AddPoolObject("laser", "_laser", 5.0f);
    AddPoolObject("spit", "_spit", 5.0f);
  }
  scene::GAME_OBJECT* MakeEmitter(const char* name, const char* scriptName, vec3_t position) {
    scene::GAME_OBJECT* object = MakeBody(name, 1, position, 5.0f);
    object->CreateController(scriptName, nullptr);
    Post(object, scene::EM_CREATE);
    return object;
  }
  // Walks the object's chain of animation links and takes the first one that is a script timer; -1
  // means that no timer hangs there.
  static int TimerInterval(const scene::GAME_OBJECT* object) {
    for (const scene::ANILINK* link = object->GetAniLink(); link; link = link->GetChild()) {
      if (const game::ScriptTimer* timer = game::ScriptTimer::FromLink(link)) return timer->Interval();
    }
    return -1;
  }
  static float X(const scene::GAME_OBJECT* object) {
    vec3_t position;
    (void)object->GetBonePosition(0, position);
    return position.x;
  }
};

TEST_F(LaserTest, AnEmitterFiresByThePeriodOfItsNameOrEveryTwoSeconds) {
  struct Row {
    const char* scriptName;
    int periodMs;
    int bolts;  // in 2250 ms
  };
  const Row rows[] = {{"_laser_emitter_500", 500, 4}, {"_laser_emitter", 2000, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scriptName);
    // Both rows share one scene, so the names created for the previous row must not count towards
    // this one.
    createdNames.clear();
    scene::GAME_OBJECT* emitter = MakeEmitter("trap", row.scriptName, vec3_t(0, 2000, 1000));
    Frame(50);
    EXPECT_EQ(TimerInterval(emitter), row.periodMs);
    // The timer is made in the 50 ms frame above, which leaves it 2200 ms: four full periods of
    // 500, but only one of 2000.
    for (int i = 0; i < 44; ++i) Frame(50);  // 2250 ms
    EXPECT_EQ(CountCreated("laser"), row.bolts);
    Scene().DeleteObjectNow(emitter);
  }
}

TEST_F(LaserTest, AnEmittersBoltFliesAgainstItsLocalYAndIsTheEmittersShot) {
  scene::GAME_OBJECT* emitter = MakeEmitter("trap", "_laser_emitter_100", vec3_t(0, 2000, 1000));
  (void)emitter->SetBoneRotation(0, vec3_t(0, 0, 90));  // local +y turns to world -x
  emitter->UpdateBones(1);
  for (int i = 0; i < 4; ++i) Frame(50);  // made at the first, fired 100 ms later
  // With a period of 100 the shots fall at 150 and 250 ms. Four frames reach 200 ms, so exactly
  // one bolt exists and it is the newest dynamic object.
  ASSERT_EQ(CountCreated("laser"), 1);
  scene::GAME_OBJECT* bolt = Scene().DynamicObjects().back();
  auto* laser = ControllerOf<LaserController>(bolt);
  ASSERT_NE(laser, nullptr);
  EXPECT_EQ(laser->shooter, emitter->Handle());
  EXPECT_EQ(laser->damage, 15);
  const float before = X(bolt);
  Frame(16);  // EM_CREATE
  Frame(16);  // the first tick posts
  Frame(16);  // the first step
  EXPECT_GT(X(bolt), before) << "against the emitter's aim, which points to -x";
}

TEST_F(LaserTest, ABoltHitsOnlyWithinOneStepAndNeverItsShooter) {
  // Spans x 40 to 50, inside the bolt's first step of 90, so a bolt that did not skip its shooter
  // would end here.
  scene::GAME_OBJECT* shooter = MakeVictim("shooter", vec3_t(45, 0, 1000), 5);
  MakeVictim("target", vec3_t(101, 0, 1000), 1);  // its face 100 ahead of the bolt
  scene::GAME_OBJECT* bolt = CloneAt("laser", vec3_t(0, 0, 1000));
  ControllerOf<LaserController>(bolt)->SetShooter(shooter);
  Frame(16);  // EM_CREATE
  Frame(16);  // the first tick posts
  Frame(16);  // step 1: 100 ahead, not within 90: flies on to 90
  EXPECT_EQ(TakeEffectJournal(), "");
  EXPECT_EQ(X(bolt), 90.0f);
  Frame(16);  // step 2: 10 ahead
  Frame(16);
  EXPECT_EQ(TakeEffectJournal(), "target damage 124 10 from shooter katana 0");
  EXPECT_EQ(Scene().DynamicObjects().back()->name, std::string("target")) << "the bolt is gone";
}

TEST_F(LaserTest, ABoltAndAGobFlyEightyStepsAtMost) {
  struct Row {
    const char* pool;
    float step;
  };
  for (const Row& row : {Row{"laser", 90.0f}, Row{"spit", 45.0f}}) {
    SCOPED_TRACE(row.pool);
    scene::GAME_OBJECT* bolt = CloneAt(row.pool, vec3_t(-2000, 1000, 2000));
    // The bolt is deleted while the loop runs, so the handle is kept beside the pointer to tell
    // whether it still lives.
    const uint32_t handle = bolt->Handle();
    float lastX = -2000.0f;
    for (int i = 0; i < 100 && IsAlive(bolt, handle); ++i) {
      // Read before the frame, as the bolt may be gone after it. The last value is the end of step
      // 80: 5200 for the laser, 1600 for the spit.
      lastX = X(bolt);
      Frame(16);
    }
    EXPECT_FALSE(IsAlive(bolt, handle));
    EXPECT_NEAR(lastX, -2000.0f + 80 * row.step, 1e-2f) << "80 steps, the last one completed";
  }
}

TEST_F(LaserTest, AGobHurtsItsFirstContactOnceWithTenOfKindOneHundredOne) {
  scene::GAME_OBJECT* chicken = MakeVictim("chicken", vec3_t(0, 500, 40), 20, 7, 2);
  scene::GAME_OBJECT* crate = MakeVictim("crate", vec3_t(0, 600, 40), 20);
  // The gob starts between the two boxes: the chicken ends at y 520 and the crate begins at y 580,
  // which are the contact points used below.
  scene::GAME_OBJECT* gob = CloneAt("spit", vec3_t(0, 530, 40));
  auto* spit = ControllerOf<SpitController>(gob);
  spit->SetShooter(chicken);
  Frame(16);
  Contact(gob, chicken, vec3_t(0, 520, 40), vec3_t(0, 1, 0), -1);
  Frame(16);
  EXPECT_EQ(TakeEffectJournal(), "") << "its own spitter: flies on";
  EXPECT_EQ(spit->done, 0);
  Contact(gob, crate, vec3_t(0, 580, 40), vec3_t(0, -1, 0), -1);
  Contact(gob, hero, vec3_t(0, 580, 40), vec3_t(0, -1, 0), -1);
  Frame(16);
  Frame(16);
  EXPECT_EQ(TakeEffectJournal(), "crate damage 101 10 from chicken katana 0")
      << "two contacts in one frame: the first is hurt, once";
}

}  // namespace
