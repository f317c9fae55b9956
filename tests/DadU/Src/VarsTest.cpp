/*
 * Checks the layer that turns typed values into machine code: handing out registers, loading
 * values, taking addresses, sharing string constants, converting and casting. Values are built by
 * hand, and the calls change them in place, either folding a constant or emitting instructions.
 * The results are then read from the value, from the disassembled code or by running the code on
 * the machine. Register table, code buffer and constant area are global; SetUp resets them, and
 * table-driven tests that compare registers clear code and table again for each row, so that
 * numbering starts at r2.
 */
#include "DadU/Src/Vars.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "DadU/Src/Types.h"
#include "DadU/Src/Vcpucode.h"
#include "FrontEndFixture.h"
#include "tests/DadU/Src/VcpuAsm.h"
#include "tests/DadU/Src/VcpuHarness.h"

namespace {

class VarsTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    scCompilePhase = scPHASE_COMPILE;
    // Each entry points to the value that owns the register, and null means free.
    std::memset(scvalRegisters, 0, sizeof scvalRegisters);
    // A fresh constant area makes string offsets start at 0, which StringConstantsAreShared relies
    // on.
    scBuf_Init(&scConstArea, 1023);
    scvcpuBegin();
  }
  // No flags are set here, so callers add their own, as TypeSymbol does with typUNSIGNED.
  static scTypeDesc Base(int kind, const char* params = nullptr) {
    scTypeDesc type{};
    type.main.index = kind;
    type.params = params ? scMem_Strdup(params) : nullptr;
    return type;
  }
  // A variable of the kind in a memory area at an offset.
  static scValue Memory(int kind, uint32_t area, int32_t offset, const char* params = nullptr) {
    scValue value{};
    value.adr.address = offset;
    // The area bits say which base the offset counts from. With areaDATA and 4 the operand prints
    // as [data+4], with areaFRAME and -4 as [frame+-4].
    value.adr.flags = area | adrIMMEDIATE;
    value.type = Base(kind, params);
    return value;
  }
  static scValue Constant(int kind, double number) {
    // The value is left uninitialised because scvalMakeImmediate fills it. A fixed number is
    // passed in its raw 16.16 form: Constant(valFIXED, 98304) is 1.5, since 98304 / 65536 = 1.5.
    scValue value;
    scvalMakeImmediate(&value, kind, number);
    return value;
  }
  static scSymbolEntry* TypeSymbol(int kind, const char* params = nullptr, uint32_t flags = 0) {
    auto* symbol = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
    symbol->type = Base(kind, params);
    symbol->type.flags |= flags;
    return symbol;
  }
  // What the encoder wrote, one instruction per "; ".
  static std::string Code() {
    // The code is aligned before the buffer is read, just as it is before a run on the machine.
    scvcpuAlign();
    std::string text = vcpuasm::Disassemble({scCode.data, scCode.data + scCode.length});
    // The search goes on from the place of the replacement. That ends, because "; " contains no
    // line break.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
      text.replace(at, 1, "; ");
    return text;
  }
  static bool NothingEmitted() { return scCode_Pos == 0; }
  // Starts the code over but leaves the register table alone. A test that wants r2 again has to
  // clear the table too.
  static void ClearCode() { scvcpuBegin(); }
};

TEST_F(VarsTest, RegisterAllocationTakesTheLowestFree) {
  scValue owner{};
  // With r2 to r9 and r11 taken, a single register gets 10. A pair needs two free neighbours, so
  // it skips ahead to 12 and 13.
  for (int reg = 2; reg <= 9; ++reg) scvalRegisters[reg] = &owner;
  scvalRegisters[11] = &owner;
  EXPECT_EQ(scvalAllocRegister(&owner), 10);
  EXPECT_EQ(scvalAllocRegisterPair(&owner), 12) << "10 is taken now, 11 was";
  // The allocatable range ends at 239, which is the only one left free here. The pair must fail
  // without claiming it, so that the single allocation below still gets it.
  for (int reg = 2; reg <= 238; ++reg) scvalRegisters[reg] = &owner;
  EXPECT_EQ(ErrorOf([&] { scvalAllocRegisterPair(&owner); }),
            "(  0) Error :Compiler error : expression too complex (register overuse)!")
      << "only 239 is free";
  EXPECT_EQ(scError_Number, 255);
  EXPECT_EQ(scvalAllocRegister(&owner), 239);
  EXPECT_NE(ErrorOf([&] { scvalAllocRegister(&owner); }).find("register overuse"), std::string::npos);
}

TEST_F(VarsTest, FreeingADoubleFreesItsPairOnly) {
  scValue pair;
  // The pair is claimed under the address of the value, and freeing goes by the same address, so
  // value and owner must be the same object.
  scvalMakeRegister(&pair, valDOUBLE, scvalAllocRegisterPair(&pair));
  EXPECT_EQ(pair.adr.address, 2);
  scvalFreeValue(&pair);
  EXPECT_EQ(scvalRegisters[2], nullptr);
  EXPECT_EQ(scvalRegisters[3], nullptr);

  scValue other{};
  scvalRegisters[5] = &other;
  scValue through = Memory(valDOUBLE, areaREGISTER, 4);
  // These flags mean that r4 holds the address of the double, not the double itself. The value
  // therefore owns one register, and freeing it must not touch the neighbour that a directly held
  // double would also own.
  through.adr.flags = adrREGISTER | areaREGISTER;
  scvalRegisters[4] = &through;
  scvalFreeValue(&through);
  EXPECT_EQ(scvalRegisters[4], nullptr);
  EXPECT_EQ(scvalRegisters[5], &other) << "a double reached through r4 does not own r5";
}

TEST_F(VarsTest, AddressOfALocalAddsTheFrameRegister) {
  // The offset 8 is known while compiling, but the frame's base is known only at run time, in
  // r246. The address is therefore built in a new register as 8 + r246, and the type gains a "*".
  scValue local = Memory(valINT, areaFRAME, 8);
  scvalGetAddress(&local, 0);
  EXPECT_EQ(Code(), "MOV r2, 8; ADD r2, r246; ");
  EXPECT_STREQ(local.type.params, "*");
  EXPECT_EQ(local.adr.flags, adrREGISTER);
  EXPECT_EQ(scvalGetValType(&local), valPOINTER);
}

TEST_F(VarsTest, AddressErrorsBySituation) {
  const char* const messages[] = {"Not a lvalue to unary &", "this is invalid(?)",
                                  "Invalid reference initializer", "Invalid ADDRESS value"};
  for (int situation = 0; situation < 4; ++situation) {
    scValue constant = Constant(valINT, 1);
    // Situation 3 is meant for values already marked adrADDRESS. The mark is set only there, so
    // that the constant reaches its own message and not the internal check tested below.
    constant.adr.flags |= situation == 3 ? adrADDRESS : 0;
    EXPECT_EQ(ErrorOf([&] { scvalGetAddress(&constant, situation); }),
              std::string("(  0) Error :") + messages[situation]);
    EXPECT_EQ(scError_Number, 4);
  }
  scValue plain = Memory(valINT, areaDATA, 4);
  EXPECT_NE(ErrorOf([&] { scvalGetAddress(&plain, 3); })
                .find("<scvalGetAddress:situ!=3||(val->adr.flags&adrADDRESS)> Vars"),
            std::string::npos);
}

TEST_F(VarsTest, PutToRegisterByLocation) {
  struct Case { scValue value; const char* code; int kind; const char* why; };
  scValue special;
  // Register 245 lies above the allocatable range of 2 to 239. Its content is copied to r2, so
  // that later code can change the result without touching the special register.
  scvalMakeRegister(&special, valINT, 245);
  scValue import = Memory(valINT, areaDATA, 12);
  import.adr.flags |= adrIMPORT;
  const Case cases[] = {
      {Memory(valINT, areaDATA, 4), "MOV r2, [data+4]; ", valINT, "int global"},
      {Memory(valCHAR, areaFRAME, -4), "CMOV r2, [frame+-4]; ", valCHAR, "char keeps its type"},
      {Memory(valFLOAT, areaDATA, 8), "FDBL r2, [data+8]; ", valDOUBLE, "a float becomes a pair"},
      {Memory(valDOUBLE, areaDATA, 8), "DMOV r2, [data+8]; ", valDOUBLE, "a double takes a pair"},
      {Constant(valINT, 7), "MOV r2, 7; ", valINT, "constant"},
      {Constant(valDOUBLE, 1.5), "DMOV r2, 1.5; ", valDOUBLE, "double constant takes a pair"},
      {special, "MOV r2, r245; ", valINT, "special registers are copied"},
      {import, "MOV r2, [data+12]; ", valINT, "an import is reached through its slot"},
  };
  for (Case c : cases) {
    ClearCode();
    // The table still points at the loop copy of the previous row, which no longer exists, and the
    // next row expects r2 to be free.
    std::memset(scvalRegisters, 0, sizeof scvalRegisters);
    scvalPutToRegister(&c.value, 1);
    EXPECT_EQ(Code(), c.code) << c.why;
    EXPECT_EQ(scvalGetValType(&c.value), c.kind) << c.why;
    EXPECT_EQ(c.value.adr.address, 2) << c.why;
    // Ownership must pass to the value that was loaded, or the register could never be freed
    // through it.
    EXPECT_EQ(scvalRegisters[2], &c.value) << c.why;
  }
  // This looks at the table as the last row left it, so the import must stay the last entry of
  // cases.
  EXPECT_EQ(scvalRegisters[3], nullptr) << "the import's register holds an address";
}

TEST_F(VarsTest, StringConstantsAreShared) {
  scValue first;
  scvalStringConstant(&first, scMem_Strdup("abc"));
  scValue second;
  scvalStringConstant(&second, scMem_Strdup("xy"));
  scValue again;
  scvalStringConstant(&again, scMem_Strdup("xy"));
  scValue empty;
  scvalStringConstant(&empty, scMem_Strdup(""));
  // The constant area holds "abc" with its NUL at 0 to 3 and "xy" with its NUL at 4 to 6, 7 bytes
  // in all. The second "xy" adds nothing, and the empty literal matches the NUL at 3.
  EXPECT_EQ(first.adr.address, 0);
  EXPECT_EQ(second.adr.address, 4);
  EXPECT_EQ(again.adr.address, 4) << "equal literals share one copy";
  EXPECT_EQ(empty.adr.address, 3) << "an empty literal is the NUL of the first string";
  EXPECT_EQ(scConstArea.length, 7);
  EXPECT_EQ(first.adr.flags, adrADDRESS | adrIMMEDIATE | areaCONST);
  std::string text;
  scvalTypeOfStr(&first.type, nullptr, &text);
  EXPECT_EQ(text, "char*");
  EXPECT_TRUE(first.type.flags & typCONST);
  EXPECT_EQ(ErrorOf([&] { scvalCheckConst(&first); }), "(  0) Error :const value cannot change");

  scvalPutToRegister(&first, 1);
  EXPECT_EQ(Code(), "MOV r2, 0; ADD r2, r242; ") << "the address is formed from R_CONST";
}

TEST_F(VarsTest, ReferencesAndArrays) {
  // The frame slot holds the address of the double. Dereferencing loads that address into r2,
  // drops the "&" and leaves a double that is reached through r2.
  scValue reference = Memory(valDOUBLE, areaFRAME, 8, "&");
  scvalDereference(&reference);
  EXPECT_EQ(Code(), "MOV r2, [frame+8]; ");
  EXPECT_EQ(reference.adr.flags, adrREGISTER | areaREGISTER);
  EXPECT_EQ(scvalGetValType(&reference), valDOUBLE);
  EXPECT_STREQ(reference.type.params, "");

  // Only the code is cleared. The reference above still owns r2, which is why the array's address
  // is built in r3.
  ClearCode();
  scSymbolEntry* array = TypeSymbol(valINT, "[3]");
  scValue table = Memory(valINT, areaDATA, 16, "[3]");
  table.sym = array;
  ArrayToPointer(&table);
  // The array decays to its address: its offset 16 plus the base of the data area in r241.
  EXPECT_EQ(Code(), "MOV r3, 16; ADD r3, r241; ");
  EXPECT_EQ(scvalGetValType(&table), valINT);
}

TEST_F(VarsTest, ImmediateValues) {
  scValue fixed = Constant(valFIXED, 98304);
  EXPECT_EQ(scvalImmidiateValue(&fixed), 1.5);
  scValue single = Constant(valFLOAT, 0.25);
  EXPECT_EQ(scvalImmidiateValue(&single), 0.25);
  // Called without a value, it returns one of its own, marked with address -1.
  scValue* made = scvalMakeIntConstant(nullptr, -3);
  EXPECT_EQ(scvalImmidiateValue(made), -3);
  EXPECT_EQ(made->adr.address, -1);
  EXPECT_TRUE(scvalIsConstantOfKind(made, valINT));
  // Even a zero constant has no numeric value once its type is a pointer.
  scValue pointer = Constant(valINT, 0);
  pointer.type.params = scMem_Strdup("*");
  EXPECT_NE(ErrorOf([&] { scvalImmidiateValue(&pointer); }).find("Internal compiler error"),
            std::string::npos);
}

struct FoldCase {
  // The source number is raw for a fixed, while expected is what scvalImmidiateValue returns in
  // real units. Both 98304 as a fixed and 1.5 as a double therefore stand for the same amount.
  int from;
  double number;
  int to;
  double expected;
  const char* why;
};

TEST_F(VarsTest, ConstantsFoldInPlace) {
  // The two ways to an int round differently: the double -2.7 is truncated to -2, whereas the
  // fixed -98304, which is -1.5, is shifted right by 16 and so goes down to -2. Truncation would
  // have given -1.
  const FoldCase cases[] = {
      {valDOUBLE, 2.7, valINT, 2, "truncated toward zero"},
      {valDOUBLE, -2.7, valINT, -2, "truncated toward zero, negative"},
      {valDOUBLE, 1.5, valFIXED, 1.5, "1.5 is 98304 in 16.16"},
      {valFIXED, 98304, valDOUBLE, 1.5, "fixed to double"},
      {valINT, 3, valFIXED, 3, "3 is 196608 in 16.16"},
      {valFIXED, -98304, valINT, -2, "fixed to int shifts arithmetically"},
      {valFLOAT, 0.5, valDOUBLE, 0.5, "float widened"},
      {valDOUBLE, 0.1, valFLOAT, 0.1f, "double rounded to float"},
      {valDOUBLE, 1e10, valINT, -2147483648.0, "out of range gives INT_MIN, as the machine does"},
  };
  for (const FoldCase& c : cases) {
    scValue value = Constant(c.from, c.number);
    if (c.to == valINT) scvalConvToInt(&value);
    if (c.to == valFIXED) scvalConvToFixed(&value);
    if (c.to == valFLOAT) scvalConvToFloat(&value);
    if (c.to == valDOUBLE) scvalConvToDouble(&value);
    EXPECT_EQ(scvalGetValType(&value), c.to) << c.why;
    EXPECT_EQ(scvalImmidiateValue(&value), c.expected) << c.why;
    // A constant has to be converted while compiling. An instruction here would mean that it was
    // loaded into a register first.
    EXPECT_TRUE(NothingEmitted()) << c.why;
  }
  // scvalImmidiateValue scales a fixed back, so the loop can't see the stored form. Here the raw
  // word is checked: 1.5 * 65536 = 98304 and 3 * 65536 = 196608.
  scValue fixed = Constant(valDOUBLE, 1.5);
  scvalConvToFixed(&fixed);
  EXPECT_EQ(fixed.adr.val.i, 98304);
  scValue three = Constant(valINT, 3);
  scvalConvToFixed(&three);
  EXPECT_EQ(three.adr.val.i, 196608);
}

TEST_F(VarsTest, ConversionsOfVariables) {
  struct Case { scValue value; int to; const char* code; const char* why; };
  // Register numbers show the order of allocation. A conversion through double holds the pair r2
  // and r3 while its target is claimed, so the result lands in r4. A char needs only r2 to widen,
  // so its double starts at r3.
  const Case cases[] = {
      {Memory(valINT, areaDATA, 4), valFLOAT, "IDBL r2, [data+4]; DFLT r4, r2; ", "int to float through double"},
      {Memory(valFLOAT, areaDATA, 4), valINT, "FDBL r2, [data+4]; DINT r4, r2; ", "float to int through double"},
      {Memory(valFIXED, areaDATA, 4), valINT, "MOV r2, [data+4]; SHR r2, 16; ", "fixed to int"},
      {Memory(valINT, areaDATA, 4), valFIXED, "MOV r2, [data+4]; SHL r2, 16; ", "int to fixed"},
      {Memory(valCHAR, areaDATA, 4), valDOUBLE, "CMOV r2, [data+4]; IDBL r3, r2; ", "char widens first"},
      {Memory(valFIXED, areaDATA, 4), valDOUBLE, "FIXDBL r2, [data+4]; ", "fixed to double"},
      {Memory(valDOUBLE, areaDATA, 4), valFIXED, "DFIX r2, [data+4]; ", "double to fixed"},
  };
  for (Case c : cases) {
    ClearCode();
    std::memset(scvalRegisters, 0, sizeof scvalRegisters);
    if (c.to == valINT) scvalConvToInt(&c.value);
    if (c.to == valFIXED) scvalConvToFixed(&c.value);
    if (c.to == valFLOAT) scvalConvToFloat(&c.value);
    if (c.to == valDOUBLE) scvalConvToDouble(&c.value);
    EXPECT_EQ(Code(), c.code) << c.why;
    EXPECT_EQ(scvalGetValType(&c.value), c.to) << c.why;
  }
}

struct RunCase {
  int from;
  uint32_t words[2];  // the variable's bytes in the data area
  int to;
  // Results of kind valFIXED are compared in raw 16.16 form, because they are read as plain
  // integers from the register.
  double expected;
  const char* why;
};

// The conversion code run on the machine: a variable of one kind in the data area,
// converted, and the result read from its register.
TEST_F(VarsTest, ConvertedVariablesComputeOnTheMachine) {
  uint32_t floatBits;
  const float twoAndHalf = -2.5f;
  // The variables are filled word by word, so the bit patterns of the float and the double are
  // copied out unchanged.
  std::memcpy(&floatBits, &twoAndHalf, 4);
  uint32_t doubleWords[2];
  const double minusTwoSeven = -2.7;
  std::memcpy(doubleWords, &minusTwoSeven, 8);
  // The double -2.7 times 65536 is -176947.2, which becomes -176947. The byte 200 must arrive as
  // 200.0; read as a signed char it would be -56.
  const RunCase cases[] = {
      {valINT, {3, 0}, valFIXED, 196608, "int to fixed shifts left"},
      {valFIXED, {98304, 0}, valINT, 1, "fixed to int shifts right"},
      {valFIXED, {static_cast<uint32_t>(-98304), 0}, valINT, -2, "arithmetic shift of a negative"},
      {valINT, {static_cast<uint32_t>(-7), 0}, valDOUBLE, -7.0, "int to double"},
      {valFLOAT, {floatBits, 0}, valINT, -2, "float to int truncates"},
      {valDOUBLE, {doubleWords[0], doubleWords[1]}, valINT, -2, "double to int truncates"},
      {valFIXED, {98304, 0}, valDOUBLE, 1.5, "fixed to double"},
      {valDOUBLE, {doubleWords[0], doubleWords[1]}, valFIXED, -176947, "double to fixed"},
      {valINT, {5, 0}, valFLOAT, 5.0, "int to float"},
      {valCHAR, {200, 0}, valDOUBLE, 200.0, "char is read as a byte"},
  };
  for (const RunCase& c : cases) {
    ClearCode();
    std::memset(scvalRegisters, 0, sizeof scvalRegisters);
    // The program stores its own input first, since the machine gets only code. Both words are
    // written for each kind, the second at offset 12, where only a double reads it.
    for (int word = 0; word < 2; ++word) {
      scValue slot = Memory(valINT, areaDATA, 8 + 4 * word);
      scValue bits = Constant(valINT, 0);
      // The bit pattern is stored straight into the constant, because Constant takes a number and
      // not bits.
      bits.adr.val.i = static_cast<int32_t>(c.words[word]);
      scEmit(static_cast<uint32_t>(scOp::MOV), &slot, &bits);
    }
    scValue value = Memory(c.from, areaDATA, 8);
    if (c.to == valINT) scvalConvToInt(&value);
    if (c.to == valFIXED) scvalConvToFixed(&value);
    if (c.to == valFLOAT) scvalConvToFloat(&value);
    if (c.to == valDOUBLE) scvalConvToDouble(&value);
    // Ends the program, so that Run stops with kVcpuReturned directly after the conversion.
    scEmit(static_cast<uint32_t>(scOp::RET), nullptr, nullptr);
    scvcpuAlign();
    vcpuasm::ImageParts parts;
    parts.code.assign(scCode.data, scCode.data + scCode.length);
    vcpuasm::Machine machine(parts);
    ASSERT_EQ(machine.Run(), kVcpuReturned) << c.why << ": " << scError_Message;
    // The flags must say that the register holds the number itself. With areaREGISTER added it
    // would hold an address, and reading it below would be meaningless.
    ASSERT_EQ(value.adr.flags, adrREGISTER) << c.why;
    const int reg = value.adr.address;
    // Int and fixed results are read as a signed word. A double is taken from the pair starting at
    // reg, and a float from the bits of one register.
    double result = static_cast<int32_t>(machine.reg[reg]);
    if (c.to == valDOUBLE) result = machine.Double(reg);
    if (c.to == valFLOAT) {
      float single;
      std::memcpy(&single, machine.reg + reg, 4);
      result = single;
    }
    EXPECT_EQ(result, c.expected) << c.why << "\n" << Code();
  }
}

TEST_F(VarsTest, IllegalConversions) {
  // The same value goes through three refused conversions, so a refusal must leave it a pointer.
  scValue pointer = Memory(valINT, areaDATA, 4, "*");
  EXPECT_EQ(ErrorOf([&] { scvalConvToDouble(&pointer); }),
            "(  0) Error :Illegal type conversion  to double");
  EXPECT_EQ(scError_Number, 5);
  EXPECT_EQ(ErrorOf([&] { scvalConvToFloat(&pointer); }),
            "(  0) Error :Illegal type conversion  to float");
  EXPECT_EQ(ErrorOf([&] { scvalConvToFixed(&pointer); }),
            "(  0) Error :Illegal type conversion  to fixed");
  // A constant takes the folding path and not the emitting one, and the pointer type has to be
  // refused there as well.
  scValue null = Constant(valINT, 0);
  null.type.params = scMem_Strdup("*");
  EXPECT_EQ(ErrorOf([&] { scvalConvToDouble(&null); }),
            "(  0) Error :Illegal type conversion  to double")
      << "a constant pointer is no number either";
  EXPECT_EQ(scError_Number, 5);
  scValue voidValue = Memory(valVOID, areaDATA, 4);
  EXPECT_EQ(ErrorOf([&] { scvalConvToInt(&voidValue); }),
            "(  0) Error :Illegal type conversion  to int");
}

TEST_F(VarsTest, ConvToTypeOf) {
  scValue a = Memory(valINT, areaDATA, 4);
  scValue pointer = Memory(valINT, areaDATA, 8, "*");
  // A return of 1 means that the value now fits the other's type, and 0 that no conversion exists.
  // An int is left as it is for a pointer.
  EXPECT_EQ(scvalConvToTypeOf(&a, &pointer), 1);
  EXPECT_TRUE(NothingEmitted()) << "int and pointer pass unchanged";
  scValue structure = Memory(valINT, areaDATA, 8);
  // The struct is refused by its kind alone, as it has no member list to look at.
  structure.type.flags = typSTRUCT;
  structure.type.main.symbol = nullptr;
  EXPECT_EQ(scvalConvToTypeOf(&a, &structure), 0);
  scValue d = Memory(valDOUBLE, areaDATA, 8);
  EXPECT_EQ(scvalConvToTypeOf(&a, &d), 1);
  EXPECT_EQ(scvalGetValType(&a), valDOUBLE);
}

TEST_F(VarsTest, UnifyAndPromoteToDouble) {
  scValue i = Constant(valINT, 2);
  scValue d = Constant(valDOUBLE, 0.5);
  // The int takes the kind of its partner: 2 with 0.5 becomes 2.0, so both can be folded as
  // doubles.
  scvalUnifyConstants(&i, &d);
  EXPECT_EQ(scvalGetValType(&i), valDOUBLE);
  EXPECT_EQ(scvalImmidiateValue(&i), 2.0);

  scValue memory = Memory(valINT, areaDATA, 4);
  scValue d2 = Constant(valDOUBLE, 0.5);
  // Unlike unifying constants, promoting leaves an int variable in memory as an int, even beside a
  // double constant.
  scvalPromoteToDouble(&memory, &d2);
  EXPECT_EQ(scvalGetValType(&memory), valINT) << "values in memory are left alone";
}

TEST_F(VarsTest, Casts) {
  struct Case { scValue value; scSymbolEntry* target; const char* error; int kind; const char* why; };
  // An empty error text marks a cast that must succeed, and only then is kind compared. In the
  // refused rows it is just a filler 0.
  const Case cases[] = {
      {Memory(valSHORT, areaDATA, 4), TypeSymbol(valINT), "Illegal cast ", 0, "short sources are refused"},
      {Memory(valCHAR, areaDATA, 4), TypeSymbol(valINT), "", valINT, "char to int is allowed"},
      {Memory(valINT, areaDATA, 4, "*"), TypeSymbol(valINT), "", valINT,
       "a pointer cast to int is typed int (it kept the pointer type, so a call chose pointer overloads)"},
      {Memory(valFLOAT, areaDATA, 4), TypeSymbol(valINT, "*"), "Illegal cast from floating to pointer", 0,
       "floating to pointer"},
      {Memory(valCHAR, areaDATA, 4), TypeSymbol(valCHAR, "*"), "Illegal cast to pointer", 0,
       "a pointer needs 4 bytes"},
      {Memory(valINT, areaDATA, 4), TypeSymbol(valCHAR, "*"), "", valPOINTER, "int to pointer"},
      {Memory(valINT, areaDATA, 4), TypeSymbol(valCHAR), "Illegal cast ", 0, "no char targets"},
      {Memory(valINT, areaDATA, 4), TypeSymbol(valDOUBLE), "", valDOUBLE, "int to double"},
      {Memory(valDOUBLE, areaDATA, 4), TypeSymbol(valFIXED), "", valFIXED, "double to fixed"},
  };
  // Each row is cast on a copy, since scvalCast changes the value's type in place.
  for (Case c : cases) {
    const std::string error = ErrorOf([&] { scvalCast(&c.value, c.target); });
    if (c.error[0]) {
      EXPECT_EQ(error, std::string("(  0) Error :") + c.error) << c.why;
      EXPECT_EQ(scError_Number, 4) << c.why;
    } else {
      EXPECT_EQ(error, "") << c.why;
      EXPECT_EQ(scvalGetValType(&c.value), c.kind) << c.why;
    }
  }
  scValue value = Memory(valINT, areaDATA, 4);
  // Source and target are both int, so no conversion is needed, yet the type must still be taken
  // over from the target, flag included.
  scvalCast(&value, TypeSymbol(valINT, nullptr, typUNSIGNED));
  EXPECT_TRUE(value.type.flags & typUNSIGNED) << "the target's unsigned flag stays";
}

}  // namespace
