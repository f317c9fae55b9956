// Instance memory and the plain run of a function. The record itself is host memory:
// scripts never see it, only the memory block lives in the script space.
#include "DadU/Src/Instance.h"

#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Vcpu.h"

scInstance* scCurrent_Instance = nullptr;

namespace {

constexpr uint32_t kRegisterBytes = 256 * 4;
// A double in register 255 spills one word past the register file; the block is never
// shorter than that, whatever the image's sizes.
constexpr uint32_t kMinimumBlockBytes = kRegisterBytes + 8;

}  // namespace

uint32_t* scInstance_Registers(const scInstance* instance) {
  return reinterpret_cast<uint32_t*>(scSpace_Host(instance->memory));
}

scInstance* scInstance_Alloc(scScript* image) {
  if (!scImage_IsValid(image)) return nullptr;
  const uint64_t areaBytes = uint64_t{image->dataStart} + image->dataSize + image->stackSize;
  if (areaBytes > kMaxInstanceBytes) return nullptr;
  uint32_t blockBytes = kRegisterBytes + static_cast<uint32_t>(areaBytes);
  if (blockBytes < kMinimumBlockBytes) blockBytes = kMinimumBlockBytes;
  const uint32_t memory = scSpace_Alloc(blockBytes);
  if (memory == 0) return nullptr;

  auto* instance = new scInstance{};
  instance->image = image;
  instance->memory = memory;
  instance->speed = -1;

  uint32_t* reg = scInstance_Registers(instance);
  const uint32_t imageAddress = scSpace_AddressOf(image);
  reg[R_CODE] = image->codeOffset;
  reg[R_DATA] = memory + kRegisterBytes + image->dataStart;
  reg[R_CONST] = imageAddress + image->constsOffset;
  reg[R_STACK] = reg[R_DATA] + image->dataSize;
  reg[R_SP] = image->stackSize;
  reg[R_FRAME] = reg[R_STACK] + image->stackSize;
  return instance;
}

void scInstance_Release(scInstance* instance) {
  if (!instance) return;
  scSpace_Free(instance->memory);
  delete instance;
}

const char* scGet_Instance_Title(const scInstance* instance) {
  return instance ? scGet_Title(instance->image) : nullptr;
}
