// The instance record and the little of instance handling the virtual CPU needs:
// allocating an instance's memory with its machine registers set, releasing it, and
// running code from the start of its stack.
//
// This is the core that the host API builds on: binding imports, applying the
// data-initialisation table, running init and exit code, forks and the running list
// are the host API's (scCreate_Instance, scFree_Instance), not this file's.
#pragma once

#include <cstdint>
#include <memory>

#include "DadU/Src/Image.h"

struct scDecodedCode;

// Bytes of the register file at the start of every memory block (256 registers).
constexpr uint32_t kInstanceRegisterBytes = 256 * 4;
// A double in register 255 spills one word past the register file: no block is shorter.
constexpr uint32_t kInstanceMinimumBlockBytes = kInstanceRegisterBytes + 8;

// One instance of an image. Its memory block lives in the script space: a register
// file of 256 32-bit registers (1024 bytes), the data area (the image's data size)
// and the stack (the image's stack size), in that order.
struct scInstance {
  scScript* image;           // shared with every instance of the image; outlives them
  uint32_t memory;           // script address of the memory block
  int32_t priority;          // 0 at creation
  int32_t forkId;            // a fork's number; for a root minus the number of forks made
  int32_t speed;             // -1, or the time slice of a launched instance
  int32_t paused;            // a host function sets it to stop the machine after its call
  scInstance* forks;         // first fork of a root
  scInstance* nextFork;      // next fork of the same root
  scInstance* parent;        // the root of a fork; null for a root
  scInstance* nextRunning;   // next on the running list
  // The image's layout as validated at creation. Scripts can write into the image, so
  // the machine runs from these copies and never from the header.
  uint32_t codeAddress;      // script address of the code
  uint32_t codeSize;         // bytes
  uint32_t importsAddress;   // script address of the import table
  uint32_t stackSize;        // bytes
  // The code decoded for the machine (VcpuDecode.h) at the first run of the image's
  // first instance; its other instances and forks share it.
  std::shared_ptr<const scDecodedCode> decoded;
  // Host bookkeeping. R_BASESP cannot tell a running instance (a block may fill the
  // stack, leaving R_BASESP 0), so the run keeps a flag of its own.
  uint32_t handle;           // in the engine's handle table; 0 for none
  bool isRunning;            // inside scRun_At
  bool isFreePending;        // freed while running: released when its run returns
};

// The instance the virtual CPU is running, or null. Set on entry to the machine and
// after each host call, cleared on every exit; the error formatter reads it.
extern scInstance* scCurrent_Instance;

// Host pointer to the instance's register file (256 words).
uint32_t* scInstance_Registers(const scInstance* instance);

// A new instance of a valid image: the memory block allocated in the script space and
// cleared, the machine registers set (R_CODE, R_DATA, R_CONST, R_STACK, an empty stack,
// R_BASESP, R_CLI and R_OPTIONS 0). Nothing is bound or run. Null for an invalid image,
// an image whose data and stack sizes exceed kMaxInstanceBytes, or a full script space.
scInstance* scInstance_Alloc(scScript* image);
constexpr uint32_t kMaxInstanceBytes = 64u << 20;

// Releases the memory block and the record; no code runs. Null does nothing.
void scInstance_Release(scInstance* instance);

// Runs code of an idle instance from an empty stack: copies size bytes of block above
// a free return-address word, runs the machine without slices to the end or to an
// error, and returns register 0 whatever the outcome. The error state says which.
int32_t scRun_At(scInstance* instance, uint32_t codeOffset, int32_t size, const void* block);

// After a run of the machine on the instance: releases it when it was freed while it
// ran, and its root when the root was freed while this fork ran. True when the
// instance is gone. Host.cpp owns the release; every runner of the machine calls this.
bool scInstance_FinishRun(scInstance* instance);

// The title of the instance's image, or null.
const char* scGet_Instance_Title(const scInstance* instance);
