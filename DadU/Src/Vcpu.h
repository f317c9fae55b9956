// The virtual CPU: executes the 32-bit instruction words of a compiled image for one
// instance until the function called from outside returns, the time slice runs out at
// a statement boundary, or a runtime error stops it.
//
// Every memory access the machine makes (operands, COPY, the stack, code fetch) is
// checked against the script space and the instance's stack; a bad one is a runtime
// error in the error state, never a fault of the host. Host calls (CALLEX) and forks
// reach the rest of the language through the hooks below.
#pragma once

#include <cstdint>

#include "DadU/Src/Instance.h"

// Machine registers; 0-239 are general (0, or 0 and 1 for a double, hold a result).
constexpr int R_CODE = 240;     // offset of the code inside the image
constexpr int R_DATA = 241;     // script address of the data area
constexpr int R_CONST = 242;    // script address of the image's constant area
constexpr int R_STACK = 243;    // script address of the stack's lowest byte
constexpr int R_IP = 244;       // code offset past the word being executed
constexpr int R_SP = 245;       // stack pointer: offset from R_STACK; push = -4 then store
constexpr int R_FRAME = 246;    // script address of the current frame (ENTER sets it)
constexpr int R_COPYLEN = 247;  // bytes COPY moves
constexpr int R_BASESP = 248;   // R_SP at which the outside call returns; 0 while idle
constexpr int R_CLI = 249;      // depth of CLI nesting
constexpr int R_OPTIONS = 251;  // bit 0: the next unsigned-capable instruction is unsigned

constexpr uint32_t kStatementBoundary = 0x12345600u;

// Runtime error texts of our own, for what the script space adds to the machine: a
// memory access outside the space, the stack pointer leaving the stack, an
// instruction fetch outside the code, integer division by zero and a failed fork.
#define SC_TEXT_BAD_ACCESS "Memory access outside the script space at 0x%08X in the script at %d!\n"
#define SC_TEXT_STACK_OVERFLOW "Stack overflow in the script at %d!\n"
#define SC_TEXT_STACK_UNDERFLOW "Stack underflow in the script at %d!\n"
#define SC_TEXT_CODE_OUTSIDE "Code offset %u outside the script!\n"
#define SC_TEXT_DIVISION_BY_ZERO "Division by zero in the script at %d!\n"
#define SC_TEXT_FORK_FAILED "Fork failed in the script at %d!\n"
#define SC_TEXT_BUDGET_SPENT "The script ran past its budget of %lld steps at %d: it does not end!\n"

// Steps one run of the machine may take before it stops with a runtime error (a
// handler that never ends would hang the game, since every call runs to its end); a
// step is one instruction or one of the decoder's joined sequences; a straight run of
// steps is charged whole when the machine enters it (VcpuDecode.h). 0 or less: no
// bound. Each run of scVCPU_Execute counts afresh, a script called from a host function
// too. The host sets it around the calls it makes.
extern int64_t scVcpu_StepBudget;
// Steps run by every run of the machine so far, added at the end of each run; the
// difference across a call is the steps it took (HostCall.h reads it).
extern int64_t scVcpu_StepsUsed;

// Results of scVCPU_Execute.
constexpr int kVcpuReturned = 1;  // the outside call returned, or the instance ended itself
constexpr int kVcpuPaused = 0;    // slice spent, WAIT, or paused by a host function
constexpr int kVcpuError = -1;    // runtime error; registers keep their values at the fault

// Runs the instance from R_IP. slice -1 runs without slices; n >= 0 pauses at the n-th
// statement boundary word (0: at the first). The caller has set R_IP, R_SP and R_BASESP.
int scVCPU_Execute(scInstance* instance, int32_t slice);

// A host call of CALLEX: result points at register 0 or a scratch word; function is
// the 32-bit import slot word; block the parameter block (size bytes at the stack top,
// inside the script space); descriptor the call descriptor. A dispatcher reports a
// failure through the error state (number 102 becomes "Priority violation!").
using scDispatcher = void (*)(uint32_t* result, uint32_t function, uint8_t* block, int32_t size,
                              uint32_t descriptor);
constexpr int kDispatcherCount = 16;
extern scDispatcher scDispatchers[kDispatcherCount];

// What the machine needs of the host API and the fork list. Each is null until the
// part of the language that provides it is linked in and sets it; a null hook makes
// the instruction that needs it a runtime error.
struct scVcpuHooks {
  // Calls a function (by handle) of another instance; returns its register 0.
  int32_t (*callInstance)(scInstance* target, int32_t handle, int32_t size, const void* block);
  // Resolves the 32-bit instance word of a script-object record; null when gone.
  scInstance* (*resolveInstance)(uint32_t instanceWord);
  // Makes a fork of instance (registers copied) and launches it with the speed and
  // start offset; returns the fork's id, or -1 when it could not be made.
  int32_t (*forkInstance)(scInstance* instance, int32_t speed, uint32_t startOffset);
  // Frees a fork that has ended itself.
  void (*freeFork)(scInstance* fork);
};
extern scVcpuHooks scVcpu_Hooks;
