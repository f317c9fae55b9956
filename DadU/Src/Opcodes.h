// The one list of the virtual CPU's opcodes. The enum, the mnemonic table, the operand
// table the encoder and the test assembler check against, and the machine's dispatch
// table are all generated from it, so they cannot drift apart.
//
// Columns: mnemonic (the number is the position), operand count, bytes the machine
// reads or writes through operand a and operand b when they are in memory (0: only the
// operand's value or address is used), words of the last operand's immediate (2 for a
// double), and what the instruction does.
#pragma once

#include <cstdint>

#define SC_OPCODE_LIST(X)                                                              \
  X(NAO, 0, 0, 0, 1, "not an opcode; the word 0x12345600 is a statement boundary")     \
  X(PUSH, 1, 4, 0, 1, "push the word a")                                               \
  X(PUSHADR, 1, 0, 0, 1, "push the address of a")                                     \
  X(DPUSH, 1, 8, 0, 2, "push the double a, high word first")                           \
  X(POP, 1, 4, 0, 1, "a = the word at the stack top; pop it")                          \
  X(NEG, 1, 4, 0, 1, "a = -a")                                                         \
  X(DNEG, 1, 8, 0, 2, "a = -a, double")                                                \
  X(NOT, 1, 4, 0, 1, "a = (a == 0)")                                                   \
  X(OPTIONS, 1, 4, 0, 1, "R_OPTIONS = a")                                              \
  X(JMP, 1, 4, 0, 1, "R_IP += a")                                                      \
  X(CALL, 1, 4, 0, 1, "push R_IP; R_IP = a (absolute); -1 is an undefined function")   \
  X(MOV, 2, 4, 4, 1, "a = b")                                                          \
  X(XCHG, 2, 4, 4, 1, "never executed: an unknown opcode")                             \
  X(CALLEX, 2, 4, 4, 1, "call the host function in import slot a, descriptor b")       \
  X(COPY, 2, 0, 0, 1, "copy R_COPYLEN bytes from the address of b to that of a")       \
  X(ADD, 2, 4, 4, 1, "a += b")                                                         \
  X(SUB, 2, 4, 4, 1, "a -= b")                                                         \
  X(MUL, 2, 4, 4, 1, "a = low 32 bits of a * b")                                       \
  X(DIV, 2, 4, 4, 1, "a /= b truncating; unsigned after OPTIONS 1")                    \
  X(CMPE, 2, 4, 4, 1, "a = (a == b)")                                                  \
  X(CMPG, 2, 4, 4, 1, "a = (a > b); unsigned after OPTIONS 1")                         \
  X(CMPL, 2, 4, 4, 1, "a = (a < b); unsigned after OPTIONS 1")                         \
  X(CMPNG, 2, 4, 4, 1, "a = (a <= b); unsigned after OPTIONS 1")                       \
  X(CMPNL, 2, 4, 4, 1, "a = (a >= b); unsigned after OPTIONS 1")                       \
  X(MOD, 2, 4, 4, 1, "a = a % b, sign of a; unsigned after OPTIONS 1")                 \
  X(AND, 2, 4, 4, 1, "a &= b")                                                         \
  X(OR, 2, 4, 4, 1, "a |= b")                                                          \
  X(XOR, 2, 4, 4, 1, "a ^= b")                                                         \
  X(ANDL, 2, 4, 4, 1, "a = (a != 0 && b != 0)")                                        \
  X(ORL, 2, 4, 4, 1, "a = (a != 0 || b != 0)")                                         \
  X(SHL, 2, 4, 4, 1, "a <<= b % 32")                                                   \
  X(SHR, 2, 4, 4, 1, "a >>= b % 32, arithmetic; logical after OPTIONS 1")              \
  X(JTRUE, 2, 4, 4, 1, "if a != 0: R_IP += b")                                         \
  X(JFALSE, 2, 4, 4, 1, "if a == 0: R_IP += b")                                        \
  X(DADD, 2, 8, 8, 2, "a += b, double")                                                \
  X(DSUB, 2, 8, 8, 2, "a -= b, double")                                                \
  X(DMUL, 2, 8, 8, 2, "a *= b, double")                                                \
  X(DDIV, 2, 8, 8, 2, "a /= b, double (IEEE)")                                         \
  X(DCMPE, 2, 8, 8, 2, "int a = (a == b), 0 when unordered")                           \
  X(DCMPG, 2, 8, 8, 2, "int a = (a > b), 0 when unordered")                            \
  X(DCMPL, 2, 8, 8, 2, "int a = (a < b), 0 when unordered")                            \
  X(DCMPNG, 2, 8, 8, 2, "int a = (a <= b), 0 when unordered")                          \
  X(DCMPNL, 2, 8, 8, 2, "int a = (a >= b), 0 when unordered")                          \
  X(FIXMUL, 2, 4, 4, 1, "a = (a * b) >> 16, 16.16 fixed point")                        \
  X(FIXDIV, 2, 4, 4, 1, "a = (a << 16) / b, fixed; b == 0 gives a << 16")              \
  X(CMOV, 2, 1, 1, 1, "a = the byte b; zero-extended into a plain register")           \
  X(WMOV, 2, 2, 2, 1, "a = the 16-bit word b; zero-extended into a plain register")    \
  X(DMOV, 2, 8, 8, 2, "a = b, 8 bytes")                                                \
  X(IDBL, 2, 8, 4, 1, "double a = int b")                                              \
  X(DINT, 2, 4, 8, 1, "int a = double b truncated")                                    \
  X(FDBL, 2, 8, 4, 1, "double a = float b")                                            \
  X(DFLT, 2, 4, 8, 1, "float a = double b rounded")                                    \
  X(DFIX, 2, 4, 8, 2, "fixed a = double b * 65536 truncated")                          \
  X(FIXDBL, 2, 8, 4, 1, "double a = fixed b / 65536")                                  \
  X(FORK, 2, 4, 4, 1, "fork: a = the fork's id, continue at b; FORK -1, -1 ends a fork") \
  X(RET, 0, 0, 0, 0, "return to the pushed offset, or out of the machine at R_BASESP")  \
  X(WAIT, 0, 0, 0, 0, "give up the time slice")                                        \
  X(CLI, 0, 0, 0, 0, "R_CLI += 1")                                                     \
  X(STI, 0, 0, 0, 0, "R_CLI -= 1")                                                     \
  X(ENTER, 0, 0, 0, 0, "push R_FRAME - R_STACK; R_FRAME = R_STACK + R_SP")             \
  X(LEAVE, 0, 0, 0, 0, "R_SP = R_FRAME - R_STACK; pop w; R_FRAME = w + R_STACK")       \
  X(NOP, 0, 0, 0, 0, "nothing")

// The opcodes under their mnemonics: scOp::MOV is 11.
enum class scOp : uint8_t {
#define SC_OPCODE_ENUM(name, operands, sizeA, sizeB, wideWords, meaning) name,
  SC_OPCODE_LIST(SC_OPCODE_ENUM)
#undef SC_OPCODE_ENUM
};

constexpr int kOpcodeCount = 62;
constexpr int kFirstPackedOpcode = 55;  // operand-less opcodes, packed four to a word
static_assert(int(scOp::NOP) == kOpcodeCount - 1 && int(scOp::RET) == kFirstPackedOpcode);
static_assert(int(scOp::MOV) == 11 && int(scOp::FORK) == 54);

struct scOpInfo {
  const char* mnemonic;
  uint8_t operandCount;   // 0, 1 or 2
  uint8_t sizeA;          // bytes accessed through a memory operand a (0: value/address only)
  uint8_t sizeB;
  uint8_t immediateWords; // words of the last operand's immediate: 2 for a double
  const char* meaning;
};

extern const scOpInfo scOpTable[kOpcodeCount];

// The mnemonic of an opcode number, "?" outside the table.
const char* scOpName(int opcode);
