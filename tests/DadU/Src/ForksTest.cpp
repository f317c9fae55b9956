// Forks, the running list, priorities and options. A small scheduler of the test's own
// gives every launched instance one slice per round, as a game with a scheduler would.
// The scripts note what they see in a global trace; `note` is secured, or a slice could
// end between its two statements and the other instance would write the same entry.
#include "DadU/Src/Forks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Native.h"
#include "DadU/Src/Vcpu.h"
#include "tests/DadU/Src/HostFixture.h"

namespace {

// Two ways of running scripts meet here: scCall_Instance carries a function to its end inside the
// call, while a launched root or a fork advances only when RunScheduler or scRun_Slice gives it a
// slice. The helpers read results straight from the script's memory.
class ForksTest : public HostTest {
 public:
  // The list is checked after the base teardown, so that instances a test leaves to the fixture
  // are already gone by then.
  void TearDown() override {
    HostTest::TearDown();
    EXPECT_EQ(scGet_Running_List()->head, nullptr) << "a released instance stayed on the list";
  }

  // Gives every launched instance one slice per round until the list is empty.
  // Returns the rounds it took, or -1 when maxRounds were not enough.
  static int RunScheduler(int maxRounds) {
    for (int round = 0; round < maxRounds; ++round) {
      // The round works on a copy of the list, because a slice can end an instance or add a fork
      // and so change the links. A fork made during a round gets its first slice in the next one.
      std::vector<scInstance*> launched;
      for (scInstance* at = scGet_Running_List()->head; at; at = at->nextRunning) launched.push_back(at);
      // The test for an empty list opens the round, so the result counts only rounds that ran
      // something: one fork that ends in its first slice gives 1.
      if (launched.empty()) return round;
      for (scInstance* instance : launched)
        if (scIs_Launched(instance)) scRun_Slice(instance);
    }
    return -1;
  }

  // The symbol handle is a byte offset into the image, and the four bytes found there hold the
  // code offset. scLaunch_Instance takes this code offset, whereas scCall_Instance takes the
  // handle itself. The function has to exist, as the handle is used unchecked.
  static uint32_t CodeOffset(scInstance* instance, const char* function) {
    const int32_t handle = scGet_Symbol(instance, function);
    uint32_t offset;
    std::memcpy(&offset, reinterpret_cast<const uint8_t*>(instance->image) + handle, 4);
    return offset;
  }

  // Data register plus symbol offset gives a script address, which scSpace_Host turns into a host
  // pointer. The index counts 4-byte ints, so index 3 reads 12 bytes past the start of the array;
  // it is not checked against the array's size.
  static int32_t Global(scInstance* instance, const char* name, int index = 0) {
    const uint32_t at = scInstance_Registers(instance)[R_DATA] + scGet_Symbol(instance, name) + 4 * index;
    int32_t value;
    std::memcpy(&value, scSpace_Host(at), 4);
    return value;
  }

  // Forks of forks hang on the root's list too, so this counts the whole family when given the
  // root.
  static int ForkCount(const scInstance* root) {
    int count = 0;
    for (const scInstance* fork = root->forks; fork; fork = fork->nextFork) ++count;
    return count;
  }
};

// Each test script is appended to this prelude. The globals are exported so that Global can look
// them up by name. The trace holds 16 entries and note checks no bound, so a script must stay
// within that; the longest one here writes 6.
constexpr char kTrace[] =
    "int shared; int trace[16]; int count;\n"
    "export shared; export trace; export count;\n"
    "void note(int v) { secured { trace[count] = v; count = count + 1; } }\n";

TEST_F(ForksTest, ForkCalledByTheEngineWaitsOnTheListAndSharesGlobals) {
  scInstance* root = Create(Compile(std::string(kTrace) +
                                    "export main;\n"
                                    "int main() {\n"
                                    "  int local = 5; int id;\n"
                                    "  fork (id) { local = local + 100; note(local); shared = shared + 1; "
                                    "note(shared); }\n"
                                    "  note(id); note(local); shared = 10;\n"
                                    "  return 7;\n"
                                    "}\n"));
  ASSERT_NE(root, nullptr);
  // main runs to its end within this call, so it has noted the id and its local and set shared to
  // 10 before the fork gets any slice.
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "main"), scArgBlock()), 7);
  EXPECT_EQ(scError_Number, 0) << scError_Message;
  EXPECT_EQ(Global(root, "count"), 2) << "the forked block has not run yet";
  ASSERT_EQ(ForkCount(root), 1);
  EXPECT_TRUE(scIs_Launched(root->forks));

  EXPECT_EQ(RunScheduler(10), 1);
  // In order: the fork's id as the root sees it, the root's local, the fork's local (5 + 100), and
  // shared after the fork added 1 to the root's 10.
  const int32_t expected[] = {1, 5, 105, 11};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Global(root, "trace", i), expected[i]) << i;
  EXPECT_EQ(Global(root, "shared"), 11) << "the fork wrote the root's global";
  EXPECT_EQ(ForkCount(root), 0) << "the fork ended itself and was released";
}

TEST_F(ForksTest, SlicesInterleaveARootAndItsForkEachOnItsOwnStack) {
  // The test needs slices short enough that neither loop finishes in one; the check for more than
  // 2 rounds below confirms it.
  scStatementMarkerOption = 1;
  scInstance* root = Create(Compile(std::string(kTrace) +
                                    "export main;\n"
                                    "int main() {\n"
                                    "  int i; int local = 0;\n"
                                    "  fork { for (i = 0; i < 3; i = i + 1) { local = local + 10; shared = "
                                    "shared + 1; note(100 + local); } }\n"
                                    "  for (i = 0; i < 3; i = i + 1) { local = local + 1; shared = shared + 1; "
                                    "note(local); }\n"
                                    "  return 0;\n"
                                    "}\n"));
  ASSERT_NE(root, nullptr);
  // Launching, unlike calling, makes the root itself run in slices, so it can alternate with its
  // fork.
  ASSERT_EQ(scLaunch_Instance(root, 1, static_cast<int32_t>(CodeOffset(root, "main"))), 1);
  EXPECT_GT(RunScheduler(200), 2);
  EXPECT_EQ(scError_Number, 0) << scError_Message;

  std::vector<int32_t> rootNotes, forkNotes, order;
  // The fork adds 100 to what it notes, so the value alone tells who wrote it: the root writes 1
  // to 3, the fork 110 to 130.
  for (int i = 0; i < Global(root, "count"); ++i) {
    const int32_t v = Global(root, "trace", i);
    (v >= 100 ? forkNotes : rootNotes).push_back(v);
    order.push_back(v);
  }
  EXPECT_EQ(rootNotes, (std::vector<int32_t>{1, 2, 3})) << "the root's i and local are its own";
  EXPECT_EQ(forkNotes, (std::vector<int32_t>{110, 120, 130})) << "the fork's i and local are its own";
  EXPECT_EQ(Global(root, "shared"), 6) << "both counted into one global";
  // If the root had run to its end first, its last note, 3, would stand before the fork's first,
  // 110.
  const auto firstFork = std::find(order.begin(), order.end(), 110);
  const auto lastRoot = std::find(order.begin(), order.end(), 3);
  EXPECT_LT(firstFork, lastRoot) << "the slices interleave the two";
  EXPECT_EQ(ForkCount(root), 0);
  EXPECT_EQ(scInstance_Registers(root)[R_BASESP], 0u) << "a root that returned is idle again";
}

// These forks are made from the host and never launched. The root keeps the numbering: forking the
// second fork gives 3, not 1, and killing them all sets the next number back to 1.
TEST_F(ForksTest, ForksNumberFromTheRootAndStartAgainAfterAKill) {
  scInstance* root = Create(Compile("int g;\n"));
  ASSERT_NE(root, nullptr);
  scInstance* first = scFork_Instance(root);
  scInstance* second = scFork_Instance(root);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->forkId, 1);
  EXPECT_EQ(second->forkId, 2);
  EXPECT_EQ(root->forkId, -2);
  scInstance* grandchild = scFork_Instance(second);
  ASSERT_NE(grandchild, nullptr);
  EXPECT_EQ(grandchild->parent, root) << "a fork of a fork belongs to the root";
  EXPECT_EQ(grandchild->forkId, 3);
  // The lookup works from any member of the family, here from one fork to its sibling.
  EXPECT_EQ(scGet_Forked(grandchild, 1), first);
  EXPECT_EQ(scGet_Forked(root, 4), nullptr);
  // Equal data registers are what make the globals shared.
  EXPECT_EQ(scInstance_Registers(first)[R_DATA], scInstance_Registers(root)[R_DATA]);

  scKill_Forked_Instances(root);
  EXPECT_EQ(root->forks, nullptr);
  scInstance* again = scFork_Instance(root);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->forkId, 1);
}

// Releasing a root with forks kills and releases the forks first, and every release
// takes the instance off the running list (the fixture checks the list is empty).
TEST_F(ForksTest, ReleasingARootReleasesItsLaunchedForks) {
  // The instance is created directly, not through the fixture's Create, because the test releases
  // it itself.
  scScript* image = Compile("int g; export f; int f() { int id; fork (id) { g = 1; } return id; }\n");
  scInstance* root = image ? scCreate_Instance(image, "") : nullptr;
  ASSERT_NE(root, nullptr);
  // Each call leaves one more launched fork behind, numbered 1 and then 2. No scheduler runs, so
  // both are released without having had a slice.
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "f"), scArgBlock()), 1);
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "f"), scArgBlock()), 2);
  EXPECT_EQ(ForkCount(root), 2);
  EXPECT_NE(scGet_Running_List()->head, nullptr);
  scFree_Instance(root);
  EXPECT_EQ(scGet_Running_List()->head, nullptr);
}

// Destructors of globals run in the exit code; a fork made there goes with the root.
TEST_F(ForksTest, ForkMadeByTheExitCodeGoesWithTheRoot) {
  // The destructor of t runs inside scFree_Instance, so the fork appears while its root is already
  // being released. The empty list checked in TearDown shows that it went too.
  scScript* image = Compile("int g; struct T { int x; ~T() { fork { g = 1; } } }; T t;\n");
  scInstance* root = image ? scCreate_Instance(image, "") : nullptr;
  ASSERT_NE(root, nullptr);
  scFree_Instance(root);
  EXPECT_EQ(scError_Number, 0) << scError_Message;
}

// The registered function takes no arguments, so the root reaches it through this variable, which
// must be set before the fork runs.
scInstance* rootToFree = nullptr;
void FreeTheRoot() { scFree_Instance(rootToFree); }

// The fork's globals are the root's: a root freed while its fork runs waits for the
// end of that slice, then goes with the fork.
TEST_F(ForksTest, RootFreedByItsRunningForkIsReleasedAfterTheSlice) {
  scRegister_Function<FreeTheRoot>("freeTheRoot");
  scScript* image = Compile("import void freeTheRoot(); int g; export f;\n"
                            "int f() { fork { freeTheRoot(); g = 5; g = g + 1; } return 0; }\n");
  rootToFree = image ? scCreate_Instance(image, "") : nullptr;
  ASSERT_NE(rootToFree, nullptr);
  scCall_Instance(rootToFree, scGet_Symbol(rootToFree, "f"), scArgBlock());
  // Until the scheduler runs, the root is still alive and its handle resolves.
  EXPECT_EQ(scResolve_Instance(rootToFree->handle), rootToFree);
  // The fork frees the root in its first statement, then still writes and reads g in the root's
  // data. The root must not be touched after this line.
  EXPECT_EQ(RunScheduler(5), 1);
  EXPECT_EQ(scError_Number, 0) << scError_Message;
}

TEST_F(ForksTest, ScriptImportsSeeAndKillForks) {
  scInstance* root = Create(Compile("#include Instances\n"
                                    "int g; export start; export status; export kill; export priority;\n"
                                    "int start() { int id; fork (id) { g = 1; } return id; }\n"
                                    "int status(int n) { return scGet_Forked_Status(n); }\n"
                                    "int kill(int n) { scKill_Forked(n); return 0; }\n"
                                    "int priority() { return scGet_Actual_Priority(); }\n"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "start"), scArgBlock()), 1);
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "status"), scArgBlock().Int(1)), scstatus_RUNNING);
  // The flag is set from the host; the script then sees the change through the fork's number.
  root->forks->paused = 1;
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "status"), scArgBlock().Int(1)), scstatus_PAUSED);
  // A number that was never given out reports the same status as a killed fork does below.
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "status"), scArgBlock().Int(9)), scstatus_FREE);
  scCall_Instance(root, scGet_Symbol(root, "kill"), scArgBlock().Int(1));
  EXPECT_EQ(root->forks, nullptr);
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "status"), scArgBlock().Int(1)), scstatus_FREE);
  scSet_Priority(root, 12);
  // The script asks while the root is running and gets the root's 12; the same function asked from
  // the host finds no running instance.
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "priority"), scArgBlock()), 12);
  EXPECT_EQ(scGet_Actual_Priority(), kNoPriority) << "no instance runs";
  EXPECT_EQ(scGet_Priority(nullptr), kNoPriority);
}

TEST_F(ForksTest, LaunchRefusesARunningInstanceAndAMissingFunction) {
  scInstance* root = Create(Compile("export f; int f() { return 3; }\n"));
  ASSERT_NE(root, nullptr);
  const auto offset = static_cast<int32_t>(CodeOffset(root, "f"));
  EXPECT_EQ(scLaunch_Instance(root, -1, -1), 0);
  EXPECT_NE(std::strstr(scError_Message, "Function not found in `Untitled'!"), nullptr) << scError_Message;
  ASSERT_EQ(scLaunch_Instance(root, -1, offset), 1);
  // The refusal above leaves no error number behind once a launch succeeds.
  EXPECT_EQ(scError_Number, 0);
  EXPECT_EQ(scLaunch_Instance(root, -1, offset), 0);
  EXPECT_NE(std::strstr(scError_Message, "Instance already running!"), nullptr) << scError_Message;
  // The refused launch and the refused call give the same message, so the first is cleared to
  // prove that the second comes from the call.
  scError_Clear();
  EXPECT_EQ(scCall_Instance(root, scGet_Symbol(root, "f"), scArgBlock()), 0) << "its stack is the launch's";
  EXPECT_NE(std::strstr(scError_Message, "Instance already running!"), nullptr) << scError_Message;
  EXPECT_EQ(scRun_Slice(root), kVcpuReturned);
  // Register 0 carries the return value of f once the slice has returned.
  EXPECT_EQ(scInstance_Registers(root)[0], 3u);
  EXPECT_FALSE(scIs_Launched(root));
  EXPECT_EQ(scRun_Slice(root), kVcpuError) << "not launched";
}

// Both functions are empty because only their addresses are compared.
void OtherDispatcher(uint32_t*, uint32_t, uint8_t*, int32_t, uint32_t) {}
void Progress(int) {}

TEST_F(ForksTest, OptionsCheckTheirValues) {
  struct Row {
    int32_t id;
    int32_t index;
    int32_t expected;
    const char* reason;
  };
  const Row rows[] = {
      {1001, 0, 1, "accepted, no effect"},
      {1003, 0, 1, "accepted, no effect"},
      {1004, 2, 1, "a free dispatcher slot"},
      {1004, 15, 1, "the last slot"},
      {1004, 16, 0, "one past the last slot"},
      {1004, -1, 0, "a negative slot"},
      {999, 0, 0, "an unknown id"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(scSet_Option(row.id, row.index, OtherDispatcher), row.expected) << row.reason;
  }
  EXPECT_EQ(scDispatchers[2], OtherDispatcher);
  EXPECT_EQ(scDispatchers[15], OtherDispatcher);
  // The slots outlive the test, so both are emptied again. The cast gives the null pointer the
  // dispatcher type.
  scSet_Option(1004, 2, static_cast<scDispatcher>(nullptr));
  scSet_Option(1004, 15, static_cast<scDispatcher>(nullptr));

  EXPECT_EQ(scSet_Option(1005, Progress), 1);
  EXPECT_EQ(scCompileProgress, Progress);
  EXPECT_EQ(scSet_Option(1005, static_cast<void (*)(int)>(nullptr)), 1);
  EXPECT_EQ(scSet_Option(1100, 5), 1);
  EXPECT_EQ(scStatementMarkerOption, 1);
  EXPECT_EQ(scSet_Option(1101, 0), 0) << "a stack of no bytes";
  EXPECT_EQ(scSet_Option(1101, 8000), 1);
  EXPECT_EQ(scStackSizeOption, 8000);
  // The stack size is global as well, so the default is put back for later tests.
  scSet_Option(1101, kDefaultStackSize);
}

TEST_F(ForksTest, RunningListsCanBeSwapped) {
  // This list lives on the test's stack, so it has to be swapped out before the test returns.
  scRunningList mine{nullptr};
  scRunningList* previous = scSet_Running_List(&mine);
  EXPECT_EQ(scGet_Running_List(), &mine);
  EXPECT_EQ(scSet_Running_List(previous), &mine);
  // Passing null selects another list, which is empty and can be read at once, rather than leaving
  // none.
  scRunningList* fresh = scSet_Running_List(nullptr);
  EXPECT_EQ(fresh, previous);
  EXPECT_EQ(scGet_Running_List()->head, nullptr);
  // The original list goes back so that TearDown checks the one it started with.
  scSet_Running_List(previous);
}

}  // namespace
