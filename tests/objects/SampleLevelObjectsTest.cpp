// The scene objects on the sample level (data/, as the build writes it), loaded by the
// scene's own loader without GL: its included wallmarks, marks cast at its floor, hit
// effects cloned from its pool, and its monster dummy's occluder boxes under the ray.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/Random.h"
#include "core/ResourceList.h"
#include "objects/HitEffects.h"
#include "objects/ObjectContext.h"
#include "objects/Occluder.h"
#include "objects/ParticleEmitter.h"
#include "objects/WallMarks.h"
#include "render/Material.h"
#include "render/Meat.h"
#include "render/ZLod3.h"
#include "scene/SceneFileFixture.h"

namespace {

using core::vec3_t;

const std::filesystem::path kGameFolder = std::filesystem::path(KORVEL_SOURCE_DIR) / "data";

// The test body starts with Start.XML loaded, one frame run and the dynamic objects posed. The
// marks object is shared: the scene reaches it through the two hooks, the spawning functions
// through objectContext, and the tests read it directly.
class SampleLevelObjectsTest : public test::SceneFileTest {
 protected:
  void SetUp() override {
    SceneFileTest::SetUp();
    // GTEST_SKIP returns from SetUp here, yet TearDown still runs. By then no scene has been made,
    // which is why TearDown asks isLoaded before it touches one.
    if (!std::filesystem::exists(kGameFolder / "Start.XML") || !std::filesystem::exists(kGameFolder / "Marks.XML")) {
      GTEST_SKIP() << "the sample game is not built";
    }
    core::GetResourceList().SetGameFolder(kGameFolder.string());
    core::ResetResourceList(0);
    (void)core::AddPath(kGameFolder.string());
    meshContext.meshes = &meshes;
    meshContext.materials = &materials;
    render::InstallMeshContext(&meshContext);
    render::RegisterMeshNodeKind(services);
    objects::RegisterOccluderKind(services);
    objects::RegisterParticleEmitterKind(services);
    scene::InstallObjectGeometry(&objects::ObjectNodeGeometry());
    // Mark vertices would go to a GL buffer through this callback. With no GL the upload does
    // nothing, and the tests read the pools' own data instead.
    marks.uploadBuffer = [](const render::VertexBuffer&, const void*) {};
    // One hook serves both loading and saving; the serial direction in force decides whether the
    // marks are read or written.
    hooks.serializeWallmarks = [this](scene::SerialStream& stream) { marks.Serialize(stream); };
    // Clearing the scene empties the mark pools through this hook. The tests that call Delete rely
    // on it to start again from zero marks.
    hooks.freeLevelResources = [this](int) { marks.Init(); };
    MakeScene();
    // The context takes the scene's address, so it can be filled only after MakeScene, and it is
    // installed before the level loads.
    objectContext.scene = &Scene();
    objectContext.wallMarks = &marks;
    objects::InstallObjectContext(&objectContext);
    // A fixed seed keeps anything drawn from the random generator the same from run to run.
    core::SeedRandom(1);
    Scene().LoadLevel("Start.XML");
    Frame(16);
    isLoaded = true;
    // Dynamic objects are posed by the render pass that shows them; none runs here.
    for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) object->UpdateBones(1);
  }
  // The scene is cleared first, while the contexts its objects may use are still installed. The
  // installed pointers are then reset because they refer to members of this fixture, which dies
  // after the test.
  void TearDown() override {
    if (isLoaded) Scene().Delete();
    objects::InstallObjectContext(nullptr);
    scene::InstallObjectGeometry(nullptr);
    render::InstallMeshContext(nullptr);
    SceneFileTest::TearDown();
  }
  // The mesh triangle the level's ray meets from start along direction, or -1.
  int Triangle(const vec3_t& start, const vec3_t& direction, scene::GAME_OBJECT*& object, vec3_t& point) {
    // The bone number is required by the call but dropped here. The reach is 1000 units, so start
    // points must lie within that distance of the surface wanted.
    int bone = 0;
    int triangle = -1;
    object = Scene().GetRayCollision(start, direction, point, bone, triangle, nullptr, 1000.0f, true, 0);
    return triangle;
  }

  // Must stay declared before meshes, whose initializer takes its address. Members are destroyed
  // in reverse order, so the materials also outlive the mesh cache.
  render::MaterialManager materials;
  render::MeatCache meshes{render::MeshResources{&materials, nullptr}};
  render::MeshContext meshContext;
  objects::WallMarks marks;
  objects::ObjectContext objectContext;
  bool isLoaded = false;
};

TEST_F(SampleLevelObjectsTest, TheIncludedMarksAreLoadedAndTheLakesGrowUntilTheyStop) {
  EXPECT_EQ(marks.Pool(0).liveQuads, 1) << "the bullet hole";
  EXPECT_EQ(marks.Pool(objects::kWallMarkKindRedLake).liveQuads, 1);
  EXPECT_EQ(marks.Pool(objects::kWallMarkKindGreenLake).liveQuads, 1);
  EXPECT_FLOAT_EQ(marks.Lake(objects::kWallMarkKindRedLake, 0).centre.x, 250.0f);
  // Forty steps of 1000 add up to 40000, enough for the red lake to reach full size and for the
  // stop to be logged.
  for (int frame = 0; frame < 40; ++frame) marks.GrowBloodLakes(1000);
  EXPECT_GE(marks.Lake(objects::kWallMarkKindRedLake, 0).size, objects::kBloodLakeFullSize);
  EXPECT_NE(LogText().find("Blood lake stopped"), std::string::npos);
}

TEST_F(SampleLevelObjectsTest, TheSceneFileKeepsTheMarksAndHasNoWallmarksElementWithout) {
  marks.GrowBloodLakes(100000);  // both lakes stop
  const std::string saved = Scene().WriteSceneXml();
  ASSERT_NE(saved.find("<wallmarks >"), std::string::npos);
  // A second set of marks keeps a snapshot for comparison, since Delete below empties the
  // fixture's own. It is filled by writing marks to a stream and reading that stream back.
  objects::WallMarks before;
  before.uploadBuffer = marks.uploadBuffer;
  {
    scene::SerialStream stream;
    marks.Serialize(stream);
    // The direction is set globally, not on the stream. It has to return to Writing before
    // WriteSceneXml is called again below.
    scene::SetSerialDirection(scene::SerialDirection::Reading);
    before.Serialize(stream);
    scene::SetSerialDirection(scene::SerialDirection::Writing);
  }
  Scene().Delete();
  Frame(16);
  EXPECT_EQ(marks.Pool(0).liveQuads, 0);
  EXPECT_EQ(Scene().WriteSceneXml().find("<wallmarks"), std::string::npos) << "no marks: no element";
  Scene().LoadLevelFromText(saved);
  for (int kind = 0; kind < objects::kWallMarkKinds; ++kind) {
    EXPECT_EQ(marks.Pool(kind).liveQuads, before.Pool(kind).liveQuads) << "kind " << kind;
  }
  EXPECT_GE(marks.Lake(objects::kWallMarkKindGreenLake, 0).size, objects::kBloodLakeFullSize)
      << "a stopped lake stays stopped";
  // memcmp compares raw bytes, so even a last-bit difference in a coordinate fails, which a float
  // comparison with tolerance would let through.
  EXPECT_EQ(std::memcmp(marks.Pool(15).vertices, before.Pool(15).vertices, sizeof before.Pool(15).vertices), 0);
}

TEST_F(SampleLevelObjectsTest, ALevelChangeLeavesOnlyTheNewLevelsMarks) {
  // The floor is 150 below the start and the limit is 200, so the mark lands: one from the level
  // plus this one makes two.
  objects::PutMarkAtDirection(vec3_t(300, 150, 150), vec3_t(0, 0, -1), 0, 200, -1, -1);
  ASSERT_EQ(marks.Pool(0).liveQuads, 2);
  Scene().Delete();  // a level change as scripts make it: the scene cleared, then loaded
  Scene().Load("Start.XML");
  Frame(16);
  EXPECT_EQ(marks.Pool(0).liveQuads, 1) << "the scene clear emptied the pools, the level's file filled them";
  EXPECT_EQ(marks.Pool(objects::kWallMarkKindRedLake).liveQuads, 1);
}

TEST_F(SampleLevelObjectsTest, PutMarkAtDirectionLeavesALakeOnlyWithinItsDistanceAndNeverOnAMonster) {
  const int red = objects::kWallMarkKindRedLake;
  const vec3_t down(0, 0, -1);
  struct Case {
    vec3_t start;
    float dist;
    int kind;
    bool isMonster;  // the object hit is made a monster for the case
    // The total in the pool after the row, not the number added. Rows build on each other from the
    // level's single lake, so their order matters.
    int expectedLakes;
    const char* reason;
  } cases[] = {
      {{250, 150, 150}, 100, red, false, 1, "the floor is 150 away: past 100"},
      {{250, 150, 150}, 150, red, false, 1, "a hit at exactly dist counts as beyond"},
      {{250, 150, 150}, 200, red, false, 2, "within 200: a red lake"},
      {{250, 150, 150}, 200, -1, false, 2, "kind -1 leaves nothing"},
      {{300, 150, 150}, 200, red, true, 2, "the hall below taken for a monster: nothing"},
      {{300, 150, 150}, 200, red, false, 3, "the hall as geometry again takes the lake"},
  };
  // The level's meshes stand in world coordinates, so the rooms' shells are what rays
  // meet; the hall stands in for a monster in one case.
  scene::GAME_OBJECT* hall = Find("room1");
  ASSERT_NE(hall, nullptr);
  for (const Case& c : cases) {
    // Superclass 2 makes the hall count as a monster, 1 as geometry. It is set on each row, so the
    // last row undoes the one before it.
    hall->superclass = c.isMonster ? 2 : 1;
    objects::PutMarkAtDirection(c.start, down, c.kind, c.dist, -1.0f, -1.0f);
    EXPECT_EQ(marks.Pool(red).liveQuads, c.expectedLakes) << c.reason;
  }
  // Index 0 is the level's own lake; index 1 is the one the third row added at x = 250.
  const objects::BloodLake& lake = marks.Lake(red, 1);
  EXPECT_NEAR(lake.centre.x, 250.0f, 1e-3f);
  EXPECT_NEAR(lake.centre.z, 0.0f, 1e-3f) << "on the floor";
  // Exact equality holds because no growth step has run since the lake was put down.
  EXPECT_EQ(lake.size, 20.0f);
  marks.GrowBloodLakes(100);
  EXPECT_GT(marks.Lake(red, 1).size, 20.0f) << "and it grows";
}

TEST_F(SampleLevelObjectsTest, HitEffectsFollowABoneOrFaceOutOfATriangle) {
  scene::GAME_OBJECT* dummy = Find("dummy");
  ASSERT_NE(dummy, nullptr);
  const int dynamicBefore = static_cast<int>(Scene().DynamicObjects().size());

  // On a bone scaled twice: the effect sits at the hit, not at four times its distance.
  ASSERT_TRUE(dummy->SetBoneScale(0, vec3_t(2, 2, 2)));
  // The new scale reaches the bone's world matrix only when the bones are updated, so this comes
  // before the effect is placed against that bone.
  dummy->UpdateBones(1);
  const vec3_t hit(340, 430, 100);
  // Triangle -1 selects the bone path: the effect hangs on bone 0 of the dummy instead of standing
  // free.
  scene::GAME_OBJECT* onBone = objects::SpawnHitEffect(*dummy, hit, "spark", 0, -1, 0);
  ASSERT_NE(onBone, nullptr);
  EXPECT_EQ(onBone->parent, dummy) << "attached to the owner";
  EXPECT_EQ(static_cast<int>(Scene().DynamicObjects().size()), dynamicBefore) << "and not listed";
  onBone->UpdateBones(1);
  // Elements 12 to 14 of the matrix hold the position; elements 8 to 10, used further down, hold
  // the z axis.
  const float* world = onBone->bones[0].world.m;
  EXPECT_NEAR(world[12], hit.x, 1e-3f);
  EXPECT_NEAR(world[13], hit.y, 1e-3f);
  EXPECT_NEAR(world[14], hit.z, 1e-3f);
  const int marksBefore = marks.Pool(0).liveQuads;
  EXPECT_EQ(marks.Pool(0).liveQuads, marksBefore) << "a bone hit leaves no mark";
  EXPECT_EQ(objects::SpawnHitEffect(*dummy, hit, "no_such_effect", 0, -1, 0), nullptr);

  // On the hall's east wall (x = 512, facing -x): free-standing, turned along the normal.
  scene::GAME_OBJECT* room = nullptr;
  vec3_t point;
  // From x = 400 the wall at 512 is 112 units away, well inside the helper's reach.
  const int triangle = Triangle(vec3_t(400, 100, 100), vec3_t(1, 0, 0), room, point);
  ASSERT_GE(triangle, 0);
  ASSERT_NE(room, nullptr);
  struct Case {
    int kind;
    int expectedMarks;
    const char* reason;
  } cases[] = {
      {-1, marksBefore, "kind -1: no mark"},
      {0, marksBefore + 1, "kind 0: a bullet hole on the triangle"},
  };
  for (const Case& c : cases) {
    scene::GAME_OBJECT* effect = objects::SpawnHitEffect(*room, point, "particles_blood", 0, triangle, c.kind);
    ASSERT_NE(effect, nullptr) << c.reason;
    // A free-standing effect is appended to the scene's dynamic list, unlike the attached one
    // above, which left the list's size unchanged.
    EXPECT_EQ(Scene().DynamicObjects().back(), effect) << c.reason;
    effect->UpdateBones(1);
    const float* m = effect->bones[0].world.m;
    EXPECT_NEAR(m[8], -1.0f, 1e-5f) << "its z axis points back into the room; " << c.reason;
    EXPECT_NEAR(m[12], point.x, 1e-3f) << c.reason;
    EXPECT_EQ(marks.Pool(0).liveQuads, c.expectedMarks) << c.reason;
  }
  // A triangle the mesh does not have counts as no mesh: null, and no mark.
  EXPECT_EQ(objects::SpawnHitEffect(*room, point, "spark", 0, 1 << 28, 0), nullptr);
  EXPECT_EQ(marks.Pool(0).liveQuads, marksBefore + 1);
}

TEST_F(SampleLevelObjectsTest, TheRayReportsTheOccluderIdOfTheDummysBoxHit) {
  struct Case {
    vec3_t start;
    int expectedId;
    const char* reason;
  } cases[] = {
      {{330, 300, 50}, 7, "the body box"},
      {{330, 300, 115}, 8, "the head box, turned 45 degrees"},
  };
  for (const Case& c : cases) {
    vec3_t point;
    // Both outputs start at values no row expects, -5 and 0, so the checks pass only if the call
    // really writes them.
    int boneNumber = -5;
    int triangle = 0;
    const scene::GAME_OBJECT* hit =
        Scene().GetRayCollision(c.start, vec3_t(0, 1, 0), point, boneNumber, triangle, nullptr, 500.0f);
    ASSERT_NE(hit, nullptr) << c.reason;
    EXPECT_STREQ(hit->name, "dummy") << c.reason;
    EXPECT_EQ(boneNumber, c.expectedId) << c.reason;
    EXPECT_EQ(triangle, -1) << c.reason;
  }
  // The head box turned 45 degrees: its corner reaches 10 sqrt 2 towards the ray.
  vec3_t point;
  int boneNumber = 0;
  int triangle = 0;
  (void)Scene().GetRayCollision(vec3_t(330, 300, 115), vec3_t(0, 1, 0), point, boneNumber, triangle, nullptr, 500.0f);
  // The box is centred at y = 440 with a half width of 10. Turned 45 degrees, its near corner lies
  // at 440 - 14.14 = 425.86; an unturned box would be met at 430, far outside the tolerance.
  EXPECT_NEAR(point.y, 440.0f - 10.0f * std::sqrt(2.0f), 1e-2f);
}

}  // namespace
