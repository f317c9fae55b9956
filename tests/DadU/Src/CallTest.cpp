// Calls of host functions as the machine hands them to a dispatcher: the descriptor
// of each result kind, the parameter block in memory order, and the result placed
// back; and the destructors of global objects run by the exit code.
#include "tests/DadU/Src/HostFixture.h"

#include <cstring>
#include <vector>

#include "DadU/Src/Vcpu.h"

namespace {

// What the test dispatcher saw of the last call, and what it answers.
struct SeenCall {
  uint32_t descriptor = 0;
  uint32_t function = 0;
  std::vector<uint8_t> block;
  double doubleResult = 0;
  int32_t intResult = 0;
  int32_t structWord = 0;  // written through the hidden pointer
};
SeenCall seen;

constexpr uint32_t kStructKindMask = 7u << 22;

void TestDispatcher(uint32_t* result, uint32_t function, uint8_t* block, int32_t size, uint32_t descriptor) {
  seen.descriptor = descriptor;
  seen.function = function;
  seen.block.assign(block, block + size);
  const uint32_t structKind = (descriptor & kStructKindMask) >> 22;
  if (structKind != 0) {
    uint32_t destination;
    std::memcpy(&destination, block, 4);  // the hidden result pointer comes first
    if (scSpace_IsValid(destination, 4)) std::memcpy(scSpace_Host(destination), &seen.structWord, 4);
    return;
  }
  if (descriptor & (1u << 26))
    std::memcpy(result, &seen.doubleResult, 8);
  else
    std::memcpy(result, &seen.intResult, 4);
}

int32_t Word(const std::vector<uint8_t>& block, size_t at) {
  int32_t word = 0;
  if (at + 4 <= block.size()) std::memcpy(&word, block.data() + at, 4);
  return word;
}

class CallTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    saved_ = scDispatchers[3];
    scDispatchers[3] = TestDispatcher;
    seen = SeenCall{};
  }
  void TearDown() override {
    scDispatchers[3] = saved_;
    HostTest::TearDown();
  }
  scDispatcher saved_ = nullptr;
};

struct DescriptorCase {
  const char* declarations;  // host declarations, registered under `host` with binding 77
  const char* call;          // the body of f
  uint32_t descriptor;
  size_t blockSize;
  int32_t result;
  const char* why;
};

TEST_F(CallTest, DescriptorAndBlockOfEachResultKind) {
  seen.intResult = 41;
  const DescriptorCase cases[] = {
      {"import(3) int host(int a, int b);", "return host(5, 6) + 1;", 0x30000008u, 8, 42,
       "an int result, two words: the first parameter first in memory"},
      {"import(3) void host(int a);", "host(9); return 3;", 0x30200004u, 4, 3, "void sets bit 21"},
      {"import(3) double host(double d);", "return host(1.5) * 2;", 0x34000008u, 8, 5,
       "a double result sets bit 26 and comes back in registers 0 and 1"},
      {"import(3) float host(float x);", "return host(2) * 2;", 0x34000004u, 4, 5,
       "a float result is a double in registers 0 and 1 too; a float parameter takes 4 bytes"},
      {"struct R { int w; };\nimport(3) R host(int a);", "return host(8).w;", 0x31000008u, 8, 1234,
       "a 4-byte struct result: kind 4, the hidden pointer in front of the block"},
      {"struct R { char c; };\nimport(3) R host(int a);", "return host(8).c;", 0x30800008u, 8, 'x',
       "a 1-byte struct result: kind 2"},
      {"struct R { short s; };\nimport(3) R host(int a);", "return host(8).s;", 0x30C00008u, 8, 1234,
       "a 2-byte struct result: kind 3"},
      {"struct R { int a; int b; };\nimport(3) R host(int a);", "return host(8).a;", 0x31400008u, 8, 1234,
       "an 8-byte struct result: kind 5"},
      {"struct R { int a; int b; int c; };\nimport(3) R host(int a);", "return host(8).a;", 0x30400008u, 8,
       1234, "a 12-byte struct result: kind 1, through the hidden pointer"},
  };
  for (const DescriptorCase& c : cases) {
    seen.doubleResult = 2.5;
    seen.structWord = c.result == 'x' ? 'x' : 1234;
    scRegister_Symbol("host", 77, scSymbolKind::Function);
    const std::string text = std::string(c.declarations) + "\nexport f;\nint f() { " + c.call + " }\n";
    EXPECT_EQ(Call(text, "f"), c.result) << c.why;
    EXPECT_EQ(seen.descriptor, c.descriptor) << std::hex << seen.descriptor << " " << c.why;
    EXPECT_EQ(seen.function, 77u) << c.why;
    EXPECT_EQ(seen.block.size(), c.blockSize) << c.why;
    scUnregisterAll();
  }
}

TEST_F(CallTest, ParametersLieInDeclarationOrder) {
  scRegister_Symbol("host", 77, scSymbolKind::Function);
  EXPECT_EQ(Call("import(3) int host(int a, double d, int c);\nexport f;\nint f() { host(1, 2.5, 'z'); return 0; }\n",
                 "f"),
            0);
  ASSERT_EQ(seen.block.size(), 16u);
  EXPECT_EQ(Word(seen.block, 0), 1);
  double d = 0;
  std::memcpy(&d, seen.block.data() + 4, 8);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(Word(seen.block, 12), 'z');
}

TEST_F(CallTest, MemberOfAHostStructGetsTheObjectAsThis) {
  scRegister_Symbol("H.get", 77, scSymbolKind::Function);
  seen.intResult = 9;
  scInstance* instance =
      Create(Compile("struct H { int x; import(3) int get(int a); };\nH h;\nexport f;\nexport h;\nint f() { return h.get(4); }\n"));
  ASSERT_NE(instance, nullptr);
  scError_Clear();
  EXPECT_EQ(scCall_Instance(instance, scGet_Symbol(instance, "f"), scArgBlock()), 9) << scError_Message;
  EXPECT_EQ(seen.descriptor, 0x38000008u) << "bit 27: the object goes as this";
  ASSERT_EQ(seen.block.size(), 8u);
  EXPECT_EQ(static_cast<uint32_t>(Word(seen.block, 0)),
            scInstance_Registers(instance)[R_DATA] + static_cast<uint32_t>(scGet_Symbol(instance, "h")))
      << "this is the address of h, in front of the parameter";
  EXPECT_EQ(Word(seen.block, 4), 4);
}

// The exit code destroys global objects: the destructor's count lands in a host
// variable, read after the instance is freed.
TEST_F(CallTest, ExitCodeDestroysGlobalObjects) {
  const uint32_t counter = HostVariable(int32_t{0});
  scRegister_Symbol("host_counter", counter, scSymbolKind::Variable);
  scScript* image = Compile(
      "import int host_counter;\nstruct T { int v; ~T() { host_counter = host_counter + 1; } };\n"
      "T a;\nT b;\nT *p;\nT make();\nexport f;\nint f() { return 0; }\nT make() { T t; return t; }\n");
  ASSERT_NE(image, nullptr);
  scInstance* instance = scCreate_Instance(image, "");
  ASSERT_NE(instance, nullptr) << scError_Message;
  scFree_Instance(instance);
  int32_t count = -1;
  std::memcpy(&count, scSpace_Host(counter), 4);
  EXPECT_EQ(count, 2) << "a and b; neither the pointer nor the function returning a struct";
}

}  // namespace

namespace {

// A member of a script declaration is called in another instance through the script
// object the host filled: its second word the instance's handle, the word at the
// member's slot the function's handle.
TEST_F(HostTest, ScriptMemberIsCalledInAnotherInstance) {
  scInstance* target = Create(Compile("export answer;\nint answer(int a) { return a + 40; }\n"));
  ASSERT_NE(target, nullptr);
  scInstance* caller = Create(Compile(
      "script Other { int answer(int a); int x; };\nOther o;\nexport f;\nexport o;\n"
      "int f() { return o.answer(2) + sizeof(Other) * 1000; }\n"));
  ASSERT_NE(caller, nullptr);
  const int32_t record[5] = {0, static_cast<int32_t>(target->handle), 0, scGet_Symbol(target, "answer"), 0};
  const uint32_t at = scInstance_Registers(caller)[R_DATA] + static_cast<uint32_t>(scGet_Symbol(caller, "o"));
  std::memcpy(scSpace_Host(at), record, sizeof record);
  const scDispatcher saved = scDispatchers[0];
  scDispatchers[0] = [](uint32_t*, uint32_t, uint8_t*, int32_t, uint32_t) {};
  scError_Clear();
  EXPECT_EQ(scCall_Instance(caller, scGet_Symbol(caller, "f"), scArgBlock()), 20042) << scError_Message;
  scDispatchers[0] = saved;
}

}  // namespace
// An object already in a register (an imported variable's address, an array element)
// is used up by the call: the result placed in its register is what the caller reads,
// not the address the object had.
TEST_F(CallTest, MemberResultOfAnObjectInARegisterIsKept) {
  scRegister_Symbol("H.get", 77, scSymbolKind::Function);
  const uint32_t hostObject = HostVariable(int32_t{0});
  scRegister_Symbol("hv", hostObject, scSymbolKind::Variable);
  seen.intResult = 9;
  scInstance* instance = Create(Compile("struct H { int x; import(3) int get(int a); };\n"
                                        "import H hv;\nH table[3];\n"
                                        "export f;\nint f() { return hv.get(4); }\n"
                                        "export g;\nint g(int i) { return table[i].get(5) + 1; }\n"));
  ASSERT_NE(instance, nullptr);
  scError_Clear();
  EXPECT_EQ(scCall_Instance(instance, scGet_Symbol(instance, "f"), scArgBlock()), 9) << scError_Message;
  EXPECT_EQ(static_cast<uint32_t>(Word(seen.block, 0)), hostObject) << "the imported object's address";
  EXPECT_EQ(scCall_Instance(instance, scGet_Symbol(instance, "g"), scArgBlock().Int(2)), 10) << scError_Message;
  EXPECT_EQ(Word(seen.block, 4), 5);
}
