// The encoder's value layer: which instructions come out for which operand values.
// Loads and conversions that the value operations emit come back through scEmit, so
// the code buffer holds the whole sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DadU/Src/Error.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpu.h"
#include "DadU/Src/Vcpucode.h"
#include "tests/DadU/Src/VcpuAsm.h"

namespace {

// Drives scvcpuEmit with hand-built operands and compares the disassembled code buffer, as text,
// with an exact expected listing. The fixture gives each test an empty register table and a fresh
// buffer; the helpers build register, memory and constant operands. Code buffer, register table
// and error message are globals, so a table test restarts whichever of them its rows depend on. A
// listing is taken once the emits are done, because taking it also aligns the code. Failure cases
// expect a thrown trap and then read the message left in the global.
class VcpucodeSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scMem_Forget();
    scError_Clear();
    std::memset(scvalRegisters, 0, sizeof scvalRegisters);
    scvcpuBegin();
  }
  void TearDown() override { scMem_FreeAll(); }

  static std::string Listing() {
    scvcpuAlign();
    // The copied range is half-open, so a length of zero gives an empty string; the rows that
    // expect no jump at all rely on this.
    return vcpuasm::Disassemble({scCode.data, scCode.data + scCode.length});
  }
};

// Value-initialisation leaves each field not set here at zero, so without typeFlags the operand
// counts as signed. Building one does not enter it in scvalRegisters, so the allocator still sees
// that register as free.
scValue Register(int kind, int reg, uint32_t typeFlags = 0) {
  scValue value{};
  value.adr.address = reg;
  value.adr.flags = adrREGISTER;
  value.type.flags = typeFlags;
  value.type.main.index = kind;
  return value;
}

// The area flag selects the base and the address is a signed offset from it, which is why a frame
// slot at -2 prints as [frame+-2].
scValue Memory(int kind, uint32_t area, int32_t offset) {
  scValue value{};
  value.adr.address = offset;
  value.adr.flags = area | adrIMMEDIATE;
  value.type.main.index = kind;
  return value;
}

scValue Constant(int kind, double number) {
  // Left uninitialised because scvalMakeImmediate is relied on to fill it in.
  scValue value;
  scvalMakeImmediate(&value, kind, number);
  return value;
}

// The operands are taken by value because scvcpuEmit may rewrite what it is given. Such changes
// are lost here, so a test that inspects an operand afterwards calls scvcpuEmit directly.
void Emit(scOp op, scValue a, scValue b) { scvcpuEmit(uint32_t(op), &a, &b); }

// The listing must match in full, including the newline after each instruction, so an extra load
// or conversion fails the row. The last field is only printed on failure.
struct SelectCase {
  scOp op;
  scValue a;
  scValue b;
  const char* listing;
  const char* why;
};

TEST_F(VcpucodeSelectTest, OpcodeFollowsTheOperandKinds) {
  // Fixed values carry 16 fraction bits, so the int 2 becomes 2 * 65536 = 131072 and 1 becomes
  // 65536. The float row expects the bit pattern of 1.5f, 0x3FC00000, which prints as 1069547520.
  const SelectCase cases[] = {
      {scOp::MOV, Register(valINT, 2), Constant(valINT, 5), "MOV r2, 5\n", "plain int"},
      {scOp::MOV, Register(valDOUBLE, 2), Constant(valDOUBLE, 1.0), "DMOV r2, 1.0\n",
       "a double constant takes two words, low first"},
      {scOp::ADD, Register(valDOUBLE, 2), Register(valDOUBLE, 4), "DADD r2, r4\n", "double add"},
      {scOp::CMPL, Register(valDOUBLE, 2), Constant(valDOUBLE, 0.5), "DCMPL r2, 0.5\n",
       "double compare"},
      {scOp::CMPL, Register(valINT, 2, typUNSIGNED), Register(valINT, 3), "OPTIONS 1\nCMPL r2, r3\n",
       "an unsigned operand gets OPTIONS 1 first"},
      {scOp::SHR, Register(valINT, 2), Register(valINT, 3, typUNSIGNED), "OPTIONS 1\nSHR r2, r3\n",
       "either operand unsigned"},
      {scOp::CMPE, Register(valINT, 2, typUNSIGNED), Register(valINT, 3), "CMPE r2, r3\n",
       "CMPE has no unsigned form"},
      {scOp::MUL, Register(valFIXED, 2), Register(valFIXED, 3), "FIXMUL r2, r3\n", "fixed multiply"},
      {scOp::DIV, Register(valFIXED, 2), Constant(valINT, 2), "FIXDIV r2, 131072\n",
       "an int constant meeting a fixed becomes fixed"},
      {scOp::MOV, Register(valINT, 2), Memory(valCHAR, areaDATA, 4), "CMOV r2, [data+4]\n",
       "a char is read with CMOV"},
      {scOp::MOV, Register(valINT, 2), Memory(valSHORT, areaFRAME, -2),
       "WMOV r2, [frame+-2]\nSHL r2, 16\nSHR r2, 16\n",
       "a short is read with WMOV and takes its sign (WMOV zero-extends)"},
      {scOp::MOV, Register(valINT, 2),
       [] {
         // Without the flag, a stored -2 loads as 65534, SHL by 16 gives 0xFFFE0000 and the signed
         // SHR brings back -2. With it, 65534 is already the right value and both shifts must be
         // absent.
         scValue value = Memory(valSHORT, areaFRAME, -2);
         value.type.flags |= typUNSIGNED;
         return value;
       }(),
       "WMOV r2, [frame+-2]\n", "an unsigned short keeps the zero extension"},
      {scOp::MOV, Memory(valCHAR, areaDATA, 4), Register(valINT, 2), "CMOV [data+4], r2\n",
       "a char is written with CMOV"},
      {scOp::MOV, Memory(valSHORT, areaDATA, 4), Constant(valINT, 7), "WMOV [data+4], 7\n",
       "a short is written with WMOV"},
      {scOp::MOV, Memory(valFLOAT, areaDATA, 8), Constant(valDOUBLE, 1.5), "MOV [data+8], 1069547520\n",
       "a constant stored into a float becomes float bits"},
      {scOp::MOV, Memory(valFLOAT, areaDATA, 8), Register(valDOUBLE, 2), "DFLT [data+8], r2\n",
       "a double stored into a float is rounded with DFLT"},
      {scOp::MOV, Memory(valFLOAT, areaDATA, 8), Memory(valFLOAT, areaDATA, 12), "MOV [data+8], [data+12]\n",
       "float to float is a plain move"},
      {scOp::ADD, Memory(valDOUBLE, areaDATA, 8), Constant(valINT, 1), "DADD [data+8], 1.0\n",
       "an int constant added to a double in memory becomes a double"},
      {scOp::MOV, Memory(valFIXED, areaDATA, 8), Constant(valINT, 1), "MOV [data+8], 65536\n",
       "an int constant stored into a fixed becomes 1.0 fixed"},
      {scOp::IDBL, Register(valDOUBLE, 2), Memory(valINT, areaDATA, 0), "IDBL r2, [data+0]\n",
       "conversions are taken as they are"},
  };
  for (const SelectCase& c : cases) {
    // Restarts the buffer so that the listing holds this row's code alone.
    scvcpuBegin();
    Emit(c.op, c.a, c.b);
    EXPECT_EQ(Listing(), c.listing) << c.why;
  }
}

// OPTIONS 1 stays set until an instruction with an unsigned form takes it, so it goes
// only before one: an unsigned operand that meets a double or a fixed value ends in an
// instruction without that form, and a bit left set would make the next signed
// division, comparison or shift unsigned.
TEST_F(VcpucodeSelectTest, OptionsOnlyBeforeAnInstructionThatTakesIt) {
  // The int operand is converted in two ways. For a double it goes to a free register, r2, since
  // the result needs a pair; for a fixed it is shifted in place in r4, so 3 becomes 196608.
  const SelectCase cases[] = {
      {scOp::DIV, Register(valDOUBLE, 6), Register(valINT, 4, typUNSIGNED), "IDBL r2, r4\nDDIV r6, r2\n",
       "an unsigned int divides a double"},
      {scOp::CMPL, Register(valDOUBLE, 6), Register(valINT, 4, typUNSIGNED), "IDBL r2, r4\nDCMPL r6, r2\n",
       "an unsigned int compared with a double"},
      {scOp::DIV, Register(valFIXED, 6), Register(valINT, 4, typUNSIGNED), "SHL r4, 16\nFIXDIV r6, r4\n",
       "an unsigned int divides a fixed"},
      {scOp::DIV, Register(valINT, 6, typUNSIGNED), Register(valINT, 4), "OPTIONS 1\nDIV r6, r4\n",
       "two ints still divide unsigned"},
      {scOp::DIV, Register(valINT, 6, typUNSIGNED), Memory(valCHAR, areaDATA, 4),
       "CMOV r2, [data+4]\nOPTIONS 1\nDIV r6, r2\n", "the bit is set after the load, right before its user"},
  };
  for (const SelectCase& c : cases) {
    scvcpuBegin();
    // Drops the previous row's entries, which point at a local of an iteration that has ended.
    std::memset(scvalRegisters, 0, sizeof scvalRegisters);
    // The rows are const and scvcpuEmit takes pointers it may write through, so it works on
    // copies.
    scValue a = c.a, b = c.b;
    // The operands hold their registers, as the expression compiler's would.
    for (int reg : {4, 5, 6, 7}) scvalRegisters[reg] = &a;
    scvcpuEmit(uint32_t(c.op), &a, &b);
    EXPECT_EQ(Listing(), c.listing) << c.why;
  }
}

TEST_F(VcpucodeSelectTest, DoubleComparisonLeavesAnIntegerRegister) {
  // The comparison reads register pairs but yields an int, and scvcpuEmit records that by
  // rewriting the left operand. If the kind stayed double, a following operation on the result
  // would select a double instruction.
  scValue a = Register(valDOUBLE, 2), b = Register(valDOUBLE, 4);
  scvcpuEmit(uint32_t(scOp::CMPG), &a, &b);
  EXPECT_EQ(Listing(), "DCMPG r2, r4\n");
  EXPECT_EQ(a.adr.flags, adrREGISTER);
  EXPECT_EQ(scvalGetValType(&a), valINT);
}

TEST_F(VcpucodeSelectTest, ConstantConditionsBecomeAJumpOrNothing) {
  struct Case { scOp op; int condition; const char* listing; const char* why; };
  // The condition is known at compile time, so no test of it is emitted. The target is the
  // constant 0, yet the listing shows -8: the jump operand is a displacement, not the target
  // itself.
  const Case cases[] = {
      {scOp::JTRUE, 1, "JMP -8\n", "JTRUE on non-zero always jumps"},
      {scOp::JTRUE, 0, "", "JTRUE on zero never jumps"},
      {scOp::JFALSE, 0, "JMP -8\n", "JFALSE on zero always jumps"},
      {scOp::JFALSE, 3, "", "JFALSE on non-zero never jumps"},
  };
  for (const Case& c : cases) {
    scvcpuBegin();
    Emit(c.op, Constant(valINT, c.condition), Constant(valINT, 0));
    EXPECT_EQ(Listing(), c.listing) << c.why;
  }
}

TEST_F(VcpucodeSelectTest, OneOperandForms) {
  scValue text = Memory(valCHAR, areaCONST, 12);
  // With this flag the operand means the address of the text, not the char stored there, so PUSH
  // selects PUSHADR.
  text.adr.flags |= adrADDRESS;
  scvcpuEmit(uint32_t(scOp::PUSH), &text, nullptr);
  scValue pair = Register(valDOUBLE, 4);
  scvcpuEmit(uint32_t(scOp::PUSH), &pair, nullptr);
  // Reuses the operand just pushed, so PUSH must leave it a double in r4 for DNEG r4 to come out.
  scvcpuEmit(uint32_t(scOp::NEG), &pair, nullptr);
  // Passed in place of an operation, with no operands, and expected in the code as one raw word.
  scvcpuEmit(kStatementBoundary, nullptr, nullptr);
  EXPECT_EQ(Listing(), "PUSHADR [const+12]\nDPUSH r4\nDNEG r4\n.word 305419776\n");
}

TEST_F(VcpucodeSelectTest, OperationOnACharInMemoryStoresBackWithCmov) {
  // A double in memory is added to directly, but a char has to pass through a register. With the
  // register table empty, that register is r2.
  Emit(scOp::ADD, Memory(valCHAR, areaDATA, 4), Constant(valINT, 1));
  EXPECT_EQ(Listing(), "CMOV r2, [data+4]\nADD r2, 1\nCMOV [data+4], r2\n")
      << "load into a register, operate, store the byte back";
}

TEST_F(VcpucodeSelectTest, CodeGenerationErrors) {
  struct Case { scOp op; bool isAddress; int kind; const char* message; };
  const Case cases[] = {
      {scOp::MOD, false, valDOUBLE, "Invalid `MOD' operand for floating"},
      {scOp::MOV, true, valINT, "Code generation error for MOV with ADDRESS value"},
      {scOp::NOT, false, valDOUBLE, "Code generation error for NOT with double"},
      {scOp::POP, true, valINT, "Code generation error for POP with ADDRESS value"},
  };
  for (const Case& c : cases) {
    // Clears the message so that a row cannot pass on the text left by the one before.
    scError_Clear();
    scValue a = Register(c.kind, 2), b = Register(c.kind, 4);
    // Replaces the left operand with the address of a constant; the row's kind then applies only
    // to the right one.
    if (c.isAddress) a = Memory(valCHAR, areaCONST, 0), a.adr.flags |= adrADDRESS;
    try {
      scvcpuEmit(uint32_t(c.op), &a, &b);
      // Reached only when nothing was thrown. It does not stop the test, so the message check and
      // the remaining rows still run.
      ADD_FAILURE() << c.message << ": no error";
    } catch (const scCompileTrap& trap) {
      EXPECT_EQ(trap.number, kErrorCodeGeneration);
    }
    EXPECT_NE(std::string(scError_Message).find(c.message), std::string::npos) << scError_Message;
  }
  scError_Clear();
  // Both operands are null, so the error has to be raised without reading either of them.
  EXPECT_THROW(scvcpuEmit(77, nullptr, nullptr), scCompileTrap);
  EXPECT_NE(std::string(scError_Message).find("Code generation error for more than 2 opcodes"),
            std::string::npos);
}

}  // namespace
