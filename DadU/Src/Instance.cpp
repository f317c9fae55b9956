// Instance memory and the plain run of a function. The record itself is host memory:
// scripts never see it, only the memory block lives in the script space.
#include "DadU/Src/Instance.h"

#include <cstring>

#include "DadU/Src/Error.h"

#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Vcpu.h"

// Builds an instance as a host record plus one script-space block, and runs code on it. Allocation
// derives the layout registers from the image header; a run resets only the stack pointer, code
// offset and stack base, so the other registers and the data carry over between runs.
scInstance* scCurrent_Instance = nullptr;

uint32_t* scInstance_Registers(const scInstance* instance) {
  return reinterpret_cast<uint32_t*>(scSpace_Host(instance->memory));
}

scInstance* scInstance_Alloc(scScript* image) {
  if (!scImage_IsValid(image)) return nullptr;
  // Summed in 64 bits so the sizes can't wrap past the limit check, which in turn makes the
  // narrowing below lossless.
  const uint64_t areaBytes = uint64_t{image->dataStart} + image->dataSize + image->stackSize;
  if (areaBytes > kMaxInstanceBytes) return nullptr;
  uint32_t blockBytes = kInstanceRegisterBytes + static_cast<uint32_t>(areaBytes);
  if (blockBytes < kInstanceMinimumBlockBytes) blockBytes = kInstanceMinimumBlockBytes;
  const uint32_t memory = scSpace_Alloc(blockBytes);
  if (memory == 0) return nullptr;

  auto* instance = new scInstance{};
  instance->image = image;
  instance->memory = memory;
  instance->speed = -1;
  const uint32_t imageAddress = scSpace_AddressOf(image);
  instance->codeAddress = imageAddress + image->codeOffset;
  instance->codeSize = image->codeSize;
  instance->importsAddress = imageAddress + image->importsOffset;
  instance->stackSize = image->stackSize;

  uint32_t* reg = scInstance_Registers(instance);
  // An offset within the image, unlike R_CONST, which is a full script address.
  reg[R_CODE] = image->codeOffset;
  reg[R_DATA] = memory + kInstanceRegisterBytes + image->dataStart;
  reg[R_CONST] = imageAddress + image->constsOffset;
  reg[R_STACK] = reg[R_DATA] + image->dataSize;
  // Relative to R_STACK and counted down, so an empty stack holds its full size.
  reg[R_SP] = image->stackSize;
  reg[R_FRAME] = reg[R_STACK] + image->stackSize;
  return instance;
}

// The image is shared and stays; fork and running-list links aren't undone here.
void scInstance_Release(scInstance* instance) {
  if (!instance) return;
  scSpace_Free(instance->memory);
  delete instance;
}

int32_t scRun_At(scInstance* instance, uint32_t codeOffset, int32_t size, const void* block) {
  uint32_t* reg = scInstance_Registers(instance);
  const uint32_t stackSize = instance->stackSize;
  reg[R_SP] = stackSize;
  reg[R_IP] = codeOffset;
  if (size > 0) {
    // The block sits above one free word, where a return address would be.
    if (uint64_t{static_cast<uint32_t>(size)} + 4 > stackSize) {
      scRuntimeError(SC_TEXT_STACK_OVERFLOW, static_cast<int>(codeOffset));
      return static_cast<int32_t>(reg[0]);
    }
    // With a 1024-byte stack and 8 bytes, R_SP becomes 1012 and the block fills 1016 to 1023.
    reg[R_SP] -= static_cast<uint32_t>(size) + 4;
    std::memcpy(scSpace_Host(reg[R_STACK] + reg[R_SP] + 4), block, static_cast<size_t>(size));
  }
  reg[R_BASESP] = reg[R_SP];
  instance->isRunning = true;
  scVCPU_Execute(instance, -1);
  // An instance freed during the run is still allocated here, so its registers stay readable;
  // scInstance_FinishRun releases it afterwards.
  instance->isRunning = false;
  reg[R_BASESP] = 0;
  return static_cast<int32_t>(reg[0]);
}

const char* scGet_Instance_Title(const scInstance* instance) {
  return instance ? scGet_Title(instance->image) : nullptr;
}
