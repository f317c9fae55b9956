/*
 * Drives scene::GAME_OBJECT through its public calls and checks the values that come back: bone
 * setters and getters, the rebuilt box of bone 0, movement along local axes, cloning, the
 * CreateGameObject factory, parenting, timers and controllers. Test objects come from a small
 * helper that makes the bones and hangs the later ones on bone 0, so a test sets only the fields
 * it is about. Many tests walk a table of cases and pass the row's reason to the failure message.
 * The node fixture records events, created objects and script self targets in members that outlive
 * a row, so table tests clear them before each row that compares them.
 */
#include "scene/GameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NodeFixture.h"
#include "core/MathExpect.h"

namespace {

using core::vec3_t;
using scene::GAME_OBJECT;
using scene::ObjectController;

// For results that went through a rotation, a normalisation or a sum. Values that are only copied
// are compared with a tolerance of 0.
constexpr float kTolerance = 1e-5f;

class GameObjectTest : public test::NodeTest {
 protected:
  // An object of count bones, every bone after the first on bone 0.
  static std::unique_ptr<GAME_OBJECT> Object(int count, const char* name = "obj") {
    // The name is set before the bones are made, so a log line about the bones could already name
    // the object.
    auto object = std::make_unique<GAME_OBJECT>();
    object->SetName(name);
    // An EXPECT and not an ASSERT: the ASSERT macros return without a value, which does not
    // compile in a function that returns a pointer.
    EXPECT_TRUE(object->MakeBones(count));
    // Starts at 1, so bone 0 keeps the parent MakeBones gave it. For a count of 0 or 1 the loop
    // does nothing.
    for (int i = 1; i < count; ++i) object->bones[static_cast<size_t>(i)].parentIndex = 0;
    return object;
  }
};

TEST_F(GameObjectTest, ANewObjectHasTheDocumentedDefaults) {
  GAME_OBJECT object;
  EXPECT_STREQ(object.name, "");
  EXPECT_EQ(object.BoneCount(), 0);
  EXPECT_EQ(object.room, -1);
  EXPECT_EQ(object.selectable, 0);
  EXPECT_EQ(object.GetController(), nullptr);
  EXPECT_EQ(object.visible, 1);
  EXPECT_EQ(object.GetType(), 0);
}

TEST_F(GameObjectTest, BoneMethodsCheckTheBoneId) {
  struct Case {
    int boneId;
    bool isValid;
    const char* reason;
  };
  // The ids lie on both sides of each limit of a three-bone object, 0 and 2. The lowest int is
  // written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int constant.
  const Case cases[] = {
      {-1, false, "below the first bone"},
      {0, true, "the first bone"},
      {2, true, "the last bone"},
      {3, false, "the bone count itself"},
      {-2147483647 - 1, false, "the lowest id"},
  };
  for (const Case& row : cases) {
    // Each row gets a new object, so a value stored by a valid row cannot make a later row pass.
    auto object = Object(3);
    const vec3_t value(1, 2, 3);
    EXPECT_EQ(object->SetBonePosition(row.boneId, value), row.isValid) << row.reason;
    EXPECT_EQ(object->SetBoneRotation(row.boneId, vec3_t(0, 0, 45)), row.isValid) << row.reason;
    EXPECT_EQ(object->SetBoneScale(row.boneId, value), row.isValid) << row.reason;
    EXPECT_EQ(object->SetBoneCenter(row.boneId, value), row.isValid) << row.reason;
    EXPECT_EQ(object->SetBoneBBox(row.boneId, 2.5, value), row.isValid) << row.reason;
    // Marker values no setter here stores. If a refused getter wrote to its output, the 9s or the
    // -1 would be gone.
    vec3_t out(9, 9, 9);
    double radius = -1;
    EXPECT_EQ(object->GetBonePosition(row.boneId, out), row.isValid) << row.reason;
    EXPECT_EQ(object->GetBoneScale(row.boneId, out), row.isValid) << row.reason;
    EXPECT_EQ(object->GetBoneBBox(row.boneId, radius, out), row.isValid) << row.reason;
    // Must stay the last getter: all of them share out, and the check below expects the rotation
    // in it. With the box getter last, out would hold (1, 2, 3).
    EXPECT_EQ(object->GetBoneRotation(row.boneId, out), row.isValid) << row.reason;
    if (row.isValid) {
      EXPECT_EQ(radius, 2.5) << row.reason;
      // Wider than kTolerance, since the bone keeps a quaternion and the angles are converted to
      // it and back.
      EXPECT_TRUE(mathtest::VecNear(out, vec3_t(0, 0, 45), 1e-4f)) << row.reason;
    } else {
      EXPECT_EQ(radius, -1) << row.reason;
      EXPECT_TRUE(mathtest::VecNear(out, vec3_t(9, 9, 9), 0)) << row.reason;
    }
    object->MoveBoneLocal(row.boneId, value);  // out of range: nothing, no crash
    // Param 1 is a valid row, so the bone id is the one argument that can be out of range. The
    // result is not checked here, only that the call returns.
    object->GetBoneVector(row.boneId, 1, out);
  }
}

// The box of bone 0 is the union of the other bones' spheres. In the first row x runs from -0.5 to
// 3, which gives centre 1.25 and half size 1.75; y runs from -1 to 3.5 and z from -1 to 1.5. In
// the second row the minimum is -300001 and the maximum stays at -100000, above the true -199999,
// so the centre is -200000.5 and the half size 100000.5.
TEST_F(GameObjectTest, BoneZeroBoxIsRebuiltAroundTheOtherBones) {
  struct Case {
    vec3_t position1;
    float radius1;
    vec3_t position2;
    vec3_t centre2;
    float radius2;
    vec3_t centre;
    vec3_t halfSize;
    const char* reason;
  };
  const Case cases[] = {
      // Intervals: bone 1 x [1, 3], y [-1, 1], z [-1, 1]; bone 2 (centre at (0, 3, 1))
      // x [-0.5, 0.5], y [2.5, 3.5], z [0.5, 1.5].
      {{2, 0, 0}, 1, {0, 3, 0}, {0, 0, 1}, 0.5f, {1.25f, 1.25f, 0.25f}, {1.75f, 2.25f, 1.25f},
       "the box holds both bones' spheres"},
      // Both bones lie beyond -100000 on x: the maximum keeps its start value.
      {{-300000, 0, 0}, 1, {-200000, 0, 0}, {0, 0, 0}, 1, {-200000.5f, 0, 0}, {100000.5f, 1, 1},
       "the maximum starts at -100000, not -1e7"},
  };
  for (const Case& row : cases) {
    auto object = Object(3);
    // The fields are written directly and halfSize is left alone: the expected boxes follow from
    // position, centre and radius.
    object->bones[1].position = row.position1;
    object->bones[1].radius = row.radius1;
    object->bones[2].position = row.position2;
    object->bones[2].centre = row.centre2;
    object->bones[2].radius = row.radius2;
    object->UpdateBones(1);
    const scene::Bone& root = object->bones[0];
    EXPECT_TRUE(mathtest::VecNear(root.centre, row.centre, kTolerance)) << row.reason;
    EXPECT_TRUE(mathtest::VecNear(root.halfSize, row.halfSize, kTolerance)) << row.reason;
    // The radius is the half diagonal of the new box, so the sphere encloses its corners. For the
    // first row it is the root of 3.0625 + 5.0625 + 1.5625, about 3.11.
    EXPECT_NEAR(root.radius, row.halfSize.Len(), kTolerance) << row.reason;
    EXPECT_EQ(object->viewDistance, 1.0f) << row.reason;
  }
}

// With no other bones there is nothing to enclose, so the stored box has to survive the update. A
// rebuild from the start values of minimum and maximum would replace it with a meaningless one.
TEST_F(GameObjectTest, AOneBoneObjectKeepsItsBox) {
  auto object = Object(1);
  object->bones[0].centre = vec3_t(1, 2, 3);
  object->bones[0].halfSize = vec3_t(4, 5, 6);
  // Deliberately not the length of (4, 5, 6), which is about 8.77, so a recomputed radius would be
  // noticed.
  object->bones[0].radius = 7;
  object->UpdateBones(1);
  EXPECT_TRUE(mathtest::VecNear(object->bones[0].centre, vec3_t(1, 2, 3), 0));
  EXPECT_TRUE(mathtest::VecNear(object->bones[0].halfSize, vec3_t(4, 5, 6), 0));
  EXPECT_EQ(object->bones[0].radius, 7);
  EXPECT_EQ(object->viewDistance, 1.0f);
}

TEST_F(GameObjectTest, MoveBoneLocalMovesAlongTheBonesOwnAxes) {
  auto object = Object(1);
  object->SetBoneRotation(0, vec3_t(0, 0, 90));
  object->SetBoneScale(0, vec3_t(2, 2, 2));  // the direction is normalised: the scale does not stretch the move
  object->SetBonePosition(0, vec3_t(1, 1, 1));
  // Runs after the rotation and scale are set, so the bone's matrix already holds them when the
  // move is made.
  object->UpdateBones(1);
  // From (1, 1, 1) the three units go along world y and end at (1, 4, 1). Had the scale of 2
  // stretched the move, y would be 7.
  object->MoveBoneLocal(0, vec3_t(3, 0, 0));
  vec3_t position;
  ASSERT_TRUE(object->GetBonePosition(0, position));
  EXPECT_TRUE(mathtest::VecNear(position, vec3_t(1, 4, 1), kTolerance)) << "local x is world y after 90 about z";
  // A zero vector has no length to divide by; normalising it blindly would turn the position into
  // NaN.
  object->MoveBoneLocal(0, vec3_t(0, 0, 0));
  ASSERT_TRUE(object->GetBonePosition(0, position));
  EXPECT_TRUE(mathtest::VecNear(position, vec3_t(1, 4, 1), kTolerance)) << "a zero move stays zero";
}

// The translation sits in elements 12 and 13, so the matrix is stored by columns and a row is
// every fourth element. After 90 degrees about z, element 1 is 1, element 4 is -1 and element 10
// is 1, which gives the three expected rows. Params 1, 2 and 0 select the x, y and z rows in that
// order.
TEST_F(GameObjectTest, GetBoneVectorGivesRowsOfTheWorldMatrix) {
  auto object = Object(1);
  object->SetBoneRotation(0, vec3_t(0, 0, 90));
  object->UpdateBones(1);
  struct Case {
    int param;
    vec3_t expected;
    const char* reason;
  };
  const Case cases[] = {
      {1, {0, -1, 0}, "elements 0, 4, 8"},
      {2, {1, 0, 0}, "elements 1, 5, 9"},
      {0, {0, 0, 1}, "elements 2, 6, 10"},
      {3, {7, 8, 9}, "param 3 leaves the output"},
      {-1, {7, 8, 9}, "so does any other param"},
  };
  for (const Case& row : cases) {
    // Set again for every row, so an untouched output shows as (7, 8, 9) and not as the row read
    // before.
    vec3_t result(7, 8, 9);
    object->GetBoneVector(0, row.param, result);
    EXPECT_TRUE(mathtest::VecNear(result, row.expected, kTolerance)) << row.reason;
  }
}

TEST_F(GameObjectTest, AlignCopiesBoneZeroAndIgnoresNull) {
  auto object = Object(2);
  object->SetBonePosition(0, vec3_t(1, 2, 3));
  object->Align(nullptr);
  vec3_t position;
  object->GetBonePosition(0, position);
  EXPECT_TRUE(mathtest::VecNear(position, vec3_t(1, 2, 3), 0));

  // The two objects differ in bone count on purpose: Align needs just a bone 0 on each side.
  auto other = Object(1);
  other->SetBonePosition(0, vec3_t(5, 6, 7));
  other->SetBoneRotation(0, vec3_t(0, 0, 30));
  object->Align(other.get());
  object->GetBonePosition(0, position);
  EXPECT_TRUE(mathtest::VecNear(position, vec3_t(5, 6, 7), 0));
  EXPECT_TRUE(mathtest::QuatNear(object->bones[0].rotation, other->bones[0].rotation, 0));

  // Tried as source and as target, because either way there is no bone 0 to read or write. The
  // object keeps (5, 6, 7) from the previous alignment.
  auto empty = Object(0);
  object->Align(empty.get());
  empty->Align(other.get());
  object->GetBonePosition(0, position);
  EXPECT_TRUE(mathtest::VecNear(position, vec3_t(5, 6, 7), 0)) << "an object without bones aligns nothing";
}

TEST_F(GameObjectTest, CloneCopiesTheObjectAndPointsItsControllerAtTheCopy) {
  struct Case {
    int kind;
    bool isCloneable;
    const char* reason;
  };
  const Case cases[] = {
      {ObjectController::kKindScript, true, "a script's self points at the clone"},
      {ObjectController::kKindMonster, true, "other kinds get the clone as owner"},
      {ObjectController::kKindPlain, false, "a controller that does not clone leaves none, and no EM_CREATE"},
  };
  for (const Case& row : cases) {
    // Both records belong to the fixture, so entries of the previous row would break the exact
    // comparisons below.
    created.clear();
    selfTargets.clear();
    auto source = Object(2, "crate");
    source->objectClass = 5;
    source->superclass = 1;
    source->room = 3;
    source->selectable = 1;
    source->ownerBoneId = 1;
    // The one field set here that the clone must not take over: it is expected back at 0.
    source->isCollected = 1;
    source->SetBonePosition(1, vec3_t(4, 5, 6));
    auto* controller = new test::FakeController(row.kind, row.isCloneable);
    controller->SetName("crate.scv");
    source->SetController(controller);
    // Clone returns a pointer to a base type, hence the cast, and the caller owns the copy.
    std::unique_ptr<GAME_OBJECT> copy(static_cast<GAME_OBJECT*>(source->Clone()));
    EXPECT_STREQ(copy->name, "crate") << row.reason;
    EXPECT_EQ(copy->BoneCount(), 2) << row.reason;
    // Bone 1 is checked because it shows that the whole bone array is copied, not just bone 0.
    EXPECT_EQ(copy->bones[1].position.y, 5) << row.reason;
    EXPECT_EQ(copy->objectClass, 5) << row.reason;
    EXPECT_EQ(copy->superclass, 1) << row.reason;
    EXPECT_EQ(copy->room, 3) << row.reason;
    EXPECT_EQ(copy->selectable, 1) << row.reason;
    EXPECT_EQ(copy->ownerBoneId, 1) << row.reason;
    EXPECT_EQ(copy->isCollected, 0) << row.reason;
    // Uid and handle identify one object, so a clone sharing them could not be told from its
    // source.
    EXPECT_NE(copy->uid, source->uid) << row.reason;
    EXPECT_NE(copy->Handle(), source->Handle()) << row.reason;
    ObjectController* copied = copy->GetController();
    if (!row.isCloneable) {
      EXPECT_EQ(copied, nullptr) << row.reason;
      EXPECT_TRUE(created.empty()) << row.reason;
      // The checks that follow read the copied controller, which this row does not have.
      continue;
    }
    ASSERT_NE(copied, nullptr) << row.reason;
    EXPECT_EQ(copied->kind, row.kind) << row.reason;
    EXPECT_STREQ(copied->name, "crate.scv") << row.reason;
    EXPECT_EQ(created, (std::vector<GAME_OBJECT*>{copy.get()})) << row.reason;
    // A script controller learns its object through the self hook, called exactly once; the other
    // kinds get the owner field and must not reach that hook.
    if (row.kind == ObjectController::kKindScript) {
      ASSERT_EQ(selfTargets.size(), 1u) << row.reason;
      EXPECT_EQ(selfTargets[0].first, copied) << row.reason;
      EXPECT_EQ(selfTargets[0].second, copy.get()) << row.reason;
    } else {
      EXPECT_EQ(copied->owner, copy.get()) << row.reason;
      EXPECT_TRUE(selfTargets.empty()) << row.reason;
    }
  }
}

TEST_F(GameObjectTest, CreateGameObject) {
  struct Case {
    int boneCount;
    const char* scriptName;
    int expectedBones;
    const char* expectedName;
    const char* log;
    const char* reason;
  };
  // The refused row logs an empty object name because the bones are made before the name is set.
  // Its text spells out 1025 and 1024, so it has to change together with kMaxBones. The long name
  // keeps 31 characters, ending in the underscore after "thirty".
  const Case cases[] = {
      {2, "door.scv", 2, "door", "", "the name drops the script ending"},
      {1, "a.scv.b.scv", 1, "a.b", "", "every .scv goes"},
      {0, "", 0, "", "", "no bones: pos and size unused"},
      {-5, "x", 0, "x", "", "a negative count makes no bones"},
      {scene::kMaxBones, "big", scene::kMaxBones, "big", "", "the largest count"},
      {scene::kMaxBones + 1, "huge", 0, "huge", "Object \"\": bone count 1025 refused (0 to 1024); it has no bones.\n",
       "one more is refused"},
      {1, "a_name_much_longer_than_thirty_one_bytes.scv", 1, "a_name_much_longer_than_thirty_", "",
       "the name is cut to 31 bytes"},
  };
  for (const Case& row : cases) {
    // The qualified call runs the temp folder's set-up alone, without the node fixture's, which is
    // why events and created are cleared by hand.
    test::TempFolderTest::SetUp();  // a fresh log per row
    events.clear();
    created.clear();
    std::unique_ptr<GAME_OBJECT> object(
        scene::CreateGameObject(row.boneCount, row.scriptName, vec3_t(1, 2, 3), vec3_t(4, 6, 8)));
    EXPECT_EQ(object->BoneCount(), row.expectedBones) << row.reason;
    EXPECT_STREQ(object->name, row.expectedName) << row.reason;
    EXPECT_EQ(LogText(), row.log) << row.reason;
    // The factory is asked before the object has its name.
    EXPECT_EQ(events, (test::EventRecord{std::string("make controller '") + row.scriptName + "' for ''"}))
        << row.reason;
    // The controller and the create message are expected in every row, including those that end up
    // without bones.
    ASSERT_NE(object->GetController(), nullptr) << row.reason;
    EXPECT_EQ(created, (std::vector<GAME_OBJECT*>{object.get()})) << row.reason;
    EXPECT_EQ(object->selectable, 1) << row.reason;
    if (row.expectedBones > 0) {
      const scene::Bone& root = object->bones[0];
      EXPECT_TRUE(mathtest::VecNear(root.position, vec3_t(1, 2, 3), 0)) << row.reason;
      // The size (4, 6, 8) is halved. With the centre equal to the half size, the box runs from
      // the bone's origin to the full size instead of lying around the origin.
      EXPECT_TRUE(mathtest::VecNear(root.halfSize, vec3_t(2, 3, 4), 0)) << row.reason;
      EXPECT_TRUE(mathtest::VecNear(root.centre, vec3_t(2, 3, 4), 0)) << row.reason;
      EXPECT_EQ(root.parentIndex, -1) << row.reason;
      for (size_t i = 1; i < object->bones.size(); ++i) EXPECT_EQ(object->bones[i].parentIndex, 0) << row.reason;
    }
  }
}

TEST_F(GameObjectTest, BoneZeroHangsOnTheOwnerBoneOfTheParentObject) {
  auto holder = Object(2, "holder");
  // Bone 1 hangs on bone 0, so it ends up at (100, 10, 0) in the world. The y of 10 therefore
  // tells which of the two bones the child hangs on.
  holder->SetBonePosition(1, vec3_t(0, 10, 0));
  holder->SetBonePosition(0, vec3_t(100, 0, 0));
  auto* child = new GAME_OBJECT;
  child->SetName("child");
  ASSERT_TRUE(child->MakeBones(1));
  holder->Attach(child);
  struct Case {
    int ownerBoneId;
    float x;
    float y;
    const char* reason;
  };
  const Case cases[] = {
      {1, 100, 10, "bone 1 of the holder"},
      {0, 100, 0, "bone 0 of the holder"},
      {2, 100, 0, "a bone the holder lacks takes its bone 0"},
      {-1, 100, 0, "so does a negative one"},
  };
  // Grows with every update, so no row repeats the time of the one before.
  uint32_t time = 1;
  for (const Case& row : cases) {
    child->ownerBoneId = row.ownerBoneId;
    scene::LINK::UpdateTree(holder.get(), time++);
    // Elements 12 and 13 are the x and y of the translation. They are compared exactly because
    // only whole numbers are added.
    EXPECT_EQ(child->bones[0].world.m[12], row.x) << row.reason;
    EXPECT_EQ(child->bones[0].world.m[13], row.y) << row.reason;
  }
  // The row with -1 falls back to bone 0 as well but adds no line, since the row with 2 has
  // already logged for this child.
  EXPECT_EQ(LogText(), "Object \"child\": owner bone 2 is not a bone of \"holder\" (2 bones); it takes bone 0.\n")
      << "logged once per object";

  // A holder without bones gives the identity.
  holder->bones.clear();
  child->SetBonePosition(0, vec3_t(1, 2, 3));
  scene::LINK::UpdateTree(holder.get(), time++);
  // The child's own x alone; on the former bone 0 of the holder it would be 101.
  EXPECT_EQ(child->bones[0].world.m[12], 1);
}

// Bones are updated in index order, so a parent's matrix is current only if its index is lower.
// For bone 2 that leaves 0 and 1, and anything else falls back to the base of the node.
TEST_F(GameObjectTest, AParentIndexOutsideTheEarlierBonesHangsOnTheNodeBase) {
  struct Case {
    int parentIndex;
    const char* reason;
  };
  const Case cases[] = {
      {2, "itself: it would read its own old matrix"},
      {3, "a later bone"},
      {-1, "a slot no bone element filled"},
      {99, "outside the array"},
  };
  for (const Case& row : cases) {
    test::TempFolderTest::SetUp();
    auto object = Object(3);
    object->SetBonePosition(0, vec3_t(50, 0, 0));
    object->SetBonePosition(2, vec3_t(0, 1, 0));
    object->bones[2].parentIndex = row.parentIndex;
    object->UpdateBones(1);
    // A second update, because a bone hanging on itself would add its old matrix and move to y 2.
    // It also shows that the line is logged once and not per update.
    object->UpdateBones(2);
    EXPECT_EQ(object->bones[2].world.m[12], 0) << row.reason << ": not on bone 0 at x 50";
    EXPECT_EQ(object->bones[2].world.m[13], 1) << row.reason;
    EXPECT_EQ(LogText(), "Object \"obj\": bone 2 names parent " + std::to_string(row.parentIndex) +
                             "; it hangs on the base of the node.\n")
        << row.reason;
  }
}

TEST_F(GameObjectTest, CreateTimerAttachesATimerAndReturnsTheIdOfTheSeam) {
  auto object = Object(1);
  const int id = object->CreateTimer(100, 3);
  ASSERT_NE(object->GetAniLink(), nullptr);
  // The cast is valid because the fixture's timer hook makes RecordingLink objects; their name
  // spells out the two arguments.
  EXPECT_EQ(static_cast<test::RecordingLink*>(object->GetAniLink())->name, "timer 100x3");
  EXPECT_EQ(id, 1) << "the id game logic gave the timer, not its handle";
  EXPECT_EQ(object->CreateTimer(20), 2);
  EXPECT_EQ(object->GetAniLink()->owner, object.get());
  // Without the hook there is nothing to ask for an id. The ids above start at 1, so 0 is free to
  // mean that no timer was made.
  services.hooks.makeScriptTimer = nullptr;
  EXPECT_EQ(object->CreateTimer(20), 0) << "no timer made: no id";
}

TEST_F(GameObjectTest, GetAIGivesOnlyAMonsterController) {
  GAME_OBJECT object;
  EXPECT_EQ(object.GetAI(), nullptr);
  object.SetController(new test::FakeController(ObjectController::kKindScript, false));
  EXPECT_EQ(object.GetAI(), nullptr);
  auto* monster = new test::FakeController(ObjectController::kKindMonster, false);
  // Takes the place of the script controller, so GetAI follows the current controller and not the
  // first one.
  object.SetController(monster);
  EXPECT_EQ(object.GetAI(), monster);
}

}  // namespace
