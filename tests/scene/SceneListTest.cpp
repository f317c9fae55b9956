// The object lists: depth order, searches and validity, the queues SCENE.Delete makes,
// cloning from the pool, deletion by every road (and what the scene then forgets), the
// cursor, objects near a point and the interface layer.
#include <gtest/gtest.h>

#include <cstring>

#include "SceneFixture.h"

namespace {

using core::vec3_t;
using scene::GAME_OBJECT;
using test::EventRecord;

// Lists and queue records are turned into strings here, so one comparison checks order, count and
// identity together and a failure prints readable names. The base fixture supplies the scene, the
// handle services and the recorded events.
class SceneListTest : public test::SceneTest {
 protected:
  // "id:target name" for every queued record; system records show their lparam.
  std::vector<std::string> QueueText() const {
    // A target is stored as a handle, not a pointer, so it has to be resolved before its name can
    // be read. One that resolves to nothing shows as "null" and the text still has one entry per
    // record. A system record has no object behind it: Delete(1) ends in "2049:1", the id and then
    // the list mask.
    std::vector<std::string> text;
    for (const scene::message& m : theScene->Queue()) {
      if (scene::IsSystemMessage(m.message_id)) {
        text.push_back(std::to_string(m.message_id) + ":" + std::to_string(m.lparam));
        EXPECT_EQ(m.p_target, scene::kSystemTarget);
      } else {
        const GAME_OBJECT* target = services.GameObjectFromHandle(m.p_target);
        text.push_back(std::to_string(m.message_id) + ":" + (target ? target->name : "null"));
      }
    }
    return text;
  }
  // The pointers are read, so every object in the list must still be alive when this is called.
  static std::vector<std::string> Names(const std::vector<GAME_OBJECT*>& list) {
    std::vector<std::string> names;
    for (const GAME_OBJECT* object : list) names.push_back(object->name);
    return names;
  }
  // Two objects go into the dynamic list so that the order within a list shows as well as the
  // order of the lists. The expected queues below depend on these names and counts.
  void FillLists() {
    Scene().Add(MakeObject("s1"), 0);
    Scene().Add(MakeObject("d1"), scene::kListDynamic);
    Scene().Add(MakeObject("d2"), scene::kListDynamic);
    Scene().Add(MakeObject("i1"), scene::kListInterface);
    Scene().Add(MakeObject("p1"), scene::kListPool);
  }
};

// The depths arrive as 5, 1, 5, none, -1 and must come out as -1, 0, 1, 5, 5. A new object goes
// behind those of equal depth, which keeps "five again" after "five".
TEST_F(SceneListTest, InterfaceObjectsKeepDepthOrderAndEqualDepthsTheirInsertionOrder) {
  Scene().Add(MakeObject("five", 1, vec3_t(0, 0, 5)), scene::kListInterface);
  Scene().Add(MakeObject("one", 1, vec3_t(0, 0, 1)), scene::kListInterface);
  Scene().Add(MakeObject("five again", 1, vec3_t(0, 0, 5)), scene::kListInterface);
  Scene().Add(MakeObject("boneless", 0), scene::kListInterface);
  Scene().Add(MakeObject("minus", 1, vec3_t(0, 0, -1)), scene::kListInterface);
  EXPECT_EQ(Names(Scene().InterfaceObjects()),
            (std::vector<std::string>{"minus", "boneless", "one", "five", "five again"}))
      << "an object without bones lies at depth 0";
}

// Searching and validity follow different rules. A search by name goes down a static object's
// chain, while IsValidObject accepts only the static list entry itself. For dynamic objects it
// accepts the children too.
TEST_F(SceneListTest, AStaticChildIsFoundByNameButTakesNoMessages) {
  GAME_OBJECT* house = MakeObject("house");
  GAME_OBJECT* door = MakeObject("door");
  house->Attach(door);
  Scene().Add(house, 0);
  GAME_OBJECT* car = MakeObject("car");
  GAME_OBJECT* wheel = MakeObject("wheel");
  car->Attach(wheel);
  Scene().Add(car, scene::kListDynamic);
  EXPECT_EQ(Scene().FindObjectByName("door"), door);
  EXPECT_EQ(Scene().FindObjectByUID(wheel->uid), wheel);
  EXPECT_FALSE(Scene().IsValidObject(door)) << "static chains are not searched";
  EXPECT_TRUE(Scene().IsValidObject(house));
  EXPECT_TRUE(Scene().IsValidObject(wheel)) << "dynamic chains are";
  // Being valid is wider than being dynamic: the second test wants the list entry itself, so a
  // child of a dynamic object passes the first and fails this one.
  EXPECT_FALSE(Scene().IsValidDynamicObject(wheel));
  EXPECT_TRUE(Scene().IsValidDynamicObject(car));
  // Both records are queued alike. Delivery then drops the door's, because its target is not
  // valid, and "wheel 12" is the one event left (12 is EM_NOTIFY).
  Post(door, scene::EM_NOTIFY);
  Post(wheel, scene::EM_NOTIFY);
  Scene().DispatchMessages();
  EXPECT_EQ(events, (EventRecord{"wheel 12"}));
}

// Delete destroys nothing itself. It posts EM_DESTROY (4) to the objects of the chosen lists,
// static, dynamic, then interface, and last the clearing record 2049 with the mask as lparam.
// Objects therefore hear of their end before the lists are cleared.
TEST_F(SceneListTest, DeleteQueuesDestroyForTheChosenListsThenTheClearing) {
  struct Row {
    int clType;
    std::vector<std::string> queue;
    bool keepsCursor;
  };
  // The pool object p1 is in none of these queues, even when the mask covers the pool: templates
  // get no EM_DESTROY.
  const Row rows[] = {
      {1, {"4:d1", "4:d2", "2049:1"}, true},
      {0xFF, {"4:s1", "4:d1", "4:d2", "4:i1", "2049:255"}, false},
      {0xFFFF, {"4:s1", "4:d1", "4:d2", "4:i1", "2049:65535"}, false},
  };
  for (const Row& row : rows) {
    int skyReleases = 0;
    hooks.releaseSkyTextures = [&] { ++skyReleases; };
    // A new scene for each row keeps the objects and records of the row before out of this queue.
    MakeScene();
    FillLists();
    GAME_OBJECT* cursor = MakeObject("cursor");
    Scene().Add(cursor, scene::kListInterface);
    EXPECT_EQ(Scene().CursorObject(), cursor) << "the interface object named cursor";
    Scene().Delete(row.clType);
    std::vector<std::string> expected = row.queue;
    // The cursor was added after i1, so its record comes just before the clearing, which must stay
    // last. For 0xFF the tail becomes "4:i1", "4:cursor", "2049:255"; mask 1 has no interface bit
    // and its row stays as written.
    if (row.clType & scene::kDeleteInterface) expected.insert(expected.end() - 1, "4:cursor");
    EXPECT_EQ(QueueText(), expected) << row.clType;
    // Nothing has been dispatched yet, so the cursor object still exists. The scene forgets its
    // pointer already in Delete, not when the object goes.
    EXPECT_EQ(Scene().CursorObject() != nullptr, row.keepsCursor) << row.clType;
    // 0xFFFF contains every bit of 0xFF and still releases nothing, so the mask is compared as a
    // whole here and not bit by bit.
    EXPECT_EQ(skyReleases, row.clType == 0xFF ? 1 : 0) << "only exactly 0xFF releases the sky";
  }
}

// The destroy records empty the three visible lists, and the clearing record behind them has to
// take the pool, whose objects got no record. A live handle count of zero shows that no object was
// merely unlisted and left behind.
TEST_F(SceneListTest, AWholeClearingDeletesEveryListIncludingThePool) {
  FillLists();
  Scene().Delete(0xFFFF);
  Scene().DispatchMessages();
  EXPECT_TRUE(Scene().StaticObjects().empty());
  EXPECT_TRUE(Scene().DynamicObjects().empty());
  EXPECT_TRUE(Scene().InterfaceObjects().empty());
  EXPECT_TRUE(Scene().Pool().objects.empty()) << "the templates went with the level";
  EXPECT_EQ(handles.LiveCount(), 0u);
}

// The second argument chooses the list: 1 is dynamic, 100 is interface and 0 is none. The template
// stays in the pool and can be cloned again.
TEST_F(SceneListTest, CloneObjectPutsTheCopyWhereAskedAndPostsCreate) {
  GAME_OBJECT* crate = MakeObject("crate", 1, vec3_t(0, 0, 3));
  crate->Attach(MakeObject("lid"));
  Scene().Add(crate, scene::kListPool);
  // Whatever was recorded while the template was made is dropped, so the count below covers the
  // copies alone: three clones of a two-node chain give 6.
  created.clear();
  GAME_OBJECT* dynamic = Scene().CloneObject("crate", 1);
  GAME_OBJECT* onScreen = Scene().CloneObject("crate", 100);
  GAME_OBJECT* loose = Scene().CloneObject("crate", 0);
  // An unknown template name gives null and adds nothing to a list, as the exact list contents
  // below confirm.
  EXPECT_EQ(Scene().CloneObject("barrel", 1), nullptr);
  ASSERT_TRUE(dynamic && onScreen && loose);
  EXPECT_EQ(Scene().DynamicObjects(), (std::vector<GAME_OBJECT*>{dynamic}));
  EXPECT_EQ(Scene().InterfaceObjects(), (std::vector<GAME_OBJECT*>{onScreen}));
  EXPECT_EQ(test::NodeTest::ChainNames(loose), "crate lid") << "the whole chain";
  EXPECT_EQ(created.size(), 6u) << "EM_CREATE to every copied object with a controller";
  // The template, the dynamic copy and the interface copy all carry this name by now, and the
  // dynamic one must be the answer.
  EXPECT_EQ(Scene().FindObjectByName("crate"), dynamic) << "the pool is never searched";
  Post(loose, scene::EM_NOTIFY);
  Scene().DispatchMessages();
  EXPECT_TRUE(events.empty()) << "an unlisted copy takes no messages";
  // No list holds this copy, so the test has to delete it.
  delete loose;
}

// The scene keeps plain pointers to these three objects, and each is deleted by a different road:
// through the scene, through the object's own Delete and by the delete operator. The pointer and
// the list entry must go in all three cases.
TEST_F(SceneListTest, DeletingTheCameraCursorOrHoveredObjectClearsThePointer) {
  // Under AddressSanitizer a dangling pointer here is a use after free in the frame.
  GAME_OBJECT* camera = MakeObject("camera", 2);
  GAME_OBJECT* cursor = MakeObject("cursor");
  GAME_OBJECT* hovered = MakeObject("hovered");
  Scene().Add(camera, scene::kListDynamic);
  Scene().Add(cursor, scene::kListInterface);
  Scene().Add(hovered, scene::kListDynamic);
  Scene().SetCamObject(camera);
  Scene().SetHoveredObject(hovered);
  Scene().DeleteObjectNow(camera);
  EXPECT_EQ(Scene().CamObject(), nullptr);
  // This takes effect at once. The checks below run without any dispatch in between.
  cursor->Delete();  // a script's LINK.Delete
  EXPECT_EQ(Scene().CursorObject(), nullptr);
  EXPECT_TRUE(Scene().InterfaceObjects().empty()) << "LINK.Delete takes it out of its list";
  delete hovered;  // engine code deleting in place
  EXPECT_EQ(Scene().HoveredObject(), nullptr);
  EXPECT_TRUE(Scene().DynamicObjects().empty());
  // The frame and both cursor calls now run with no camera, cursor or hovered object, so they have
  // to cope with null for each.
  Frame(16);
  Scene().SetCursorType(3);
  Scene().SetCursorPosition(vec3_t(1, 2, 0));
}

// A node can be a list entry and a child at the same time. Deleting the parent deletes the child
// too, so every node of the chain must be looked up in the lists, not just the one Delete was
// called on.
TEST_F(SceneListTest, DeletingAChainTakesEveryListedNodeOfItOutOfTheLists) {
  GAME_OBJECT* truck = MakeObject("truck");
  GAME_OBJECT* rider = MakeObject("rider");
  Scene().Add(truck, scene::kListDynamic);
  Scene().Add(rider, scene::kListDynamic);
  truck->Attach(rider);  // game logic hangs a listed object on another
  Scene().SetCamObject(rider);
  Scene().areas.CreateDefaultRoom();
  GAME_OBJECT* wall = MakeObject("wall");
  Scene().Add(wall, 0);
  // The entry has to be in the room first, or the count of 0 at the end would prove nothing.
  ASSERT_TRUE(Scene().areas.GetRoom(0).AddEntry(wall));

  truck->Delete();
  EXPECT_TRUE(Scene().DynamicObjects().empty());
  EXPECT_EQ(Scene().CamObject(), nullptr);
  // The two owners are truck and rider; the wall is still alive at this point.
  EXPECT_EQ(releasedOwners.size(), 2u) << "each node's sounds go as it goes";
  wall->Delete();
  EXPECT_TRUE(Scene().StaticObjects().empty());
  EXPECT_EQ(Scene().areas.GetRoom(0).entryCount, 0) << "and out of its room";
  Frame(16);
}

// The interface list shrinks while the layer is walking over it, so the walk must survive the loss
// of an entry it has not finished with.
TEST_F(SceneListTest, AnObjectDeletedDuringAWalkLeavesTheListsAtOnce) {
  auto* watcher = new test::RecordingObject("watcher", events);
  (void)watcher->MakeBones(1);
  GAME_OBJECT* victim = MakeObject("victim");
  Scene().Add(watcher, scene::kListInterface);
  Scene().Add(victim, scene::kListInterface);
  // This runs inside the layer's walk. The victim is freed before the watcher's update returns, so
  // the walk must not touch it afterwards.
  watcher->onUpdate = [&](test::RecordingObject&) { victim->Delete(); };
  (void)watcher->SetBoneBBox(0, 1, vec3_t(10, 10, 1));
  (void)victim->SetBonePosition(0, vec3_t(5, 5, 1));
  Frame(16);  // the interface layer updates the watcher, which deletes the victim
  EXPECT_EQ(Names(Scene().InterfaceObjects()), (std::vector<std::string>{"watcher"}));
}

// The box is tested against a screen of 1024 by 768 with its edges included. With a half size of
// 1, x = -1 puts the right edge at 0 and is drawn, while -1.5 puts it at -0.5 and is not. In the
// same way y = 769 puts the top edge at 768.
TEST_F(SceneListTest, TheInterfaceLayerSkipsObjectsOffScreen) {
  struct Row {
    vec3_t position;
    bool isDrawn;
    const char* reason;
  };
  const Row rows[] = {
      {{512, 384, 0}, true, "in the middle"},
      {{-1, 0, 0}, true, "right edge at 0 still reaches"},
      {{-1.5f, 0, 0}, false, "right edge below 0"},
      {{1025, 0, 0}, true, "left edge at 1024 still reaches"},
      {{1025.5f, 0, 0}, false, "left edge past 1024"},
      {{0, 769, 0}, true, "top edge at 768"},
      {{0, 769.5f, 0}, false, "top edge below the screen"},
  };
  for (const Row& row : rows) {
    // The record is shared by all rows, so it is emptied first. The panel is deleted at the end of
    // each row for the same reason: an earlier one could otherwise write the event.
    events.clear();
    auto* object = new test::RecordingObject("panel", events);
    (void)object->MakeBones(1);
    (void)object->SetBonePosition(0, row.position);
    (void)object->SetBoneBBox(0, 1, vec3_t(1, 1, 1));
    Scene().Add(object, scene::kListInterface);
    Frame(16);
    EXPECT_EQ(!events.empty(), row.isDrawn) << row.reason;
    Scene().DeleteObjectNow(object);
  }
}

// Disabling is a state and not just a move: a later position is ignored while it lasts. The cursor
// object stays in its list and still receives messages.
TEST_F(SceneListTest, CursorTypeMinusOneMovesTheCursorOffScreenAndStillNotifiesIt) {
  GAME_OBJECT* cursor = MakeObject("cursor", 1, vec3_t(10, 20, 0));
  Scene().Add(cursor, scene::kListInterface);
  // The 99 must not reach the bone, because z is the depth that orders the interface list.
  Scene().SetCursorPosition(vec3_t(30, 40, 99));
  vec3_t position;
  ASSERT_TRUE(cursor->GetBonePosition(0, position));
  EXPECT_EQ(position.x, 30.0f);
  EXPECT_EQ(position.z, 0.0f) << "z is not used";
  Scene().SetCursorType(scene::kCursorDisable);
  ASSERT_TRUE(cursor->GetBonePosition(0, position));
  EXPECT_EQ(position.x, -1000000.0f);
  Scene().SetCursorPosition(vec3_t(30, 40, 0));
  ASSERT_TRUE(cursor->GetBonePosition(0, position));
  EXPECT_EQ(position.x, -1000000.0f) << "a disabled cursor stays off screen";
  Scene().DispatchMessages();
  // One event for the whole test: the type change posts EM_NOTIFY, and the two position calls post
  // nothing.
  EXPECT_EQ(events, (EventRecord{"cursor 12"}));
}

// An object counts when its distance to the point is below the reach plus its own size. The near
// one at 3 with size 1 passes a reach of 2.5 (3 < 3.5) and fails 2.0 (3 < 3 is false).
TEST_F(SceneListTest, CollectObjectsNearTakesTheClassAndReachOfBoneZero) {
  GAME_OBJECT* near = MakeObject("near", 1, vec3_t(3, 0, 0));
  GAME_OBJECT* far = MakeObject("far", 1, vec3_t(10, 0, 0));
  GAME_OBJECT* otherClass = MakeObject("other", 1, vec3_t(0, 0, 0));
  GAME_OBJECT* boneless = MakeObject("boneless", 0);
  for (GAME_OBJECT* object : {near, far, otherClass, boneless}) {
    object->superclass = 2;
    object->objectClass = 7;
    Scene().Add(object, scene::kListDynamic);
  }
  // This object lies exactly on the point, so nothing but its class can leave it out. The boneless
  // one keeps class 7 and is left out for having no bone 0 to measure from.
  otherClass->objectClass = 8;
  for (GAME_OBJECT* object : {near, far}) (void)object->SetBoneBBox(0, 1.0, vec3_t(1, 1, 1));
  GAME_OBJECT* out[4] = {};
  EXPECT_EQ(Scene().CollectObjectsNear(0, 0, 0, 2.5f, out, 2, 7, 0, 4), 1);
  EXPECT_EQ(out[0], near);
  EXPECT_EQ(Scene().CollectObjectsNear(0, 0, 0, 2.0f, out, 2, 7, 0, 4), 0) << "3 is not below 2 + 1";
  // Near and far are both within reach. With 1 entry already counted and a max of 2 there is room
  // for one of them, so the count ends at 2 and not at 3.
  EXPECT_EQ(Scene().CollectObjectsNear(0, 0, 0, 100.0f, out, 2, 7, 1, 2), 2) << "stops at max";
}

}  // namespace

namespace {

// A node that has a mesh type and a name but no geometry, which is enough for a search by mesh
// name. Clone returns a new node without a parent, and the caller owns it.
class MeshNode : public scene::LINK {
 public:
  explicit MeshNode(const char* meshName) : mesh(meshName) {}
  int GetType() const override { return scene::kLinkTypeMesh; }
  scene::LINK* Clone() const override { return new MeshNode(mesh.c_str()); }
  std::string mesh;
};

// CloneMesh looks up the object in the pool and then the mesh node in its chain. The wanted mesh
// is the second child, so a version that took the first mesh it met would fail.
TEST_F(SceneListTest, CloneMeshCopiesTheFirstMeshNodeOfThatNameInAnyCase) {
  // The cast is unchecked, so every node this hook is given must be a MeshNode. The returned text
  // belongs to the node and lives as long as it does.
  hooks.meshName = [](const scene::LINK& node) { return static_cast<const MeshNode&>(node).mesh.c_str(); };
  MakeScene();
  GAME_OBJECT* gun = MakeObject("gun");
  gun->Attach(new MeshNode("barrel.meat3"));
  gun->Attach(new MeshNode("Stock.meat3"));
  Scene().Add(gun, scene::kListPool);
  scene::LINK* copy = Scene().CloneMesh("gun", "STOCK.MEAT3");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<MeshNode*>(copy)->mesh, "Stock.meat3");
  EXPECT_EQ(copy->parent, nullptr) << "a loose copy for the caller";
  delete copy;
  // A known object without that mesh and an unknown object give the same null; the caller cannot
  // tell them apart.
  EXPECT_EQ(Scene().CloneMesh("gun", "scope.meat3"), nullptr);
  EXPECT_EQ(Scene().CloneMesh("rifle", "barrel.meat3"), nullptr);
}

}  // namespace
