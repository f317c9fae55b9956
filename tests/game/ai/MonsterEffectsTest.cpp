// What monsters do to things beside their body: the explosion they leave (its place,
// reach and power, or nothing without the pool object), emitters switched over a
// subtree and not beyond it, and a scrolling material found the kinds' two ways, moved
// by the frame time and left alone once its mesh is gone.
#include <gtest/gtest.h>

#include "anim/Animation.h"
#include "anim/FakeMeshMaterials.h"
#include "game/EffectFixture.h"
#include "game/Explosion.h"
#include "game/ai/MonsterEffects.h"

namespace {

using core::vec3_t;
using game::ai::SetEmitterRate;
using game::ai::SpawnExplosion;
using game::ai::UvScroll;

// Runs the effect functions on small hand-built node trees and reads back what they changed: the
// blast's bone and the damage journal, the emitters' rates, and the shift of a material. SetUp
// puts the fake materials behind the animation context before a test binds a scroll, and AddMesh
// tells them which materials a node carries. A pool object has to be added before SpawnExplosion
// can place a blast. Log checks note the log's length first and search from there.
class MonsterEffectsTest : public test::EffectTest {
 protected:
  void SetUp() override {
    test::EffectTest::SetUp();
    animations.materials = &materials;
    anim::InstallAnimationContext(&animations);
  }
  // The installed context is a member of this fixture, so it is taken out before the members go.
  void TearDown() override {
    anim::InstallAnimationContext(nullptr);
    test::EffectTest::TearDown();
  }
  // A node hung on parent that reads as a mesh node; the fake materials answer for it.
  class MeshNode : public scene::LINK {
   public:
    explicit MeshNode(scene::LINK* parentNode) : LINK(parentNode) {}
    int GetType() const override { return scene::kLinkTypeMesh; }
  };
  // Hangs node on parent as a level's reader does: in parent's chain, parent its parent
  // (LINK::Attach alone leaves a node without one).
  template <class T>
  static T* Hang(scene::LINK* parent, T* node) {
    parent->Attach(node);
    node->parent = parent;
    return node;
  }
  // The place in subMeshes is the sub-mesh number and the value is a material id: {other, track}
  // puts track on sub-mesh 1. The list is filed under the node's address, which is how the fake
  // materials find it.
  scene::LINK* AddMesh(scene::LINK* parent, std::vector<int> subMeshes) {
    scene::LINK* node = Hang(parent, new MeshNode(parent));
    materials.nodeSubMeshes[node] = std::move(subMeshes);
    return node;
  }
  // A new emitter makes 100 particles per second; the subtree test relies on that as the untouched
  // rate.
  static objects::PART_EMITTER* AddEmitter(scene::LINK* parent) {
    return Hang(parent, new objects::PART_EMITTER(parent));
  }

  anim::AnimationContext animations;
  test::FakeMeshMaterials materials;
};

TEST_F(MonsterEffectsTest, TheExplosionStandsWhereItIsPutWithItsReachAndPower) {
  AddPoolObject("explosion", "_explosion", 100.0f);
  // The victim stands 300 from the blast, so a reach of 600 gives 45 * (1 - 300 / 600) = 22.5.
  // With the pool object's own radius of 100 it would be out of reach.
  MakeVictim("near", vec3_t(300, 0, 100), 1);
  Frame(16);
  scene::GAME_OBJECT* blast = SpawnExplosion(vec3_t(0, 0, 100), 600.0f, 45.0f);
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(Scene().DynamicObjects().back(), blast) << "in the dynamic list";
  vec3_t at;
  ASSERT_TRUE(blast->GetBonePosition(0, at));
  EXPECT_EQ(at.x, 0.0f);
  EXPECT_EQ(at.z, 100.0f);
  EXPECT_EQ(blast->bones[0].radius, 600.0f);
  Frame(16);  // EM_CREATE
  Frame(16);
  EXPECT_EQ(TakeEffectJournal(), "near damage 131 22.5 from none katana 0")
      << "power 45 halved halfway out: the reach is the radius given, not the pool's 100";
}

TEST_F(MonsterEffectsTest, WithoutThePoolObjectNothingExplodesAndAnotherControllerKeepsItsOwn) {
  EXPECT_EQ(SpawnExplosion(vec3_t(0, 0, 100), 500.0f, 45.0f), nullptr);
  AddPoolObject("explosion", "_fire", 100.0f);
  // Taken after the first call, so that nothing logged by that call can satisfy the search below.
  const size_t logged = LogText().size();
  scene::GAME_OBJECT* blast = SpawnExplosion(vec3_t(0, 0, 100), 500.0f, 45.0f);
  ASSERT_NE(blast, nullptr) << "placed all the same: the level decides what it is";
  EXPECT_EQ(blast->bones[0].radius, 500.0f);
  EXPECT_NE(LogText().find("was expected, the object has a", logged), std::string::npos) << LogText().substr(logged);
}

TEST_F(MonsterEffectsTest, EmittersChangeOverTheSubtreeOnly) {
  scene::GAME_OBJECT* owner = MakeBody("robot", 1, vec3_t(0, 0, 0), 10.0f);
  objects::PART_EMITTER* own = AddEmitter(owner);
  scene::LINK* fire = Hang(owner, new scene::LINK(owner));  // a fire object hung on the robot
  objects::PART_EMITTER* flame = AddEmitter(fire);
  scene::LINK* flameChild = Hang(flame, new scene::LINK(flame));
  objects::PART_EMITTER* spark = AddEmitter(flameChild);
  // Attached to the robot after the fire: it follows the fire in the chain.
  objects::PART_EMITTER* smoke = AddEmitter(owner);
  // The root need not be an emitter: fire is a plain node, and the walk has to find flame below it
  // and go on through flame's child to spark. It must also stop at the end of fire's subtree;
  // smoke comes next in the chain and would be switched off by a walk that simply ran on.
  SetEmitterRate(*fire, 0.0f);
  EXPECT_EQ(flame->particlesPerSecond, 0.0f);
  EXPECT_EQ(spark->particlesPerSecond, 0.0f) << "deep in the fire's subtree";
  EXPECT_EQ(own->particlesPerSecond, 100.0f) << "before the fire";
  EXPECT_EQ(smoke->particlesPerSecond, 100.0f) << "after the fire in the chain, not on it";
  SetEmitterRate(*owner, 0.0f);
  EXPECT_EQ(own->particlesPerSecond, 0.0f);
  EXPECT_EQ(smoke->particlesPerSecond, 0.0f);
  SetEmitterRate(*owner, 100.0f);
  for (const objects::PART_EMITTER* emitter : {own, flame, spark, smoke}) EXPECT_EQ(emitter->particlesPerSecond, 100.0f);
  SetEmitterRate(*spark, 0.0f);
  EXPECT_EQ(spark->particlesPerSecond, 0.0f) << "an emitter as the root is its own subtree";
  EXPECT_EQ(smoke->particlesPerSecond, 100.0f);
}

TEST_F(MonsterEffectsTest, TheFirstWayTakesTheFirstMeshWithTheMaterialAndTheLastWayTheLastMesh) {
  const int track = materials.Add("track", "track", 1);
  const int other = materials.Add("other", "other", 1);
  materials.materials[track].shift = vec3_t(0.5f, 0.25f, 0.0f);
  struct Row {
    std::vector<std::vector<int>> meshes;  // the sub-mesh material ids of each mesh node in turn
    bool isLast;
    bool isBound;
    int boundId;  // the material the scroll moves
    int missing;  // log lines of meshes without it
    const char* reason;
  };
  // The 1 given to the Bind calls is the sub-mesh wanted, and each miss in the table is a mesh
  // with a single sub-mesh. BindFirst logs such a mesh and tries the next, while BindLast lets the
  // last mesh decide even when an earlier one would do.
  const Row rows[] = {
      {{{other, track}}, false, true, track, 0, "one mesh with sub-mesh 1"},
      {{{other}, {other, track}}, false, true, track, 1, "the first lacks it: logged, the next taken"},
      {{{other, track}, {other, other}}, false, true, track, 0, "the first way stops at the first found"},
      {{{other}}, false, false, 0, 1, "none: unbound, logged"},
      {{}, false, false, 0, 0, "no mesh: nothing to log"},
      {{{other, other}, {other, track}}, true, true, track, 0, "the last way: the last mesh decides"},
      {{{other, track}, {other}}, true, false, 0, 1, "the last mesh lacks it: unbound"},
  };
  for (const Row& row : rows) {
    scene::GAME_OBJECT* owner = MakeBody("robot", 1, vec3_t(0, 0, 0), 10.0f);
    for (const std::vector<int>& ids : row.meshes) (void)AddMesh(owner, ids);
    const size_t logged = LogText().size();
    UvScroll scroll;
    const bool isBound = row.isLast ? scroll.BindLast(*owner, 1, "No left_track material found!")
                                    : scroll.BindFirst(*owner, 1, "No left_track material found!");
    EXPECT_EQ(isBound, row.isBound) << row.reason;
    EXPECT_EQ(scroll.IsBound(), row.isBound) << row.reason;
    const std::string log = LogText().substr(logged);
    int lines = 0;
    for (size_t at = log.find("No left_track material found!"); at != std::string::npos;
         at = log.find("No left_track material found!", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, row.missing) << row.reason << "\n" << log;
    // Cleared first, so that a scroll bound to the wrong material would show as a change from 0.
    materials.materials[other].shift = vec3_t();
    // The move is time times speed, taken off v: 100 * 0.0007 = 0.07, so 0.25 becomes 0.18. Rows
    // that end unbound make this call too, and there it must leave the materials alone.
    scroll.Advance(100, 0.0007f);
    if (row.isBound) {
      EXPECT_FLOAT_EQ(materials.materials[track].shift.y, 0.25f - 0.07f) << row.reason;
      EXPECT_EQ(materials.materials[track].shift.x, 0.5f) << row.reason << ": only v moves";
    }
    EXPECT_EQ(materials.materials[other].shift.y, 0.0f) << row.reason;
    // The materials outlive the row, so the next one needs the starting shift back.
    materials.materials[track].shift = vec3_t(0.5f, 0.25f, 0.0f);
    Scene().DeleteObject(owner);
    Frame(16);
  }
}

TEST_F(MonsterEffectsTest, TheScrollKeepsItsOwnShiftAndStopsWithItsMesh) {
  const int barrel = materials.Add("barrel", "barrel", 1);
  scene::GAME_OBJECT* owner = MakeBody("cyborg", 1, vec3_t(0, 0, 0), 10.0f);
  scene::LINK* mesh = AddMesh(owner, {0, barrel});
  UvScroll scroll;
  ASSERT_TRUE(scroll.BindFirst(*owner, 1, "No material found!"));
  // Starting from 0, the two steps take off 0.006 and 0.012, which makes -0.018.
  scroll.Advance(10, 0.0006f);
  scroll.Advance(20, 0.0006f);
  EXPECT_FLOAT_EQ(materials.materials[barrel].shift.y, -0.018f) << "frame times add up";
  materials.materials[barrel].shift.y = 5.0f;  // another user of the shared material
  // Apply writes the scroll's own value without moving it. A scroll that read the material back
  // instead would carry on from the foreign 5.
  scroll.Apply();
  EXPECT_FLOAT_EQ(materials.materials[barrel].shift.y, -0.018f) << "the kept shift is written back";
  scroll.Advance(0, 0.0006f);
  EXPECT_FLOAT_EQ(materials.materials[barrel].shift.y, -0.018f) << "no frame time, no move";
  mesh->Delete();
  // A value the scroll would not produce itself: had it gone on, v would now be -0.018 - 0.06 =
  // -0.078.
  materials.materials[barrel].shift.y = 1.0f;
  scroll.Advance(100, 0.0006f);
  scroll.Apply();
  EXPECT_EQ(materials.materials[barrel].shift.y, 1.0f) << "its mesh gone, the scroll writes nothing";
}

}  // namespace
