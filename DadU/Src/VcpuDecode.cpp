// Decoding the virtual CPU's code into the records its loop runs from. The encoding is
// the code emitter's; here it is only read: operand words fetched, register and base
// numbers pulled out of the instruction word, and the shape of the operands matched
// against the fast variants of VcpuDecode.h.
#include "DadU/Src/VcpuDecode.h"

#include <cstring>
#include <iterator>

#include "DadU/Src/Vcpu.h"

namespace {

uint32_t Load32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

// The register a memory operand's area adds: none, R_CONST, R_DATA, R_FRAME.
constexpr uint8_t kAreaRegister[4] = {0, R_CONST, R_DATA, R_FRAME};

enum class Shape : uint8_t { Register, Immediate, Displaced, Indexed, Other };

struct Operand {
  bool isRegister;
  bool isMemory;
  uint32_t registerNumber;
  uint32_t area;
};

Shape ShapeOf(const Operand& operand) {
  if (operand.isRegister && operand.registerNumber == R_IP) return Shape::Other;
  if (!operand.isMemory) return operand.isRegister ? Shape::Register : Shape::Immediate;
  if (operand.area == 0) return Shape::Other;  // absolute address or an import slot
  return operand.isRegister ? Shape::Indexed : Shape::Displaced;
}

// Index of a shape pair in SC_INT_SHAPES (RR RI RM MR MI RX XR), -1 when none fits.
int IntShapeIndex(Shape a, Shape b) {
  using S = Shape;
  if (a == S::Register && b == S::Register) return 0;
  if (a == S::Register && b == S::Immediate) return 1;
  if (a == S::Register && b == S::Displaced) return 2;
  if (a == S::Displaced && b == S::Register) return 3;
  if (a == S::Displaced && b == S::Immediate) return 4;
  if (a == S::Register && b == S::Indexed) return 5;
  if (a == S::Indexed && b == S::Register) return 6;
  return -1;
}

// The first variant of op in a family whose opcodes each have stride variants in the
// order of ops, or -1 when op is not in the family.
template <size_t N>
int FirstVariant(scOp op, const scOp (&ops)[N], int first, int stride) {
  for (size_t i = 0; i < N; ++i) {
    if (ops[i] == op) return first + static_cast<int>(i) * stride;
  }
  return -1;
}

#define SC_OP_ITEM(name, X) scOp::name,
constexpr scOp kIntOps[] = {SC_FAST_INT_OPS(SC_OP_ITEM, _)};
constexpr scOp kDoubleOps[] = {SC_FAST_DOUBLE_OPS(SC_OP_ITEM, _)};
constexpr scOp kFusedOps[] = {SC_FUSED_OPS(SC_OP_ITEM, _)};
#undef SC_OP_ITEM
// The families follow each other in SC_VARIANT_LIST.
static_assert(kVariant_MOV_RR == kGenericVariantCount);
static_assert(kVariant_DMOV_RR == kVariant_MOV_RR + 7 * std::size(kIntOps));
static_assert(kVariant_CMPE_RR_J == kVariant_DMOV_RR + 4 * std::size(kDoubleOps));
static_assert(kVariant_MOV_L_RR == kVariant_CMPE_RR_J + 3 * std::size(kFusedOps));
static_assert(kVariant_DMOV_L_RR == kVariant_MOV_L_RR + 3 * std::size(kIntOps));
static_assert(kVariant_CMPE_L_RR_J == kVariant_DMOV_L_RR + 3 * std::size(kDoubleOps));
static_assert(kVariant_CMPE_LOOP_RR == kVariant_CMPE_L_RR_J + 3 * std::size(kFusedOps));
static_assert(kVariant_MOV_RR_S == kVariant_CMPE_LOOP_RR + 3 * std::size(kFusedOps));
static_assert(kVariant_DADD_RR_S == kVariant_MOV_RR_S + 7 * 9);
static_assert(kVariant_PUSH_R == kVariant_DADD_RR_S + 6 * 4);

int FirstIntVariant(scOp op) { return FirstVariant(op, kIntOps, kVariant_MOV_RR, 7); }
int FirstDoubleVariant(scOp op) { return FirstVariant(op, kDoubleOps, kVariant_DMOV_RR, 4); }
int FirstFusedVariant(scOp op) { return FirstVariant(op, kFusedOps, kVariant_CMPE_RR_J, 3); }

// The variant for the operand shapes of a decoded two-operand instruction, or the
// opcode (generic) when no fast one fits.
uint16_t TwoOperandVariant(scOp op, Shape a, Shape b) {
  const int intIndex = IntShapeIndex(a, b);
  const int firstInt = FirstIntVariant(op);
  if (firstInt >= 0 && intIndex >= 0) return static_cast<uint16_t>(firstInt + intIndex);
  const int firstDouble = FirstDoubleVariant(op);
  if (firstDouble >= 0 && intIndex >= 0 && intIndex < 4) {
    return static_cast<uint16_t>(firstDouble + intIndex);
  }
  if (op == scOp::CALLEX && a == Shape::Immediate && b == Shape::Immediate) return kVariant_CALLEX_II;
  if (op == scOp::JTRUE && a == Shape::Register && b == Shape::Immediate) return kVariant_JTRUE_RI;
  if (op == scOp::JFALSE && a == Shape::Register && b == Shape::Immediate) return kVariant_JFALSE_RI;
  return static_cast<uint16_t>(op);
}

uint16_t OneOperandVariant(scOp op, Shape a) {
  if (op == scOp::PUSH && a == Shape::Register) return kVariant_PUSH_R;
  if (op == scOp::PUSH && a == Shape::Immediate) return kVariant_PUSH_I;
  if (op == scOp::PUSH && a == Shape::Displaced) return kVariant_PUSH_M;
  if (op == scOp::POP && a == Shape::Register) return kVariant_POP_R;
  if (op == scOp::CALL && a == Shape::Immediate) return kVariant_CALL_I;
  if (op == scOp::JMP && a == Shape::Immediate) return kVariant_JMP_I;
  return static_cast<uint16_t>(op);
}

uint16_t PackedVariant(uint32_t word) {
  const uint32_t kNop = uint32_t(scOp::NOP);
  const uint32_t enterOnly = uint32_t(scOp::ENTER) | kNop << 8 | kNop << 16 | kNop << 24;
  if (word == enterOnly) return kVariant_ENTER_ONLY;
  // LEAVE, RET: the bytes after RET are never run.
  if ((word & 0xFFFF) == (uint32_t(scOp::LEAVE) | uint32_t(scOp::RET) << 8)) return kVariant_LEAVE_RET;
  return static_cast<uint16_t>(word & 63);
}

// Fetches one operand word at *ip; false when it lies past the code.
bool Fetch(const uint8_t* code, uint32_t size, uint32_t* ip, uint32_t* value) {
  if (*ip >= size || size - *ip < 4) return false;
  *value = Load32(code + *ip);
  *ip += 4;
  return true;
}

// Reads an operand's words: none for a register, one for an immediate or displacement,
// two for an immediate double. False when they run past the code (*ip is then the
// offset whose fetch failed).
bool FetchOperand(const uint8_t* code, uint32_t size, const Operand& operand, bool isWide,
                  uint32_t* ip, uint32_t* value, uint32_t* high) {
  if (operand.isRegister) {
    *value = operand.registerNumber;
    return true;
  }
  if (!Fetch(code, size, ip, value)) return false;
  if (isWide && !operand.isMemory) return Fetch(code, size, ip, high);
  return true;
}

}  // namespace

namespace {

// The instruction at ip on its own, without looking at its neighbours.
void DecodeOne(const uint8_t* code, uint32_t size, uint32_t ip, scDecodedOp* op) {
  *op = scDecodedOp{};
  const uint32_t word = Load32(code + ip);
  op->word = word;
  ip += 4;
  op->next = ip;
  op->afterA = ip;
  const uint32_t opcode = word & 63;
  op->variant = static_cast<uint16_t>(opcode);
  if (opcode >= uint32_t(kFirstPackedOpcode)) {
    op->variant = PackedVariant(word);
    return;
  }
  if (opcode == uint32_t(scOp::NAO)) {
    if (word == kStatementBoundary) op->variant = kVariant_MARKER;
    return;
  }
  const scOpInfo& info = scOpTable[opcode];
  const scOp code0 = static_cast<scOp>(opcode);
  if (info.operandCount == 1) {
    const Operand a{(word & 0x200u) != 0, (word & 0x100u) != 0, (word >> 16) & 0xFF, (word >> 10) & 3};
    if (!FetchOperand(code, size, a, info.immediateWords == 2, &ip, &op->a, &op->target)) {
      op->truncated = 1;
      op->next = ip;
      return;
    }
    op->next = op->afterA = ip;
    op->aBase = kAreaRegister[a.area];
    // R_IP named in byte 2 syncs through the register file: the generic variant does it.
    if (((word >> 16) & 0xFF) == R_IP) return;
    op->variant = OneOperandVariant(code0, ShapeOf(a));
    if (op->variant == kVariant_JMP_I) op->target = op->next + op->a;
    return;
  }
  const Operand a{(word & 0x100u) != 0, (word & 0x40u) != 0, (word >> 16) & 0xFF, (word >> 9) & 3};
  const Operand b{(word & 0x1000u) != 0, (word & 0x80u) != 0, word >> 24, (word >> 13) & 3};
  uint32_t unusedHigh = 0;
  if (!FetchOperand(code, size, a, false, &ip, &op->a, &unusedHigh)) {
    op->truncated = 1;
    op->next = ip;
    return;
  }
  op->afterA = ip;
  if (!FetchOperand(code, size, b, info.immediateWords == 2, &ip, &op->b, &op->target)) {
    op->truncated = 2;
    op->next = ip;
    return;
  }
  op->next = ip;
  op->aBase = kAreaRegister[a.area];
  op->bBase = kAreaRegister[b.area];
  if (((word >> 16) & 0xFF) == R_IP || (word >> 24) == R_IP) return;
  op->variant = TwoOperandVariant(code0, ShapeOf(a), ShapeOf(b));
  if (op->variant == kVariant_JTRUE_RI || op->variant == kVariant_JFALSE_RI) {
    op->target = op->next + op->b;
  }
}

bool HasWordAt(uint32_t size, uint32_t ip) { return ip < size && size - ip >= 4; }

// Position of a variant inside its family (first, count per opcode): the opcode's row
// and the shape's column, or false when the variant is not in the family.
bool FamilyPlace(uint16_t variant, int first, int rows, int columns, int* row, int* column) {
  const int offset = variant - first;
  if (offset < 0 || offset >= rows * columns) return false;
  *row = offset / columns;
  *column = offset % columns;
  return true;
}

// A compare into a register, then a jump on that register: one step.
void FuseCompareJump(const uint8_t* code, uint32_t size, scDecodedOp* op) {
  int row = 0, column = 0;
  if (!FamilyPlace(op->variant, kVariant_MOV_RR, static_cast<int>(std::size(kIntOps)), 7, &row, &column) ||
      column > 2 || !HasWordAt(size, op->next)) {
    return;
  }
  const int firstFused = FirstFusedVariant(kIntOps[row]);
  if (firstFused < 0) return;
  scDecodedOp jump;
  DecodeOne(code, size, op->next, &jump);
  const bool isJump = jump.variant == kVariant_JTRUE_RI || jump.variant == kVariant_JFALSE_RI;
  if (!isJump || jump.a != op->a) return;
  op->variant = static_cast<uint16_t>(firstFused + column);
  op->jumpIfTrue = jump.variant == kVariant_JTRUE_RI;
  op->next = jump.next;
  op->target = jump.target;
}

// The loaded variant of an operation on a register just loaded from memory, or 0.
uint16_t LoadedVariant(uint16_t variant, bool isDouble) {
  int row = 0, column = 0;
  if (!isDouble && FamilyPlace(variant, kVariant_MOV_RR, static_cast<int>(std::size(kIntOps)), 7, &row, &column) &&
      column <= 2) {
    return static_cast<uint16_t>(kVariant_MOV_L_RR + row * 3 + column);
  }
  if (!isDouble && FamilyPlace(variant, kVariant_CMPE_RR_J, static_cast<int>(std::size(kFusedOps)), 3, &row, &column)) {
    return static_cast<uint16_t>(kVariant_CMPE_L_RR_J + row * 3 + column);
  }
  if (isDouble && FamilyPlace(variant, kVariant_DMOV_RR, static_cast<int>(std::size(kDoubleOps)), 4, &row, &column) &&
      column <= 2) {
    return static_cast<uint16_t>(kVariant_DMOV_L_RR + row * 3 + column);
  }
  return 0;
}

// MOV r, M (or DMOV) followed by an operation on r: the load becomes the operation's
// first part.
void FuseLoad(const uint8_t* code, uint32_t size, scDecodedOp* op) {
  const bool isDouble = op->variant == kVariant_DMOV_RM;
  if ((op->variant != kVariant_MOV_RM && !isDouble) || !HasWordAt(size, op->next)) return;
  scDecodedOp then;
  DecodeOne(code, size, op->next, &then);
  FuseCompareJump(code, size, &then);
  const uint16_t loaded = LoadedVariant(then.variant, isDouble);
  if (loaded == 0 || then.a != op->a) return;
  const uint32_t displacement = op->b, base = op->bBase, operationAt = op->next;
  *op = then;
  op->variant = loaded;
  op->word = displacement;
  op->aBase = static_cast<uint8_t>(base);
  op->afterA = operationAt;
}

// The stored variant of an operation whose result stays in register a, or 0.
uint16_t StoredVariant(uint16_t variant, bool isDouble) {
  constexpr int kStoredIntOps = 9;  // SC_STORED_INT_OPS: the first rows of kIntOps
  int row = 0, column = 0;
  if (!isDouble) {
    // Columns of SC_STORED_SHAPES: RR RI RM RX, then the loaded RR RI RM.
    constexpr int kFromIntShape[7] = {0, 1, 2, -1, -1, 3, -1};
    int stored = -1;
    if (FamilyPlace(variant, kVariant_MOV_RR, static_cast<int>(std::size(kIntOps)), 7, &row, &column)) {
      stored = kFromIntShape[column];
    } else if (FamilyPlace(variant, kVariant_MOV_L_RR, static_cast<int>(std::size(kIntOps)), 3, &row, &column)) {
      stored = 4 + column;
    }
    if (stored < 0 || row >= kStoredIntOps) return 0;
    return static_cast<uint16_t>(kVariant_MOV_RR_S + row * 7 + stored);
  }
  // DMOV (row 0) stays as it is; columns of SC_STORED_DOUBLE_SHAPES: RR RI RM, loaded.
  int stored = -1;
  if (FamilyPlace(variant, kVariant_DMOV_RR, static_cast<int>(std::size(kDoubleOps)), 4, &row, &column)) {
    stored = column <= 2 ? column : -1;
  } else if (FamilyPlace(variant, kVariant_DMOV_L_RR, static_cast<int>(std::size(kDoubleOps)), 3, &row, &column)) {
    stored = 3 + column;
  }
  if (stored < 0 || row == 0) return 0;
  return static_cast<uint16_t>(kVariant_DADD_RR_S + (row - 1) * 6 + stored);
}

// An operation into register a followed by MOV (DMOV) of register a to memory: the
// store becomes the operation's last part.
void FuseStore(const uint8_t* code, uint32_t size, scDecodedOp* op) {
  if (!HasWordAt(size, op->next)) return;
  scDecodedOp store;
  DecodeOne(code, size, op->next, &store);
  const bool isDouble = store.variant == kVariant_DMOV_MR;
  if (store.variant != kVariant_MOV_MR && store.variant != kVariant_MOV_XR && !isDouble) return;
  const uint16_t stored = StoredVariant(op->variant, isDouble);
  if (stored == 0 || store.b != op->a) return;
  op->variant = stored;
  op->store = store.a;
  op->storeBase = store.aBase;
  op->storeIsIndexed = store.variant == kVariant_MOV_XR;
  op->next = store.next;
}

// Variants whose handler uses its next offset only to go on (faults report afterA or
// nothing): a JMP_I after them can be taken at decode time.
bool IsThreadable(uint16_t variant) {
  int row = 0, column = 0;
  if (FamilyPlace(variant, kVariant_MOV_RR, static_cast<int>(std::size(kIntOps)), 7, &row, &column)) {
    return column != 2 && column != 5;  // RM and RX fault past the instruction
  }
  if (FamilyPlace(variant, kVariant_DMOV_RR, static_cast<int>(std::size(kDoubleOps)), 4, &row, &column)) {
    return column != 2;
  }
  if (FamilyPlace(variant, kVariant_MOV_L_RR, static_cast<int>(std::size(kIntOps)), 3, &row, &column) ||
      FamilyPlace(variant, kVariant_DMOV_L_RR, static_cast<int>(std::size(kDoubleOps)), 3, &row, &column)) {
    return column != 2;
  }
  return false;
}

void ThreadJump(const uint8_t* code, uint32_t size, scDecodedOp* op) {
  if (!IsThreadable(op->variant) || !HasWordAt(size, op->next)) return;
  scDecodedOp jump;
  DecodeOne(code, size, op->next, &jump);
  if (jump.variant == kVariant_JMP_I) op->next = jump.target;
}

// ADD M, I (or SUB) whose jump was taken at decode time, landing on a load of the same
// M, a compare and a jump: the step of a counting loop.
void FuseLoop(const uint8_t* code, uint32_t size, scDecodedOp* op) {
  const bool isAdd = op->variant == kVariant_ADD_MI;
  if ((!isAdd && op->variant != kVariant_SUB_MI) || !HasWordAt(size, op->next)) return;
  const uint32_t addEnd = op->afterA + 4;  // past the immediate
  if (op->next == addEnd) return;         // no jump was taken in
  scDecodedOp then;
  DecodeOne(code, size, op->next, &then);
  FuseCompareJump(code, size, &then);
  FuseLoad(code, size, &then);
  int row = 0, column = 0;
  if (!FamilyPlace(then.variant, kVariant_CMPE_L_RR_J, static_cast<int>(std::size(kFusedOps)), 3, &row, &column) ||
      then.word != op->a || then.aBase != op->aBase) {
    return;
  }
  const uint32_t step = isAdd ? op->b : 0u - op->b;
  *op = then;
  op->variant = static_cast<uint16_t>(kVariant_CMPE_LOOP_RR + row * 3 + column);
  op->store = step;
}

// A call of a function whose first word is ENTER: the call enters the frame too. A
// register pushed right before the call is pushed by the same step.
void FuseCallEnter(const uint8_t* code, uint32_t size, scDecodedOp* op) {
  const bool isPush = op->variant == kVariant_PUSH_R;
  if (!isPush && op->variant != kVariant_CALL_I) return;
  scDecodedOp call = *op;
  if (isPush) {
    if (!HasWordAt(size, op->next)) return;
    DecodeOne(code, size, op->next, &call);
    if (call.variant != kVariant_CALL_I) return;
  }
  if (!HasWordAt(size, call.a)) return;
  scDecodedOp callee;
  DecodeOne(code, size, call.a, &callee);
  if (callee.variant != kVariant_ENTER_ONLY) return;
  if (!isPush) {
    op->variant = kVariant_CALL_ENTER;
    return;
  }
  op->variant = kVariant_PUSH_CALL_ENTER;
  op->target = call.a;
  op->afterA = op->next;
  op->next = call.next;
}

// ADD of an immediate to a register, then a MOV between registers: after a call, the
// caller pops the block and takes the result.
void FuseMove(const uint8_t* code, uint32_t size, scDecodedOp* op) {
  if (op->variant != kVariant_ADD_RI || !HasWordAt(size, op->next)) return;
  scDecodedOp move;
  DecodeOne(code, size, op->next, &move);
  if (move.variant != kVariant_MOV_RR) return;
  op->variant = kVariant_ADD_RI_MOVE;
  op->store = move.a;
  op->word = move.b;
  op->next = move.next;
}

// A MOV into a register right before the word LEAVE, RET: one step returns.
void FuseReturn(const uint8_t* code, uint32_t size, scDecodedOp* op) {
  if ((op->variant != kVariant_MOV_RR && op->variant != kVariant_MOV_RM) || !HasWordAt(size, op->next)) {
    return;
  }
  scDecodedOp leave;
  DecodeOne(code, size, op->next, &leave);
  if (leave.variant != kVariant_LEAVE_RET) return;
  op->variant = op->variant == kVariant_MOV_RR ? kVariant_MOV_RR_RET : kVariant_MOV_RM_RET;
}

}  // namespace

bool scDecode_IsInRun(uint16_t variant) {
  // Int and double shapes, the loaded operations without a jump, the stored ones.
  if (variant >= kVariant_MOV_RR && variant < kVariant_CMPE_RR_J) return true;
  if (variant >= kVariant_MOV_L_RR && variant < kVariant_CMPE_L_RR_J) return true;
  if (variant >= kVariant_MOV_RR_S && variant < kVariant_PUSH_R) return true;
  switch (variant) {
    case kVariant_PUSH_R: case kVariant_PUSH_I: case kVariant_PUSH_M: case kVariant_POP_R:
    case kVariant_ENTER_ONLY: case kVariant_ADD_RI_MOVE: case kVariant_CALLEX_II: case kVariant_MARKER:
      return true;
    default:
      return false;
  }
}

void scDecode_At(const uint8_t* code, uint32_t size, uint32_t ip, scDecodedOp* op) {
  DecodeOne(code, size, ip, op);
  FuseCompareJump(code, size, op);
  FuseLoad(code, size, op);
  FuseStore(code, size, op);
  FuseMove(code, size, op);
  FuseReturn(code, size, op);
  const uint32_t unthreaded = op->next;
  ThreadJump(code, size, op);
  FuseLoop(code, size, op);
  // A jump back threaded into a record of a run would make a loop no charge reaches:
  // only the counting loop's step, which charges, keeps one.
  if (scDecode_IsInRun(op->variant) && op->next <= ip) op->next = unthreaded;
  FuseCallEnter(code, size, op);
  op->runSteps = 1;
}

void scDecode_Code(const uint8_t* code, uint32_t size, scDecodedCode* decoded) {
  const uint32_t wordCount = size / 4;
  decoded->ops.assign(wordCount + 1, scDecodedOp{});
  for (uint32_t i = 0; i < wordCount; ++i) scDecode_At(code, size, i * 4, &decoded->ops[i]);
  decoded->ops[wordCount].variant = kVariant_FETCH_ELSEWHERE;
  decoded->ops[wordCount].runSteps = 1;
  for (scDecodedOp& op : decoded->ops) scDecode_Link(*decoded, &op);
  // A record of a run goes on further into the code, so the runs are counted from the
  // end back.
  constexpr uint32_t kLongestCharge = 1u << 20;
  for (uint32_t i = wordCount; i-- > 0;) {
    scDecodedOp& op = decoded->ops[i];
    if (!scDecode_IsInRun(op.variant)) continue;
    const scDecodedOp& next = *op.nextOp;
    op.runSteps = next.runSteps < kLongestCharge ? next.runSteps + 1 : kLongestCharge;
  }
}

void scDecode_Link(const scDecodedCode& decoded, scDecodedOp* op) {
  const auto RecordAt = [&decoded](uint32_t offset) {
    const uint32_t index = offset % 4 == 0 ? offset / 4 : decoded.WordCount();
    return &decoded.ops[index < decoded.WordCount() ? index : decoded.WordCount()];
  };
  op->nextOp = RecordAt(op->next);
  op->targetOp = RecordAt(op->target);
}
