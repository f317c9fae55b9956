// The virtual CPU's loop.
//
// The machine runs from the image's code decoded once (VcpuDecode.h): one record per
// code word with its operand words fetched, its operand shapes sorted into a handler
// variant, and neighbouring instructions the compiler emits together joined into one
// step (a compare and its jump, a load and the operation on the loaded register, the
// store of the result, a jump after an operation, a counting loop's step, a push and
// the call and ENTER after it, a MOV and the LEAVE, RET after it). A step goes on to
// the record linked after it, or looks up the record at ip after a dynamic jump. Each
// fast variant does what its instructions did, check for check; whatever the decoder
// could not settle runs the opcode's generic variant, which resolves its operands from
// the record at run time.
//
// The instruction pointer, the register file's address and the slice counter live in
// locals; R_IP is written back whenever the machine stops or calls out. A register
// operand naming R_IP itself syncs through the register file around that one
// instruction (only hand-written code does that). A memory operand that happens to
// alias the register file sees R_IP as of the last stop, call or jump the machine made
// a step of its own.
//
// Each operand is resolved to one host location before the body runs: a register
// cell, a checked address in the script space, or a temporary holding the immediate
// (writes to it are lost). How many bytes each opcode touches through a memory operand
// comes from the opcode list, so the bound check before the body covers the body's
// access. A fault names the instruction that faulted and leaves R_IP past it, as if
// the instructions of a joined step had run one by one. Everything that is not the
// common path (faults, host calls, forks) is out of line.
//
// Builds with computed goto under GCC and Clang (each record holds its handler's
// address), as a switch on the variant elsewhere or with KORVEL_VM_SWITCH (the CMake
// option of that name); the bodies are the same through VM_CASE / VM_VARIANT / VM_NEXT.
#include "DadU/Src/Vcpu.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "DadU/Src/Error.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/VcpuDecode.h"

scDispatcher scDispatchers[kDispatcherCount] = {};
scVcpuHooks scVcpu_Hooks = {nullptr, nullptr, nullptr, nullptr};
int64_t scVcpu_StepBudget = 0;
int64_t scVcpu_StepsUsed = 0;

#if defined(__GNUC__) && !defined(KORVEL_VM_SWITCH)
#define KORVEL_VM_COMPUTED_GOTO 1
#else
#define KORVEL_VM_COMPUTED_GOTO 0
#endif

namespace {

// Descriptor bits of CALLEX.
constexpr uint32_t kCallNoResult = 1u << 21;
constexpr uint32_t kCallOtherInstance = 1u << 25;
constexpr uint32_t kCallDoubleResult = 1u << 26;

// The register a memory operand's base adds: none, R_CONST, R_DATA, R_FRAME.
constexpr int kBaseRegister[4] = {0, R_CONST, R_DATA, R_FRAME};

inline uint32_t Load32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}
inline void Store32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
inline double LoadDouble(const uint8_t* at) {
  double value;
  std::memcpy(&value, at, 8);
  return value;
}
inline void StoreDouble(uint8_t* at, double value) { std::memcpy(at, &value, 8); }

// Conversions with the results the x86 conversion instructions give where C++
// leaves them undefined: an out-of-range or NaN double becomes 0x80000000 (the x86
// "integer indefinite"), a finite double beyond float range becomes the infinity it
// rounds to, or the largest float when it rounds down to it.
int32_t DoubleToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

float DoubleToFloat(double value) {
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;  // FLT_MAX plus half its ulp
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
    const float magnitude = std::fabs(value) >= kRoundsToInfinity ? INFINITY : FLT_MAX;
    return value < 0 ? -magnitude : magnitude;
  }
  return static_cast<float>(value);
}

// 16.16 fixed point. The product of two 16.16 numbers is 32.32 in 64 bits (it cannot
// overflow: |a * b| < 2^62); shifting right by 16 gives 16.16 again. The quotient
// shifts the dividend up first so the fraction survives; b == 0 leaves the shifted
// dividend, and INT_MIN << 16 / -1 = 2^47 still fits in 64 bits. Low 32 bits kept.
uint32_t FixedMul(uint32_t a, uint32_t b) {
  const int64_t product = int64_t{static_cast<int32_t>(a)} * static_cast<int32_t>(b);
  return static_cast<uint32_t>(product >> 16);
}
uint32_t FixedDiv(uint32_t a, uint32_t b) {
  const int64_t shifted = int64_t{static_cast<int32_t>(a)} * 65536;
  if (b == 0) return static_cast<uint32_t>(shifted);
  return static_cast<uint32_t>(shifted / static_cast<int32_t>(b));
}

// Integer division with defined edges: INT_MIN / -1 wraps to INT_MIN (remainder 0).
// A zero divisor is caught before these are called.
uint32_t SignedDiv(uint32_t a, uint32_t b) {
  if (static_cast<int32_t>(b) == -1) return 0u - a;
  return static_cast<uint32_t>(static_cast<int32_t>(a) / static_cast<int32_t>(b));
}
uint32_t SignedMod(uint32_t a, uint32_t b) {
  if (static_cast<int32_t>(b) == -1) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(a) % static_cast<int32_t>(b));
}

// Reads R_OPTIONS bit 0 and clears it: OPTIONS 1 affects exactly the next
// unsigned-capable instruction.
inline bool TakeUnsigned(uint32_t* reg) {
  if (!(reg[R_OPTIONS] & 1)) return false;
  reg[R_OPTIONS] &= ~1u;
  return true;
}

// The slow paths. Each formats its runtime error; the loop then stops with -1.
[[gnu::noinline, gnu::cold]] void FaultUnknownPacked(uint32_t byte, uint32_t wordOffset) {
  scRuntimeError("Unknown opcode %d in the script at %d!\n", static_cast<int>(byte),
                 static_cast<int>(wordOffset));
}
[[gnu::noinline, gnu::cold]] void FaultUnknown(uint32_t opcode, uint32_t wordOffset) {
  scRuntimeError("Unknown opcode:%d in the script at %d!\n", static_cast<int>(opcode),
                 static_cast<int>(wordOffset));
}
[[gnu::noinline, gnu::cold]] void FaultAccess(uint32_t address, uint32_t wordOffset) {
  scRuntimeError(SC_TEXT_BAD_ACCESS, address, static_cast<int>(wordOffset));
}
[[gnu::noinline, gnu::cold]] void FaultCode(uint32_t offset) {
  scRuntimeError(SC_TEXT_CODE_OUTSIDE, offset);
}

// CALLEX a, b: a host function through its dispatcher, or a function of another
// instance. Returns kVcpuReturned to go on, kVcpuPaused or kVcpuError to stop.
[[gnu::noinline]] int CallOut(scInstance* instance, uint32_t* reg, uint32_t importBase,
                              uint32_t slotOffset, uint32_t descriptor, uint32_t wordIp) {
  uint8_t* const space = scSpace_Base();
  const uint32_t slot = importBase + slotOffset;
  if (!scSpace_IsValid(slot, 4)) {
    FaultAccess(slot, wordIp);
    return kVcpuError;
  }
  const uint32_t function = Load32(space + slot);
  scError_Number = 0;
  const uint32_t index = descriptor >> 28;
  const int32_t size = static_cast<int32_t>(descriptor & 0xFFFF);
  if (!scDispatchers[index]) {
    scRuntimeError("Undefined dispatcher (%d) used!\n", static_cast<int>(index));
    return kVcpuError;
  }
  // The parameter block is what the compiled code pushed: it starts at the stack top.
  const uint32_t block = reg[R_STACK] + reg[R_SP];
  if (!scSpace_IsValid(block, static_cast<uint32_t>(size))) {
    FaultAccess(block, wordIp);
    return kVcpuError;
  }
  if (descriptor & kCallOtherInstance) {
    // The block's first word is a script-object record: its second word names the
    // target instance, its word number slotOffset / 4 the handle of the function.
    // The callee gets the words after the record with the whole size, so it reads
    // four bytes past the block: those must be in the space too.
    if (!scSpace_IsValid(block + 4, static_cast<uint32_t>(size))) {
      FaultAccess(block + 4, wordIp);
      return kVcpuError;
    }
    const uint32_t record = size >= 4 ? Load32(space + block) : 0;
    const uint32_t handleAt = record + slotOffset / 4 * 4;
    if (!scSpace_IsValid(record, 8) || !scSpace_IsValid(handleAt, 4)) {
      FaultAccess(record, wordIp);
      return kVcpuError;
    }
    scInstance* const target = scVcpu_Hooks.resolveInstance
                                   ? scVcpu_Hooks.resolveInstance(Load32(space + record + 4))
                                   : nullptr;
    if (!target || !scVcpu_Hooks.callInstance) {
      scRuntimeError("Invalid instance!");
      return kVcpuError;
    }
    scVcpu_Hooks.callInstance(target, static_cast<int32_t>(Load32(space + handleAt)), size,
                              space + block + 4);
    scCurrent_Instance = instance;
    if (scError_Number != 0) return kVcpuError;  // the callee's message stands
    const uint32_t* targetReg = scInstance_Registers(target);
    reg[0] = targetReg[0];
    if (descriptor & kCallDoubleResult) reg[1] = targetReg[1];
  } else {
    uint32_t scratch = 0;
    scDispatchers[index]((descriptor & kCallNoResult) ? &scratch : &reg[0], function,
                         space + block, size, descriptor);
  }
  scCurrent_Instance = instance;
  reg[R_SP] += static_cast<uint32_t>(size);  // the caller pops the block
  if (scError_Number == kErrorPriority) {
    scRuntimeError("Priority violation!");
    return kVcpuError;
  }
  if (scError_Number == kErrorHostRefused) {
    scError_Number = kErrorRuntime;
    return kVcpuError;
  }
  scError_Number = 0;
  return instance->paused ? kVcpuPaused : kVcpuReturned;
}

}  // namespace

// Resolves an operand of a generic variant from its record fields: a register cell or
// a temporary holding the immediate (writes to it are lost) and, for a memory operand,
// a checked host address of size bytes. Size 0 is an operand whose address alone is
// used (PUSHADR, COPY): nothing is read there, so nothing is checked; COPY checks its
// own range. faultIp is where R_IP stands when the operand faults: past its words.
#define VM_OPERAND(loc, tmp, isReg, regNum, isMem, base, size, isWide, value, faultIp) \
  do {                                                               \
    if (isReg) {                                                     \
      loc = reinterpret_cast<uint8_t*>(reg + (regNum));              \
    } else {                                                         \
      tmp[0] = (value);                                              \
      tmp[1] = ((isWide) && !(isMem)) ? d->target : 0;                 \
      loc = reinterpret_cast<uint8_t*>(tmp);                         \
    }                                                                \
    if (isMem) {                                                     \
      uint32_t address = Load32(loc);                                \
      if ((base) != 0) {                                             \
        address += reg[kBaseRegister[base]];                         \
      } else if (!(isReg)) {                                         \
        /* an import slot: a read-only copy of the word there */     \
        address += importBase;                                       \
        if (!VM_SPACE_HOLDS(address, 4)) {                               \
          faultAddress = address;                                    \
          ip = (faultIp);                                            \
          goto faultAccess;                                          \
        }                                                            \
        tmp[0] = Load32(space + address);                            \
        tmp[1] = 0;                                                  \
        loc = reinterpret_cast<uint8_t*>(tmp);                       \
        break;                                                       \
      }                                                              \
      if ((size) != 0 && !VM_SPACE_HOLDS(address, size)) {               \
        faultAddress = address;                                      \
        ip = (faultIp);                                              \
        goto faultAccess;                                            \
      }                                                              \
      loc = space + address;                                         \
    }                                                                \
  } while (0)

// Operand resolution of the generic variants of the two instruction forms, with the
// sizes of the opcode. Code that ran out before an operand's words faults there, after
// the operands before it are resolved (and checked), as a word-by-word fetch would.
#define VM_DECODE1(op)                                                              \
  word = d->word;                                                                   \
  if (d->truncated) goto faultCode;                                                 \
  VM_OPERAND(pa, tmpA, (word & 0x200u), ((word >> 16) & 0xFF), (word & 0x100u),     \
             ((word >> 10) & 3), scOpTable[op].sizeA, scOpTable[op].immediateWords == 2, \
             d->a, ip);                                                             \
  syncIp = ((word >> 16) & 0xFF) == R_IP;                                           \
  if (syncIp) reg[R_IP] = ip

#define VM_DECODE2(op)                                                              \
  word = d->word;                                                                   \
  if (d->truncated == 1) goto faultCode;                                            \
  VM_OPERAND(pa, tmpA, (word & 0x100u), ((word >> 16) & 0xFF), (word & 0x40u),      \
             ((word >> 9) & 3), scOpTable[op].sizeA, false, d->a, d->afterA);       \
  if (d->truncated == 2) goto faultCode;                                            \
  VM_OPERAND(pb, tmpB, (word & 0x1000u), (word >> 24), (word & 0x80u),              \
             ((word >> 13) & 3), scOpTable[op].sizeB, scOpTable[op].immediateWords == 2, \
             d->b, ip);                                                             \
  syncIp = ((word >> 16) & 0xFF) == R_IP || (word >> 24) == R_IP;                   \
  if (syncIp) reg[R_IP] = ip

// A jump keeps R_IP in the register file current, so a synced instruction sees it.
#define VM_JUMP(target) \
  do {                  \
    ip = (target);      \
    reg[R_IP] = ip;     \
  } while (0)

#if KORVEL_VM_COMPUTED_GOTO
#define VM_CASE(name) op_##name:
#define VM_VARIANT(name) variant_##name:
#define VM_DISPATCH() goto* const_cast<void*>(d->handler)
#else
#define VM_CASE(name) case int(scOp::name):
#define VM_VARIANT(name) case kVariant_##name:
#define VM_DISPATCH() goto dispatchSwitch
#endif
// Fuzz builds bound every run, since random code loops freely; it ends as a pause.
#ifdef KORVEL_VCPU_STEP_BUDGET
#define VM_COUNT_STEP()                 \
  if (--stepBudget == 0) {              \
    result = kVcpuPaused;               \
    goto stop;                          \
  }
#else
#define VM_COUNT_STEP()
#endif
// Every step (a joined one counts once) spends one unit of the run's budget, so a
// handler that never ends stops, whatever shape its loop was decoded into. A straight
// run of records (scDecode_IsInRun) is charged whole when the machine enters it: at a
// jump, a call, a return, a fetch and the way on after a conditional jump; the records
// inside it go on without a charge. The charge comes before the step moves on, so a
// spent budget stops with R_IP at the run not entered.
#define VM_CHARGE(record) \
  if ((stepsLeft -= (record)->runSteps) < 0) goto faultBudget;

// The fast variants never name R_IP, so only the generic ones sync it. They go on to
// a record linked at decode time: the one after them, or the target of a static jump.
// VM_NEXT_AT_IP takes the record at ip, wherever a jump or a return put it.
#define VM_GO(record)    \
  do {                   \
    VM_COUNT_STEP()      \
    wordIp = ip;         \
    d = (record);        \
    ip = d->next;        \
    VM_DISPATCH();       \
  } while (0)
#define VM_GO_CHARGED(record)                 \
  do {                                        \
    const scDecodedOp* const entered = (record); \
    VM_CHARGE(entered)                        \
    VM_GO(entered);                           \
  } while (0)
// A record inside a run goes on uncharged; one that ends a run charges the next run.
#define VM_NEXT_FAST VM_GO(d->nextOp)
#define VM_NEXT_FAST_CHARGED VM_GO_CHARGED(d->nextOp)
#define VM_JUMP_TO_TARGET()        \
  do {                             \
    ip = d->target;                \
    reg[R_IP] = ip;                \
    VM_GO_CHARGED(d->targetOp);    \
  } while (0)
// The record at ip: from the decoded code when ip is an aligned offset inside it (one
// compare: an unaligned ip rotates past the count), decoded on the spot otherwise.
#define VM_NEXT_AT_IP                              \
  do {                                             \
    VM_COUNT_STEP()                                \
    const uint32_t index = (ip >> 2) | (ip << 30); \
    if (index >= opCount) goto fetchElsewhere;     \
    VM_CHARGE(ops + index)                         \
    d = ops + index;                               \
    wordIp = ip;                                   \
    ip = d->next;                                  \
    VM_DISPATCH();                                 \
  } while (0)

#define VM_NEXT                         \
  do {                                  \
    if (syncIp) {                       \
      ip = reg[R_IP];                   \
      syncIp = false;                   \
    }                                   \
    VM_NEXT_AT_IP;                      \
  } while (0)

#define VM_A32 Load32(pa)
#define VM_B32 Load32(pb)
#define VM_SET_A(value) Store32(pa, (value))
// Integer binary operation: a = expression of x (a) and y (b).
#define VM_BINARY(name, expression)              \
  VM_CASE(name) {                                \
    VM_DECODE2(int(scOp::name));                 \
    const uint32_t x = VM_A32, y = VM_B32;       \
    VM_SET_A(expression);                        \
    VM_NEXT;                                     \
  }
#define VM_DOUBLE_BINARY(name, expression)       \
  VM_CASE(name) {                                \
    VM_DECODE2(int(scOp::name));                 \
    const double x = LoadDouble(pa), y = LoadDouble(pb); \
    StoreDouble(pa, expression);                 \
    VM_NEXT;                                     \
  }
// Comparisons of doubles are false when unordered, as C++'s are.
#define VM_DOUBLE_COMPARE(name, expression)      \
  VM_CASE(name) {                                \
    VM_DECODE2(int(scOp::name));                 \
    const double x = LoadDouble(pa), y = LoadDouble(pb); \
    VM_SET_A((expression) ? 1u : 0u);            \
    VM_NEXT;                                     \
  }
// Comparisons with an unsigned form after OPTIONS 1.
#define VM_COMPARE_EXPRESSION(op) \
  ((TakeUnsigned(reg) ? (x op y) : (static_cast<int32_t>(x) op static_cast<int32_t>(y))) ? 1u : 0u)
// SHR: arithmetic, or logical after OPTIONS 1.
#define SC_SHIFT_RIGHT(x, y)                                                    \
  (TakeUnsigned(reg) ? (x) >> ((y) & 31)                                        \
                     : static_cast<uint32_t>(static_cast<int32_t>(x) >> ((y) & 31)))
#define VM_COMPARE(name, op)                     \
  VM_CASE(name) {                                \
    VM_DECODE2(int(scOp::name));                 \
    const uint32_t x = VM_A32, y = VM_B32;       \
    VM_SET_A(VM_COMPARE_EXPRESSION(op));         \
    VM_NEXT;                                     \
  }

// The fast variants. The operand of each shape, as a host address checked for size
// bytes where it is memory: M is displacement + base register, X register + base.
#define VM_MEMORY(at, address, size, faultIp)                                   \
  const uint32_t at##Address = (address);                                       \
  if (at##Address - kScriptNullZone > spaceLimit##size) {                       \
    faultAddress = at##Address;                                                 \
    ip = (faultIp);                                                             \
    goto faultAccess;                                                           \
  }                                                                             \
  uint8_t* const at = space + at##Address
#define VM_MEMORY_M(at, field, base, size, faultIp) \
  VM_MEMORY(at, d->field + reg[d->base], size, faultIp)
#define VM_MEMORY_X(at, field, base, size, faultIp) \
  VM_MEMORY(at, reg[d->field] + reg[d->base], size, faultIp)

// The operations of SC_FAST_INT_OPS with what they compute; those of
// SC_STORED_INT_OPS come first, and SC_STORED_DOUBLE_OPS are DMOV's followers.
#define VM_STORED_INT_OPERATIONS(X)                                             \
  X(MOV, y)                                                                     \
  X(ADD, x + y)                                                                 \
  X(SUB, x - y)                                                                 \
  X(MUL, x * y)                                                                 \
  X(AND, x & y)                                                                 \
  X(OR, x | y)                                                                  \
  X(XOR, x ^ y)                                                                 \
  X(SHL, x << (y & 31))                                                         \
  X(SHR, SC_SHIFT_RIGHT(x, y))
#define VM_DOUBLE_OPERATIONS(X) X(DADD, x + y) X(DSUB, x - y) X(DMUL, x * y) X(DDIV, x / y)
#define VM_INT_OPERATIONS(X)                                                    \
  VM_STORED_INT_OPERATIONS(X)                                                   \
  X(CMPE, x == y ? 1u : 0u)                                                     \
  X(CMPG, VM_COMPARE_EXPRESSION(>))                                             \
  X(CMPL, VM_COMPARE_EXPRESSION(<))                                             \
  X(CMPNG, VM_COMPARE_EXPRESSION(<=))                                           \
  X(CMPNL, VM_COMPARE_EXPRESSION(>=))

// An integer operation in the shapes of SC_INT_SHAPES, SC_LOADED_SHAPES and
// SC_STORED_SHAPES: access resolves the memory operand, x and y are read, into stores
// the result. opEnd is where R_IP stands when operand b faults: past the operation.
#define VM_INTO_REGISTER(value) reg[d->a] = (value)
#define VM_INTO_MEMORY(value) Store32(at, (value))
#define VM_INTO_REGISTER_AND_STORE(value) \
  reg[d->a] = (value);                    \
  VM_STORE_REGISTER_A(4)
#define VM_INT_SHAPE(variant, access, xValue, yValue, into, expression)        \
  VM_VARIANT(variant) {                                                         \
    access;                                                                     \
    [[maybe_unused]] const uint32_t x = (xValue), y = (yValue);                 \
    into(expression);                                                           \
    VM_NEXT_FAST;                                                               \
  }
// The shapes whose result goes to register a.
#define VM_INT_REGISTER_SHAPES(name, suffix, into, opEnd, expression)                        \
  VM_INT_SHAPE(name##_RR##suffix, , reg[d->a], reg[d->b], into, expression)                  \
  VM_INT_SHAPE(name##_RI##suffix, , reg[d->a], d->b, into, expression)                       \
  VM_INT_SHAPE(name##_RM##suffix, VM_MEMORY_M(at, b, bBase, 4, opEnd), reg[d->a], Load32(at), \
               into, expression)                                                             \
  VM_INT_SHAPE(name##_RX##suffix, VM_MEMORY_X(at, b, bBase, 4, opEnd), reg[d->a], Load32(at), \
               into, expression)                                                             \
  VM_INT_SHAPE(name##_L_RR##suffix, VM_LOAD_FIRST(4), loadedValue, reg[d->b], into, expression) \
  VM_INT_SHAPE(name##_L_RI##suffix, VM_LOAD_FIRST(4), loadedValue, d->b, into, expression)     \
  VM_INT_SHAPE(name##_L_RM##suffix, VM_LOAD_FIRST(4); VM_MEMORY_M(at, b, bBase, 4, opEnd),     \
               loadedValue, Load32(at), into, expression)
#define VM_FAST_INT(name, expression)                                                         \
  VM_INT_REGISTER_SHAPES(name, , VM_INTO_REGISTER, ip, expression)                            \
  VM_INT_SHAPE(name##_MR, VM_MEMORY_M(at, a, aBase, 4, d->afterA), Load32(at), reg[d->b],     \
               VM_INTO_MEMORY, expression)                                                    \
  VM_INT_SHAPE(name##_MI, VM_MEMORY_M(at, a, aBase, 4, d->afterA), Load32(at), d->b,          \
               VM_INTO_MEMORY, expression)                                                    \
  VM_INT_SHAPE(name##_XR, VM_MEMORY_X(at, a, aBase, 4, d->afterA), Load32(at), reg[d->b],     \
               VM_INTO_MEMORY, expression)
#define VM_STORED_INT(name, expression) \
  VM_INT_REGISTER_SHAPES(name, _S, VM_INTO_REGISTER_AND_STORE, VM_STORED_OPERATION_END, expression)

// The loaded variants: register a is first loaded from the displacement in word plus
// base register aBase (a fault there is the load's, at its own offset), then the
// operation runs as the instruction at afterA.
// The operation takes the loaded value from loadedValue (an int) or loaded, not from the
// register just written: a store through the register file makes the compiler read
// back what it cannot prove unchanged.
// The bytes are taken before the register is written: memory may overlap the register
// file.
#define VM_LOAD_FIRST(size)                                                     \
  VM_MEMORY(loadedAt, d->word + reg[d->aBase], size, d->afterA);                \
  uint8_t loaded[size];                                                         \
  std::memcpy(loaded, loadedAt, size);                                          \
  std::memcpy(reg + d->a, loaded, size);                                        \
  [[maybe_unused]] const uint32_t loadedValue = Load32(loaded);                 \
  wordIp = d->afterA

// The stored variants: register a, once computed, is stored as the MOV (DMOV) that
// followed would: to store plus base register storeBase, or to register store plus
// storeBase when storeIsIndexed. That MOV is one word with an indexed address, two
// with a displacement; a fault of its store is its own.
#define VM_STORE_LENGTH (d->storeIsIndexed ? 4u : 8u)
#define VM_STORED_OPERATION_END (d->next - VM_STORE_LENGTH)
#define VM_STORE_REGISTER_A(size)                                                      \
  do {                                                                                 \
    const uint32_t storeAddress =                                                      \
        (d->storeIsIndexed ? reg[d->store] : d->store) + reg[d->storeBase];            \
    if (storeAddress - kScriptNullZone > spaceLimit##size) {                           \
      wordIp = VM_STORED_OPERATION_END;                                                \
      faultAddress = storeAddress;                                                     \
      goto faultAccess;                                                                \
    }                                                                                  \
    std::memmove(space + storeAddress, reg + d->a, size);                              \
  } while (0)

// A compare fused with the conditional jump on its register: the register still
// gets the compare's 0 or 1.
#define VM_FUSED_JUMP(isTrue)                                                   \
  reg[d->a] = (isTrue);                                                         \
  if (((isTrue) != 0) == (d->jumpIfTrue != 0)) VM_JUMP_TO_TARGET();           \
  VM_NEXT_FAST_CHARGED

// A fault of the compare leaves R_IP past the compare: before the jump, which is always
// two words (JTRUE or JFALSE on a register with an immediate).
#define VM_BEFORE_JUMP (d->next - 8)
#define VM_FUSED_SHAPE(variant, access, xValue, yValue, expression)          \
  VM_VARIANT(variant) {                                                         \
    access;                                                                     \
    const uint32_t x = (xValue), y = (yValue);                                  \
    const uint32_t isTrue = (expression);                                       \
    VM_FUSED_JUMP(isTrue);                                                      \
  }
// The counting loop: the counter at word plus aBase steps by store (a fault there is the
// ADD's, whose immediate ends two words past it), the compare gets it as if loaded.
#define VM_STEP_COUNTER()                                                       \
  VM_MEMORY(counter, d->word + reg[d->aBase], 4, wordIp + 8);                   \
  const uint32_t counted = Load32(counter) + d->store;                          \
  Store32(counter, counted);                                                    \
  reg[d->a] = counted;                                                          \
  wordIp = d->afterA
#define VM_FAST_FUSED(name, expression)                                                      \
  VM_FUSED_SHAPE(name##_LOOP_RR, VM_STEP_COUNTER(), counted, reg[d->b], expression)          \
  VM_FUSED_SHAPE(name##_LOOP_RI, VM_STEP_COUNTER(), counted, d->b, expression)               \
  VM_FUSED_SHAPE(name##_LOOP_RM, VM_STEP_COUNTER(); VM_MEMORY_M(at, b, bBase, 4, VM_BEFORE_JUMP), \
                 counted, Load32(at), expression)                                            \
  VM_FUSED_SHAPE(name##_RR_J, , reg[d->a], reg[d->b], expression)                            \
  VM_FUSED_SHAPE(name##_RI_J, , reg[d->a], d->b, expression)                                 \
  VM_FUSED_SHAPE(name##_RM_J, VM_MEMORY_M(at, b, bBase, 4, VM_BEFORE_JUMP), reg[d->a],       \
                 Load32(at), expression)                                                     \
  VM_FUSED_SHAPE(name##_L_RR_J, VM_LOAD_FIRST(4), loadedValue, reg[d->b], expression)        \
  VM_FUSED_SHAPE(name##_L_RI_J, VM_LOAD_FIRST(4), loadedValue, d->b, expression)             \
  VM_FUSED_SHAPE(name##_L_RM_J, VM_LOAD_FIRST(4); VM_MEMORY_M(at, b, bBase, 4, VM_BEFORE_JUMP), \
                 loadedValue, Load32(at), expression)

// A double operation in the shapes of SC_DOUBLE_SHAPES, SC_LOADED_SHAPES and
// SC_STORED_DOUBLE_SHAPES; then runs after the result is in place.
#define VM_REGISTER_BYTES(number) reinterpret_cast<uint8_t*>(reg + (number))
#define VM_DOUBLE_SHAPE(variant, access, into, xValue, yValue, expression, then) \
  VM_VARIANT(variant) {                                                         \
    access;                                                                     \
    [[maybe_unused]] const double x = (xValue);                                 \
    const double y = (yValue);                                                  \
    StoreDouble(into, (expression));                                            \
    then;                                                                       \
    VM_NEXT_FAST;                                                               \
  }
#define VM_REGISTER_A VM_REGISTER_BYTES(d->a)
#define VM_REGISTER_A_DOUBLE LoadDouble(VM_REGISTER_A)
#define VM_DOUBLE_REGISTER_SHAPES(name, suffix, then, opEnd, expression)                     \
  VM_DOUBLE_SHAPE(name##_RR##suffix, , VM_REGISTER_A, VM_REGISTER_A_DOUBLE,                  \
                  LoadDouble(VM_REGISTER_BYTES(d->b)), expression, then)                     \
  VM_DOUBLE_SHAPE(name##_RI##suffix, , VM_REGISTER_A, VM_REGISTER_A_DOUBLE,                  \
                  ImmediateDouble(d->b, d->target), expression, then)                        \
  VM_DOUBLE_SHAPE(name##_RM##suffix, VM_MEMORY_M(from, b, bBase, 8, opEnd), VM_REGISTER_A,   \
                  VM_REGISTER_A_DOUBLE, LoadDouble(from), expression, then)                  \
  VM_DOUBLE_SHAPE(name##_L_RR##suffix, VM_LOAD_FIRST(8), VM_REGISTER_A, LoadDouble(loaded),  \
                  LoadDouble(VM_REGISTER_BYTES(d->b)), expression, then)                     \
  VM_DOUBLE_SHAPE(name##_L_RI##suffix, VM_LOAD_FIRST(8), VM_REGISTER_A, LoadDouble(loaded),  \
                  ImmediateDouble(d->b, d->target), expression, then)                        \
  VM_DOUBLE_SHAPE(name##_L_RM##suffix, VM_LOAD_FIRST(8); VM_MEMORY_M(from, b, bBase, 8, opEnd), \
                  VM_REGISTER_A, LoadDouble(loaded), LoadDouble(from), expression, then)
#define VM_FAST_DOUBLE(name, expression)                                                     \
  VM_DOUBLE_REGISTER_SHAPES(name, , , ip, expression)                                        \
  VM_DOUBLE_SHAPE(name##_MR, VM_MEMORY_M(at, a, aBase, 8, d->afterA), at, LoadDouble(at),    \
                  LoadDouble(VM_REGISTER_BYTES(d->b)), expression, )
#define VM_STORED_DOUBLE(name, expression) \
  VM_DOUBLE_REGISTER_SHAPES(name, _S, VM_STORE_REGISTER_A(8), VM_STORED_OPERATION_END, expression)

namespace {

inline double ImmediateDouble(uint32_t low, uint32_t high) {
  const uint64_t bits = uint64_t{high} << 32 | low;
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

// The decoded code of each image that has instances, shared by them: an image's
// instances run the same code (only its import slots differ from the compiler's).
// Entries die with the last instance holding them; an image is freed only after its
// instances, so a new image at a freed one's address never finds stale records.
struct DecodedKey {
  const scScript* image;
  uint32_t codeAddress;
  uint32_t codeSize;
  bool operator<(const DecodedKey& other) const {
    return std::tie(image, codeAddress, codeSize) <
           std::tie(other.image, other.codeAddress, other.codeSize);
  }
};

std::map<DecodedKey, std::weak_ptr<const scDecodedCode>>& DecodedImages() {
  static std::map<DecodedKey, std::weak_ptr<const scDecodedCode>> images;
  return images;
}

// The instance's decoded code, made at its first run from the code it was created with
// (or taken from another instance of the image), each record bound to its variant's
// handler in the dispatch table (null for a switch).
void DecodeOnce(scInstance* instance, const void* const* dispatch) {
  if (instance->decoded) return;
  const DecodedKey key{instance->image, instance->codeAddress, instance->codeSize};
  std::weak_ptr<const scDecodedCode>& entry = DecodedImages()[key];
  instance->decoded = entry.lock();
  if (instance->decoded) return;
  auto decoded = std::make_shared<scDecodedCode>();
  scDecode_Code(scSpace_Host(instance->codeAddress), instance->codeSize, decoded.get());
  if (dispatch) {
    for (scDecodedOp& op : decoded->ops) op.handler = dispatch[op.variant];
  }
  entry = decoded;
  instance->decoded = std::move(decoded);
  // Entries of images whose instances are all gone are dropped as new ones come.
  std::erase_if(DecodedImages(), [](const auto& item) { return item.second.expired(); });
}

}  // namespace

int scVCPU_Execute(scInstance* instance, int32_t slice) {
  scCurrent_Instance = instance;
  uint8_t* const space = scSpace_Base();
  uint32_t spaceEnd = scSpace_End();
  uint32_t* const reg = scInstance_Registers(instance);
  const uint8_t* const code = space + instance->codeAddress;
  // Fetches need ip + 4 <= code size: one unsigned compare against codeSize - 3.
  const uint32_t codeEnd4 = instance->codeSize >= 4 ? instance->codeSize - 3 : 0;
  const uint32_t importBase = instance->importsAddress;
  const uint32_t stackSize = instance->stackSize;

  uint32_t ip = reg[R_IP];
  uint32_t wordIp = ip;
  uint32_t word = 0;
  int32_t sliceLeft = slice;
  bool syncIp = false;
  uint8_t* pa = nullptr;
  uint8_t* pb = nullptr;
  uint32_t tmpA[2] = {0, 0};
  uint32_t tmpB[2] = {0, 0};
  uint32_t faultAddress = 0;
  int result = kVcpuError;
#ifdef KORVEL_VCPU_STEP_BUDGET
  int64_t stepBudget = KORVEL_VCPU_STEP_BUDGET;
#endif
  int64_t stepsLeft = scVcpu_StepBudget > 0 ? scVcpu_StepBudget : INT64_MAX;
  const int64_t stepsAtStart = stepsLeft;

  // The fast variants check a 4- or 8-byte access with one compare: the address less
  // the null zone against these limits (the instance itself lies above the null zone,
  // so spaceEnd exceeds it by far more than 8).
  uint32_t spaceLimit4 = spaceEnd - kScriptNullZone - 4;
  uint32_t spaceLimit8 = spaceEnd - kScriptNullZone - 8;
#define VM_SPACE_HOLDS(address, size) \
  ((address) >= kScriptNullZone && uint64_t{address} + (size) <= spaceEnd)
#define VM_SPACE_END_MOVED()                   \
  do {                                         \
    spaceEnd = scSpace_End();                  \
    spaceLimit4 = spaceEnd - kScriptNullZone - 4; \
    spaceLimit8 = spaceEnd - kScriptNullZone - 8; \
  } while (0)

  // Stack accesses check the stack pointer against the stack and the resulting
  // address against the space (R_STACK is a register a script can change).
#define VM_PUSH(value)                                                     \
  do {                                                                     \
    const uint32_t sp = reg[R_SP];                                         \
    if (sp < 4 || sp > stackSize) goto faultStackPush;                     \
    const uint32_t at = reg[R_STACK] + sp - 4;                             \
    if (!VM_SPACE_HOLDS(at, 4)) { faultAddress = at; goto faultAccess; }       \
    Store32(space + at, (value));                                          \
    reg[R_SP] = sp - 4;                                                    \
  } while (0)
#define VM_POP(into)                                                       \
  do {                                                                     \
    const uint32_t sp = reg[R_SP];                                         \
    if (sp > stackSize || stackSize - sp < 4) goto faultStackPop;          \
    const uint32_t at = reg[R_STACK] + sp;                                 \
    if (!VM_SPACE_HOLDS(at, 4)) { faultAddress = at; goto faultAccess; }       \
    (into) = Load32(space + at);                                           \
    reg[R_SP] = sp + 4;                                                    \
  } while (0)
  // The packed operand-less instructions; RET and WAIT may leave the word.
#define VM_ENTER()                                                         \
  do {                                                                     \
    VM_PUSH(reg[R_FRAME] - reg[R_STACK]);                                  \
    reg[R_FRAME] = reg[R_STACK] + reg[R_SP];                               \
  } while (0)
#define VM_LEAVE()                                                         \
  do {                                                                     \
    reg[R_SP] = reg[R_FRAME] - reg[R_STACK];                               \
    uint32_t frame;                                                        \
    VM_POP(frame);                                                         \
    reg[R_FRAME] = frame + reg[R_STACK];                                   \
  } while (0)
#define VM_RET()                                                           \
  do {                                                                     \
    if (reg[R_SP] == reg[R_BASESP]) {                                      \
      result = kVcpuReturned;                                              \
      goto stop;                                                           \
    }                                                                      \
    uint32_t target;                                                       \
    VM_POP(target);                                                        \
    VM_JUMP(target);                                                       \
  } while (0)

  // LEAVE, then RET: the two pops checked at once when both words lie in the stack and
  // the space; else one by one, so a fault is that of the pop that failed.
#define VM_LEAVE_RET()                                                     \
  do {                                                                     \
    const uint32_t frameSp = reg[R_FRAME] - reg[R_STACK];                  \
    const uint32_t at = reg[R_STACK] + frameSp;                            \
    if (frameSp <= stackSize && stackSize - frameSp >= 8 && VM_SPACE_HOLDS(at, 8)) { \
      reg[R_SP] = frameSp + 4;                                             \
      reg[R_FRAME] = Load32(space + at) + reg[R_STACK];                    \
      if (reg[R_SP] == reg[R_BASESP]) {                                    \
        result = kVcpuReturned;                                            \
        goto stop;                                                         \
      }                                                                    \
      const uint32_t target = Load32(space + at + 4);                      \
      reg[R_SP] = frameSp + 8;                                             \
      VM_JUMP(target);                                                     \
    } else {                                                               \
      VM_LEAVE();                                                          \
      VM_RET();                                                            \
    }                                                                      \
  } while (0)

  // CALLEX: a host function or another instance's; the host may allocate script memory.
#define VM_CALL_OUT(slotOffset, descriptor)                                     \
  do {                                                                         \
    reg[R_IP] = ip;                                                            \
    switch (CallOut(instance, reg, importBase, (slotOffset), (descriptor), wordIp)) { \
      case kVcpuError:                                                         \
        goto fail;                                                             \
      case kVcpuPaused:                                                        \
        result = kVcpuPaused;                                                  \
        goto stop;                                                             \
      default:                                                                 \
        break;                                                                 \
    }                                                                          \
    VM_SPACE_END_MOVED();                                                      \
  } while (0)

#if KORVEL_VM_COMPUTED_GOTO
  static const void* const kDispatchTable[kVariantCount] = {
#define SC_OPCODE_LABEL(name, operands, sizeA, sizeB, wideWords, meaning) &&op_##name,
      SC_OPCODE_LIST(SC_OPCODE_LABEL)
#undef SC_OPCODE_LABEL
      &&op_RET, &&op_RET,  // 62 and 63: packed words too (their bytes are checked)
#define SC_VARIANT_LABEL(name) &&variant_##name,
      SC_VARIANT_LIST(SC_VARIANT_LABEL)
#undef SC_VARIANT_LABEL
  };
  // Slots 55-63 all start a packed word: the low 6 bits of byte 0 are 55 or more.
  static_assert(kOpcodeCount == 62 && kGenericVariantCount == 64);
  const void* const* const dispatch = kDispatchTable;
#else
  const void* const* const dispatch = nullptr;
#endif
  // The records, held for the run: a host call may free the instance (its release
  // waits for the run's end) and a fork made meanwhile shares them.
  DecodeOnce(instance, dispatch);
  const std::shared_ptr<const scDecodedCode> decodedHold = instance->decoded;
  const scDecodedOp* const ops = decodedHold->ops.data();
  const uint32_t opCount = decodedHold->WordCount();
  const scDecodedOp* d = nullptr;
  scDecodedOp elsewhere;  // the record of an instruction at an unaligned offset

  VM_NEXT_AT_IP;

fetchElsewhere:
  if (ip >= codeEnd4) goto faultCode;
  if (--stepsLeft < 0) goto faultBudget;
  scDecode_At(code, instance->codeSize, ip, &elsewhere);
  scDecode_Link(*decodedHold, &elsewhere);
#if KORVEL_VM_COMPUTED_GOTO
  elsewhere.handler = dispatch[elsewhere.variant];
#endif
  d = &elsewhere;
  wordIp = ip;
  ip = d->next;
  VM_DISPATCH();

#if !KORVEL_VM_COMPUTED_GOTO
dispatchSwitch:
  switch (d->variant) {
#endif

  VM_CASE(NAO) {
    word = d->word;
    if (word == kStatementBoundary) goto statementBoundary;
    FaultUnknown(word & 63, wordIp);
    goto fail;
  }
  VM_VARIANT(FETCH_ELSEWHERE) {
    ip = wordIp;  // the offset the step before went on to
    goto fetchElsewhere;
  }
  VM_VARIANT(MARKER) {
  statementBoundary:
    if (sliceLeft > 0) --sliceLeft;
    if (sliceLeft == 0 && reg[R_CLI] == 0) {
      result = kVcpuPaused;
      goto stop;
    }
    VM_NEXT_FAST;
  }

  VM_CASE(PUSH) {
    VM_DECODE1(int(scOp::PUSH));
    VM_PUSH(VM_A32);
    VM_NEXT;
  }
  VM_CASE(PUSHADR) {
    VM_DECODE1(int(scOp::PUSHADR));
    // Registers and memory live in the script space; an immediate has no address.
    if (pa == reinterpret_cast<uint8_t*>(tmpA)) {
      faultAddress = tmpA[0];
      goto faultAccess;
    }
    VM_PUSH(static_cast<uint32_t>(pa - space));
    VM_NEXT;
  }
  VM_CASE(DPUSH) {
    VM_DECODE1(int(scOp::DPUSH));
    const uint32_t low = Load32(pa), high = Load32(pa + 4);
    VM_PUSH(high);
    VM_PUSH(low);
    VM_NEXT;
  }
  VM_CASE(POP) {
    VM_DECODE1(int(scOp::POP));
    uint32_t value;
    VM_POP(value);
    VM_SET_A(value);
    VM_NEXT;
  }
  VM_CASE(NEG) {
    VM_DECODE1(int(scOp::NEG));
    VM_SET_A(0u - VM_A32);
    VM_NEXT;
  }
  VM_CASE(DNEG) {
    VM_DECODE1(int(scOp::DNEG));
    StoreDouble(pa, -LoadDouble(pa));
    VM_NEXT;
  }
  VM_CASE(NOT) {
    VM_DECODE1(int(scOp::NOT));
    VM_SET_A(VM_A32 == 0 ? 1u : 0u);
    VM_NEXT;
  }
  VM_CASE(OPTIONS) {
    VM_DECODE1(int(scOp::OPTIONS));
    reg[R_OPTIONS] = VM_A32;
    VM_NEXT;
  }
  VM_CASE(JMP) {
    VM_DECODE1(int(scOp::JMP));
    VM_JUMP(ip + VM_A32);
    VM_NEXT;
  }
  VM_CASE(CALL) {
    VM_DECODE1(int(scOp::CALL));
    const uint32_t target = VM_A32;
    VM_PUSH(ip);
    if (target == 0xFFFFFFFFu) {
      scRuntimeError("not defined function called");
      goto fail;
    }
    VM_JUMP(target);
    VM_NEXT;
  }

  VM_CASE(MOV) {
    VM_DECODE2(int(scOp::MOV));
    VM_SET_A(VM_B32);
    VM_NEXT;
  }
  VM_CASE(XCHG) {
    word = d->word;
    FaultUnknown(word & 63, wordIp);
    goto fail;
  }
  VM_CASE(CALLEX) {
    VM_DECODE2(int(scOp::CALLEX));
    VM_CALL_OUT(VM_A32, VM_B32);
    VM_NEXT;
  }
  VM_CASE(COPY) {
    VM_DECODE2(int(scOp::COPY));
    const int32_t length = static_cast<int32_t>(reg[R_COPYLEN]);
    if (length > 0) {
      if (pa == reinterpret_cast<uint8_t*>(tmpA) || pb == reinterpret_cast<uint8_t*>(tmpB)) {
        faultAddress = pa == reinterpret_cast<uint8_t*>(tmpA) ? tmpA[0] : tmpB[0];
        goto faultAccess;
      }
      const uint32_t to = static_cast<uint32_t>(pa - space), from = static_cast<uint32_t>(pb - space);
      if (!VM_SPACE_HOLDS(to, static_cast<uint32_t>(length))) { faultAddress = to; goto faultAccess; }
      if (!VM_SPACE_HOLDS(from, static_cast<uint32_t>(length))) { faultAddress = from; goto faultAccess; }
      std::memmove(space + to, space + from, static_cast<size_t>(length));
    }
    VM_NEXT;
  }
  VM_BINARY(ADD, x + y)
  VM_BINARY(SUB, x - y)
  VM_BINARY(MUL, x * y)
  VM_CASE(DIV) {
    VM_DECODE2(int(scOp::DIV));
    const uint32_t x = VM_A32, y = VM_B32;
    const bool isUnsigned = TakeUnsigned(reg);
    if (y == 0) goto faultDivision;
    VM_SET_A(isUnsigned ? x / y : SignedDiv(x, y));
    VM_NEXT;
  }
  VM_BINARY(CMPE, x == y ? 1u : 0u)
  VM_COMPARE(CMPG, >)
  VM_COMPARE(CMPL, <)
  VM_COMPARE(CMPNG, <=)
  VM_COMPARE(CMPNL, >=)
  VM_CASE(MOD) {
    VM_DECODE2(int(scOp::MOD));
    const uint32_t x = VM_A32, y = VM_B32;
    const bool isUnsigned = TakeUnsigned(reg);
    if (y == 0) goto faultDivision;
    VM_SET_A(isUnsigned ? x % y : SignedMod(x, y));
    VM_NEXT;
  }
  VM_BINARY(AND, x & y)
  VM_BINARY(OR, x | y)
  VM_BINARY(XOR, x ^ y)
  VM_BINARY(ANDL, (x != 0 && y != 0) ? 1u : 0u)
  VM_BINARY(ORL, (x != 0 || y != 0) ? 1u : 0u)
  VM_BINARY(SHL, x << (y & 31))
  VM_CASE(SHR) {
    VM_DECODE2(int(scOp::SHR));
    const uint32_t x = VM_A32, y = VM_B32;
    VM_SET_A(SC_SHIFT_RIGHT(x, y));
    VM_NEXT;
  }
  VM_CASE(JTRUE) {
    VM_DECODE2(int(scOp::JTRUE));
    if (VM_A32 != 0) VM_JUMP(ip + VM_B32);
    VM_NEXT;
  }
  VM_CASE(JFALSE) {
    VM_DECODE2(int(scOp::JFALSE));
    if (VM_A32 == 0) VM_JUMP(ip + VM_B32);
    VM_NEXT;
  }
  VM_DOUBLE_BINARY(DADD, x + y)
  VM_DOUBLE_BINARY(DSUB, x - y)
  VM_DOUBLE_BINARY(DMUL, x * y)
  VM_DOUBLE_BINARY(DDIV, x / y)
  VM_DOUBLE_COMPARE(DCMPE, x == y)
  VM_DOUBLE_COMPARE(DCMPG, x > y)
  VM_DOUBLE_COMPARE(DCMPL, x < y)
  VM_DOUBLE_COMPARE(DCMPNG, x <= y)
  VM_DOUBLE_COMPARE(DCMPNL, x >= y)
  VM_BINARY(FIXMUL, FixedMul(x, y))
  VM_BINARY(FIXDIV, FixedDiv(x, y))
  VM_CASE(CMOV) {
    VM_DECODE2(int(scOp::CMOV));
    // A plain register (or the temporary) is cleared first: the byte is zero-extended.
    if (word & 0x40u) {
      *pa = *pb;
    } else {
      VM_SET_A(*pb);
    }
    VM_NEXT;
  }
  VM_CASE(WMOV) {
    VM_DECODE2(int(scOp::WMOV));
    uint16_t half;
    std::memcpy(&half, pb, 2);
    if (word & 0x40u) {
      std::memcpy(pa, &half, 2);
    } else {
      VM_SET_A(half);
    }
    VM_NEXT;
  }
  VM_CASE(DMOV) {
    VM_DECODE2(int(scOp::DMOV));
    std::memmove(pa, pb, 8);
    VM_NEXT;
  }
  VM_CASE(IDBL) {
    VM_DECODE2(int(scOp::IDBL));
    StoreDouble(pa, static_cast<double>(static_cast<int32_t>(VM_B32)));
    VM_NEXT;
  }
  VM_CASE(DINT) {
    VM_DECODE2(int(scOp::DINT));
    VM_SET_A(static_cast<uint32_t>(DoubleToInt32(LoadDouble(pb))));
    VM_NEXT;
  }
  VM_CASE(FDBL) {
    VM_DECODE2(int(scOp::FDBL));
    float single;
    std::memcpy(&single, pb, 4);
    StoreDouble(pa, static_cast<double>(single));
    VM_NEXT;
  }
  VM_CASE(DFLT) {
    VM_DECODE2(int(scOp::DFLT));
    const float single = DoubleToFloat(LoadDouble(pb));
    std::memcpy(pa, &single, 4);
    VM_NEXT;
  }
  VM_CASE(DFIX) {
    VM_DECODE2(int(scOp::DFIX));
    VM_SET_A(static_cast<uint32_t>(DoubleToInt32(LoadDouble(pb) * 65536.0)));
    VM_NEXT;
  }
  VM_CASE(FIXDBL) {
    VM_DECODE2(int(scOp::FIXDBL));
    StoreDouble(pa, static_cast<int32_t>(VM_B32) / 65536.0);
    VM_NEXT;
  }
  VM_CASE(FORK) {
    VM_DECODE2(int(scOp::FORK));
    // Only the compiler's immediate -1 ends a fork, and only in a fork: a register
    // that happens to hold -1 forks like any other operand, and a root that meets the
    // end marker ends its call without being freed (the engine still holds it).
    const bool isEndMarker = !(word & 0x40u) && !(word & 0x100u) && tmpA[0] == 0xFFFFFFFFu;
    if (isEndMarker) {
      if (instance->parent && scVcpu_Hooks.freeFork) {
        scCurrent_Instance = nullptr;
        scVcpu_StepsUsed += stepsAtStart - stepsLeft;
        scVcpu_Hooks.freeFork(instance);
        return kVcpuReturned;  // the instance is gone: touch nothing of it
      }
      result = kVcpuReturned;
      goto stop;
    }
    reg[R_IP] = ip;
    const int32_t forkId =
        scVcpu_Hooks.forkInstance ? scVcpu_Hooks.forkInstance(instance, slice, ip) : -1;
    scCurrent_Instance = instance;
    if (forkId == -1) {
      scRuntimeError(SC_TEXT_FORK_FAILED, static_cast<int>(wordIp));
      goto fail;
    }
    VM_SPACE_END_MOVED();
    VM_SET_A(static_cast<uint32_t>(forkId));
    VM_JUMP(VM_B32);
    VM_NEXT;
  }

  // Packed words: each byte an operand-less opcode, 55-61.
  VM_CASE(RET) VM_CASE(WAIT) VM_CASE(CLI) VM_CASE(STI) VM_CASE(ENTER) VM_CASE(LEAVE) VM_CASE(NOP)
#if !KORVEL_VM_COMPUTED_GOTO
  case 62: case 63:
#endif
  {
    word = d->word;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t byte = (word >> shift) & 0xFF;
      switch (byte) {
        case uint32_t(scOp::RET):
          VM_RET();
          goto packedDone;
        case uint32_t(scOp::WAIT):
          if (slice > 0) {
            result = kVcpuPaused;
            goto stop;
          }
          break;
        case uint32_t(scOp::CLI):
          ++reg[R_CLI];
          break;
        case uint32_t(scOp::STI):
          if (reg[R_CLI] == 0) {
            scRuntimeError("multitasking violation");
            goto fail;
          }
          --reg[R_CLI];
          break;
        case uint32_t(scOp::ENTER):
          VM_ENTER();
          break;
        case uint32_t(scOp::LEAVE):
          VM_LEAVE();
          break;
        case uint32_t(scOp::NOP):
          break;
        default:
          FaultUnknownPacked(byte, wordIp);
          goto fail;
      }
    }
  packedDone:
    VM_NEXT;
  }

  // The fast variants (VcpuDecode.h): the same operations on operands whose shape the
  // decoder settled.
  VM_INT_OPERATIONS(VM_FAST_INT)
  VM_STORED_INT_OPERATIONS(VM_STORED_INT)
  VM_FAST_FUSED(CMPE, x == y ? 1u : 0u)
  VM_FAST_FUSED(CMPG, VM_COMPARE_EXPRESSION(>))
  VM_FAST_FUSED(CMPL, VM_COMPARE_EXPRESSION(<))
  VM_FAST_FUSED(CMPNG, VM_COMPARE_EXPRESSION(<=))
  VM_FAST_FUSED(CMPNL, VM_COMPARE_EXPRESSION(>=))
  VM_FAST_DOUBLE(DMOV, y)
  VM_DOUBLE_OPERATIONS(VM_FAST_DOUBLE)
  VM_DOUBLE_OPERATIONS(VM_STORED_DOUBLE)

  VM_VARIANT(PUSH_R) {
    VM_PUSH(reg[d->a]);
    VM_NEXT_FAST;
  }
  VM_VARIANT(PUSH_I) {
    VM_PUSH(d->a);
    VM_NEXT_FAST;
  }
  VM_VARIANT(PUSH_M) {
    VM_MEMORY_M(from, a, aBase, 4, ip);
    VM_PUSH(Load32(from));
    VM_NEXT_FAST;
  }
  VM_VARIANT(POP_R) {
    uint32_t value;
    VM_POP(value);
    reg[d->a] = value;
    VM_NEXT_FAST;
  }
  VM_VARIANT(CALL_I) {
    VM_PUSH(ip);
    if (d->a == 0xFFFFFFFFu) {
      scRuntimeError("not defined function called");
      goto fail;
    }
    VM_JUMP(d->a);
    VM_NEXT_AT_IP;
  }
  VM_VARIANT(CALL_ENTER) {
    VM_PUSH(ip);
    VM_JUMP(d->a);
    wordIp = ip;  // the ENTER word's own
    ip += 4;
    VM_ENTER();
    VM_NEXT_AT_IP;
  }
  VM_VARIANT(PUSH_CALL_ENTER) {
    {
      // The three pushes (the register, the return offset, the caller's frame) checked
      // at once: the stack has room for all three and they lie in the space. Else the
      // pushes run one by one below, so a fault is the instruction's own.
      const uint32_t sp = reg[R_SP];
      const uint32_t at = reg[R_STACK] + sp - 12;
      if (sp >= 12 && sp <= stackSize && VM_SPACE_HOLDS(at, 12)) {
        Store32(space + at + 8, reg[d->a]);
        Store32(space + at + 4, d->next);
        Store32(space + at, reg[R_FRAME] - reg[R_STACK]);
        reg[R_SP] = sp - 12;
        reg[R_FRAME] = reg[R_STACK] + reg[R_SP];
        ip = d->target;
        reg[R_IP] = ip;
        wordIp = ip;  // the ENTER word's own
        ip += 4;
        VM_NEXT_AT_IP;
      }
    }
    ip = d->afterA;  // a fault of the PUSH leaves R_IP at the CALL
    VM_PUSH(reg[d->a]);
    wordIp = ip;
    ip = d->next;
    VM_PUSH(ip);
    VM_JUMP(d->target);
    wordIp = ip;
    ip += 4;
    VM_ENTER();
    VM_NEXT_AT_IP;
  }
  VM_VARIANT(JMP_I) {
    VM_JUMP_TO_TARGET();
  }
  VM_VARIANT(JTRUE_RI) {
    if (reg[d->a] != 0) VM_JUMP_TO_TARGET();
    VM_NEXT_FAST_CHARGED;
  }
  VM_VARIANT(JFALSE_RI) {
    if (reg[d->a] == 0) VM_JUMP_TO_TARGET();
    VM_NEXT_FAST_CHARGED;
  }
  VM_VARIANT(ENTER_ONLY) {
    VM_ENTER();
    VM_NEXT_FAST;
  }
  VM_VARIANT(LEAVE_RET) {
    VM_LEAVE_RET();
    VM_NEXT_AT_IP;
  }
  VM_VARIANT(CALLEX_II) {
    VM_CALL_OUT(d->a, d->b);
    VM_NEXT_FAST;
  }
  VM_VARIANT(ADD_RI_MOVE) {
    reg[d->a] += d->b;
    reg[d->store] = reg[d->word];
    VM_NEXT_FAST;
  }
  VM_VARIANT(MOV_RR_RET) {
    reg[d->a] = reg[d->b];
    wordIp = ip;  // the LEAVE, RET word's own
    ip += 4;
    VM_LEAVE_RET();
    VM_NEXT_AT_IP;
  }
  VM_VARIANT(MOV_RM_RET) {
    VM_MEMORY_M(from, b, bBase, 4, ip);
    reg[d->a] = Load32(from);
    wordIp = ip;
    ip += 4;
    VM_LEAVE_RET();
    VM_NEXT_AT_IP;
  }

#if !KORVEL_VM_COMPUTED_GOTO
    default:
      break;
  }
#endif

faultCode:
  FaultCode(ip);
  goto fail;
faultAccess:
  FaultAccess(faultAddress, wordIp);
  goto fail;
faultStackPush:
  scRuntimeError(SC_TEXT_STACK_OVERFLOW, static_cast<int>(wordIp));
  goto fail;
faultStackPop:
  scRuntimeError(SC_TEXT_STACK_UNDERFLOW, static_cast<int>(wordIp));
  goto fail;
faultDivision:
  scRuntimeError(SC_TEXT_DIVISION_BY_ZERO, static_cast<int>(wordIp));
  goto fail;
faultBudget:
  scRuntimeError(SC_TEXT_BUDGET_SPENT, static_cast<long long>(scVcpu_StepBudget), static_cast<int>(wordIp));
  goto fail;
fail:
  result = kVcpuError;
stop:
  reg[R_IP] = ip;
  scCurrent_Instance = nullptr;
  scVcpu_StepsUsed += stepsAtStart - stepsLeft;
  return result;
#undef VM_SPACE_HOLDS
#undef VM_SPACE_END_MOVED
#undef VM_CALL_OUT
#undef VM_PUSH
#undef VM_POP
#undef VM_ENTER
#undef VM_LEAVE
#undef VM_RET
#undef VM_LEAVE_RET
}
