// The message queue with spy controllers: order, posts during delivery, targets by
// name, EM_DESTROY, and the two system messages that clear the scene and load a level.
#include <gtest/gtest.h>

#include <cstring>

#include "SceneFixture.h"

namespace {

using scene::EM_CREATE;
using scene::EM_DESTROY;
using scene::EM_NOTIFY;
using test::EventRecord;

// The tests post records, dispatch, and compare what the controllers wrote to events as "name id".
// What is left in the queue afterwards shows which records were held back.
class SceneMessageTest : public test::SceneTest {
 protected:
  // Listing matters here: an object in no list is skipped at delivery.
  scene::GAME_OBJECT* AddDynamic(const char* name) {
    scene::GAME_OBJECT* object = MakeObject(name);
    Scene().Add(object, scene::kListDynamic);
    return object;
  }
  // The ids and lparams of the queue, "id/lparam" each.
  std::vector<std::string> QueueIds() const {
    std::vector<std::string> ids;
    for (const scene::message& m : theScene->Queue()) {
      ids.push_back(std::to_string(m.message_id) + "/" + std::to_string(m.lparam));
    }
    return ids;
  }
};

// Scripts read the record by its layout, so a changed size must stop the build and not wait for a
// run.
TEST(Message, KeepsTheLayoutScriptsRead) {
  static_assert(sizeof(scene::message) == 104);
  EXPECT_TRUE(scene::IsSystemMessage(scene::EM_LOADLEVEL));
  EXPECT_TRUE(scene::IsSystemMessage(scene::EM_DELETESCENE));
  EXPECT_FALSE(scene::IsSystemMessage(scene::EM_RBUTTONUP));
}

// One dispatch handles the records that were there when it began. A controller that posts in
// answer to a message therefore cannot keep the same dispatch running for ever.
TEST_F(SceneMessageTest, MessagesArriveInPostingOrderAndPostsDuringDeliveryWait) {
  scene::GAME_OBJECT* a = AddDynamic("a");
  scene::GAME_OBJECT* b = AddDynamic("b");
  // The answer is tied to EM_NOTIFY. The EM_DAMAGE that a also receives must not post a second
  // record, or the queue size of 1 below would be 2.
  Spy(a).onEvent = [&](const scene::message& m) {
    if (m.message_id == EM_NOTIFY) Post(b, scene::EM_TIME);
  };
  Post(a, EM_NOTIFY);
  Post(b, EM_NOTIFY);
  Post(a, scene::EM_DAMAGE);
  Scene().DispatchMessages();
  EXPECT_EQ(events, (EventRecord{"a 12", "b 12", "a 14"}));
  EXPECT_EQ(Scene().Queue().size(), 1u) << "posted during delivery: waits for the next";
  Scene().DispatchMessages();
  EXPECT_EQ(events, (EventRecord{"a 12", "b 12", "a 14", "b 5"}));
}

TEST_F(SceneMessageTest, APostByNameWritesTheHandleBackAndAnUnknownNameIsDropped) {
  scene::GAME_OBJECT* door = AddDynamic("door");
  // With no target handle, the name decides who gets the message.
  scene::message m = MessageTo(nullptr, EM_NOTIFY);
  std::strcpy(m.targetname, "door");
  EXPECT_TRUE(Scene().PostMessage(m));
  EXPECT_EQ(m.p_target, door->Handle());
  std::strcpy(m.targetname, "window");
  // The first post wrote the door's handle into this record. Left there, it would still name a
  // target and the unknown name would not be tested.
  m.p_target = 0;
  EXPECT_FALSE(Scene().PostMessage(m));
  EXPECT_EQ(m.p_target, 0u);
  // The whole array is filled, so reading the name has to stop at the array's size and not look
  // for a zero.
  std::memset(m.targetname, 'x', sizeof m.targetname);  // no terminator
  EXPECT_FALSE(Scene().PostMessage(m));
  EXPECT_EQ(Scene().Queue().size(), 1u);
}

// Records hold handles, so those queued behind the EM_DESTROY can be recognised as dead when their
// turn comes. The lid goes with its parent and gets no EM_DESTROY event of its own.
TEST_F(SceneMessageTest, DestroyDeletesTheTargetAndLaterRecordsForItAreSkipped) {
  scene::GAME_OBJECT* crate = AddDynamic("crate");
  scene::GAME_OBJECT* other = AddDynamic("other");
  scene::LINK* child = MakeObject("lid");
  crate->Attach(child);
  Post(crate, EM_DESTROY);
  Post(crate, EM_NOTIFY);
  Post(child, EM_NOTIFY);
  Post(other, EM_NOTIFY);
  Scene().DispatchMessages();
  EXPECT_EQ(events, (EventRecord{"crate 4", "other 12"}));
  EXPECT_EQ(Scene().DynamicObjects(), (std::vector<scene::GAME_OBJECT*>{other}));
  EXPECT_TRUE(Scene().Queue().empty());
  ASSERT_EQ(releasedOwners.size(), 2u) << "the sounds of the whole chain, once";
  EXPECT_EQ(handles.LiveCount(), 1u) << "only other is left";
}

// Deletion is the scene's work and not the controller's, so it happens even if nobody hears the
// message. The target must be in a list all the same, and the unlisted object survives for the
// test to delete.
TEST_F(SceneMessageTest, DestroyToAnObjectWithoutControllerStillDeletesItAndUnlistedTargetsAreSkipped) {
  scene::GAME_OBJECT* bare = AddDynamic("bare");
  bare->SetController(nullptr);
  scene::GAME_OBJECT* unlisted = MakeObject("unlisted");
  Post(bare, EM_DESTROY);
  Post(unlisted, EM_DESTROY);
  Scene().DispatchMessages();
  EXPECT_TRUE(Scene().DynamicObjects().empty());
  EXPECT_TRUE(events.empty()) << "an object in no list gets nothing, EM_DESTROY included";
  EXPECT_FALSE(unlisted->IsDeleted());
  delete unlisted;
}

// Delete and Load only post records, and their order in the queue is what makes the change of
// level work: objects are destroyed, the lists cleared, and then the new level is loaded into the
// empty scene.
TEST_F(SceneMessageTest, DeleteThenLoadInOneFrameDestroysClearsLoadsAndCreatesNextFrame) {
  std::vector<std::string> loads;
  hooks.loadLevel = [&](const char* name) {
    loads.push_back(name);
    scene::GAME_OBJECT* fresh = MakeObject("fresh");
    Scene().Add(fresh, scene::kListDynamic);
    // This is posted in the middle of a dispatch, after the clearing has been handled, so it is
    // neither thrown away with the old records nor delivered in the same pass.
    Post(fresh, EM_CREATE);
  };
  MakeScene();
  AddDynamic("old");
  Scene().Add(MakeObject("wall"), 0);
  Scene().Delete(scene::kDeleteAll);
  Scene().Load("next.xml");
  // The wall's and old's EM_DESTROY come first, then the clearing with mask 255, then the load.
  // The level name is not in the lparam, which is 0.
  EXPECT_EQ(QueueIds(), (std::vector<std::string>{"4/0", "4/0", "2049/255", "2048/0"}));
  Scene().DispatchMessages();
  EXPECT_EQ(events, (EventRecord{"wall 4", "old 4"}));
  EXPECT_EQ(loads, (std::vector<std::string>{"next.xml"}));
  EXPECT_EQ(Scene().DynamicObjects().size(), 1u);
  EXPECT_TRUE(Scene().StaticObjects().empty());
  EXPECT_EQ(QueueIds(), (std::vector<std::string>{"3/0"})) << "the load's EM_CREATE waits";
  Scene().DispatchMessages();
  EXPECT_EQ(events.back(), "fresh 3");
  EXPECT_NE(LogText().find("Loading: next.xml"), std::string::npos);
}

// Two clearings in one pass once went back to the first of them for ever; now each
// record of [D1, L, D2, L2] is handled once.
TEST_F(SceneMessageTest, TwoClearingsInOnePassHandleEachRecordOnce) {
  std::vector<std::string> order;
  hooks.loadLevel = [&](const char* name) { order.push_back(std::string("load ") + name); };
  hooks.freeLevelResources = [&](int clType) { order.push_back("clear " + std::to_string(clType)); };
  MakeScene();
  scene::GAME_OBJECT* object = AddDynamic("survivor");
  // A pool clearing (mask 8) posts no EM_DESTROY, so the queue holds just the two clearings, the
  // two loads and the survivor's message.
  Scene().Delete(scene::kDeletePool);
  Scene().Load("first.xml");
  Scene().Delete(scene::kDeletePool);
  Scene().Load("second.xml");
  Post(object, EM_NOTIFY);
  Scene().DispatchMessages();
  // The scene keeps one level name, which the second Load overwrites before either record is
  // handled. Both loads therefore open second.xml.
  EXPECT_EQ(order, (std::vector<std::string>{"clear 8", "load second.xml", "clear 8", "load second.xml"}))
      << "the level name is the last one given";
  EXPECT_EQ(events, (EventRecord{"survivor 12"})) << "a pool clearing keeps the queue";
  EXPECT_TRUE(Scene().Queue().empty());
}

}  // namespace
