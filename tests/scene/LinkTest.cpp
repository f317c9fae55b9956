/*
 * Exercises scene node trees and animation link chains through attach, detach, delete, clone,
 * update and render, then compares what is left with expected text. Three things are observed: the
 * names along a chain, the shared event record that the recording nodes and links write to, and
 * the handle table with its live count. Order matters in the record, because a deletion made
 * during a walk unlinks at once but frees memory after the walk. The last test drives a random
 * editor that reaches its nodes and links through handles, so a deleted one resolves to null
 * instead of leaving a stale pointer.
 */
#include "scene/Link.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "NodeFixture.h"

namespace {

using scene::ANILINK;
using scene::GAME_OBJECT;
using scene::LINK;
using test::RecordingLink;
using test::RecordingObject;

class LinkTest : public test::NodeTest {
 protected:
  // The caller must give the new object an owner, either a tree or a smart pointer. A second
  // object of the same name replaces the map entry without freeing the first.
  RecordingObject* Make(const char* name) {
    auto* object = new RecordingObject(name, events);
    objects[name] = object;
    return object;
  }

  // R
  // +- A
  // |  +- A1
  // |  |  +- A11
  // |  +- A2
  // +- B
  //    +- B1
  // attached in an order that leaves A's descendants apart in the chain:
  // R A B A1 B1 A11 A2.
  RecordingObject* MakeTree() {
    // The returned root carries the whole tree, so freeing it frees all seven nodes. Attaching A1
    // to A when the chain is R A B gives R A B A1, which is how B comes to stand between A and its
    // child.
    RecordingObject* root = Make("R");
    root->Attach(Make("A"));
    root->Attach(Make("B"));
    objects["A"]->Attach(Make("A1"));
    objects["B"]->Attach(Make("B1"));
    objects["A1"]->Attach(Make("A11"));
    objects["A"]->Attach(Make("A2"));
    return root;
  }

  // These pointers own nothing and stay in the map after their node is freed, so look a name up
  // only while its node is alive. An unknown name yields null and adds an entry.
  std::map<std::string, RecordingObject*> objects;
};

TEST_F(LinkTest, AttachAppendsAtTheEndOfTheChainSoDescendantsNeedNotFollowTheirParent) {
  std::unique_ptr<LINK> root(MakeTree());
  EXPECT_EQ(ChainNames(root.get()), "R A B A1 B1 A11 A2");
  EXPECT_EQ(objects["A2"]->parent, objects["A"]);
  EXPECT_EQ(objects["A11"]->parent, objects["A1"]);
}

// Each row detaches one node from a fresh tree and compares both resulting chains. Taking A out of
// R A B A1 B1 A11 A2 has to pick four nodes from three separate places and close the gaps to R B
// B1.
TEST_F(LinkTest, DetachTakesEveryDescendantAndLeavesTheRest) {
  struct Case {
    const char* node;
    const char* rootChain;
    const char* detachedChain;
    const char* reason;
  };
  const Case cases[] = {
      {"A", "R B B1", "A A1 A11 A2", "descendants apart in the chain all leave with A"},
      {"A1", "R A B B1 A2", "A1 A11", "a middle node leaves its sibling A2 with the parent"},
      {"B", "R A A1 A11 A2", "B B1", "the other branch is untouched"},
      {"A11", "R A B A1 B1 A2", "A11", "a leaf leaves alone"},
      {"R", "R A B A1 B1 A11 A2", "R A B A1 B1 A11 A2", "detaching a root does nothing"},
  };
  for (const Case& row : cases) {
    // The previous row's nodes are gone by now, so their pointers are dropped before the new tree
    // fills the map.
    objects.clear();
    std::unique_ptr<LINK> root(MakeTree());
    RecordingObject* node = objects[row.node];
    node->Detach();
    EXPECT_EQ(ChainNames(root.get()), row.rootChain) << row.reason;
    EXPECT_EQ(ChainNames(node), row.detachedChain) << row.reason;
    EXPECT_EQ(node->parent, nullptr) << row.reason;
    // A detached subtree is no longer reached from the root and needs its own delete. In the last
    // row the node is the root itself, which the smart pointer frees; deleting it here would free
    // it twice.
    if (node != root.get()) delete node;
  }
}

TEST_F(LinkTest, DeleteOfAMiddleNodeFreesItsSubtreeAndItsHandles) {
  std::unique_ptr<LINK> root(MakeTree());
  // Handles are read while the nodes live, since the pointers cannot be followed after the delete.
  const uint32_t handleA = objects["A"]->Handle();
  const uint32_t handleA11 = objects["A11"]->Handle();
  const uint32_t handleB1 = objects["B1"]->Handle();
  objects["A"]->Delete();
  EXPECT_EQ(ChainNames(root.get()), "R B B1");
  // The subtree is freed in chain order, although B and B1 stood between its members.
  EXPECT_EQ(events, (test::EventRecord{"free A", "free A1", "free A11", "free A2"}));
  EXPECT_EQ(services.NodeFromHandle(handleA), nullptr);
  EXPECT_EQ(services.NodeFromHandle(handleA11), nullptr);
  EXPECT_EQ(services.NodeFromHandle(handleB1), objects["B1"]);
}

TEST_F(LinkTest, DeleteOfARootFreesTheWholeTree) {
  // Outside a walk Delete frees immediately, so the seven events are there as soon as it returns.
  // No smart pointer may hold the root here, because Delete already destroys it.
  MakeTree()->Delete();
  EXPECT_EQ(events.size(), 7u);
  EXPECT_EQ(handles.LiveCount(), 0u);
}

TEST_F(LinkTest, RefusedAttachesLeaveBothChainsAsTheyWere) {
  struct Case {
    const char* node;
    const char* attached;
    const char* reason;
  };
  const Case cases[] = {
      {"A", "A", "a node on itself"},
      {"A11", "A", "a node on its own descendant"},
      {"B1", "R", "the root on a leaf"},
  };
  for (const Case& row : cases) {
    objects.clear();
    std::unique_ptr<LINK> root(MakeTree());
    // In the second row A would hang on A11, its own grandchild, and the parent links would form a
    // ring.
    objects[row.node]->Attach(objects[row.attached]);
    EXPECT_EQ(ChainNames(root.get()), "R A B A1 B1 A11 A2") << row.reason;
    EXPECT_EQ(objects["A"]->parent, root.get()) << row.reason;
    const std::string line = "Attach refused: a node cannot hang on itself or on its own descendant (uid " +
                             std::to_string(objects[row.attached]->uid) + ").\n";
    // The log grows from row to row, hence the search instead of an equality. The uid in the line
    // belongs to this row's tree, so a line from an earlier row cannot match.
    EXPECT_NE(LogText().find(line), std::string::npos) << row.reason;
  }
}

TEST_F(LinkTest, ChainAttachOfAChainHoldingThisNodeIsRefused) {
  // Chain attaches leave parents alone: b sits in a's chain without hanging on a.
  auto* a = new LINK;
  auto* b = new LINK;
  a->Attach(b);
  b->Attach(a);  // a's chain (a b) holds b: appending it would loop
  EXPECT_EQ(a->GetChild(), b);
  EXPECT_EQ(b->GetChild(), nullptr);
  EXPECT_NE(LogText().find("Attach refused: the chain of node"), std::string::npos);
  // b still follows a and is freed with it; a delete of its own would free it twice.
  delete a;
}

TEST_F(LinkTest, ANodeHangingElsewhereIsDetachedBeforeItIsAttached) {
  std::unique_ptr<LINK> root(MakeTree());
  std::unique_ptr<RecordingObject> other(new RecordingObject("X", events));
  // A1 brings A11 along, and both leave the first tree before they are appended after X. B1 stood
  // between them in the old chain and stays there.
  other->Attach(objects["A1"]);
  EXPECT_EQ(ChainNames(root.get()), "R A B B1 A2");
  EXPECT_EQ(ChainNames(other.get()), "X A1 A11");
  EXPECT_EQ(objects["A1"]->parent, other.get());

  // A parentless node inside a chain is taken out with its descendants only: no tail
  // is shared, and what followed it stays.
  auto* head = new LINK;
  auto* middle = new LINK;
  auto* after = new LINK;
  head->Attach(middle);
  head->Attach(after);
  auto* second = new LINK;
  // middle has no parent but is not the head either: the chain is head, middle, after. Moving it
  // must cut the link to after, or both chains would end in the same node and free it twice.
  second->Attach(middle);
  EXPECT_EQ(head->GetChild(), after);
  EXPECT_EQ(after->GetChild(), nullptr);
  EXPECT_EQ(second->GetChild(), middle);
  EXPECT_EQ(middle->GetChild(), nullptr);
  delete head;
  delete second;
}

// The copy keeps the chain order but not the depth: A11 hangs on A1 in the source and directly on
// the root copy in the clone.
TEST_F(LinkTest, CloneTreeIsFlatAndKeepsAnimationLinksInOrder) {
  std::unique_ptr<LINK> root(MakeTree());
  objects["A1"]->AttachAnimation(new RecordingLink("L1", events));
  objects["A1"]->AttachAnimation(new RecordingLink("L2", events));
  std::unique_ptr<LINK> copy(LINK::CloneTree(root.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ChainNames(copy.get()), "R A B A1 B1 A11 A2");
  EXPECT_EQ(copy->parent, nullptr);
  int index = 0;
  for (LINK* node = copy->GetChild(); node; node = node->GetChild(), ++index) {
    EXPECT_EQ(node->parent, copy.get()) << "clone " << index << " hangs on the root clone";
    // The copies are read as GAME_OBJECT because RecordingObject supplies no clone of its own.
    if (std::string(static_cast<GAME_OBJECT*>(node)->name) == "A1") {
      auto* first = static_cast<RecordingLink*>(node->GetAniLink());
      ASSERT_NE(first, nullptr);
      // The apostrophe is added by RecordingLink::Clone, so the name shows that the link was
      // copied through its own kind and not shared with the source.
      EXPECT_EQ(first->name, "L1'");
      EXPECT_EQ(first->owner, node);
      auto* second = static_cast<RecordingLink*>(first->GetChild());
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(second->name, "L2'");
      EXPECT_EQ(second->owner, node);
      EXPECT_EQ(second->GetChild(), nullptr);
    } else {
      // A1 is the one source node with links, so a link on another copy would have been hung on
      // the wrong node.
      EXPECT_EQ(node->GetAniLink(), nullptr);
    }
  }
  EXPECT_NE(copy->uid, root->uid);
  EXPECT_EQ(LINK::CloneTree(nullptr), nullptr);
}

TEST_F(LinkTest, UpdateTreeRunsLinksThenNodeOncePerTimeAndNeverAtTimeZero) {
  std::unique_ptr<RecordingObject> object(Make("O"));
  object->AttachAnimation(new RecordingLink("L1", events));
  object->AttachAnimation(new RecordingLink("L2", events));
  LINK::UpdateTree(object.get(), 0);
  EXPECT_TRUE(events.empty()) << "0 is not below the stamp 0";
  // The first call at 5 runs and leaves the stamp at 5. The second 5 and the 4 are not above that
  // stamp and are skipped; 6 is above it and runs. Links go first, so a node's own update sees
  // what they did.
  LINK::UpdateTree(object.get(), 5);
  LINK::UpdateTree(object.get(), 5);
  LINK::UpdateTree(object.get(), 4);
  LINK::UpdateTree(object.get(), 6);
  EXPECT_EQ(events, (test::EventRecord{"update L1 5", "update L2 5", "update O 5", "update L1 6",
                                       "update L2 6", "update O 6"}));
}

TEST_F(LinkTest, NewUidPacksTheUtcClockThenCounts) {
  // 17th, 06:10:30 UTC: ((((30 << 6 | 10) << 6 | 6) << 5 | 17) << 5.
  const uint32_t expected = ((((30u << 6 | 10u) << 6 | 6u) << 5 | 17u) << 5);
  // UtcTime lists day, hour, minute, second, while the packing puts the second on top and the day
  // lowest. For this clock: 30 * 64 + 10 = 1930, * 64 + 6 = 123526, * 32 + 17 = 3952849, and * 32
  // = 126491168.
  scene::NodeServices fresh(nullptr, {.utcNow = [] { return scene::UtcTime{17, 6, 10, 30}; }});
  const uint32_t first = fresh.NewUID();
  EXPECT_EQ(first, expected);
  // The five low bits start at zero and hold the count, so 31 further ids fit before a carry would
  // reach the day.
  EXPECT_EQ(first & 31u, 0u);
  EXPECT_EQ(fresh.NewUID(), expected + 1);
  EXPECT_EQ(fresh.NewUID(), expected + 2);

  // Fields wider than their bits are cut: second 63, hour 31 and day 31 fill them.
  scene::NodeServices late(nullptr, {.utcNow = [] { return scene::UtcTime{31, 23, 59, 59}; }});
  EXPECT_EQ(late.NewUID(), ((((59u << 6 | 59u) << 6 | 23u) << 5 | 31u) << 5));

  // Nodes take theirs from the installed services.
  std::unique_ptr<LINK> a(new LINK);
  std::unique_ptr<LINK> b(new LINK);
  // The fixture's clock gives the same time as the first one above. Its count is its own, so the
  // ids drawn from the two other services do not move it.
  EXPECT_EQ(a->uid, expected);
  EXPECT_EQ(b->uid, expected + 1);
}

TEST_F(LinkTest, ALinkDeletingItselfDuringTheWalkIsFollowedByTheNextLink) {
  std::unique_ptr<RecordingObject> object(Make("O"));
  auto* first = new RecordingLink("L1", events);
  object->AttachAnimation(first);
  object->AttachAnimation(new RecordingLink("L2", events));
  // Taken beforehand, so that the callback can ask for the handle after the link has deleted
  // itself.
  const uint32_t handle = first->Handle();
  first->onUpdate = [&](RecordingLink& self) {
    // The callback being run is stored inside this link. Freeing the link here would destroy the
    // function while it executes, which is why the free waits for the end of the walk.
    self.Delete();
    events.push_back(services.AniLinkFromHandle(handle) ? "L1 handle live" : "L1 handle null");
  };
  LINK::UpdateTree(object.get(), 1);
  EXPECT_EQ(events, (test::EventRecord{"update L1 1", "L1 handle null", "update L2 1", "update O 1", "free L1"}));
  EXPECT_EQ(static_cast<RecordingLink*>(object->GetAniLink())->name, "L2");
}

TEST_F(LinkTest, ALinkDeletingTheNextLinkDuringTheWalk) {
  std::unique_ptr<RecordingObject> object(Make("O"));
  auto* first = new RecordingLink("L1", events);
  auto* second = new RecordingLink("L2", events);
  object->AttachAnimation(first);
  object->AttachAnimation(second);
  object->AttachAnimation(new RecordingLink("L3", events));
  // The walk must look up the follower after the update returns. A next pointer saved before it
  // would still name L2, which is already out of the chain.
  first->onUpdate = [&](RecordingLink&) { second->Delete(); };
  LINK::UpdateTree(object.get(), 1);
  EXPECT_EQ(events, (test::EventRecord{"update L1 1", "update L3 1", "update O 1", "free L2"}));
  EXPECT_EQ(static_cast<RecordingLink*>(object->GetAniLink()->GetChild())->name, "L3");
}

TEST_F(LinkTest, ANodeDeletingItsOwnSubtreeDuringTheWalk) {
  RecordingObject* root = MakeTree();
  const uint32_t handleA1 = objects["A1"]->Handle();
  // The walk stands on A when A and its descendants leave the chain. It has to go on at B, and A1,
  // A11 and A2 must not be updated although they were still ahead of it.
  objects["A"]->onUpdate = [&](RecordingObject& self) {
    self.Delete();
    events.push_back(services.NodeFromHandle(handleA1) ? "A1 live" : "A1 null");
  };
  LINK::UpdateTree(root, 1);
  EXPECT_EQ(events, (test::EventRecord{"update R 1", "update A 1", "A1 null", "update B 1", "update B1 1",
                                       "free A", "free A1", "free A11", "free A2"}));
  EXPECT_EQ(ChainNames(root), "R B B1");
  delete root;
}

TEST_F(LinkTest, ANodeDeletingTheFollowingNodeOrItsOwnerDuringTheWalk) {
  RecordingObject* root = MakeTree();
  // Deleting B leaves R A A1 A11 A2, so B and B1 get no update at all.
  objects["A"]->onUpdate = [&](RecordingObject&) { objects["B"]->Delete(); };
  LINK::UpdateTree(root, 1);
  // B is unlinked at once, so the walk goes on through what is left, and freed after.
  EXPECT_EQ(events, (test::EventRecord{"update R 1", "update A 1", "update A1 1", "update A11 1",
                                       "update A2 1", "free B", "free B1"}));
  // B is freed by now, and the callback would follow its stale pointer on the next update.
  objects["A"]->onUpdate = nullptr;
  events.clear();
  // A link that deletes the root ends the walk; nothing is touched after it.
  auto* link = new RecordingLink("L", events);
  objects["A1"]->AttachAnimation(link);
  link->onUpdate = [&](RecordingLink&) { root->Delete(); };
  LINK::UpdateTree(root, 2);
  EXPECT_EQ(events.front(), "update R 2");
  // The walk updates R, then A, then the link on A1. Links run before their node and the root is
  // gone after this one, so A1 itself records no update.
  EXPECT_EQ(events[2], "update L 2");
  EXPECT_EQ(events.size(), 3u + 6u) << "five nodes and the link freed after the walk";
  // The root went with its own deletion, so there is nothing left to free here.
  EXPECT_EQ(handles.LiveCount(), 0u);
}

TEST_F(LinkTest, DeletingTheWalkedNodeInsideARenderWalkIsSafe) {
  struct DeletingNode : LINK {
    // The node goes away in the middle of its own virtual call, so its memory must outlast the
    // call.
    void Render(uint32_t) override { Delete(); }
  };
  auto* root = new LINK;
  root->Attach(new DeletingNode);
  root->Attach(new LINK);
  // Fetched before the walk, because the node leading to it will have been removed.
  auto* last = root->GetChild()->GetChild();
  LINK::RenderTree(root, 1);
  // A node without a parent takes only its descendants along; the rest close up.
  EXPECT_EQ(root->GetChild(), last);
  EXPECT_EQ(handles.LiveCount(), 2u);
  delete root;
}

TEST_F(LinkTest, AChainOfManyNodesIsDestroyedWithoutRecursion) {
  constexpr int kCount = 100000;
  auto* head = new LINK;
  LINK* last = head;
  // The head counts as the first node, so the loop starts at 1 and adds 99999. Each attach goes to
  // the current last node, which puts the end of the chain right at hand.
  for (int i = 1; i < kCount; ++i) {
    auto* node = new LINK;
    last->Attach(node);
    last = node;
  }
  EXPECT_EQ(handles.LiveCount(), static_cast<uint32_t>(kCount));
  // A walk or a delete that called itself for each follower would use one stack frame per node and
  // could exhaust the stack at this length.
  LINK::UpdateTree(head, 1);
  head->Delete();
  EXPECT_EQ(handles.LiveCount(), 0u);
}

TEST_F(LinkTest, AFullHandleTableIsLoggedOnceAndItsNodesHaveNoHandle) {
  int dummy = 0;
  // Add returns 0 once there is no room. The entries name a local variable that is no scene
  // object, so they just take up slots.
  while (handles.Add(&dummy, 9) != 0) {
  }
  std::unique_ptr<LINK> first(new LINK);
  std::unique_ptr<ANILINK> link(new ANILINK);
  EXPECT_EQ(first->Handle(), 0u);
  EXPECT_EQ(link->Handle(), 0u);
  // The whole log is compared: two constructors failed to get a handle, yet one line was written.
  EXPECT_EQ(LogText(), "Handle table full (262144 objects): new scene nodes cannot be reached by scripts.\n");
}

TEST_F(LinkTest, HandlesResolveOnlyToTheirKind) {
  std::unique_ptr<GAME_OBJECT> object(new GAME_OBJECT);
  std::unique_ptr<LINK> bare(new LINK);
  // The object takes this link over on the next line and frees it, so it gets no smart pointer.
  auto* link = new ANILINK;
  object->AttachAnimation(link);
  EXPECT_EQ(services.GameObjectFromHandle(object->Handle()), object.get());
  EXPECT_EQ(services.GameObjectFromHandle(bare->Handle()), nullptr) << "a GAME_OBJECT parameter needs type 0";
  EXPECT_EQ(services.NodeFromHandle(bare->Handle()), bare.get());
  EXPECT_EQ(services.NodeFromHandle(link->Handle()), nullptr);
  EXPECT_EQ(services.AniLinkFromHandle(link->Handle()), link);
  EXPECT_EQ(services.AniLinkFromHandle(object->Handle()), nullptr);
}

TEST_F(LinkTest, AnimationChainAttachDetachAndDelete) {
  std::unique_ptr<RecordingObject> object(Make("O"));
  auto* l1 = new RecordingLink("L1", events);
  auto* l2 = new RecordingLink("L2", events);
  auto* l3 = new RecordingLink("L3", events);
  object->AttachAnimation(l1);
  object->AttachAnimation(l2);
  object->AttachAnimation(l3);
  l2->Detach();  // a middle link: its neighbours join
  EXPECT_EQ(l1->GetChild(), l3);
  EXPECT_EQ(l2->GetChild(), nullptr) << "a detached link takes nothing along";
  // Detach leaves the owner field as it was, so a set owner does not prove that a link is in that
  // node's chain.
  EXPECT_EQ(l2->owner, object.get());
  l3->Attach(l2);  // the chain's last link is this one: l2 follows it directly
  EXPECT_EQ(l3->GetChild(), l2);
  // The chain is l1 l3 l2 at this point. l3 is taken out first and appended after l2, which gives
  // l1 l2 l3.
  l1->Attach(l3);  // a link already in the chain moves to its end rather than loop
  EXPECT_EQ(l1->GetChild(), l2);
  EXPECT_EQ(l2->GetChild(), l3);
  EXPECT_EQ(l3->GetChild(), nullptr);

  // A link moved to another node leaves its first chain.
  std::unique_ptr<RecordingObject> other(Make("P"));
  other->AttachAnimation(l3);
  EXPECT_EQ(l1->GetChild(), l2);
  EXPECT_EQ(l2->GetChild(), nullptr);
  EXPECT_EQ(other->GetAniLink(), l3);
  EXPECT_EQ(l3->owner, other.get());

  std::unique_ptr<RecordingObject> lone(Make("Q"));
  auto* only = new RecordingLink("only", events);
  lone->AttachAnimation(only);
  only->Detach();
  // With its first and last link gone, the node's own pointer to the chain must be cleared too.
  EXPECT_EQ(lone->GetAniLink(), nullptr);
  // A detached link belongs to no chain that would free it.
  only->Delete();

  events.clear();
  object.reset();
  // The object's own destructor writes its line before the base classes release the links, so O
  // comes first. l3 is missing because it now belongs to P.
  EXPECT_EQ(events, (test::EventRecord{"free O", "free L1", "free L2"}));
}

TEST_F(LinkTest, LinksOutsideAnyNodeFormChainsOfTheirOwn) {
  // Scripts may chain links before any node holds them: the chain comes along when
  // its first link is attached, and every link takes the node as owner.
  auto* first = new RecordingLink("F", events);
  auto* second = new RecordingLink("S", events);
  first->Attach(second);
  second->Attach(first);  // first's chain holds second: a loop
  EXPECT_EQ(second->GetChild(), nullptr);
  EXPECT_NE(LogText().find("Animation link attach refused: it would close a loop."), std::string::npos);
  std::unique_ptr<RecordingObject> object(Make("O"));
  object->AttachAnimation(first);
  EXPECT_EQ(first->GetChild(), second);
  // Attaching the first link has to set the owner along the whole chain, not just on the link
  // passed in.
  EXPECT_EQ(second->owner, object.get());

  // A link detached from a node that is then deleted can still be attached elsewhere:
  // its old owner is not asked.
  std::unique_ptr<RecordingObject> holder(Make("H"));
  auto* moved = new RecordingLink("M", events);
  holder->AttachAnimation(moved);
  moved->Detach();
  // The detached link still names this holder as its owner, and that pointer is stale from here
  // on.
  holder.reset();
  object->AttachAnimation(moved);
  EXPECT_EQ(second->GetChild(), moved);
  EXPECT_EQ(moved->owner, object.get());

  // A link that another link of a node's chain names moves whole, its followers stay.
  second->Attach(first);
  EXPECT_EQ(object->GetAniLink(), second);
  EXPECT_EQ(second->GetChild(), moved);
  EXPECT_EQ(moved->GetChild(), first);
  EXPECT_EQ(first->GetChild(), nullptr);
}

// Edits, walks and clones in a random order, with updates that delete random nodes
// and links while the walk runs: after every step each chain is sound, and at the end
// every node and link is freed exactly once (ASan counts).
class RandomEdits {
 public:
  // A fixed seed repeats the same run with the same standard library. The services and the record
  // are held by reference and must outlive this object.
  RandomEdits(scene::NodeServices& nodeServices, test::EventRecord& eventRecord, unsigned seed)
      : services(nodeServices), events(eventRecord), random(seed) {}

  // Needs a count of at least 1: for 0 the upper bound would wrap around to the largest size_t.
  // The result runs from 0 to count - 1.
  size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); }

  // Handles of deleted nodes stay in the list, so a draw may hit a dead one and is repeated up to
  // eight times. Null can therefore come back even while some node is alive.
  GAME_OBJECT* AnyNode() {
    for (int tries = 0; tries < 8 && !nodeHandles.empty(); ++tries) {
      if (GAME_OBJECT* node = services.GameObjectFromHandle(nodeHandles[Pick(nodeHandles.size())])) return node;
    }
    return nullptr;
  }

  ANILINK* AnyLink() {
    for (int tries = 0; tries < 8 && !linkHandles.empty(); ++tries) {
      if (ANILINK* link = services.AniLinkFromHandle(linkHandles[Pick(linkHandles.size())])) return link;
    }
    return nullptr;
  }

  // One in four updates deletes something on the way, and then, as engine code
  // holding the pointer might, tries to edit it while the walk keeps it in memory.
  void MaybeDeleteSomething() {
    if (Pick(4) != 0) return;
    // Chosen before the deletion, so it may be the very node that is deleted or one of its
    // descendants.
    GAME_OBJECT* other = AnyNode();
    if (Pick(2) == 0) {
      if (GAME_OBJECT* node = AnyNode()) {
        // The edits after this line touch a deleted node, which works because a running walk still
        // holds its memory. Call this method from an update and nowhere else.
        node->Delete();
        node->Detach();
        if (other) {
          other->Attach(node);
          node->Attach(other);
        }
      }
    } else if (ANILINK* link = AnyLink()) {
      link->Delete();
      link->Detach();
      if (other) other->AttachAnimation(link);
      // The deleted link no longer resolves, so the link drawn here is a different one that is
      // still alive.
      if (ANILINK* live = AnyLink()) live->Attach(link);
    }
  }

  void NewNode() {
    auto* node = new RecordingObject("n", events);
    // The callback holds this object's address, so nodes have to be freed before it ends.
    // FreeEverything does that for each seed.
    node->onUpdate = [this](RecordingObject&) { MaybeDeleteSomething(); };
    nodeHandles.push_back(node->Handle());
  }

  void NewLink(GAME_OBJECT* node) {
    auto* link = new RecordingLink("l", events);
    link->onUpdate = [this](RecordingLink&) { MaybeDeleteSomething(); };
    linkHandles.push_back(link->Handle());
    node->AttachAnimation(link);
  }

  // All operands are drawn before the action is. They may be null, equal or related to each other,
  // so refused attaches are covered as well.
  void Step(uint32_t timeMs) {
    GAME_OBJECT* a = AnyNode();
    GAME_OBJECT* b = AnyNode();
    ANILINK* link = AnyLink();
    ANILINK* other = AnyLink();
    switch (Pick(12)) {
      case 0: NewNode(); break;
      case 1: if (a) NewLink(a); break;
      case 2: if (a && b) a->Attach(b); break;
      // The qualified call picks the plain chain attach, which appends without setting a parent.
      case 3: if (a && b) a->LINK::Attach(b); break;
      case 4: if (a) a->Detach(); break;
      case 5: if (a) a->Delete(); break;
      case 6: if (link) link->Detach(); break;
      case 7: if (link) link->Delete(); break;
      case 8: if (link && other) link->Attach(other); break;
      case 9: if (a && link) a->AttachAnimation(link); break;
      // The time grows with every step, so an earlier stamp from this run does not make the walk
      // skip a node.
      case 10: if (a) LINK::UpdateTree(a, timeMs); break;
      case 11:
        if (a) {
          // Every copy's handle is recorded, since later edits may split the chain and each part
          // must still be found. Copied links are not listed, so AnyLink does not return them;
          // they are freed with their nodes.
          for (LINK* copy = LINK::CloneTree(a); copy; copy = copy->GetChild()) nodeHandles.push_back(copy->Handle());
        }
        break;
    }
  }

  // Every chain whose head is alive.
  bool AllChainsSound() {
    for (uint32_t handle : nodeHandles) {
      LINK* node = services.NodeFromHandle(handle);
      // Followers are covered by the check from their head, so they are skipped here.
      if (node && node->IsChainHead() && !LINK::ValidateChain(node)) return false;
    }
    return true;
  }

  void FreeEverything() {
    // Free links first (a free chain's head leaves its followers a chain of their own),
    // then the heads of node chains, until nothing is left.
    for (bool isFreed = true; isFreed;) {
      // Several passes may be needed. With S listed before F and F followed by S, the first pass
      // skips S and deletes F; S then heads its own chain and goes in the second.
      isFreed = false;
      for (uint32_t handle : linkHandles) {
        ANILINK* link = services.AniLinkFromHandle(handle);
        if (link && !link->IsInChain()) {
          link->Delete();
          isFreed = true;
        }
      }
    }
    for (uint32_t handle : nodeHandles) {
      LINK* node = services.NodeFromHandle(handle);
      // Deleting a head frees the nodes behind it and their links, so one pass is enough.
      if (node && node->IsChainHead()) node->Delete();
    }
  }

  scene::NodeServices& services;
  test::EventRecord& events;
  std::mt19937 random;
  // Entries are added but not removed; a handle whose node is gone resolves to null.
  std::vector<uint32_t> nodeHandles;
  std::vector<uint32_t> linkHandles;
};

TEST_F(LinkTest, RandomEditsAndWalksKeepEveryChainSound) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    RandomEdits edits(services, events, seed);
    // Without a node most steps would find no operand and do nothing.
    for (int i = 0; i < 30; ++i) edits.NewNode();
    // Counting starts at 1 because an update at time 0 is skipped for a fresh node.
    for (uint32_t step = 1; step <= 5000; ++step) {
      edits.Step(step);
      // No check reads the record here; it is emptied so that it does not grow over thousands of
      // steps.
      events.clear();
      ASSERT_TRUE(edits.AllChainsSound()) << "seed " << seed << ", after step " << step;
    }
    edits.FreeEverything();
    // A count above zero would mean that a node or link had dropped out of every chain without
    // being freed.
    EXPECT_EQ(handles.LiveCount(), 0u) << "seed " << seed;
  }
}

}  // namespace
