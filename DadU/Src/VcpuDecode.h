// The virtual CPU's decoded code: every code word of an instance's image read once into
// a record the loop runs from, with the operand words fetched, the operand kinds sorted
// into a handler variant and a compare followed by its conditional jump fused into one.
//
// A record exists for every word offset, taken as if an instruction started there, so
// a jump to any aligned offset finds its instruction ready; an unaligned offset is
// decoded on the spot. What the code did not settle at decode time (register and
// memory values, import slots, bounds) is still read and checked when the instruction
// runs. Records are made from the code as it was at the first run of an instance of
// the image, and shared by its instances: a later store into the image's code bytes
// does not change what runs (the compiler never emits one; only a wild store would).
//
// Private to the virtual CPU (Vcpu.cpp); tests reach it through the machine only.
#pragma once

#include <cstdint>
#include <vector>

#include "DadU/Src/Opcodes.h"

// Operand shapes of the fast variants: R a register, I an immediate, M a displacement
// plus a base register (frame, data or constants), X a register plus a base register.
// Anything else (absolute addresses, import slots, immediates as a target, R_IP named as
// an operand, code cut short) runs the opcode's generic variant.
#define SC_INT_SHAPES(op, X) X(op##_RR) X(op##_RI) X(op##_RM) X(op##_MR) X(op##_MI) X(op##_RX) X(op##_XR)
#define SC_DOUBLE_SHAPES(op, X) X(op##_RR) X(op##_RI) X(op##_RM) X(op##_MR)
// A compare whose next instruction is JTRUE or JFALSE on the compare's register with an
// immediate displacement.
#define SC_FUSED_SHAPES(op, X) X(op##_RR_J) X(op##_RI_J) X(op##_RM_J)
// L: the same, after a load of register a from M (MOV, or DMOV for the double ops) that
// the decoder took in.
#define SC_LOADED_SHAPES(op, X) X(op##_L_RR) X(op##_L_RI) X(op##_L_RM)
#define SC_LOADED_FUSED_SHAPES(op, X) X(op##_L_RR_J) X(op##_L_RI_J) X(op##_L_RM_J)
// LOOP: the step of a counting loop: ADD (or SUB) M, I, the jump back, then the loaded
// compare of M and its jump.
#define SC_LOOP_SHAPES(op, X) X(op##_LOOP_RR) X(op##_LOOP_RI) X(op##_LOOP_RM)
// S: the same, with the MOV (DMOV) of register a to memory that followed taken in.
#define SC_STORED_SHAPES(op, X) \
  X(op##_RR_S) X(op##_RI_S) X(op##_RM_S) X(op##_RX_S) X(op##_L_RR_S) X(op##_L_RI_S) X(op##_L_RM_S)
#define SC_STORED_DOUBLE_SHAPES(op, X) \
  X(op##_RR_S) X(op##_RI_S) X(op##_RM_S) X(op##_L_RR_S) X(op##_L_RI_S) X(op##_L_RM_S)

#define SC_FAST_INT_OPS(S, X) \
  S(MOV, X) S(ADD, X) S(SUB, X) S(MUL, X) S(AND, X) S(OR, X) S(XOR, X) S(SHL, X) S(SHR, X) \
  S(CMPE, X) S(CMPG, X) S(CMPL, X) S(CMPNG, X) S(CMPNL, X)
#define SC_FAST_DOUBLE_OPS(S, X) S(DMOV, X) S(DADD, X) S(DSUB, X) S(DMUL, X) S(DDIV, X)
#define SC_FUSED_OPS(S, X) S(CMPE, X) S(CMPG, X) S(CMPL, X) S(CMPNG, X) S(CMPNL, X)
// The first nine of SC_FAST_INT_OPS and the last four of SC_FAST_DOUBLE_OPS.
#define SC_STORED_INT_OPS(S, X) \
  S(MOV, X) S(ADD, X) S(SUB, X) S(MUL, X) S(AND, X) S(OR, X) S(XOR, X) S(SHL, X) S(SHR, X)
#define SC_STORED_DOUBLE_OPS(S, X) S(DADD, X) S(DSUB, X) S(DMUL, X) S(DDIV, X)

// Every variant past the generic ones (which are the opcode numbers 0-63).
#define SC_VARIANT_LIST(X)                                                             \
  SC_FAST_INT_OPS(SC_INT_SHAPES, X)                                                    \
  SC_FAST_DOUBLE_OPS(SC_DOUBLE_SHAPES, X)                                              \
  SC_FUSED_OPS(SC_FUSED_SHAPES, X)                                                     \
  SC_FAST_INT_OPS(SC_LOADED_SHAPES, X)                                                 \
  SC_FAST_DOUBLE_OPS(SC_LOADED_SHAPES, X)                                              \
  SC_FUSED_OPS(SC_LOADED_FUSED_SHAPES, X)                                              \
  SC_FUSED_OPS(SC_LOOP_SHAPES, X)                                                      \
  SC_STORED_INT_OPS(SC_STORED_SHAPES, X)                                               \
  SC_STORED_DOUBLE_OPS(SC_STORED_DOUBLE_SHAPES, X)                                     \
  X(PUSH_R) X(PUSH_I) X(PUSH_M) X(POP_R) X(CALL_I) X(CALL_ENTER) X(PUSH_CALL_ENTER)     \
  X(JMP_I) X(JTRUE_RI) X(JFALSE_RI) X(ENTER_ONLY) X(LEAVE_RET) X(MOV_RR_RET) X(MOV_RM_RET) \
  X(ADD_RI_MOVE) X(CALLEX_II)                                                          \
  X(MARKER) X(FETCH_ELSEWHERE)

constexpr int kGenericVariantCount = 64;  // variant n < 64 runs opcode n (62, 63: packed)

enum scVariant : uint16_t {
  kVariantLastGeneric = kGenericVariantCount - 1,
#define SC_VARIANT_ENUM(name) kVariant_##name,
  SC_VARIANT_LIST(SC_VARIANT_ENUM)
#undef SC_VARIANT_ENUM
  kVariantCount
};

// One decoded instruction. Which fields mean something:
// - generic variants: word; a and b are the operand words (register numbers are taken
//   from word), target the high word of a double immediate; truncated says which
//   operand's words ran past the code (1 for a, 2 for b): next is then the offset
//   whose fetch failed;
// - R operands: a / b the register number; I: the immediate (target its high word for
//   a double); M: the displacement, aBase / bBase the base register; X: the register
//   number and aBase / bBase;
// - fused compares: next is past the jump, target where the jump goes, jumpIfTrue its
//   sense;
// - L variants: word is the load's displacement, aBase its base register, afterA the
//   offset of the operation after the load (the load's word is the record's own);
// - LOOP variants: those of the loaded compare and jump, with store the number added to
//   the counter at word plus aBase (negated for SUB); the record's own offset is the
//   ADD's, afterA the compare's;
// - S variants: store is the displacement (storeIsIndexed 0) or the register (1) of the
//   MOV that followed, storeBase its base register; next is past that MOV;
// - JMP_I, JTRUE_RI, JFALSE_RI: target is next plus the displacement; CALL_ENTER: a the
//   called offset, whose word is ENTER and three NOPs; PUSH_CALL_ENTER: PUSH of register
//   a, then CALL_ENTER of target at afterA, next past the call;
// - MOV_RR_RET, MOV_RM_RET: the MOV, then LEAVE and RET in the word at next;
// - ADD_RI_MOVE: ADD_RI, then MOV of register word to register store (a call's block
//   popped, then its result taken);
// - an operation that cannot fault after its operands are read, followed by JMP_I, has
//   that jump's target as its next: the jump takes no step of its own (a jump back is
//   taken so only into a counting loop's step);
// - runSteps: the steps of the straight run this record starts, charged to the run's
//   budget when the machine enters the run (scDecode_IsInRun).
struct scDecodedOp {
  const void* handler;  // computed goto: the variant's label, set when the machine binds
  // The records at next and at target when those are aligned offsets inside the code;
  // else the record after the last word, FETCH_ELSEWHERE, which decodes on the spot.
  const scDecodedOp* nextOp;
  const scDecodedOp* targetOp;
  uint16_t variant;
  uint8_t truncated;
  uint8_t aBase;
  uint8_t bBase;
  uint8_t jumpIfTrue;
  uint8_t storeBase;
  uint8_t storeIsIndexed;
  uint32_t word;
  uint32_t a;
  uint32_t b;
  uint32_t next;    // code offset past the instruction
  uint32_t afterA;  // code offset past operand a's words
  uint32_t target;  // jumps: code offset jumped to; else the high word of a double immediate
  uint32_t store;
  uint32_t runSteps;
};
static_assert(sizeof(scDecodedOp) == 64);

// Whether a record of the variant always goes on to its nextOp (or stops): such records
// form straight runs, each next further on in the code, that end in a record which
// jumps, calls, returns or runs a generic variant. The machine charges a run's steps
// when it enters the run (a jump, a call, a return, a fetch, the way on after a
// conditional jump), not at each step.
bool scDecode_IsInRun(uint16_t variant);

struct scDecodedCode {
  // One per code word (ops[i] starts at offset 4 * i), then the FETCH_ELSEWHERE record.
  std::vector<scDecodedOp> ops;
  uint32_t WordCount() const { return static_cast<uint32_t>(ops.size()) - 1; }
};

// Decodes the instruction that starts at offset ip of code (size bytes); ip + 4 <= size.
void scDecode_At(const uint8_t* code, uint32_t size, uint32_t ip, scDecodedOp* op);

// Decodes every word of the code and links the records.
void scDecode_Code(const uint8_t* code, uint32_t size, scDecodedCode* decoded);

// Sets nextOp and targetOp of a record (one decoded on the spot too).
void scDecode_Link(const scDecodedCode& decoded, scDecodedOp* op);
