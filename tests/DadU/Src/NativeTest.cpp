// Host-call dispatch through bindings made from C++ signatures: blocks laid out by hand
// in the script space, handed to the dispatchers as CALLEX hands them over.
#include "DadU/Src/Native.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DadU/Src/Error.h"
#include "DadU/Src/Host.h"
#include "core/HandleTable.h"
#include "tests/DadU/Src/HostFixture.h"
#include "DadU/Src/ScriptSpace.h"

namespace {

// A result smaller than a word: it shows whether the dispatcher writes the struct's real size
// through the hidden pointer or a whole register.
struct OneByte {
  uint8_t value;
};
OneByte MakeOneByte(int32_t value) { return OneByte{static_cast<uint8_t>(value)}; }

struct Wide {
  int32_t words[6];
};
// Puts the object in word 0 and first + i in the others, so one look at the result tells whether
// the arguments arrived in order: with first 10, word 5 is 15.
Wide MakeWide(uint32_t object, int32_t first) {
  Wide wide{};
  wide.words[0] = static_cast<int32_t>(object);
  for (int i = 1; i < 6; ++i) wide.words[i] = first + i;
  return wide;
}

// The factor 100 keeps the parameters apart: object 3 and k 4 give 304, while swapped ones would
// give 403.
int32_t MemberPlus(uint32_t object, int32_t k) { return static_cast<int32_t>(object) * 100 + k; }
float Third(float value) { return value / 3; }
int voidCalls = 0;
void CountCall() { ++voidCalls; }
bool IsOdd(int32_t value) { return value & 1; }
// Returns -1 for a null text, so that it differs from an empty text of length 0 and from the 0
// that stays in the register when a call is refused.
int32_t TextLength(scText text) { return text.text ? static_cast<int32_t>(std::strlen(text.text)) : -1; }

struct Lamp {
  int32_t brightness;
};
constexpr uint8_t kLampKind = 200;
// A handle that does not resolve reaches the function as a null object, and -1 makes that visible
// in the register.
int32_t LampBrightness(scObject<Lamp, kLampKind> lamp) { return lamp.object ? lamp.object->brightness : -1; }

// The fixed word and how many rest bytes came with it.
int32_t RestBytes(int32_t first, scRest rest) { return first * 1000 + rest.size; }

struct Pair {
  int32_t a, b;
};
int32_t SumThrough(scPointer<Pair> pair) { return pair.IsNull() ? -1 : pair.Load().a + pair.Load().b; }
// Loads the whole pair before storing, because the reference names script memory and both words
// are replaced at once.
void Swap(scRef<Pair> pair) {
  const Pair p = pair.Load();
  pair.Store(Pair{p.b, p.a});
}

// Gives each test a ready script space and a cleared error, and returns the blocks it took to the
// space afterwards.
class NativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scSpace_Init());
    scError_Clear();
  }
  void TearDown() override {
    for (uint32_t block : blocks_) scSpace_Free(block);
  }
  // Allocates in the script space and returns the script address, not a host pointer. The block is
  // recorded in blocks_ for TearDown, so tests must not free it themselves. A fill other than zero
  // shows which bytes a call left untouched.
  uint32_t Block(uint32_t size, uint8_t fill) {
    const uint32_t address = scSpace_Alloc(size);
    std::memset(scSpace_Host(address), fill, size);
    blocks_.push_back(address);
    return address;
  }
  // Writes the words one after another, 4 bytes apart, as an argument block holds them. The caller
  // must have a block large enough; bytes behind the last word keep their old content.
  static void PutWords(uint32_t address, std::initializer_list<uint32_t> words) {
    uint32_t at = address;
    for (uint32_t word : words) {
      std::memcpy(scSpace_Host(at), &word, 4);
      at += 4;
    }
  }
  std::vector<uint32_t> blocks_;
};

// Packs the call descriptor: dispatcher from bit 28 up, result bits in between, block size at the
// bottom. Descriptor(1, 1u << 22, 12) gives 0x1040000C. Nothing is masked, so a size must stay
// below the lowest result bit in use, which is bit 21 here.
constexpr uint32_t Descriptor(int dispatcher, uint32_t bits, int32_t size) {
  return (static_cast<uint32_t>(dispatcher) << 28) | bits | static_cast<uint32_t>(size);
}

TEST_F(NativeTest, OneByteStructChangesOnlyItsByte) {
  const int32_t number = scAddBinding(scMakeBinding<MakeOneByte>());
  const uint32_t target = Block(8, 0xAA);
  const uint32_t block = Block(8, 0);
  // The hidden result pointer comes first in the block, ahead of the function's own argument,
  // which is why a function with one parameter gets 8 bytes.
  PutWords(block, {target, 0x17});
  uint32_t reg[2] = {55, 66};
  // The result kind is a number in the field that begins at bit 22, so 2u << 22 is kind 2.
  scDispatch_Import(reg, static_cast<uint32_t>(number), scSpace_Host(block), 8,
                    Descriptor(0, 2u << 22, 8));
  EXPECT_EQ(scError_Number, 0) << scError_Message;
  const uint8_t* bytes = scSpace_Host(target);
  EXPECT_EQ(bytes[0], 0x17);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(bytes[i], 0xAA) << "byte " << i;
  EXPECT_EQ(reg[0], 55u) << "kinds 2-5 leave register 0 alone";
}

TEST_F(NativeTest, WideStructThroughCImportGetsObjectAndReturnsThePointer) {
  const int32_t number = scAddBinding(scMakeBinding<MakeWide>());
  const uint32_t target = Block(24, 0);
  const uint32_t block = Block(12, 0);
  // The words are the hidden result pointer, then the object 7, then the argument first = 10.
  PutWords(block, {target, 7, 10});
  uint32_t reg[2] = {0, 0};
  scDispatch_CImport(reg, static_cast<uint32_t>(number), scSpace_Host(block), 12,
                     Descriptor(1, 1u << 22, 12));
  EXPECT_EQ(scError_Number, 0) << scError_Message;
  EXPECT_EQ(reg[0], target);
  int32_t words[6];
  std::memcpy(words, scSpace_Host(target), 24);
  EXPECT_EQ(words[0], 7) << "the object is the first word after the hidden pointer";
  EXPECT_EQ(words[5], 15);
}

TEST_F(NativeTest, ResultsOfEachKind) {
  const uint32_t block = Block(8, 0);
  struct Case {
    scBinding binding;
    uint32_t bits;  // of the descriptor, besides the size
    std::initializer_list<uint32_t> words;
    uint32_t reg0;
    const char* why;
  };
  // The counter is a global that outlives a test run, so it is reset for the count at the end to
  // hold when the tests are repeated.
  voidCalls = 0;
  const Case cases[] = {
      {scMakeBinding<MemberPlus>(), 1u << 27, {3, 4}, 304,
       "bit 27 through dispatcher 0: the object is the first parameter"},
      {scMakeBinding<MemberPlus>(), 0, {3, 4}, 304, "the same binding as a plain call"},
      {scMakeBinding<IsOdd>(), 0, {0xFFFFFFFF}, 1, "a bool result is exactly 1"},
      {scMakeBinding<IsOdd>(), 0, {2}, 0, "and exactly 0"},
      {scMakeBinding<CountCall>(), 1u << 21, {}, 99, "void keeps register 0"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    // The cases share one block. The void case writes no words and passes size 0, so what the case
    // before it left there does not matter.
    PutWords(block, c.words);
    // Both registers start at 99, a value no function here returns, so a void call that writes a
    // result would be noticed.
    uint32_t reg[2] = {99, 99};
    const int32_t number = scAddBinding(c.binding);
    scDispatch_Import(reg, static_cast<uint32_t>(number), scSpace_Host(block), c.binding.blockSize,
                      Descriptor(0, c.bits, c.binding.blockSize));
    EXPECT_EQ(scError_Number, 0) << c.why << ": " << scError_Message;
    EXPECT_EQ(reg[0], c.reg0) << c.why;
  }
  EXPECT_EQ(voidCalls, 1);
}

TEST_F(NativeTest, FloatResultArrivesAsADoubleInTwoRegisters) {
  const int32_t number = scAddBinding(scMakeBinding<Third>());
  const uint32_t block = Block(4, 0);
  const float value = 1.0f;
  std::memcpy(scSpace_Host(block), &value, 4);
  uint32_t reg[2] = {0, 0};
  scDispatch_Import(reg, static_cast<uint32_t>(number), scSpace_Host(block), 4,
                    Descriptor(0, 1u << 26, 4));
  double seen;
  // The eight bytes of the double lie across reg[0] and reg[1], so they are copied out together
  // instead of being read through a cast pointer.
  std::memcpy(&seen, reg, 8);
  // The division is done in float and widened afterwards. Dividing in double would give more
  // digits than Third can return, and the exact comparison would fail.
  EXPECT_EQ(seen, static_cast<double>(1.0f / 3));
}

TEST_F(NativeTest, TextsAreCheckedAndSeenAsHostPointers) {
  const int32_t number = scAddBinding(scMakeBinding<TextLength>());
  const uint32_t text = Block(6, 0);
  std::memcpy(scSpace_Host(text), "hello", 6);
  const uint32_t block = Block(4, 0);
  // An empty error means that the call must succeed, a null one that some error must be set
  // whatever its text, and other texts must occur in the message.
  struct Case {
    uint32_t address;
    int32_t reg0;
    const char* error;
  };
  const Case cases[] = {
      {text, 5, ""},
      {0, -1, ""},
      {5, 0, "Text at 5 outside the script space"},
      {scSpace_End(), 0, nullptr},
  };
  for (const Case& c : cases) {
    scError_Clear();
    PutWords(block, {c.address});
    // Starting at 0 tells the refused calls, which leave 0, from the null text, which returns -1
    // without an error.
    uint32_t reg[2] = {0, 0};
    scDispatch_Import(reg, static_cast<uint32_t>(number), scSpace_Host(block), 4, Descriptor(0, 0, 4));
    EXPECT_EQ(static_cast<int32_t>(reg[0]), c.reg0) << c.address;
    if (!c.error) {
      EXPECT_NE(scError_Number, 0) << "an address at the space's end";
    } else if (*c.error) {
      EXPECT_NE(std::strstr(scError_Message, c.error), nullptr) << scError_Message;
    } else {
      EXPECT_EQ(scError_Number, 0) << scError_Message;
    }
  }
}

TEST_F(NativeTest, HandleOfADeletedObjectArrivesAsNull) {
  const int32_t number = scAddBinding(scMakeBinding<LampBrightness>());
  Lamp lamp{70};
  HandleTable& handles = scGet_HandleTable();
  const uint32_t handle = handles.Add(&lamp, kLampKind);
  // The same object is registered under a second kind, so only the kind check can make this handle
  // arrive as null.
  const uint32_t other = handles.Add(&lamp, kLampKind + 1);
  const uint32_t block = Block(4, 0);
  struct Case {
    uint32_t handle;
    int32_t reg0;
    const char* why;
  };
  const Case cases[] = {
      {handle, 70, "a live object"},
      {other, -1, "a handle of another kind"},
      {0, -1, "no object"},
  };
  // Expects no error even for a handle that does not resolve: a missing object is a null argument,
  // not a failed call.
  auto call = [&](uint32_t word) {
    PutWords(block, {word});
    uint32_t reg[2] = {0, 0};
    scDispatch_Import(reg, static_cast<uint32_t>(number), scSpace_Host(block), 4, Descriptor(0, 0, 4));
    EXPECT_EQ(scError_Number, 0) << scError_Message;
    return static_cast<int32_t>(reg[0]);
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.handle), c.reg0) << c.why;
  handles.Remove(handle);
  handles.Remove(other);
  // The first call with this same handle gave 70, so the change to -1 comes from the removal
  // alone.
  EXPECT_EQ(call(handle), -1) << "the object is gone";
}

TEST_F(NativeTest, UnknownNumbersAndMismatchesAreRefused) {
  const int32_t number = scAddBinding(scMakeBinding<MemberPlus>());
  const uint32_t block = Block(8, 0);
  struct Case {
    uint32_t function;
    uint32_t descriptor;
    int32_t size;
    const char* error;
  };
  // MemberPlus takes two words, so 8 bytes is the only size that fits it. The last case has the
  // right size but claims a double result (bit 26, 0x4000000) for a function that returns an int.
  const Case cases[] = {
      {0, Descriptor(0, 0, 8), 8, "Unknown host function 0"},
      {0x7FFFFFFF, Descriptor(0, 0, 8), 8, "Unknown host function 2147483647"},
      {static_cast<uint32_t>(number), Descriptor(0, 0, 4), 4, "called with 4 bytes"},
      {static_cast<uint32_t>(number), Descriptor(0, 0, 12), 12, "called with 12 bytes"},
      {static_cast<uint32_t>(number), Descriptor(0, 1u << 26, 8), 8, "result bits 0x4000000"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    // The 42 must survive a refused call, which shows that the function's result was not stored.
    uint32_t reg[2] = {42, 0};
    scDispatch_Import(reg, c.function, scSpace_Host(block), c.size, c.descriptor);
    EXPECT_NE(std::strstr(scError_Message, c.error), nullptr) << scError_Message;
    EXPECT_EQ(reg[0], 42u) << c.error;
  }
}

TEST_F(NativeTest, VariadicBindingTakesTheRestOfTheBlock) {
  const int32_t number = scAddBinding(scMakeBinding<RestBytes>());
  EXPECT_TRUE(scFindBinding(static_cast<uint32_t>(number))->isVariadic);
  const uint32_t block = Block(16, 0);
  PutWords(block, {7, 1, 2, 3});
  struct Case {
    int32_t size;
    int32_t reg0;
    const char* why;
  };
  // RestBytes gives first * 1000 plus the rest size, so 16 bytes with first 7 give 7000 + 12 =
  // 7012. The size passed to the dispatcher decides how much of the block counts; the block itself
  // is 16 bytes throughout.
  const Case cases[] = {
      {4, 7000, "the fixed word alone: an empty rest"},
      {8, 7004, "one word more"},
      {16, 7012, "a double and a word more"},
      {0, 42, "less than the fixed part is refused"},
      {6, 42, "a rest that is not whole words is refused"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    uint32_t reg[2] = {42, 0};
    scDispatch_Import(reg, static_cast<uint32_t>(number), scSpace_Host(block), c.size, Descriptor(0, 0, c.size));
    EXPECT_EQ(static_cast<int32_t>(reg[0]), c.reg0) << c.why;
    // An expected 42 doubles as the mark of a refused case, since that is the register's starting
    // value.
    EXPECT_EQ(scError_Number != 0, c.reg0 == 42) << c.why << ": " << scError_Message;
  }
  // Reads the message left by the last case, size 6, so a new case added behind it would change
  // what is checked here.
  EXPECT_NE(std::strstr(scError_Message, "it takes at least 4 bytes"), nullptr) << scError_Message;
}

TEST_F(NativeTest, PointersAndReferencesAreCheckedInsideTheSpace) {
  const int32_t sum = scAddBinding(scMakeBinding<SumThrough>());
  const int32_t swap = scAddBinding(scMakeBinding<Swap>());
  const uint32_t pair = Block(8, 0);
  PutWords(pair, {3, 4});
  const uint32_t block = Block(4, 0);
  auto call = [&](int32_t number, uint32_t address) {
    scError_Clear();
    PutWords(block, {address});
    uint32_t reg[2] = {42, 0};
    // The descriptor has to agree with the binding's result, so the void Swap needs the no-result
    // bit; without it the call would be refused as a mismatch.
    scDispatch_Import(reg, static_cast<uint32_t>(number), scSpace_Host(block), 4, Descriptor(0, number == swap ? kNativeNoResult : 0, 4));
    return static_cast<int32_t>(reg[0]);
  };
  EXPECT_EQ(call(sum, pair), 7);
  EXPECT_EQ(call(sum, 0), -1) << "a pointer may be null";
  EXPECT_EQ(call(sum, 16), 42) << "inside the null zone";
  EXPECT_NE(std::strstr(scError_Message, "8 bytes at 16 outside the script space"), nullptr) << scError_Message;
  // The first word of the pair still lies inside the space, so checking only the start address
  // would let this through.
  EXPECT_EQ(call(sum, scSpace_End() - 4), 42) << "the second word runs past the space";
  call(swap, pair);
  EXPECT_EQ(scError_Number, 0) << scError_Message;
  // Swapping does not change the sum, so this only shows that the pair is still readable; the
  // first word, 4 instead of 3, proves the swap.
  EXPECT_EQ(call(sum, pair), 7);
  uint32_t first;
  std::memcpy(&first, scSpace_Host(pair), 4);
  EXPECT_EQ(first, 4u) << "the reference wrote the script's pair";
  call(swap, 0);
  EXPECT_NE(std::strstr(scError_Message, "Null reference"), nullptr) << "a reference is never null";
}

// A member called on an object variable hands the variable's address: it stands for
// the handle it was registered with, and follows the object's life like the handle.
TEST_F(NativeTest, ObjectVariableAddressStandsForItsHandle) {
  const int32_t number = scAddBinding(scMakeBinding<LampBrightness>());
  Lamp lamp{55};
  HandleTable& handles = scGet_HandleTable();
  const uint32_t handle = handles.Add(&lamp, kLampKind);
  const uint32_t address = scRegister_ObjectVariable("lamp", handle, 16);
  ASSERT_NE(address, 0u);
  const uint32_t block = Block(4, 0);
  auto call = [&](uint32_t word) {
    // The handle's own tests go through the other dispatcher; this one passes the variable's
    // address through scDispatch_CImport with dispatcher number 1.
    PutWords(block, {word});
    uint32_t reg[2] = {0, 0};
    scDispatch_CImport(reg, static_cast<uint32_t>(number), scSpace_Host(block), 4, Descriptor(1, 0, 4));
    return static_cast<int32_t>(reg[0]);
  };
  EXPECT_EQ(call(address), 55);
  EXPECT_EQ(call(address + 4), -1) << "only the variable's own address";
  handles.Remove(handle);
  EXPECT_EQ(call(address), -1) << "the object is gone";
  // The fixture's TearDown frees only its blocks, so the variable registered here has to be
  // removed by the test.
  scUnregisterAll();
}

}  // namespace

namespace {

// Frees the very instance whose script is making the call, the case the test below is about.
void FreeInstance(scObject<scInstance, kHandleKindScriptInstance> instance) {
  scFree_Instance(instance.object);
}

TEST_F(HostTest, BindingThatFreesItsCallerLeavesTheReleaseToTheEndOfTheRun) {
  scRegister_Function<FreeInstance>("freeInstance");
  scScript* image = Compile(
      "import void freeInstance(int instance);\n"
      "export main;\n"
      "int main(int self) { freeInstance(self); int k = 6; return k + 1; }\n");
  ASSERT_NE(image, nullptr);
  // Not through Create: the binding releases the instance, the fixture must not.
  scInstance* instance = scCreate_Instance(image, "");
  ASSERT_NE(instance, nullptr) << scError_Message;
  // The handle is copied out first, because the instance must not be read once the run has ended
  // and released it.
  const uint32_t handle = instance->handle;
  scError_Clear();
  const int32_t result =
      scCall_Instance(instance, scGet_Symbol(instance, "main"), scArgBlock().Handle(handle));
  EXPECT_EQ(scError_Number, 0) << scError_Message;
  // The script adds 1 to a local set after the binding returned, so 7 needs the stack and code of
  // the freed instance to last until the end of main.
  EXPECT_EQ(result, 7) << "the run went on after the binding freed its instance";
  EXPECT_EQ(scResolve_Instance(handle), nullptr);
}

}  // namespace
