/*
 * Runs short assembled programs on the virtual CPU and checks what they leave in registers,
 * memory, the stack and the error text. Most tests are tables: a row's text goes through the
 * assembler into a hand-built image, a Machine instance runs it, and the row's reason is printed
 * when a check fails. Host calls, calls into other instances and forks go through global
 * dispatcher slots and hooks, which the fixture empties around each of its tests; file-scope
 * variables carry what those callbacks saw back to the test body. The error state is global as
 * well and grows with each error, so tables of failing programs clear it per row. The last test
 * runs nothing: it compares assembled programs with the fuzz seed files on disk.
 */
#include "DadU/Src/Vcpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Error.h"
#include "tests/DadU/Src/VcpuHarness.h"

namespace {

using vcpuasm::Machine;

// The dispatcher slots, the hooks and the error state are process globals, so a test that left
// them set would change the next one. The programs below name the special registers by number:
// r241 is the address of the data area, r243 that of the stack area, r244 R_IP, r245 the stack
// pointer (an offset that falls as words are pushed), r246 the frame address, r247 the COPY length
// and r249 the CLI nesting count.
class VcpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A runtime error is appended to the text already there, so a message left by an earlier test
    // would break exact comparisons.
    scError_Clear();
    for (auto& slot : scDispatchers) slot = nullptr;
    scVcpu_Hooks = {};
  }
  // Emptying the slots and hooks here as well keeps a test's callbacks, and the file-scope
  // pointers they use, from being reached after its machines are gone.
  void TearDown() override {
    for (auto& slot : scDispatchers) slot = nullptr;
    scVcpu_Hooks = {};
  }
};

struct IntCase {
  const char* program;  // leaves its result in r0 and returns
  uint32_t expected;
  const char* why;
};

// Runs a case's program to its end and checks register 0 and the empty stack after.
void ExpectResult(const IntCase& c, vcpuasm::ImageParts parts) {
  // parts is a copy, so the caller can hand the same constants and import slots to every row while
  // only the code changes here.
  parts.code = vcpuasm::Assemble(c.program);
  Machine machine(parts);
  // ASSERT in a helper returns from the helper alone: a failing row skips its own remaining
  // checks, and the caller's loop goes on with the next row.
  ASSERT_EQ(machine.Run(), kVcpuReturned) << c.why << ": " << scError_Message;
  EXPECT_EQ(machine.reg[0], c.expected) << c.why;
  // Machine::Run starts R_SP at the stack size, so finding that value again proves that the
  // program popped exactly what it pushed.
  EXPECT_EQ(machine.reg[R_SP], machine.image->stackSize) << c.why;
  // OPTIONS 1 sets this bit for the next instruction that heeds it; a bit still set at the end
  // would mean that nothing consumed it.
  EXPECT_EQ(machine.reg[R_OPTIONS] & 1, 0u) << c.why;
}

TEST_F(VcpuTest, IntegerOpcodes) {
  // Negative immediates are stored as their 32-bit pattern, so after OPTIONS 1 the -7 is
  // 4294967289 and halves to 2147483644, which is 0x7FFFFFFC. Fixed-point values have 16 fraction
  // bits: 0x18000 * 0x20000 is 0x300000000, and shifted right by 16 it gives 0x30000, or 3.0.
  // FIXDIV shifts the dividend left by 16 first, so INT_MIN / -1 is 2^47, whose low 32 bits are 0.
  // The two rows with two compares show that CMPL uses the OPTIONS bit up while CMPE passes it on.
  const IntCase cases[] = {
      {"MOV r0, 7; ADD r0, 5; RET", 12, "add"},
      {"MOV r0, 0x7FFFFFFF; ADD r0, 1; RET", 0x80000000u, "signed overflow wraps"},
      {"MOV r0, 3; SUB r0, 5; RET", 0xFFFFFFFEu, "sub below zero"},
      {"MOV r0, 0x10000; MUL r0, 0x10001; RET", 0x10000u, "mul keeps the low 32 bits"},
      {"MOV r0, -7; DIV r0, 2; RET", 0xFFFFFFFDu, "div truncates towards zero"},
      {"MOV r0, 0x80000000; DIV r0, -1; RET", 0x80000000u, "INT_MIN / -1 wraps to INT_MIN"},
      {"MOV r0, 0x80000000; MOD r0, -1; RET", 0, "INT_MIN % -1 is 0"},
      {"MOV r0, -7; MOD r0, 2; RET", 0xFFFFFFFFu, "mod takes the sign of a"},
      {"MOV r0, -7; OPTIONS 1; DIV r0, 2; RET", 0x7FFFFFFCu, "unsigned div after OPTIONS 1"},
      {"MOV r0, -7; OPTIONS 1; MOD r0, 10; RET", 9, "unsigned mod: 4294967289 % 10"},
      {"MOV r0, 5; NEG r0; RET", 0xFFFFFFFBu, "neg"},
      {"MOV r0, 0x80000000; NEG r0; RET", 0x80000000u, "neg of INT_MIN wraps"},
      {"MOV r0, 0; NOT r0; RET", 1, "not of zero"},
      {"MOV r0, 9; NOT r0; RET", 0, "not of non-zero"},
      {"MOV r0, 3; CMPE r0, 3; RET", 1, "equal"},
      {"MOV r0, -1; CMPL r0, 1; RET", 1, "signed less"},
      {"MOV r0, -1; OPTIONS 1; CMPL r0, 1; RET", 0, "unsigned less: 0xFFFFFFFF is large"},
      {"MOV r0, -1; OPTIONS 1; CMPL r0, 1; MOV r0, -1; CMPL r0, 1; RET", 1,
       "OPTIONS 1 affects one instruction"},
      {"MOV r0, -1; OPTIONS 1; CMPE r0, 1; MOV r0, -1; CMPL r0, 1; RET", 0,
       "CMPE ignores the bit and leaves it for the next one"},
      {"MOV r0, 2; CMPG r0, -3; RET", 1, "signed greater"},
      {"MOV r0, 2; OPTIONS 1; CMPG r0, -3; RET", 0, "unsigned greater"},
      {"MOV r0, 2; CMPNG r0, 2; RET", 1, "not greater when equal"},
      {"MOV r0, 2; CMPNL r0, 3; RET", 0, "not less fails"},
      {"MOV r0, 0xF0; AND r0, 0x3C; RET", 0x30, "and"},
      {"MOV r0, 0xF0; OR r0, 0x0F; RET", 0xFF, "or"},
      {"MOV r0, 0xFF; XOR r0, 0x0F; RET", 0xF0, "xor"},
      {"MOV r0, 2; ANDL r0, 0; RET", 0, "logical and"},
      {"MOV r0, 2; ORL r0, 0; RET", 1, "logical or"},
      {"MOV r0, 1; SHL r0, 33; RET", 2, "shift counts are taken modulo 32"},
      {"MOV r0, 1; SHL r0, 32; RET", 1, "shift by 32 is by 0"},
      {"MOV r0, -8; SHR r0, 1; RET", 0xFFFFFFFCu, "arithmetic shift right"},
      {"MOV r0, -8; OPTIONS 1; SHR r0, 1; RET", 0x7FFFFFFCu, "logical shift right after OPTIONS"},
      {"MOV r0, -8; SHR r0, 35; RET", 0xFFFFFFFFu, "shift right by 35 is by 3"},
      {"MOV r0, 0x00018000; FIXMUL r0, 0x00020000; RET", 0x00030000u, "1.5 * 2.0 fixed"},
      {"MOV r0, 0xFFFF8000; FIXMUL r0, 0x00020000; RET", 0xFFFF0000u, "-0.5 * 2.0 fixed"},
      {"MOV r0, 0x00030000; FIXDIV r0, 0x00020000; RET", 0x00018000u, "3 / 2 fixed"},
      {"MOV r0, 3; FIXDIV r0, 0; RET", 0x00030000u, "fixed division by zero shifts"},
      {"MOV r0, 0x80000000; FIXDIV r0, -1; RET", 0, "fixed INT_MIN / -1 keeps the low bits"},
      {"MOV r0, 0x12345678; CMOV r0, 0xFF; RET", 0xFF, "CMOV into a register zero-extends"},
      {"MOV r0, 0x12345678; WMOV r0, 0x8000; RET", 0x8000, "WMOV into a register zero-extends"},
      {"MOV r0, -5; CMOV r0, r0; RET", 0xFB, "CMOV takes the low byte"},
  };
  for (const IntCase& c : cases) ExpectResult(c, {});
}

// A double fills two neighbouring registers with the low word first, so Machine::Double(0) reads
// r0 and r1 together. isInteger picks which view of the result is compared.
struct DoubleCase {
  const char* program;  // leaves a double in r0:r1 or an integer in r0
  double expected;
  bool isInteger;
  const char* why;
};

TEST_F(VcpuTest, DoubleAndConversionOpcodes) {
  const double kNan = std::nan("");
  (void)kNan;
  // The assembler has no NaN literal, so the rows make one with 0.0 / 0.0 and observe it through a
  // compare or DINT. DCMPNL gives 0 for a NaN, so it must not be computed as the negation of
  // DCMPL. The rows with FDBL r0, r0 read a float from the very register whose pair they
  // overwrite. DFIX of 1.5 is 1.5 * 65536 = 98304, which is 0x18000.
  const DoubleCase cases[] = {
      {"DMOV r0, 1.5; DADD r0, 2.25; RET", 3.75, false, "dadd with an immediate pair"},
      {"DMOV r0, 1.5; DMOV r2, 0.5; DSUB r0, r2; RET", 1.0, false, "dsub of a register pair"},
      {"DMOV r0, 1.5; DMUL r0, -2.0; RET", -3.0, false, "dmul"},
      {"DMOV r0, 1.0; DDIV r0, 0.0; RET", INFINITY, false, "ddiv by zero is an infinity"},
      {"DMOV r0, 2.5; DNEG r0; RET", -2.5, false, "dneg"},
      {"DMOV r0, 2.0; DCMPE r0, 2.0; RET", 1, true, "dcmpe"},
      {"DMOV r0, 2.0; DCMPG r0, 1.0; RET", 1, true, "dcmpg"},
      {"DMOV r0, 2.0; DCMPL r0, 1.0; RET", 0, true, "dcmpl"},
      {"DMOV r0, 1.0; DCMPNG r0, 1.0; RET", 1, true, "dcmpng"},
      {"DMOV r0, 0.0; DDIV r0, 0.0; DCMPE r0, 0.0; RET", 0, true, "NaN is unequal"},
      {"DMOV r0, 0.0; DDIV r0, 0.0; DCMPNL r0, 0.0; RET", 0, true, "NaN is not not-less"},
      {"IDBL r0, -3; RET", -3.0, false, "int to double"},
      {"DINT r0, [const+0]; RET", -2, true, "-2.7 truncates to -2"},
      {"DMOV r2, 1.0e20; DINT r0, r2; RET", static_cast<double>(INT32_MIN), true,
       "out-of-range double to int is INT_MIN"},
      {"DMOV r2, 0.0; DDIV r2, 0.0; DINT r0, r2; RET", static_cast<double>(INT32_MIN), true,
       "NaN to int is INT_MIN"},
      {"FDBL r0, 1.5f; RET", 1.5, false, "float to double"},
      {"DMOV r2, 0.1; DFLT r0, r2; FDBL r0, r0; RET", static_cast<double>(0.1f), false,
       "double to float rounds"},
      {"DMOV r2, 1.0e300; DFLT r0, r2; FDBL r0, r0; RET", INFINITY, false,
       "a double beyond float range becomes infinity"},
      {"DFIX r0, 1.5; RET", 0x00018000, true, "double to fixed"},
      {"DFIX r0, 1.0e10; RET", static_cast<double>(INT32_MIN), true,
       "out-of-range double to fixed is INT_MIN"},
      {"FIXDBL r0, 0x8000; RET", 0.5, false, "fixed to double"},
      {"FIXDBL r0, 0xFFFF0000; RET", -1.0, false, "negative fixed to double"},
  };
  for (const DoubleCase& c : cases) {
    vcpuasm::ImageParts parts = Machine::Parts(c.program);
    // Each program gets -2.7 at offset 0 of its constant area, though only the [const+0] row reads
    // it. That row also shows that DINT takes its eight bytes from memory and drops the fraction,
    // giving -2 and not -3.
    const double minus27 = -2.7;
    parts.consts.resize(8);
    std::memcpy(parts.consts.data(), &minus27, 8);
    Machine machine(parts);
    ASSERT_EQ(machine.Run(), kVcpuReturned) << c.why << ": " << scError_Message;
    // Both sides are compared as signed 32-bit integers, since the register holds -2 as 0xFFFFFFFE
    // while the table holds it as a double.
    if (c.isInteger) {
      EXPECT_EQ(static_cast<int32_t>(machine.reg[0]), static_cast<int32_t>(c.expected)) << c.why;
    } else {
      // Exact equality is intended: the expected values are exactly representable, infinite, or
      // rounded the same way by the host, as 0.1f is. A NaN would fail here because it equals
      // nothing, itself included.
      EXPECT_EQ(machine.Double(0), c.expected) << c.why;
    }
  }
}

// One operation through every addressing mode, for both operands.
TEST_F(VcpuTest, AddressingModes) {
  // The offsets in the rows follow from instruction sizes: a word for the opcode, plus one for
  // each operand that is not a plain register. In the R_IP row the two MOVs with immediates take
  // bytes 0 to 15 and the register move 16 to 19, so r244 reads as 20. In the frame row SUB r245,
  // 8 reserves room below the frame before [frame-4] is written; otherwise the local would lie
  // outside the used stack.
  const IntCase cases[] = {
      {"MOV [data+8], 40; MOV r0, 2; ADD r0, [data+8]; RET", 42, "data area with an offset"},
      {"MOV r3, 8; MOV [data+r3], 40; MOV r0, [data+8]; ADD r0, 2; RET", 42, "data area with a register"},
      {"MOV r0, [const+4]; RET", 0x11223344u, "constant area"},
      {"MOV r0, [import+4]; RET", 0xCAFEu, "an immediate with base 0 reads the import slot"},
      {"MOV [import+4], 5; MOV r0, [import+4]; RET", 0xCAFEu, "the import slot copy is read-only"},
      {"MOV r3, r241; ADD r3, 12; MOV [r3], 42; MOV r0, [data+12]; RET", 42,
       "absolute address in a register"},
      {"ENTER; SUB r245, 8; MOV [frame-4], 42; MOV r0, [frame-4]; LEAVE; RET", 42,
       "frame-relative local"},
      {"MOV [data+0], 0x11223344; CMOV [data+0], 0xAA; MOV r0, [data+0]; RET", 0x112233AAu,
       "CMOV into memory writes one byte"},
      {"MOV [data+0], 0x11223344; WMOV [data+0], 0xBBAA; MOV r0, [data+0]; RET", 0x1122BBAAu,
       "WMOV into memory writes two bytes"},
      {"MOV [data+0], 0x11223344; MOV r0, 7; CMOV r0, [data+1]; RET", 0x33, "CMOV from memory"},
      {"MOV 5, 6; MOV r0, 1; RET", 1, "a write to an immediate is lost"},
      {"MOV [data+0], 1; MOV [data+4], 2; MOV r247, 8; COPY [data+16], [data+0]; "
       "MOV r0, [data+20]; RET", 2, "COPY moves R_COPYLEN bytes"},
      {"MOV [data+0], 1; MOV r247, 0; COPY [data+16], [data+0]; MOV r0, [data+16]; RET", 0,
       "COPY of zero bytes does nothing"},
      {"MOV r0, 0; MOV r1, 0; MOV r0, r244; RET", 20, "R_IP reads past the instruction"},
      {"MOV r244, skip; MOV r0, 1; RET; skip: MOV r0, 2; RET", 2, "writing R_IP jumps"},
  };
  vcpuasm::ImageParts parts;
  // Words are stored low byte first, so the bytes 44 33 22 11 at offset 4 read back as 0x11223344.
  parts.consts = {0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
  parts.importSlots = {0xCAFE};
  // The rows spell the slot as [import+4]; this ties that number to the harness's layout, where
  // slot i lies at i * 12 + 4.
  ASSERT_EQ(vcpuasm::ImportSlotOffset(0), 4u);
  for (const IntCase& c : cases) ExpectResult(c, parts);
}

TEST_F(VcpuTest, StackCallsAndFrames) {
  // CALL pushes the return offset and ENTER the old frame, so the last argument pushed lies at
  // [frame+8] and the one before it at [frame+12]: 22 + 20 is 42. The caller then removes both
  // with ADD r245, 8. In the DPUSH row the low word of 1.5 is 0 and the high word is not, so
  // popping them in the wrong order would make the compare fail. The JTRUE loop adds 5 + 4 + 3 + 2
  // + 1 = 15. The CLI row reads a nesting count of 1 after two CLI and one STI, then balances it.
  const IntCase cases[] = {
      {"PUSH 5; PUSH 7; POP r0; POP r1; SUB r0, r1; RET", 2, "push and pop are last in, first out"},
      {"DPUSH 1.5; POP r0; POP r1; DMOV r2, 1.5; CMPE r0, r2; RET", 1,
       "DPUSH puts the low word at the lower address"},
      {"PUSHADR [data+4]; POP r0; SUB r0, r241; RET", 4, "PUSHADR pushes the address"},
      {"MOV r3, 0; PUSHADR [abs+r3]; POP r0; ADD r0, 1; RET", 1,
       "PUSHADR only computes an address: a null one is pushed, not read"},
      {"MOV r3, 0; MOV r247, 0; COPY [abs+r3], [abs+r3]; MOV r0, 2; RET", 2,
       "COPY of zero bytes touches neither address"},
      {"PUSH 20; PUSH 22; CALL add; ADD r245, 8; RET; "
       "add: ENTER; MOV r0, [frame+8]; ADD r0, [frame+12]; LEAVE; RET", 42,
       "call with arguments through the frame"},
      {"MOV r0, 0; CALL f; ADD r0, 1; RET; f: MOV r0, 10; RET; NOP; NOP", 11,
       "RET returns past the CALL"},
      {"CALL f; MOV r0, r249; RET; f: .bytes 55 57 57 57", 0,
       "RET skips the rest of its packed word: no CLI runs"},
      {"MOV r1, 5; MOV r0, 0; loop: ADD r0, r1; SUB r1, 1; JTRUE r1, loop; RET", 15,
       "loop with JTRUE"},
      {"MOV r0, 1; JFALSE r0, skip; MOV r0, 2; skip: RET", 2, "JFALSE falls through on non-zero"},
      {"MOV r0, 1; JMP skip; MOV r0, 2; skip: RET", 1, "JMP"},
      {"MOV r0, 0; CLI; CLI; STI; MOV r0, r249; STI; RET", 1, "CLI nesting"},
  };
  for (const IntCase& c : cases) ExpectResult(c, {});
}

TEST_F(VcpuTest, PushAdrOfARegisterIsItsCellInTheRegisterFile) {
  Machine machine("PUSHADR r7; POP r0; RET");
  ASSERT_EQ(machine.Run(), kVcpuReturned);
  // instance->memory is the script-space address of the register file, where each register takes
  // four bytes, so the cell of r7 lies 28 bytes in.
  EXPECT_EQ(machine.reg[0], machine.instance->memory + 7 * 4);
}

TEST_F(VcpuTest, SlicesPauseAtStatementBoundaries) {
  // The raw words act as statement boundaries, the places where a slice can end. r0 takes a new
  // value after each of them, so its value at a pause tells which boundary stopped the machine.
  Machine machine(
      "MOV r0, 1; .word 0x12345600; MOV r0, 2; .word 0x12345600; MOV r0, 3;"
      ".word 0x12345600; MOV r0, 4; RET");
  EXPECT_EQ(machine.Run(2), kVcpuPaused);
  EXPECT_EQ(machine.reg[0], 2u) << "a slice of 2 pauses at the second boundary";
  // Resume leaves R_IP and the stack as the pause left them, while Run would start again at offset
  // 0. The program therefore goes on with MOV r0, 3 and stops at the third boundary.
  EXPECT_EQ(machine.Resume(0), kVcpuPaused);
  EXPECT_EQ(machine.reg[0], 3u) << "slice 0 pauses at the first boundary";
  EXPECT_EQ(machine.Resume(-1), kVcpuReturned);
  EXPECT_EQ(machine.reg[0], 4u);
  // Run resets R_IP, so the whole program goes past its three boundaries again, this time in one
  // go.
  EXPECT_EQ(machine.Run(-1), kVcpuReturned) << "slice -1 never pauses";
}

TEST_F(VcpuTest, CriticalSectionRunsOnPastBoundaries) {
  // A slice of 1 would normally pause at the first boundary, with r0 at 1. Both boundaries between
  // CLI and STI must be passed, so the pause comes at the one after STI, when r0 is already 3.
  Machine machine(
      "CLI; MOV r0, 1; .word 0x12345600; MOV r0, 2; .word 0x12345600; STI; MOV r0, 3;"
      ".word 0x12345600; MOV r0, 4; RET");
  EXPECT_EQ(machine.Run(1), kVcpuPaused);
  EXPECT_EQ(machine.reg[0], 3u);
}

TEST_F(VcpuTest, WaitPausesOnlyUnderASlice) {
  // The program holds no statement boundary, so under a slice only WAIT itself can cause the
  // pause. r0 still being 1 shows that the machine stopped before the second MOV.
  Machine machine("MOV r0, 1; WAIT; NOP; MOV r0, 2; RET");
  EXPECT_EQ(machine.Run(-1), kVcpuReturned) << "WAIT under slice -1 does nothing";
  EXPECT_EQ(machine.Run(5), kVcpuPaused);
  EXPECT_EQ(machine.reg[0], 1u);
  EXPECT_EQ(machine.Resume(5), kVcpuReturned);
  EXPECT_EQ(machine.reg[0], 2u);
}

// Every runtime error of the machine, and the faults the script space adds; the host
// goes on after each, and a following run of the same instance works.
struct ErrorCase {
  const char* program;
  const char* message;  // the text after the "Runtime error  in `Test':" prefix
  const char* why;
};

// A dispatcher is a plain function with no context argument of its own, so it leaves what it
// received in this file-scope variable for the test to read.
uint32_t lastFunction = 0;
// Adds up the words of the parameter block, so the sum shows that the right bytes arrived. The
// bound i + 4 <= size keeps the reads inside the block: a size of 0 gives 0, and a tail shorter
// than a word is ignored. It writes the result on each call, even where the script asked for none.
void AddDispatcher(uint32_t* result, uint32_t function, uint8_t* block, int32_t size, uint32_t) {
  lastFunction = function;
  uint32_t sum = 0;
  for (int32_t i = 0; i + 4 <= size; i += 4) {
    uint32_t word;
    std::memcpy(&word, block + i, 4);
    sum += word;
  }
  *result = sum;
}
// Sets the error number and no text, which is how a host function reports a failure to the
// machine: the script is stopped after the call returns. Other tests put it in a slot that only
// has to be non-empty.
void PriorityDispatcher(uint32_t*, uint32_t, uint8_t*, int32_t, uint32_t) {
  scError_Number = kErrorPriority;
}

TEST_F(VcpuTest, RuntimeErrorsStopTheMachineAndNotTheHost) {
  // The offsets can be worked out from the encoding. JMP 1000 starts at 8 and takes two words, so
  // its target is 16 + 1000 = 1016. In the three rows that set r245, the PUSH is at 8, the CALL at
  // 12 and the ENTER at 24; each needs four bytes, so starting with 0, 4 or 8 bytes of stack makes
  // the first, second or third fail. Rows whose text ends at "0x" leave out an address that
  // depends on where the image was placed.
  const ErrorCase cases[] = {
      {".bytes 61 99 61 61", "Unknown opcode 99 in the script at 0!\n", "bad byte in a packed word"},
      {"MOV r0, 1; .word 0x00000100", "Unknown opcode:0 in the script at 8!\n", "NAO"},
      {"XCHG r0, r1", "Unknown opcode:12 in the script at 0!\n", "XCHG is not executed"},
      {"STI", "multitasking violation", "STI without CLI"},
      {"CALL -1", "not defined function called", "call of an undefined function"},
      {"PUSH 1; CALLEX 4, 0x30000004", "Undefined dispatcher (3) used!\n", "empty dispatcher slot"},
      {"CALLEX 4, 0x10000000", "Priority violation!", "error number 102 after a host call"},
      {"MOV [data+4], 99; PUSHADR [data+0]; CALLEX 4, 0x12000004", "Invalid instance!", "other-instance call without a target"},
      {"MOV r0, [data+0x7FFFFFF0]", "Memory access outside the script space at 0x", "far data offset"},
      {"MOV r3, 0; MOV r0, [r3]", "Memory access outside the script space at 0x00000000", "null pointer"},
      {"MOV r3, 0xFFFF; MOV [r3], 1", "Memory access outside the script space at 0x0000FFFF",
       "the first 64 KiB are never valid"},
      {"MOV r3, 0xF0000010; MOV r0, [r3]", "Memory access outside the script space at 0xF0000010",
       "handles are never memory"},
      {"MOV r3, -2; MOV r0, [r3]", "Memory access outside the script space at 0xFFFFFFFE",
       "an access that wraps past 2^32"},
      {"MOV r247, 0x10000000; COPY [data+0], [data+4]", "Memory access outside the script space",
       "COPY longer than the space"},
      {"MOV r247, 4; COPY [data+0], 12", "Memory access outside the script space at 0x0000000C",
       "COPY from an immediate has no address"},
      {"loop: PUSH 1; JMP loop", "Stack overflow in the script at 0!\n", "runaway pushes"},
      {"loop: CALL loop", "Stack overflow in the script at 0!\n", "runaway recursion"},
      {"POP r0", "Stack underflow in the script at 0!\n", "pop of an empty stack"},
      {"MOV r245, 0; PUSH r2; CALL f; RET; f: ENTER; RET", "Stack overflow in the script at 8!\n",
       "the push before a call"},
      {"MOV r245, 4; PUSH r2; CALL f; RET; f: ENTER; RET", "Stack overflow in the script at 12!\n",
       "the call after a push"},
      {"MOV r245, 8; PUSH r2; CALL f; RET; f: ENTER; RET", "Stack overflow in the script at 24!\n",
       "the ENTER of a call after a push"},
      {"MOV r245, 0x7FFFFFFF; PUSH 1", "Stack overflow in the script at 8!\n", "stack pointer above the stack"},
      {"MOV r0, 1; JMP 1000", "Code offset 1016 outside the script!\n", "jump past the code"},
      {"CALL 0x7FFFFFF0", "Code offset 2147483632 outside the script!\n", "call far outside the code"},
      {"MOV r0, 1", "Code offset 8 outside the script!\n", "running off the end of the code"},
      {"MOV r244, -4", "Code offset 4294967292 outside the script!\n", "R_IP written far away"},
      {"MOV r0, 5; DIV r0, 0", "Division by zero in the script at 8!\n", "division by zero"},
      {"MOV r0, 5; OPTIONS 1; MOD r0, 0", "Division by zero in the script at 16!\n", "unsigned mod by zero"},
      {"FORK r0, 0", "Fork failed in the script at 0!\n", "no fork service"},
  };
  // The CALLEX rows choose a slot through the top digit of the second operand: 0x1... finds this
  // dispatcher, while 0x3... meets slot 3, which SetUp left empty. The other-instance row also
  // needs slot 1 filled, and fails because no resolveInstance hook is set.
  scDispatchers[1] = PriorityDispatcher;
  for (const ErrorCase& c : cases) {
    // Without this, each row's message would follow the previous row's and the prefix comparison
    // would fail.
    scError_Clear();
    vcpuasm::ImageParts parts = Machine::Parts(c.program);
    // The CALLEX rows name import-table offset 4, which exists only when the image has at least
    // one import slot.
    parts.importSlots = {77};
    Machine machine(parts);
    // Run writes through the register pointer, which is null when the image or instance could not
    // be made, so the test has to stop here in that case.
    ASSERT_NE(machine.instance, nullptr);
    EXPECT_EQ(machine.Run(), kVcpuError) << c.why;
    // A host function reporting a priority violation leaves number 102 with an empty
    // message, so the runtime error continues it after ",\n".
    const bool isPriority = std::strcmp(c.message, "Priority violation!") == 0;
    EXPECT_EQ(scError_Number, isPriority ? kErrorPriority : kErrorRuntime) << c.why;
    const std::string expected =
        std::string(isPriority ? ",\n" : "") + "Runtime error  in `Test':" + c.message;
    // Only the beginning is compared, because several messages go on with an address or a code
    // offset that the table leaves out.
    EXPECT_EQ(std::string(scError_Message).substr(0, expected.size()), expected) << c.why;
    // The machine must not leave the failed instance marked as current, or the host would go on as
    // if a script were still running.
    EXPECT_EQ(scCurrent_Instance, nullptr) << c.why;
  }
}

// Accesses that start inside the script space and end past its last committed byte:
// the whole access is checked, not only its first byte.
TEST_F(VcpuTest, AccessRunningPastTheEndOfTheSpaceIsARuntimeError) {
  struct Case {
    const char* program;  // r3 holds the end of the space minus bytesBeforeEnd
    // With 4 the access covers exactly the last four bytes and is allowed. With 3 it starts inside
    // the space but its last byte lies one past the end, so it must fail.
    uint32_t bytesBeforeEnd;
    bool isFault;
    const char* why;
  } cases[] = {
      {"MOV r0, [r3]; RET", 4, false, "a 4-byte load of the last four bytes"},
      {"MOV r0, [r3]; RET", 3, true, "a 4-byte load one byte past the end"},
      {"MOV r0, [r3]; RET", 1, true, "a 4-byte load with one byte inside"},
      {"MOV [r3], 7; MOV r0, [r3]; RET", 4, false, "a 4-byte store into the last four bytes"},
      {"MOV [r3], 7; RET", 2, true, "a 4-byte store half past the end"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    Machine machine(c.program);
    ASSERT_NE(machine.instance, nullptr);
    // Read after the Machine is built, because building it initialises the script space and
    // allocates from it.
    const uint32_t address = scSpace_End() - c.bytesBeforeEnd;
    // Machine::Run sets only R_IP, R_SP and R_BASESP, so a value put into r3 beforehand is still
    // there when the program starts.
    machine.reg[3] = address;
    if (!c.isFault) {
      EXPECT_EQ(machine.Run(), kVcpuReturned) << c.why << ": " << scError_Message;
      continue;
    }
    EXPECT_EQ(machine.Run(), kVcpuError) << c.why;
    EXPECT_EQ(scError_Number, kErrorRuntime) << c.why;
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "Runtime error  in `Test':Memory access outside the script space at 0x%08X", address);
    // The message gives the address where the access starts, not the first byte that lies outside.
    EXPECT_EQ(std::string(scError_Message).substr(0, std::strlen(expected)), expected) << c.why;
  }
}

TEST_F(VcpuTest, ErrorInAForkNamesTheForkNumber) {
  Machine machine("STI");
  scInstance root{};
  // A non-null parent is what makes an instance a fork, and only then does the message add forkId
  // in brackets.
  machine.instance->parent = &root;
  machine.instance->forkId = 2;
  EXPECT_EQ(machine.Run(), kVcpuError);
  EXPECT_STREQ(scError_Message, "Runtime error  in `Test'(2):multitasking violation");
  // root is declared after machine and so is destroyed first. Without this line the Machine's
  // destructor would release an instance whose parent points at a dead object.
  machine.instance->parent = nullptr;
}

TEST_F(VcpuTest, SecondRuntimeErrorAppendsToTheFirst) {
  Machine machine("STI");
  EXPECT_EQ(machine.Run(), kVcpuError);
  // The error state is deliberately not cleared between the runs: the second message has to join
  // the first with ",\n" and not replace it.
  EXPECT_EQ(machine.Run(), kVcpuError);
  EXPECT_STREQ(scError_Message,
               "Runtime error  in `Test':multitasking violation,\n"
               "Runtime error  in `Test':multitasking violation");
}

TEST_F(VcpuTest, CallexPassesTheBlockAndPopsIt) {
  scDispatchers[0] = AddDispatcher;
  // The first CALLEX operand is the import-table offset of the function, here slot 0 at 4. The
  // second selects dispatcher 0 and a block of 8 bytes, the two words pushed, so the dispatcher
  // returns 40 + 2 = 42.
  vcpuasm::ImageParts parts = Machine::Parts("PUSH 40; PUSH 2; CALLEX 4, 0x00000008; RET");
  parts.importSlots = {1234};
  Machine machine(parts);
  ASSERT_EQ(machine.Run(), kVcpuReturned) << scError_Message;
  EXPECT_EQ(machine.reg[0], 42u);
  EXPECT_EQ(lastFunction, 1234u) << "the import slot word reaches the dispatcher";
  EXPECT_EQ(machine.reg[R_SP], machine.image->stackSize) << "the block is popped";
}

TEST_F(VcpuTest, CallexWithoutResultLeavesRegisterZero) {
  scDispatchers[0] = AddDispatcher;
  // The second operand has the bit 0x00200000 set, which marks a call without a result.
  // AddDispatcher still writes 40 to its result pointer, but r0 has to keep its 9.
  vcpuasm::ImageParts parts = Machine::Parts("MOV r0, 9; PUSH 40; CALLEX 4, 0x00200004; RET");
  parts.importSlots = {1};
  Machine machine(parts);
  ASSERT_EQ(machine.Run(), kVcpuReturned);
  EXPECT_EQ(machine.reg[0], 9u);
}

// Set by the test before the run, since the dispatcher's arguments do not tell it which instance
// to pause.
scInstance* pausedBy = nullptr;
void PausingDispatcher(uint32_t*, uint32_t, uint8_t*, int32_t, uint32_t) {
  pausedBy->paused = 1;
}

TEST_F(VcpuTest, HostFunctionCanPauseTheMachine) {
  scDispatchers[0] = PausingDispatcher;
  vcpuasm::ImageParts parts = Machine::Parts("CALLEX 4, 0; MOV r0, 5; RET");
  parts.importSlots = {1};
  Machine machine(parts);
  pausedBy = machine.instance;
  // PausingDispatcher writes no result, so r0 can become 5 only through the MOV after the call.
  // Finding 0 at the pause shows that the machine stopped straight after the host function
  // returned, even though the slice is -1.
  machine.reg[0] = 0;
  EXPECT_EQ(machine.Run(), kVcpuPaused);
  EXPECT_EQ(machine.reg[0], 0u);
  machine.instance->paused = 0;
  EXPECT_EQ(machine.Resume(), kVcpuReturned);
  EXPECT_EQ(machine.reg[0], 5u);
}

// The hooks below are lambdas without captures, so the callee and the handle they saw travel
// through these two variables.
scInstance* otherInstance = nullptr;
int32_t otherHandle = 0;

TEST_F(VcpuTest, CallexIntoAnotherInstanceCopiesItsDoubleResult) {
  // The callee's own code never runs in this test, because the callInstance hook takes the place
  // of the call. The instance is needed for its registers.
  Machine callee("RET");
  otherInstance = callee.instance;
  scDispatchers[1] = PriorityDispatcher;  // the slot must be filled; it is not called
  scVcpu_Hooks.resolveInstance = [](uint32_t word) { return word == 5 ? otherInstance : nullptr; };
  // The hook puts 2.5 into the callee's r0 and r1 and returns 0, so the caller can only end up
  // with 2.5 if the machine copies the register pair from the target instance.
  scVcpu_Hooks.callInstance = [](scInstance* target, int32_t handle, int32_t, const void*) {
    otherHandle = handle;
    const double result = 2.5;
    std::memcpy(scInstance_Registers(target), &result, 8);
    return int32_t{0};
  };
  // The record: word 1 names the instance, word 2 (slot offset 8 / 4) the function.
  Machine caller(
      "MOV [data+4], 5; MOV [data+8], 123; PUSHADR [data+0]; CALLEX 8, 0x16000004; RET");
  ASSERT_EQ(caller.Run(), kVcpuReturned) << scError_Message;
  EXPECT_EQ(otherHandle, 123);
  EXPECT_EQ(caller.Double(0), 2.5);
  EXPECT_EQ(caller.reg[R_SP], caller.image->stackSize);
}

// The callee of an other-instance call gets the block after its first word with the
// whole parameter size, so it reads four bytes past what the caller pushed: those are
// checked too. Here the block ends exactly at the end of the space.
bool calleeGotValidBlock = false;

TEST_F(VcpuTest, CallexIntoAnotherInstanceChecksTheBlockItPassesOn) {
  Machine callee("RET");
  otherInstance = callee.instance;
  scDispatchers[1] = PriorityDispatcher;  // the slot must be filled; it is not called
  scVcpu_Hooks.resolveInstance = [](uint32_t word) { return word == 5 ? otherInstance : nullptr; };
  // Starts as true so that both good outcomes pass: the hook is never reached, or it is reached
  // with a valid block. Only a call with a block outside the space turns it false.
  calleeGotValidBlock = true;
  scVcpu_Hooks.callInstance = [](scInstance*, int32_t, int32_t size, const void* block) {
    calleeGotValidBlock = scSpace_IsValid(scSpace_AddressOf(block), uint32_t(size));
    return int32_t{0};
  };
  // The program moves its own stack: r243 gets the value placed in r3, and stack addresses are
  // r243 plus R_SP. The two stores take 12 bytes each and the register move 4, so the CALLEX
  // stands at 28, the offset expected in the message.
  Machine caller("MOV [data+4], 5; MOV [data+8], 123; MOV r243, r3; CALLEX 8, 0x12000004; RET");
  const uint32_t block = scSpace_End() - 4;
  // Run sets R_SP to the stack size, so subtracting that size here makes the top of the moved
  // stack fall exactly on the last four bytes of the space.
  caller.reg[3] = block - caller.image->stackSize;
  const uint32_t record = caller.reg[R_DATA];
  // Those four bytes hold the address of the record in the data area, as PUSHADR would have pushed
  // it. The block passed on starts one word later, at the end of the space, so all of it is
  // outside.
  std::memcpy(scSpace_Host(block), &record, 4);
  EXPECT_EQ(caller.Run(), kVcpuError);
  EXPECT_TRUE(calleeGotValidBlock);
  char expected[128];
  std::snprintf(expected, sizeof(expected), "Runtime error  in `Test':" SC_TEXT_BAD_ACCESS,
                block + 4, 28);
  EXPECT_STREQ(scError_Message, expected);
}

struct ForkLog {
  int forks = 0;
  int frees = 0;
  uint32_t startOffset = 0;
};
// Shared by the fork tests at file scope, so each of them resets it before it sets its hooks.
ForkLog forkLog;

TEST_F(VcpuTest, ForkStoresTheIdAndContinuesAtTheTarget) {
  forkLog = {};
  // Returns an id without making an instance, so only the forking side runs. That side must get
  // the 7 in r0 and jump to the label, while start tells where the fork would have begun.
  scVcpu_Hooks.forkInstance = [](scInstance*, int32_t, uint32_t start) -> int32_t {
    ++forkLog.forks;
    forkLog.startOffset = start;
    return 7;
  };
  scVcpu_Hooks.freeFork = [](scInstance*) { ++forkLog.frees; };
  // A register holding -1 is an ordinary fork target: only the immediate -1 ends a fork.
  Machine machine("MOV r0, -1; FORK r0, after; MOV r1, 1; FORK -1, -1; after: RET");
  ASSERT_EQ(machine.Run(), kVcpuReturned) << scError_Message;
  EXPECT_EQ(machine.reg[0], 7u);
  EXPECT_EQ(machine.reg[1], 0u) << "the forking instance skips the forked block";
  EXPECT_EQ(forkLog.forks, 1);
  EXPECT_EQ(forkLog.frees, 0);
  EXPECT_EQ(forkLog.startOffset, 16u) << "the fork starts after the FORK instruction";
}

// FORK reads the word of operand b as its continuation offset, so a memory operand b
// is checked for four bytes like any other read: one straddling the end of the space
// is a runtime error before any fork is made.
TEST_F(VcpuTest, ForkContinuationInMemoryIsCheckedBeforeTheFork) {
  forkLog = {};
  scVcpu_Hooks.forkInstance = [](scInstance*, int32_t, uint32_t) -> int32_t {
    ++forkLog.forks;
    return 7;
  };
  Machine machine("FORK r0, [r3]; RET");
  // Two of the four bytes of the offset lie inside the space and two outside, so a check of the
  // first byte alone would let the fork happen.
  machine.reg[3] = scSpace_End() - 2;
  EXPECT_EQ(machine.Run(), kVcpuError);
  EXPECT_EQ(forkLog.forks, 0);
  char expected[128];
  std::snprintf(expected, sizeof(expected), "Runtime error  in `Test':" SC_TEXT_BAD_ACCESS,
                scSpace_End() - 2, 0);
  EXPECT_STREQ(scError_Message, expected);
}

TEST_F(VcpuTest, ForkEndMarkerFreesOnlyAFork) {
  forkLog = {};
  scVcpu_Hooks.freeFork = [](scInstance*) { ++forkLog.frees; };
  {
    Machine root("FORK -1, -1; MOV r0, 1; RET");
    // The MOV after the marker would set r0 to 1. Starting from 0 lets the test tell that the run
    // ended at the marker and did not just pass over it.
    root.reg[0] = 0;
    EXPECT_EQ(root.Run(), kVcpuReturned);
    EXPECT_EQ(forkLog.frees, 0) << "a root meeting the end marker is not freed";
    EXPECT_EQ(root.reg[0], 0u) << "but its call ends there";
  }
  Machine fork("FORK -1, -1; MOV r0, 1; RET");
  scInstance parent{};
  // Having a parent is the one difference from the root above: with it, the same program must call
  // freeFork exactly once.
  fork.instance->parent = &parent;
  scInstance* const kept = fork.instance;
  scVcpu_Hooks.freeFork = [](scInstance*) { ++forkLog.frees; };
  EXPECT_EQ(fork.Run(), kVcpuReturned);
  EXPECT_EQ(forkLog.frees, 1);
  kept->parent = nullptr;  // the test hook freed nothing; the harness releases it
}

// The image lives in the script space, so a wild store can reach its header. Neither
// the error message (which reads the title chunk) nor later runs may trust it.
TEST_F(VcpuTest, ScriptThatOverwritesItsImageHeaderCannotMisleadTheHost) {
  // r3 holds the address of the image, so these stores land on four words of its header. The final
  // STI then fails on purpose, which makes the host build a message that needs the image's title.
  Machine machine(
      "MOV [r3+12], 0x7FFFFFFF; MOV [r3+16], 0x7FFFFFF0; MOV [r3+24], 0x7FFFFFF0;"
      "MOV [r3+40], 4; MOV r0, 1; STI");
  machine.reg[3] = scSpace_AddressOf(machine.image);
  EXPECT_EQ(machine.Run(), kVcpuError);
  EXPECT_STREQ(scError_Message, "Runtime error  in `':multitasking violation")
      << "the title chunk can no longer be found within the image's block";
  // The second run has to reach the STI again: the same error and r0 at 1 show that the instance
  // does not take its code position or limits from the damaged header. The Machine's destructor
  // frees the image by its address, so it does not need the header either.
  EXPECT_EQ(machine.Run(), kVcpuError) << "the instance still runs its own code";
  EXPECT_EQ(machine.reg[0], 1u);
  EXPECT_FALSE(scImage_IsValid(machine.image)) << "no new instance of the damaged image";
}

TEST_F(VcpuTest, ErrorKeepsRegistersAtTheFault) {
  Machine machine("MOV r0, 3; MOV r1, 4; STI; MOV r0, 9");
  EXPECT_EQ(machine.Run(), kVcpuError);
  EXPECT_EQ(machine.reg[0], 3u);
  // The two MOVs take 16 bytes and the STI fills the packed word at 16 with NOPs after it, so the
  // next word starts at 20.
  EXPECT_EQ(machine.reg[R_IP], 20u) << "R_IP points past the failing word";
}

// The machine runs from decoded records in which neighbouring instructions are taken
// together (a compare and its jump, a load and the operation on the loaded register, an
// operation and the jump after it, a call and the ENTER it reaches). Each joined step
// keeps every effect of the instructions it stands for.
TEST_F(VcpuTest, JoinedStepsKeepEveryEffect) {
  // Rows are written so that a lost side effect changes the result. In the counting loop the body
  // runs four times, leaving r0 at 12, the counter at 4 and the compare's register at 0; both are
  // added at the end, giving 16. In the overlap row the frame address is that of r0, so [frame+10]
  // reads the upper half of r2 and the lower half of r3, 0x77881122, while r2 is also the
  // destination.
  const IntCase cases[] = {
      {"MOV r2, 5; CMPL r2, 9; JFALSE r2, skip; MOV r0, r2; RET; skip: MOV r0, 77; RET", 1,
       "a compare and its jump: the register still holds the compare's 1"},
      {"MOV r2, 9; CMPL r2, 5; JFALSE r2, skip; MOV r0, 55; RET; skip: MOV r0, r2; ADD r0, 100; RET",
       100, "a taken jump after a false compare leaves 0 in the register"},
      {"MOV r2, 1; MOV r3, 2; CMPL r2, r3; JTRUE r3, yes; MOV r0, 5; RET; yes: MOV r0, 6; RET", 6,
       "a jump on another register than the compare's is its own step"},
      {"MOV r2, 1; JMP mid; CMPE r2, 7; mid: JTRUE r2, yes; MOV r0, 5; RET; yes: MOV r0, 6; RET", 6,
       "a jump into the middle of a compare and jump runs the jump alone"},
      {"MOV [data+0], 7; MOV r2, [data+0]; ADD r2, 5; MOV r0, r2; RET", 12,
       "a load, then an operation on the loaded register"},
      {"MOV [data+0], 6; MOV r2, [data+0]; MUL r2, r2; MOV r0, r2; RET", 36,
       "the operation reads the loaded value through its second operand too"},
      {"MOV [data+0], 3; MOV r2, [data+0]; CMPE r2, 3; JTRUE r2, yes; MOV r0, 0; RET;"
       "yes: MOV r0, r2; ADD r0, 40; RET", 41, "a load, a compare and a jump"},
      {"MOV [data+0], 3; MOV [data+4], 4; MOV r2, [data+0]; SUB r2, [data+4]; MOV r0, r2; RET",
       0xFFFFFFFFu, "a load, then an operation with a memory operand"},
      {"MOV [data+0], -8; MOV r2, [data+0]; OPTIONS 1; MOV r2, [data+0]; SHR r2, 1; MOV r0, r2; RET",
       0x7FFFFFFCu, "OPTIONS 1 reaches the operation after a load"},
      {"DMOV [data+8], 1.5; DMOV r2, [data+8]; DMUL r2, 4.0; DINT r0, r2; RET", 6,
       "a double load, then a double operation"},
      {"MOV r0, 1; JMP over; MOV r0, 99; over: ADD r0, 1; JMP end; ADD r0, 50; end: RET", 2,
       "an operation, then a jump"},
      {"MOV [data+0], 1; ADD [data+0], 2; JMP end; MOV [data+0], 50; end: MOV r0, [data+0]; RET", 3,
       "an operation on memory, then a jump"},
      {"PUSH 20; CALL f; ADD r245, 4; RET; f: ENTER; MOV r0, [frame+8]; ADD r0, 1; LEAVE; RET", 21,
       "a call of a function that starts with ENTER"},
      {"MOV r2, 5; ADD r2, 3; MOV [data+0], r2; MOV r0, [data+0]; ADD r0, r2; RET", 16,
       "an operation, then a store of its register: the register keeps the result too"},
      {"MOV r3, 8; MOV r2, 5; MUL r2, 3; MOV [data+r3], r2; MOV r0, [data+8]; RET", 15,
       "a store through an indexed address"},
      {"MOV r2, 4; ADD r2, 4; MOV [data+r2], r2; MOV r0, [data+8]; RET", 8,
       "a store whose address register is the result's: the new value picks the place"},
      {"MOV [data+0], 10; MOV r2, [data+0]; SUB r2, 3; MOV [data+4], r2; MOV r0, [data+4]; RET", 7,
       "a load, an operation and a store"},
      {"DMOV [data+8], 2.5; DMOV r2, [data+8]; DADD r2, 0.5; DMOV [data+16], r2; DMOV r4, [data+16];"
       "DINT r0, r4; RET", 3, "a double load, operation and store"},
      {"MOV r2, 20; PUSH r2; CALL f; ADD r245, 4; RET; f: ENTER; MOV r0, [frame+8]; ADD r0, 1; LEAVE; RET",
       21, "a push of a register, then a call of a function that starts with ENTER"},
      {"PUSH 4; CALL f; ADD r245, 4; RET; f: ENTER; MOV r2, [frame+8]; MOV r0, r2; LEAVE; RET", 4,
       "a move between registers, then LEAVE and RET"},
      {"PUSH 5; CALL f; ADD r245, 4; RET; f: ENTER; MOV r0, [frame+8]; LEAVE; RET", 5,
       "a load, then LEAVE and RET"},
      {"MOV r2, 7; ADD r2, 5; MOV r0, r2; RET", 12, "an addition, then a move that reads its result"},
      {"PUSHADR r0; POP r246; MOV r2, 0x11223344; MOV r3, 0x55667788; MOV r2, [frame+10]; ADD r2, 0;"
       "MOV r0, r2; RET", 0x77881122u, "a load from bytes that overlap the loaded register"},
      {"MOV [data+0], 0; MOV r0, 0; JMP cond; body: ADD r0, 3; ADD [data+0], 1; JMP cond;"
       "cond: MOV r2, [data+0]; CMPL r2, 4; JTRUE r2, body; ADD r0, r2; ADD r0, [data+0]; RET",
       16, "a counting loop: the counter and the compare's register as the single steps leave them"},
      {"MOV [data+0], 5; MOV r0, 0; JMP cond; body: ADD r0, 1; SUB [data+0], 1; JMP cond;"
       "cond: MOV r2, [data+0]; CMPG r2, 0; JTRUE r2, body; RET", 5, "a loop counting down"},
  };
  for (const IntCase& c : cases) ExpectResult(c, vcpuasm::ImageParts());
}

// A fault inside a joined step names the instruction that faulted and leaves R_IP past
// it, as when the instructions ran one by one.
TEST_F(VcpuTest, FaultInAJoinedStepNamesItsOwnInstruction) {
  // ipAfter counts the words read up to the faulting operand, not the whole instruction. MOV
  // [data+0x7FFFFFF0], 1 takes 12 bytes, but operand a fails before the word of the immediate is
  // read, so R_IP stands at 8.
  struct Case {
    const char* program;
    uint32_t faultingOffset;
    uint32_t ipAfter;
    const char* why;
  } cases[] = {
      {"MOV r2, [data+0x7FFFFFF0]; ADD r2, 1; RET", 0, 8, "the load of a load and an operation"},
      {"MOV r2, [data+0]; ADD r2, [data+0x7FFFFFF0]; RET", 8, 16, "the operation after a load"},
      {"MOV r2, [data+0]; CMPE r2, [data+0x7FFFFFF0]; JTRUE r2, 0; RET", 8, 16,
       "the compare of a load, a compare and a jump"},
      {"MOV [data+0x7FFFFFF0], 1; JMP 0; RET", 0, 8, "an operation on memory before a jump"},
      {"MOV r2, 1; ADD r2, 1; MOV [data+0x7FFFFFF0], r2; RET", 16, 24, "the store after an operation"},
      {"MOV r2, 1; ADD r2, [data+0x7FFFFFF0]; MOV [data+0], r2; RET", 8, 16,
       "the operation before a store"},
      {"MOV r0, 0; loop: ADD [data+0x7FFFFFF0], 1; JMP c; c: MOV r2, [data+0x7FFFFFF0]; CMPL r2, 3;"
       "JTRUE r2, loop; RET", 8, 16, "the counter of a counting loop"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    Machine machine(c.program);
    EXPECT_EQ(machine.Run(), kVcpuError) << c.why;
    char expected[160];
    // The faulting address is worked out from the register after the run, because the data area's
    // place is known only once the image and instance exist. None of the rows changes R_DATA.
    std::snprintf(expected, sizeof(expected), "Runtime error  in `Test':" SC_TEXT_BAD_ACCESS,
                  machine.reg[R_DATA] + 0x7FFFFFF0u, static_cast<int>(c.faultingOffset));
    EXPECT_STREQ(scError_Message, expected) << c.why;
    EXPECT_EQ(machine.reg[R_IP], c.ipAfter) << c.why;
  }
}

// Runs the machine to a stack fault: the stack text (SC_TEXT_STACK_OVERFLOW or
// SC_TEXT_STACK_UNDERFLOW) names faultingOffset, and R_IP stands at ipAfter.
void ExpectStackFault(Machine& machine, const char* text, uint32_t faultingOffset, uint32_t ipAfter,
                      const std::string& why) {
  // text is itself a printf format with one integer in it, the code offset, so the same helper
  // serves both stack messages.
  EXPECT_EQ(machine.Run(), kVcpuError) << why;
  char expected[96];
  std::snprintf(expected, sizeof(expected), text, static_cast<int>(faultingOffset));
  EXPECT_EQ(std::string(scError_Message), std::string("Runtime error  in `Test':") + expected) << why;
  EXPECT_EQ(machine.reg[R_IP], ipAfter) << why;
}

// A push of a register, the call after it and the ENTER it reaches are one step, whose
// three pushes are checked at once; when the stack lacks room, the push that has none
// faults as its own instruction. Every round of f takes 12 bytes, so the stack's size
// picks which one: 264 leaves the PUSH (at 28) without room, 256 the CALL (at 32), 260
// the ENTER (at 24).
TEST_F(VcpuTest, StackOverflowInAPushCallAndEnterNamesThePushThatFailed) {
  // The first PUSH and CALL take 8 bytes, then each round takes 4 for ENTER, 4 for PUSH and 4 for
  // CALL. A stack of 264 leaves 256, which is 21 rounds and 4 bytes: the ENTER fits and the PUSH
  // fails. With 256, 248 is 20 rounds and 8 bytes, so the CALL fails. With 260, 252 is exactly 21
  // rounds and the next ENTER fails.
  const struct Case {
    uint32_t stackSize;
    uint32_t faultingOffset;
    uint32_t ipAfter;
  } cases[] = {{264, 28, 32}, {256, 32, 40}, {260, 24, 28}};
  for (const Case& c : cases) {
    scError_Clear();
    vcpuasm::ImageParts parts = Machine::Parts("MOV r2, 7; PUSH r2; CALL f; RET; f: ENTER; PUSH r2; CALL f");
    parts.stackSize = c.stackSize;
    Machine machine(parts);
    ExpectStackFault(machine, SC_TEXT_STACK_OVERFLOW, c.faultingOffset, c.ipAfter,
                     "a stack of " + std::to_string(c.stackSize));
    // Since the three pushes are checked together, this makes sure that those which still fit were
    // really carried out and the stack is filled down to offset 0.
    EXPECT_EQ(machine.reg[R_SP], 0u) << "the pushes before the fault are made";
  }
}

// LEAVE and RET pop two words checked at once; a frame with no room for them makes the
// LEAVE's pop fault as its own, in each step that ends in LEAVE, RET.
TEST_F(VcpuTest, StackUnderflowInALeaveAndRetNamesTheLeave) {
  // The default stack has 256 bytes and r243 is its lowest address, so a frame at 254 has two
  // bytes left, too few for even the first of the two pops. The last row puts the frame 8 bytes
  // below the stack instead. Up to the ADD or SUB the code takes 44 bytes, and an extra register
  // move or load shifts the LEAVE to 48 or 52.
  const struct Case {
    const char* program;
    uint32_t faultingOffset;
    const char* why;
  } cases[] = {
      {"PUSH 5; CALL f; ADD r245, 4; RET; f: ENTER; MOV r246, r243; ADD r246, 254; LEAVE; RET", 44,
       "LEAVE, RET on its own"},
      {"PUSH 5; CALL f; ADD r245, 4; RET; f: ENTER; MOV r246, r243; ADD r246, 254; MOV r0, r2; LEAVE; RET", 48,
       "a move between registers, then LEAVE and RET"},
      {"PUSH 5; CALL f; ADD r245, 4; RET; f: ENTER; MOV r246, r243; ADD r246, 254; MOV r0, [data+0]; LEAVE; RET",
       52, "a load, then LEAVE and RET"},
      {"PUSH 5; CALL f; ADD r245, 4; RET; f: ENTER; MOV r246, r243; SUB r246, 8; LEAVE; RET", 44,
       "a frame below the stack"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    Machine machine(c.program);
    // LEAVE and RET share one packed word, so R_IP stands four bytes after the LEAVE although the
    // RET was never reached.
    ExpectStackFault(machine, SC_TEXT_STACK_UNDERFLOW, c.faultingOffset, c.faultingOffset + 4, c.why);
  }
}

// The budget is charged a straight run of records at a time, when the machine enters
// the run; every loop, whatever the decoder joined of it, passes such an entry. Each
// loop below never ends: it stops with the budget's error, having counted at most one
// round (r0) per step of the budget.
TEST_F(VcpuTest, EveryLoopShapeStopsAtItsBudget) {
  const struct Case {
    const char* program;
    const char* why;
  } cases[] = {
      {"loop: JMP loop", "a jump to itself"},
      {"MOV r0, 0; loop: ADD r0, 1; JMP loop", "an operation and a jump back onto it"},
      {"MOV r0, 0; loop: ADD r0, 1; MOV r2, r0; JMP loop", "a run of two, then a jump back"},
      {"MOV r0, 0; loop: ADD r0, 1; MOV r2, 1; JTRUE r2, loop; RET", "a conditional jump back"},
      {"MOV r0, 0; loop: MOV r2, 0; JTRUE r2, out; ADD r0, 1; JMP loop; out: RET",
       "a conditional jump not taken, then a jump back"},
      {"MOV r0, 0; loop: ADD r0, 1; MOV r2, 5; CMPL r2, 9; JTRUE r2, loop; RET", "a compare and jump back"},
      {"MOV [data+0], 0; MOV r0, 0; JMP c; body: ADD r0, 1; ADD [data+0], 0; JMP c;"
       "c: MOV r2, [data+0]; CMPL r2, 4; JTRUE r2, body; RET", "a counting loop whose counter stands still"},
      {"MOV r0, 0; loop: ADD r0, 1; PUSH 1; CALL f; ADD r245, 4; JMP loop; f: ENTER; LEAVE; RET",
       "a call in the loop"},
  };
  constexpr int64_t kBudget = 1000;
  for (const Case& c : cases) {
    scError_Clear();
    Machine machine(c.program);
    // Set only after the machine is built and put back to 0 straight after the run. The budget is
    // a global that the fixture does not reset, so leaving it set would limit later programs too.
    scVcpu_StepBudget = kBudget;
    const int result = machine.Run();
    scVcpu_StepBudget = 0;
    EXPECT_EQ(result, kVcpuError) << c.why;
    EXPECT_NE(std::string(scError_Message).find("ran past its budget of 1000 steps"), std::string::npos)
        << c.why << ": " << scError_Message;
    // Each round adds 1 to r0 and costs at least one step, so r0 above 1000 would mean that some
    // rounds were not charged. The row with the bare jump leaves r0 alone.
    EXPECT_LE(machine.reg[0], uint32_t{kBudget}) << c.why;
  }
}

TEST_F(VcpuTest, StackOverflowInTheEnterOfACallNamesTheEnter) {
  // Two words a round; the extra PUSH makes the ENTER's push the one that fails.
  Machine machine("PUSH 0; CALL f; RET; f: ENTER; CALL f");
  EXPECT_EQ(machine.Run(), kVcpuError);
  EXPECT_STREQ(scError_Message, "Runtime error  in `Test':Stack overflow in the script at 20!\n");
}

// Code that ends inside an instruction's operand words: the operands before the cut are
// still resolved first, so a bad one of them is the fault reported.
TEST_F(VcpuTest, CodeCutInsideAnInstruction) {
  struct Case {
    const char* program;
    const char* message;
    const char* why;
  } cases[] = {
      {"MOV r0, [data+0]", "Code offset 4 outside the script!\n", "the only operand word is missing"},
      {"MOV [data+0x7FFFFFF0], 5", "Memory access outside the script space at 0x",
       "operand a faults before the missing word of b"},
      {"MOV [data+0], 5", "Code offset 8 outside the script!\n", "a good operand a, then the cut"},
      {"DPUSH 1.5", "Code offset 8 outside the script!\n", "a double immediate cut in half"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    vcpuasm::ImageParts parts = Machine::Parts(c.program);
    // Drops the last word of the assembled code. BuildImage takes the code size from what is left
    // and puts the init table right behind it, so the machine must stop at the code size and not
    // read the table's first word as the missing operand.
    parts.code.resize(parts.code.size() - 4);
    Machine machine(parts);
    EXPECT_EQ(machine.Run(), kVcpuError) << c.why;
    EXPECT_EQ(scError_Number, kErrorRuntime) << c.why;
    EXPECT_EQ(std::string(scError_Message).find(std::string("Runtime error  in `Test':") + c.message), 0u)
        << c.why << ": " << scError_Message;
  }
}

// The assembler aligns every label to a word, so an odd target cannot be written as a label. The
// plain number in JMP is taken as the relative offset, counted from the end of the jump.
TEST_F(VcpuTest, JumpToAnUnalignedOffsetRunsTheWordThere) {
  // The jump lands on byte 17: RET and three NOPs, one byte past a word boundary.
  Machine machine("MOV r0, 42; JMP 1; .bytes 0 55 61 61 61 61 61 61");
  EXPECT_EQ(machine.Run(), kVcpuReturned) << scError_Message;
  EXPECT_EQ(machine.reg[0], 42u);
}

TEST_F(VcpuTest, RunAtCopiesTheBlockAndReturnsRegisterZero) {
  Machine machine("ENTER; MOV r0, [frame+8]; SUB r0, [frame+12]; LEAVE; RET");
  const int32_t block[2] = {50, 8};
  // The 8 bytes of block are placed as if they had been pushed by a caller, so after ENTER the
  // first word, 50, is at [frame+8] and the second, 8, at [frame+12].
  EXPECT_EQ(scRun_At(machine.instance, 0, 8, block), 42);
  EXPECT_EQ(machine.reg[R_BASESP], 0u);
  EXPECT_EQ(scError_Number, 0);
}

}  // namespace

namespace {

// The seeds of the machine's fuzz target are these programs, assembled, after one
// byte that picks the slice (2 for the loop, -1 otherwise). Regenerate a seed from
// its row when the encoding changes.
TEST(VcpuFuzzSeedTest, SeedsAreTheAssembledPrograms) {
  // Each row holds the name of a seed file and the program it contains. The names matter beyond
  // the path, because the slice byte is chosen from the first letter.
  const char* const programs[][2] = {
      {"ret", "MOV r0, 1; RET"},
      {"loop", "MOV r1, 10; loop: .word 0x12345600; ADD r0, r1; SUB r1, 1; JTRUE r1, loop; RET"},
      {"call", "PUSH 20; PUSH 22; CALL add; ADD r245, 8; RET; add: ENTER; MOV r0, [frame+8]; "
               "ADD r0, [frame+12]; LEAVE; RET"},
      {"callex", "PUSH 1; PUSH 2; CALLEX 4, 0x00000008; RET"},
      {"memory", "MOV [data+0], 5; MOV r247, 8; COPY [data+8], [const+0]; DMOV r2, [data+8]; "
                 "DINT r0, r2; CMOV [data+3], r0; RET"},
      {"fork", "FORK r3, after; MOV r0, 1; FORK -1, -1; after: CLI; STI; WAIT; RET"},
      {"double", "DMOV r0, 1.5; DMUL r0, -2.0; DFIX r2, r0; FIXDBL r4, r2; DCMPE r0, r4; RET"},
  };
  for (const auto& program : programs) {
    std::vector<uint8_t> expected = vcpuasm::Assemble(program[1]);
    // Only "loop" begins with an l and gets 2; the other seeds get -1, stored as the byte 0xFF.
    expected.insert(expected.begin(), static_cast<uint8_t>(program[0][0] == 'l' ? 2 : -1));
    const std::string path = std::string(KORVEL_SOURCE_DIR) + "/tests/fuzz/corpus/Vcpu/" + program[0];
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A missing file ends the whole test here, since reading from a null FILE pointer is
    // undefined.
    ASSERT_NE(file, nullptr) << path;
    std::vector<uint8_t> actual(4096);
    // The vector shrinks to the number of bytes read. A seed longer than the buffer would be cut
    // at 4096 bytes, but it would still differ from these programs, which are far shorter.
    actual.resize(std::fread(actual.data(), 1, actual.size(), file));
    std::fclose(file);
    EXPECT_EQ(actual, expected) << program[0];
  }
}

}  // namespace
