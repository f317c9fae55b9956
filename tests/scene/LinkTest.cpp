#include "scene/Link.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "NodeFixture.h"

namespace {

using scene::ANILINK;
using scene::GAME_OBJECT;
using scene::LINK;
using test::RecordingLink;
using test::RecordingObject;

class LinkTest : public test::NodeTest {
 protected:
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
    RecordingObject* root = Make("R");
    root->Attach(Make("A"));
    root->Attach(Make("B"));
    objects["A"]->Attach(Make("A1"));
    objects["B"]->Attach(Make("B1"));
    objects["A1"]->Attach(Make("A11"));
    objects["A"]->Attach(Make("A2"));
    return root;
  }

  std::map<std::string, RecordingObject*> objects;
};

TEST_F(LinkTest, AttachAppendsAtTheEndOfTheChainSoDescendantsNeedNotFollowTheirParent) {
  std::unique_ptr<LINK> root(MakeTree());
  EXPECT_EQ(ChainNames(root.get()), "R A B A1 B1 A11 A2");
  EXPECT_EQ(objects["A2"]->parent, objects["A"]);
  EXPECT_EQ(objects["A11"]->parent, objects["A1"]);
}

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
    objects.clear();
    std::unique_ptr<LINK> root(MakeTree());
    RecordingObject* node = objects[row.node];
    node->Detach();
    EXPECT_EQ(ChainNames(root.get()), row.rootChain) << row.reason;
    EXPECT_EQ(ChainNames(node), row.detachedChain) << row.reason;
    EXPECT_EQ(node->parent, nullptr) << row.reason;
    if (node != root.get()) delete node;
  }
}

TEST_F(LinkTest, DeleteOfAMiddleNodeFreesItsSubtreeAndItsHandles) {
  std::unique_ptr<LINK> root(MakeTree());
  const uint32_t handleA = objects["A"]->Handle();
  const uint32_t handleA11 = objects["A11"]->Handle();
  const uint32_t handleB1 = objects["B1"]->Handle();
  objects["A"]->Delete();
  EXPECT_EQ(ChainNames(root.get()), "R B B1");
  EXPECT_EQ(events, (test::EventRecord{"free A", "free A1", "free A11", "free A2"}));
  EXPECT_EQ(services.NodeFromHandle(handleA), nullptr);
  EXPECT_EQ(services.NodeFromHandle(handleA11), nullptr);
  EXPECT_EQ(services.NodeFromHandle(handleB1), objects["B1"]);
}

TEST_F(LinkTest, DeleteOfARootFreesTheWholeTree) {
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
    objects[row.node]->Attach(objects[row.attached]);
    EXPECT_EQ(ChainNames(root.get()), "R A B A1 B1 A11 A2") << row.reason;
    EXPECT_EQ(objects["A"]->parent, root.get()) << row.reason;
    const std::string line = "Attach refused: a node cannot hang on itself or on its own descendant (uid " +
                             std::to_string(objects[row.attached]->uid) + ").\n";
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
  delete a;
}

TEST_F(LinkTest, ANodeHangingElsewhereIsDetachedBeforeItIsAttached) {
  std::unique_ptr<LINK> root(MakeTree());
  std::unique_ptr<RecordingObject> other(new RecordingObject("X", events));
  other->Attach(objects["A1"]);
  EXPECT_EQ(ChainNames(root.get()), "R A B B1 A2");
  EXPECT_EQ(ChainNames(other.get()), "X A1 A11");
  EXPECT_EQ(objects["A1"]->parent, other.get());

  // A parentless node inside a chain is cut out with what follows it: no tail is shared.
  auto* head = new LINK;
  auto* middle = new LINK;
  head->Attach(middle);
  auto* second = new LINK;
  second->Attach(middle);
  EXPECT_EQ(head->GetChild(), nullptr);
  EXPECT_EQ(second->GetChild(), middle);
  delete head;
  delete second;
}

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
    if (std::string(static_cast<GAME_OBJECT*>(node)->name) == "A1") {
      auto* first = static_cast<RecordingLink*>(node->GetAniLink());
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->name, "L1'");
      EXPECT_EQ(first->owner, node);
      auto* second = static_cast<RecordingLink*>(first->GetChild());
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(second->name, "L2'");
      EXPECT_EQ(second->owner, node);
      EXPECT_EQ(second->GetChild(), nullptr);
    } else {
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
  scene::NodeServices fresh(nullptr, {.utcNow = [] { return scene::UtcTime{17, 6, 10, 30}; }});
  const uint32_t first = fresh.NewUID();
  EXPECT_EQ(first, expected);
  EXPECT_EQ(first & 31u, 0u);
  EXPECT_EQ(fresh.NewUID(), expected + 1);
  EXPECT_EQ(fresh.NewUID(), expected + 2);

  // Fields wider than their bits are cut: second 63, hour 31 and day 31 fill them.
  scene::NodeServices late(nullptr, {.utcNow = [] { return scene::UtcTime{31, 23, 59, 59}; }});
  EXPECT_EQ(late.NewUID(), ((((59u << 6 | 59u) << 6 | 23u) << 5 | 31u) << 5));

  // Nodes take theirs from the installed services.
  std::unique_ptr<LINK> a(new LINK);
  std::unique_ptr<LINK> b(new LINK);
  EXPECT_EQ(a->uid, expected);
  EXPECT_EQ(b->uid, expected + 1);
}

TEST_F(LinkTest, ALinkDeletingItselfDuringTheWalkIsFollowedByTheNextLink) {
  std::unique_ptr<RecordingObject> object(Make("O"));
  auto* first = new RecordingLink("L1", events);
  object->AttachAnimation(first);
  object->AttachAnimation(new RecordingLink("L2", events));
  const uint32_t handle = first->Handle();
  first->onUpdate = [&](RecordingLink& self) {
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
  first->onUpdate = [&](RecordingLink&) { second->Delete(); };
  LINK::UpdateTree(object.get(), 1);
  EXPECT_EQ(events, (test::EventRecord{"update L1 1", "update L3 1", "update O 1", "free L2"}));
  EXPECT_EQ(static_cast<RecordingLink*>(object->GetAniLink()->GetChild())->name, "L3");
}

TEST_F(LinkTest, ANodeDeletingItsOwnSubtreeDuringTheWalk) {
  RecordingObject* root = MakeTree();
  const uint32_t handleA1 = objects["A1"]->Handle();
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
  objects["A"]->onUpdate = [&](RecordingObject&) { objects["B"]->Delete(); };
  LINK::UpdateTree(root, 1);
  // B is unlinked at once, so the walk goes on through what is left, and freed after.
  EXPECT_EQ(events, (test::EventRecord{"update R 1", "update A 1", "update A1 1", "update A11 1",
                                       "update A2 1", "free B", "free B1"}));
  objects["A"]->onUpdate = nullptr;
  events.clear();
  // A link that deletes the root ends the walk; nothing is touched after it.
  auto* link = new RecordingLink("L", events);
  objects["A1"]->AttachAnimation(link);
  link->onUpdate = [&](RecordingLink&) { root->Delete(); };
  LINK::UpdateTree(root, 2);
  EXPECT_EQ(events.front(), "update R 2");
  EXPECT_EQ(events[2], "update L 2");
  EXPECT_EQ(events.size(), 3u + 6u) << "five nodes and the link freed after the walk";
  EXPECT_EQ(handles.LiveCount(), 0u);
}

TEST_F(LinkTest, DeletingTheWalkedNodeInsideARenderWalkIsSafe) {
  struct DeletingNode : LINK {
    void Render(uint32_t) override { Delete(); }
  };
  auto* root = new LINK;
  root->Attach(new DeletingNode);
  root->Attach(new LINK);
  LINK::RenderTree(root, 1);
  // A node without a parent takes everything after it in its chain along.
  EXPECT_EQ(root->GetChild(), nullptr);
  EXPECT_EQ(handles.LiveCount(), 1u);
  delete root;
}

TEST_F(LinkTest, AChainOfManyNodesIsDestroyedWithoutRecursion) {
  constexpr int kCount = 100000;
  auto* head = new LINK;
  LINK* last = head;
  for (int i = 1; i < kCount; ++i) {
    auto* node = new LINK;
    last->Attach(node);
    last = node;
  }
  EXPECT_EQ(handles.LiveCount(), static_cast<uint32_t>(kCount));
  LINK::UpdateTree(head, 1);
  head->Delete();
  EXPECT_EQ(handles.LiveCount(), 0u);
}

TEST_F(LinkTest, AFullHandleTableIsLoggedOnceAndItsNodesHaveNoHandle) {
  int dummy = 0;
  while (handles.Add(&dummy, 9) != 0) {
  }
  std::unique_ptr<LINK> first(new LINK);
  std::unique_ptr<ANILINK> link(new ANILINK);
  EXPECT_EQ(first->Handle(), 0u);
  EXPECT_EQ(link->Handle(), 0u);
  EXPECT_EQ(LogText(), "Handle table full (262144 objects): new scene nodes cannot be reached by scripts.\n");
}

TEST_F(LinkTest, HandlesResolveOnlyToTheirKind) {
  std::unique_ptr<GAME_OBJECT> object(new GAME_OBJECT);
  std::unique_ptr<LINK> bare(new LINK);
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
  EXPECT_EQ(l2->owner, object.get());
  l3->Attach(l2);  // the chain's last link is this one: l2 follows it directly
  EXPECT_EQ(l3->GetChild(), l2);
  l1->Attach(l3);  // already in the chain: would loop
  EXPECT_EQ(l2->GetChild(), nullptr);
  EXPECT_NE(LogText().find("Animation link attach refused"), std::string::npos);

  // A link moved to another node leaves its first chain.
  std::unique_ptr<RecordingObject> other(Make("P"));
  other->AttachAnimation(l3);
  EXPECT_EQ(l1->GetChild(), l2);
  EXPECT_EQ(other->GetAniLink(), l3);
  EXPECT_EQ(l3->owner, other.get());

  std::unique_ptr<RecordingObject> lone(Make("Q"));
  auto* only = new RecordingLink("only", events);
  lone->AttachAnimation(only);
  only->Detach();
  EXPECT_EQ(lone->GetAniLink(), nullptr);
  only->Delete();

  events.clear();
  object.reset();
  EXPECT_EQ(events, (test::EventRecord{"free O", "free L1", "free L2"}));
}

}  // namespace
