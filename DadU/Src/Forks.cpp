// The running list, forks, priorities and options.
//
// A fork is a record of its own with a memory block of a register file and a stack
// only; its R_DATA still points into the root's block, which is why a root is never
// released while one of its forks runs (Host.cpp defers it) and why releasing a root
// releases its forks first. Every fork's parent is the root, also for a fork of a fork.
//
// Launching a fork keeps the stack it was copied with: the forked block addresses the
// locals of its function through R_FRAME and pushes below them. Starting it from an
// empty stack, as a plain launch does, would let its first pushes overwrite the copied
// parameters and frames. Its R_BASESP is the forking run's, so a `return` inside the
// forked block ends the fork as it would have ended that run.
#include "DadU/Src/Forks.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <deque>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Error.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/Native.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Vcpu.h"

namespace {

struct ForkState {
  std::deque<scRunningList> ownLists;  // lists made here; deque: they never move
  scRunningList* list = nullptr;
};

ForkState& Forks() {
  static ForkState state;
  return state;
}

scRunningList* List() {
  ForkState& forks = Forks();
  if (!forks.list) forks.list = &forks.ownLists.emplace_back(scRunningList{nullptr});
  return forks.list;
}

scInstance* RootOf(scInstance* instance) { return instance->parent ? instance->parent : instance; }

void PushRunning(scInstance* instance, int32_t speed, uint32_t codeOffset) {
  scRunningList* list = List();
  instance->nextRunning = list->head;
  instance->speed = speed;
  instance->paused = 0;
  list->head = instance;
  scInstance_Registers(instance)[R_IP] = codeOffset;
}

// The script imports run at the highest priority and give the caller's back.
template <typename Work>
auto AtTopPriority(Work work) {
  scInstance* const current = scCurrent_Instance;
  const int32_t saved = current ? current->priority : 0;
  if (current) current->priority = kNoPriority;
  const auto result = work(current);
  if (current) current->priority = saved;
  return result;
}

void KillMyForkedInstances() {
  AtTopPriority([](scInstance* current) {
    if (current) scKill_Forked_Instances(current);
    return 0;
  });
}

void KillForked(int32_t number) {
  AtTopPriority([number](scInstance* current) {
    scInstance* const fork = current ? scGet_Forked(current, number) : nullptr;
    if (!fork) return 0;
    // A fork that kills itself stops right after this call; it is released when its
    // slice returns.
    if (fork == current) fork->paused = 1;
    scKill_Instance(fork);
    scFree_Instance(fork);
    return 0;
  });
}

int32_t GetForkedStatus(int32_t number) {
  return AtTopPriority([number](scInstance* current) {
    scInstance* const fork = current ? scGet_Forked(current, number) : nullptr;
    if (!fork || !scIs_Launched(fork)) return scstatus_FREE;
    return fork->paused ? scstatus_PAUSED : scstatus_RUNNING;
  });
}

int32_t GetActualPriority() { return scGet_Actual_Priority(); }

constexpr char kInstancesHeader[] =
    "#ifndef DadU_Internal_Instances\n"
    "#define scstatus_FREE    0\n"
    "#define scstatus_RUNNING 1\n"
    "#define scstatus_PAUSED  2\n"
    "import void scKill_My_Forked_Instances();\n"
    "import void scKill_Forked(int);\n"
    "import int scGet_Forked_Status(int);\n"
    "import int scGet_Actual_Priority();\n"
    "#define DadU_Internal_Instances\n"
    "#endif\n";

}  // namespace

scRunningList* scGet_Running_List() { return List(); }

scRunningList* scSet_Running_List(scRunningList* list) {
  scRunningList* const previous = List();
  Forks().list = list ? list : &Forks().ownLists.emplace_back(scRunningList{nullptr});
  return previous;
}

bool scIs_Launched(const scInstance* instance) {
  for (const scInstance* at = List()->head; at; at = at->nextRunning)
    if (at == instance) return true;
  return false;
}

int32_t scLaunch_Instance(scInstance* instance, int32_t speed, int32_t codeOffset) {
  scInit();
  if (!instance) {
    scRuntimeError("Invalid instance!");
    return 0;
  }
  uint32_t* reg = scInstance_Registers(instance);
  if (instance->isRunning || reg[R_BASESP] != 0 || scIs_Launched(instance)) {
    scRuntimeError("Instance already running!");
    return 0;
  }
  if (codeOffset == -1) {
    const char* title = scGet_Instance_Title(instance);
    scRuntimeError("Function not found in `%s'!", title ? title : "");
    return 0;
  }
  PushRunning(instance, speed, static_cast<uint32_t>(codeOffset));
  scError_Number = 0;
  reg[R_SP] = instance->stackSize;
  reg[R_BASESP] = reg[R_SP];
  return 1;
}

void scKill_Instance(scInstance* instance) {
  if (!instance) return;
  for (scInstance** link = &List()->head; *link; link = &(*link)->nextRunning) {
    if (*link == instance) {
      *link = instance->nextRunning;
      instance->nextRunning = nullptr;
      scInstance_Registers(instance)[R_BASESP] = 0;
      return;
    }
  }
}

int scRun_Slice(scInstance* instance) {
  if (!instance || instance->isRunning || !scIs_Launched(instance)) return kVcpuError;
  instance->isRunning = true;
  int result = scVCPU_Execute(instance, instance->speed);
  instance->isRunning = false;
  if (result != kVcpuPaused) scKill_Instance(instance);
  if (scInstance_FinishRun(instance) && result == kVcpuPaused) result = kVcpuReturned;
  return result;
}

scInstance* scFork_Instance(scInstance* instance) {
  if (!instance) return nullptr;
  const uint32_t* from = scInstance_Registers(instance);
  const uint32_t stackSize = instance->stackSize;
  if (!scSpace_IsValid(from[R_STACK], stackSize)) return nullptr;
  const uint32_t memory = scSpace_Alloc(std::max(kInstanceRegisterBytes + stackSize, kInstanceMinimumBlockBytes));
  if (memory == 0) return nullptr;

  scInstance* const root = RootOf(instance);
  auto* fork = new scInstance(*instance);
  fork->memory = memory;
  fork->forks = nullptr;
  fork->parent = root;
  fork->nextRunning = nullptr;
  fork->handle = 0;
  fork->isRunning = false;
  fork->isFreePending = false;
  fork->forkId = -(--root->forkId);
  fork->nextFork = root->forks;
  root->forks = fork;

  uint32_t* reg = scInstance_Registers(fork);
  std::memcpy(reg, from, kInstanceRegisterBytes);
  std::memcpy(scSpace_Host(memory + kInstanceRegisterBytes), scSpace_Host(from[R_STACK]), stackSize);
  reg[R_STACK] = memory + kInstanceRegisterBytes;
  reg[R_FRAME] = reg[R_STACK] + (from[R_FRAME] - from[R_STACK]);
  reg[R_BASESP] = 0;
  return fork;
}

scInstance* scGet_Forked(scInstance* instance, int32_t number) {
  if (!instance) return nullptr;
  for (scInstance* fork = RootOf(instance)->forks; fork; fork = fork->nextFork)
    if (fork->forkId == number) return fork;
  return nullptr;
}

scInstance* scGet_Actual_Forked(int32_t number) { return scGet_Forked(scCurrent_Instance, number); }

void scKill_Forked_Instances(scInstance* instance) {
  if (!instance) return;
  for (scInstance* fork = instance->forks; fork;) {
    scInstance* const next = fork->nextFork;
    scKill_Instance(fork);
    scFree_Instance(fork);  // unlinks it now, or when its slice returns if it runs
    fork = next;
  }
  // A fork still running keeps its number until it is released.
  if (!instance->forks && !instance->parent) instance->forkId = 0;
}

void scSet_Priority(scInstance* instance, int32_t priority) {
  if (instance) instance->priority = priority;
}

int32_t scGet_Priority(const scInstance* instance) { return instance ? instance->priority : kNoPriority; }

int32_t scGet_Actual_Priority() { return scGet_Priority(scCurrent_Instance); }

int32_t scSet_Option(int32_t id, ...) {
  va_list values;
  va_start(values, id);
  int32_t isSet = 1;
  switch (id) {
    case 1001:
    case 1003:
      break;
    case 1002:
      (void)va_arg(values, int);
      break;
    case 1004: {
      const int index = va_arg(values, int);
      const scDispatcher dispatcher = va_arg(values, scDispatcher);
      if (index < 0 || index >= kDispatcherCount) isSet = 0;
      else scDispatchers[index] = dispatcher;
      break;
    }
    case 1005:
      scCompileProgress = va_arg(values, void (*)(int));
      break;
    case 1100:
      scStatementMarkerOption = va_arg(values, int) != 0 ? 1 : 0;
      break;
    case 1101: {
      // The compiler raises an image's stack from here; a negative or empty stack
      // could hold no call at all.
      const int bytes = va_arg(values, int);
      if (bytes <= 0) isSet = 0;
      else scStackSizeOption = bytes;
      break;
    }
    default:
      isSet = 0;
  }
  va_end(values);
  return isSet;
}

void scRegister_InstancesHeader() { scRegister_Header("Instances", kInstancesHeader); }

void scRegister_ForkFunctions() {
  scRegister_Function<KillMyForkedInstances>("scKill_My_Forked_Instances");
  scRegister_Function<KillForked>("scKill_Forked");
  scRegister_Function<GetForkedStatus>("scGet_Forked_Status");
  scRegister_Function<GetActualPriority>("scGet_Actual_Priority");
}

int32_t scFork_Hook(scInstance* instance, int32_t speed, uint32_t startOffset) {
  scInstance* const fork = scFork_Instance(instance);
  if (!fork) return -1;
  PushRunning(fork, speed, startOffset);
  scInstance_Registers(fork)[R_BASESP] = scInstance_Registers(instance)[R_BASESP];
  return fork->forkId;
}

void scFreeFork_Hook(scInstance* fork) { scFree_Instance(fork); }
