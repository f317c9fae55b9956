/*
 * Checks the VCPU code encoder from several sides. Tests emit instructions through the Emit
 * helpers into the shared scCode buffer, then compare the result with the test assembler, with
 * hand-written words, or with what the test machine computes when it runs the code. The encoder
 * keeps global state: scCode_Pos is the place where the next instruction goes, and scCode.length
 * is the number of bytes Code() hands over. A jump or call whose target is not yet known is
 * emitted with target 0 and written again later by moving scCode_Pos back, after which position
 * and length must be restored. The last tests cover the opcode variant lookups and the
 * disassembler.
 */
#include "DadU/Src/Vcpucode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DadU/Src/Error.h"
#include "tests/DadU/Src/VcpuHarness.h"

namespace {

class VcpucodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scMem_Forget();
    scError_Clear();
    scvcpuBegin();
  }
  void TearDown() override { scMem_FreeAll(); }

  // Copies scCode.length bytes, whatever scCode_Pos says, so a test that moved the position back
  // must set the length before it calls this. The braces hold two pointers, which selects the
  // vector's range constructor and not a list of two bytes.
  static std::vector<uint8_t> Code() { return {scCode.data, scCode.data + scCode.length}; }
};

// A null operand pointer tells the encoder that the operand is absent. The three overloads let a
// test pass operands as temporaries, which stay alive until the encode call returns.
void Emit(scOp op) { scvcpuEncode(op, nullptr, nullptr); }
void Emit(scOp op, const scvcpuOperand& a) { scvcpuEncode(op, &a, nullptr); }
void Emit(scOp op, const scvcpuOperand& a, const scvcpuOperand& b) { scvcpuEncode(op, &a, &b); }

// The encoder and the test assembler are written apart from each other: each row
// emits through the encoder and must give exactly the bytes the assembler makes.
struct EncodeCase {
  // A closure and not a ready result, because the instructions must go into the buffer after the
  // loop has called scvcpuBegin for this row.
  std::function<void()> emit;
  // Source for the test assembler. Where a row has a jump or call, the label start stands at
  // offset 0, the same target the closure passes.
  const char* assembly;
  const char* why;
};

TEST_F(VcpucodeTest, EncodingMatchesTheAssembler) {
  const EncodeCase cases[] = {
      {[] { Emit(scOp::ENTER); Emit(scOp::RET); Emit(scOp::MOV, scvcpuRegister(0), scvcpuImmediate(1)); },
       "ENTER; RET; MOV r0, 1", "operand-less opcodes pack, the next instruction pads with NOP"},
      {[] { Emit(scOp::PUSH, scvcpuMemory(3, -8)); }, "PUSH [frame+-8]", "one operand in the frame"},
      {[] { Emit(scOp::POP, scvcpuMemoryAt(0, 5)); }, "POP [r5]", "absolute address in a register"},
      {[] { Emit(scOp::DPUSH, scvcpuImmediateDouble(2.5)); }, "DPUSH 2.5", "DPUSH takes two immediate words"},
      {[] { Emit(scOp::DPUSH, scvcpuMemory(2, 16)); }, "DPUSH [data+16]", "a memory DPUSH takes one word"},
      {[] { Emit(scOp::ADD, scvcpuMemory(2, 4), scvcpuMemory(1, 8)); }, "ADD [data+4], [const+8]",
       "two memory operands with immediates"},
      {[] { Emit(scOp::SUB, scvcpuMemoryAt(3, 7), scvcpuRegister(200)); }, "SUB [frame+r7], r200",
       "memory through a register and a register"},
      {[] { Emit(scOp::MOV, scvcpuRegister(0), scvcpuMemory(0, 12)); }, "MOV r0, [import+12]",
       "an import slot"},
      {[] { Emit(scOp::DMOV, scvcpuRegister(2), scvcpuImmediateDouble(1.0)); }, "DMOV r2, 1.0",
       "a double immediate, low word first"},
      {[] { Emit(scOp::DINT, scvcpuRegister(2), scvcpuMemory(1, 0)); }, "DINT r2, [const+0]",
       "DINT's operand b is one word"},
      {[] { scvcpuEmitWord(kStatementBoundary); }, ".word 0x12345600", "the statement boundary word"},
      {[] { Emit(scOp::CLI); scvcpuEmitWord(kStatementBoundary); }, "CLI; .word 0x12345600",
       "a raw word pads the open packed word"},
      {[] { Emit(scOp::CALL, scvcpuImmediate(0)); }, "start: CALL start", "CALL targets stay absolute"},
      {[] { Emit(scOp::NOP); Emit(scOp::JMP, scvcpuImmediate(0)); }, "start: NOP; JMP start",
       "a JMP target becomes relative to the instruction end"},
      {[] { Emit(scOp::JFALSE, scvcpuRegister(4), scvcpuImmediate(0)); }, "start: JFALSE r4, start",
       "a JFALSE target becomes relative"},
      {[] { Emit(scOp::JTRUE, scvcpuMemory(2, 0), scvcpuImmediate(0)); }, "start: JTRUE [data+0], start",
       "relative after operand a's immediate"},
      {[] { Emit(scOp::FORK, scvcpuImmediate(-1), scvcpuImmediate(-1)); }, "FORK -1, -1",
       "the fork end marker"},
  };
  for (const EncodeCase& c : cases) {
    // Starting again for each row puts its first instruction at offset 0, so target 0 means the
    // row's own start. In the row NOP; JMP the padded NOP word takes bytes 0 to 3 and JMP takes 4
    // to 11, so the stored target is 0 - 12 = -12.
    scvcpuBegin();
    c.emit();
    scvcpuAlign();
    EXPECT_EQ(Code(), vcpuasm::Assemble(c.assembly)) << c.why << "\n" << vcpuasm::Disassemble(Code());
  }
}

// The same forms as stored words, bit by bit, so the encoder and the assembler cannot
// agree on a layout the machine's code format does not have.
TEST_F(VcpucodeTest, InstructionWordsHaveTheDocumentedBits) {
  struct WordsCase {
    std::function<void()> emit;
    std::vector<uint32_t> words;
    const char* why;
  };
  // Words are written as numbers whose lowest byte comes first in the code. In 0x000024CF byte 0
  // is CF, with bits 6 and 7 set for two memory operands, and byte 1 is 24, whose bits 1-2 give
  // base 2 and bits 5-6 give base 1. For JTRUE the instruction is three words long, so target 0 is
  // stored as 0 - 12, which is 0xFFFFFFF4.
  const WordsCase cases[] = {
      {[] { Emit(scOp::ENTER); Emit(scOp::RET); Emit(scOp::MOV, scvcpuRegister(0), scvcpuImmediate(1)); },
       {0x3D3D373Bu, 0x0000010Bu, 1}, "bytes 59 55 61 61, then MOV with byte 1 bit 0 for a register a"},
      {[] { Emit(scOp::PUSH, scvcpuMemory(3, -8)); }, {0x00000D01u, 0xFFFFFFF8u},
       "one operand: byte 1 bit 0 memory, bits 2-3 the frame base"},
      {[] { Emit(scOp::POP, scvcpuMemoryAt(0, 5)); }, {0x00050304u},
       "one operand: byte 1 bit 1 register, byte 2 its number"},
      {[] { Emit(scOp::DPUSH, scvcpuImmediateDouble(2.5)); }, {0x00000003u, 0, 0x40040000u},
       "a double immediate: low word, then high"},
      {[] { Emit(scOp::ADD, scvcpuMemory(2, 4), scvcpuMemory(1, 8)); }, {0x000024CFu, 4, 8},
       "two operands: byte 0 bits 6 and 7 memory, byte 1 bits 1-2 and 5-6 the bases"},
      {[] { Emit(scOp::SUB, scvcpuMemoryAt(3, 7), scvcpuRegister(200)); }, {0xC8071750u},
       "two operands: byte 1 bits 0 and 4 registers, bytes 2 and 3 their numbers"},
      {[] { Emit(scOp::DFIX, scvcpuRegister(2), scvcpuImmediateDouble(1.5)); }, {0x00020134u, 0, 0x3FF80000u},
       "DFIX takes a double immediate"},
      {[] { Emit(scOp::JTRUE, scvcpuMemory(2, 0), scvcpuImmediate(0)); }, {0x00000460u, 0, 0xFFFFFFF4u},
       "a JTRUE target relative to the end of the instruction"},
  };
  for (const WordsCase& c : cases) {
    scvcpuBegin();
    c.emit();
    scvcpuAlign();
    // The align above fills the last word, so the length is a multiple of 4 and the division drops
    // nothing.
    std::vector<uint32_t> words(scCode.length / 4);
    std::memcpy(words.data(), scCode.data, words.size() * 4);
    EXPECT_EQ(words, c.words) << c.why;
  }
}

TEST_F(VcpucodeTest, PatchingAPlaceholderJumpKeepsTheCodeAfterIt) {
  Emit(scOp::MOV, scvcpuRegister(0), scvcpuImmediate(1));
  // The MOV before it ends with an immediate word, so no packed word is open and this is exactly
  // where the JMP begins, at offset 8.
  const int32_t placeholder = scCode_Pos;
  Emit(scOp::JMP, scvcpuImmediate(0));
  Emit(scOp::MOV, scvcpuRegister(0), scvcpuImmediate(2));
  const int32_t target = scCode_Pos;
  Emit(scOp::RET);
  scvcpuAlign();

  const int32_t end = scCode_Pos;
  // Writing over the placeholder works only because both forms of JMP have the same size, an
  // opcode word and one immediate. The MOV at offset 16 therefore stays whole.
  scCode_Pos = placeholder;
  // The encoder takes the absolute target 24 and stores it relative to the end of this JMP: 24 -
  // 16 = 8, the number the disassembly below shows.
  Emit(scOp::JMP, scvcpuImmediate(target));
  scCode_Pos = end;
  // Code() goes by the length, so it must cover the instructions after the patched one too.
  scCode.length = end;

  EXPECT_EQ(vcpuasm::Disassemble(Code()), "MOV r0, 1\nJMP 8\nMOV r0, 2\nRET\nNOP\nNOP\nNOP\n");
  vcpuasm::ImageParts parts;
  parts.code = Code();
  vcpuasm::Machine machine(parts);
  // ASSERT and not EXPECT: register values mean nothing if the run did not come to its return.
  ASSERT_EQ(machine.Run(), kVcpuReturned) << scError_Message;
  EXPECT_EQ(machine.reg[0], 1u) << "the patched jump skips the second MOV";
}

// A function and a loop emitted by the encoder and run by the machine: the sum of the
// halves of 1..10 computed through calls and double arithmetic.
TEST_F(VcpucodeTest, EmittedProgramRuns) {
  // A double takes two registers, so r0 stands for r0:r1 and r2 for r2:r3. That is why the counter
  // sits in r4.
  const scvcpuOperand r0 = scvcpuRegister(0), r2 = scvcpuRegister(2), r4 = scvcpuRegister(4);
  Emit(scOp::IDBL, r2, scvcpuImmediate(0));  // r2:r3 = 0.0, the sum
  Emit(scOp::MOV, r4, scvcpuImmediate(10));  // r4 = the counter
  const int32_t loop = scCode_Pos;
  Emit(scOp::PUSH, r4);
  const int32_t call = scCode_Pos;
  Emit(scOp::CALL, scvcpuImmediate(0));  // patched below
  // Drops the 4-byte argument pushed before the call; half itself leaves it on the stack.
  Emit(scOp::ADD, scvcpuRegister(R_SP), scvcpuImmediate(4));
  Emit(scOp::DADD, r2, r0);
  Emit(scOp::SUB, r4, scvcpuImmediate(1));
  // Jumps back while r4 is not zero, so the body runs for 10, 9, ... 1 and ends when the
  // subtraction gives 0.
  Emit(scOp::JTRUE, r4, scvcpuImmediate(loop));
  Emit(scOp::DMOV, r0, r2);
  Emit(scOp::RET);
  // Without this, ENTER would be packed into the word that RET opened, and half would not begin on
  // a word of its own.
  scvcpuAlign();
  const int32_t half = scCode_Pos;  // double half(int n): n / 2.0
  Emit(scOp::ENTER);
  Emit(scOp::IDBL, r0, scvcpuMemory(3, 8));
  Emit(scOp::DDIV, r0, scvcpuImmediateDouble(2.0));
  Emit(scOp::LEAVE);
  Emit(scOp::RET);
  scvcpuAlign();
  const int32_t end = scCode_Pos;
  // CALL keeps an absolute target, so the patch stores half as it is. The size equals that of the
  // placeholder, and the ADD behind it is not touched.
  scCode_Pos = call;
  Emit(scOp::CALL, scvcpuImmediate(half));
  scCode_Pos = end;
  scCode.length = end;

  vcpuasm::ImageParts parts;
  parts.code = Code();
  vcpuasm::Machine machine(parts);
  ASSERT_EQ(machine.Run(), kVcpuReturned) << scError_Message << "\n" << vcpuasm::Disassemble(Code());
  // (1 + 2 + ... + 10) / 2 = 55 / 2 = 27.5, which a double holds exactly, so plain equality is
  // enough.
  EXPECT_EQ(machine.Double(0), 27.5);
}

// The two lookups treat an opcode without a variant differently: the fixed one hands the opcode
// back unchanged, while the double one raises a compile error, as the next test shows.
TEST_F(VcpucodeTest, TypedVariantsOfOpcodes) {
  EXPECT_EQ(scvcpuDoubleOp(scOp::MOV), scOp::DMOV);
  EXPECT_EQ(scvcpuDoubleOp(scOp::CMPNL), scOp::DCMPNL);
  EXPECT_EQ(scvcpuFixedOp(scOp::MUL), scOp::FIXMUL);
  EXPECT_EQ(scvcpuFixedOp(scOp::DIV), scOp::FIXDIV);
  EXPECT_EQ(scvcpuFixedOp(scOp::ADD), scOp::ADD) << "other opcodes have no fixed variant";
}

TEST_F(VcpucodeTest, DoubleVariantOfAnOpcodeWithoutOneIsACodeGenerationError) {
  try {
    scvcpuDoubleOp(scOp::MOD);
    // Reached only when nothing was thrown. FAIL also leaves the test, so the message check below
    // runs only after a trap was caught.
    FAIL() << "no compile error";
  } catch (const scCompileTrap& trap) {
    EXPECT_EQ(trap.number, kErrorCodeGeneration);
  }
  EXPECT_NE(std::string(scError_Message).find("Invalid `MOD' operand for floating"), std::string::npos)
      << scError_Message;
}

TEST_F(VcpucodeTest, DisassemblerReadsBackWhatTheAssemblerWrites) {
  // The text must already be in the form the disassembler prints, for instance the raw word in
  // decimal. CLI, STI and two NOPs fill one packed word exactly, so the assembler adds no padding
  // that would show up as extra NOP lines.
  const char* const source =
      "MOV r0, [data+4]\nDADD r2, 1.5\nJTRUE [frame+r3], -8\nCLI\nSTI\nNOP\nNOP\n"
      "PUSH [import+12]\n.word 305419776\n";
  EXPECT_EQ(vcpuasm::Disassemble(vcpuasm::Assemble(source)), source);
}

}  // namespace
